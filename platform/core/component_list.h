#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace lw {

class SceneObject;
class World;

// Where every object stands in the hierarchy: depth first over the loaded scenes in their order,
// roots and children in sibling order, parents before children. A world service shared by the
// component lists kept in hierarchy order; the table is rebuilt only after the hierarchy changed
// (an object made, moved, reordered or destroyed), never just because a frame went by.
class HierarchyOrder {
 public:
  static constexpr std::size_t kUnplaced = std::numeric_limits<std::size_t>::max();

  explicit HierarchyOrder(World& world);
  HierarchyOrder(const HierarchyOrder&) = delete;
  HierarchyOrder& operator=(const HierarchyOrder&) = delete;

  // The object's place; kUnplaced for one outside the loaded scenes.
  std::size_t RankOf(const SceneObject& object);
  // Changes whenever the hierarchy does: a list sorted for an older one is out of date.
  std::uint64_t version() const;

 private:
  void Refresh();

  World& world_;
  // The hierarchy version the places were last written for (into the objects themselves).
  std::uint64_t builtFor_ = 0;
};

// How a ComponentList orders its members.
enum class ComponentOrder {
  Creation,   // the order the components were added to their objects, world wide
  Hierarchy,  // their objects' places in the hierarchy (drawing order), creation order on one
};

// Rises whenever a component of the world is destroyed: a list's members may have died.
const std::uint64_t& DestroyCounterOf(World& world);

// The components a service works with, filled by the components themselves: each adds itself in
// OnEnable and takes itself out in OnDisable, so the service never searches the world. Members
// are kept as references: one destroyed without its OnDisable (a subclass that forgot the base
// call) is dropped when next read, never handed out.
//
// Adding, removing and asking cost a binary search by creation index, whatever the size: a
// renderer switched on and off every frame, or a scene of thousands unloaded, does not walk the
// list each time. Removing leaves a gap that the next read closes.
//
//   void Light::OnEnable() { world().GetService<RenderLists>().lights.Add(*this); }
//   void Light::OnDisable() {
//     if (auto* lists = world().FindService<RenderLists>()) lists->lights.Remove(*this);
//   }
template <class T>
class ComponentList {
 public:
  ComponentList(World& world, ComponentOrder order);
  ComponentList(const ComponentList&) = delete;
  ComponentList& operator=(const ComponentList&) = delete;

  // Adding a member twice keeps it once; removing one that is not in does nothing.
  void Add(T& component);
  void Remove(const T& component);
  bool Contains(const T& component) const;

  // The members in the list's order. Rebuilt only when the membership changed, or for a
  // hierarchy list when the hierarchy did; valid until the next change.
  const std::vector<T*>& items() const;
  T* first() const {
    const auto& list = items();
    return list.empty() ? nullptr : list.front();
  }
  bool empty() const { return items().empty(); }
  // Rises whenever a member joins or leaves: what was worked out from the members is stale.
  std::uint64_t membershipVersion() const {
    DropDead();
    return membershipVersion_;
  }

 private:
  struct Member {
    std::uint64_t creationIndex;
    Ref<T> ref;  // empty once removed (a gap) or destroyed
  };
  using Iterator = typename std::vector<Member>::iterator;

  // The member's slot, or the end; `slot` gets where one with its index belongs.
  Iterator Find(const T& component, Iterator& slot) const;
  void DropDead() const;

  ComponentOrder order_;
  HierarchyOrder* hierarchy_ = nullptr;  // a world service: it outlasts this list's owner
  const std::uint64_t* destroyed_;       // the world's count of destroyed components
  // In creation order (sorted by creation index); gaps and dead entries go at the next read.
  mutable std::vector<Member> members_;
  mutable std::size_t gaps_ = 0;
  mutable std::uint64_t checkedForDead_ = 0;  // the destroy count when last looked through
  mutable std::vector<T*> ordered_;
  mutable bool dirty_ = true;
  mutable std::uint64_t orderedFor_ = 0;
  mutable std::uint64_t membershipVersion_ = 1;
};

// ---------------------------------------------------------------------------------------------

HierarchyOrder& HierarchyOrderOf(World& world);

template <class T>
ComponentList<T>::ComponentList(World& world, ComponentOrder order)
    : order_(order), destroyed_(&DestroyCounterOf(world)), checkedForDead_(*destroyed_) {
  if (order_ == ComponentOrder::Hierarchy) hierarchy_ = &HierarchyOrderOf(world);
}

template <class T>
typename ComponentList<T>::Iterator ComponentList<T>::Find(const T& component,
                                                           Iterator& slot) const {
  const std::uint64_t index = component.creationIndex();
  auto at = std::lower_bound(members_.begin(), members_.end(), index,
                             [](const Member& m, std::uint64_t i) { return m.creationIndex < i; });
  // Components never added to a world share index 0; every other index is one component's.
  for (auto it = at; it != members_.end() && it->creationIndex == index; ++it) {
    if (it->ref.get() == &component) return it;
  }
  slot = at;
  return members_.end();
}

template <class T>
void ComponentList<T>::Add(T& component) {
  Iterator slot;
  if (Find(component, slot) != members_.end()) return;
  if (slot != members_.end() && slot->creationIndex == component.creationIndex() && !slot->ref &&
      component.creationIndex() != 0) {
    // Its own gap, left by removing it: switching a member off and on moves nothing.
    slot->ref = Ref<T>(&component);
    --gaps_;
  } else {
    while (slot != members_.end() && slot->creationIndex == component.creationIndex()) ++slot;
    members_.insert(slot, Member{component.creationIndex(), Ref<T>(&component)});
  }
  dirty_ = true;
  ++membershipVersion_;
}

template <class T>
void ComponentList<T>::Remove(const T& component) {
  Iterator slot;
  auto it = Find(component, slot);
  if (it == members_.end()) return;
  it->ref.reset();
  ++gaps_;
  dirty_ = true;
  ++membershipVersion_;
}

template <class T>
bool ComponentList<T>::Contains(const T& component) const {
  Iterator slot;
  return Find(component, slot) != members_.end();
}

template <class T>
void ComponentList<T>::DropDead() const {
  // Members die only when components are destroyed; until then only the gaps need closing.
  const bool someDied = *destroyed_ != checkedForDead_;
  if (!someDied && gaps_ == 0) return;
  const auto before = members_.size();
  std::erase_if(members_, [](const Member& m) { return !m.ref; });
  const std::size_t dead = before - members_.size() - gaps_;
  gaps_ = 0;
  checkedForDead_ = *destroyed_;
  if (dead > 0) {
    dirty_ = true;
    ++membershipVersion_;
  }
}

template <class T>
const std::vector<T*>& ComponentList<T>::items() const {
  DropDead();
  const bool hierarchyMoved = hierarchy_ && hierarchy_->version() != orderedFor_;
  if (!dirty_ && !hierarchyMoved) return ordered_;
  ordered_.clear();
  for (const Member& m : members_) ordered_.push_back(m.ref.get());
  if (hierarchy_) {
    struct Keyed {
      std::size_t rank;
      T* component;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(ordered_.size());
    for (T* c : ordered_) keyed.push_back({hierarchy_->RankOf(c->gameObject()), c});
    // Stable: members on one object keep their creation order. Scenes are built parents first
    // in file order, so creation order is often hierarchy order already: then there is no sort.
    auto byRank = [](const Keyed& a, const Keyed& b) { return a.rank < b.rank; };
    if (!std::is_sorted(keyed.begin(), keyed.end(), byRank)) {
      std::stable_sort(keyed.begin(), keyed.end(), byRank);
    }
    for (std::size_t i = 0; i < keyed.size(); ++i) ordered_[i] = keyed[i].component;
    orderedFor_ = hierarchy_->version();
  }
  dirty_ = false;
  return ordered_;
}

}  // namespace lw
