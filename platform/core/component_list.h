#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <unordered_map>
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
  bool built_ = false;
  std::uint64_t builtFor_ = 0;
  std::unordered_map<const SceneObject*, std::size_t> ranks_;
};

// How a ComponentList orders its members.
enum class ComponentOrder {
  Creation,   // the order the components were added to their objects, world wide
  Hierarchy,  // their objects' places in the hierarchy (drawing order), creation order on one
};

// The components a service works with, filled by the components themselves: each adds itself in
// OnEnable and takes itself out in OnDisable, so the service never searches the world. Members
// are kept as references: one destroyed without its OnDisable (a subclass that forgot the base
// call) is dropped when next read, never handed out.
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
  void DropDead() const;

  ComponentOrder order_;
  HierarchyOrder* hierarchy_ = nullptr;  // a world service: it outlasts this list's owner
  // In creation order; every entry is live once DropDead has run.
  mutable std::vector<Ref<T>> members_;
  mutable std::vector<T*> ordered_;
  mutable bool dirty_ = true;
  mutable std::uint64_t orderedFor_ = 0;
  mutable std::uint64_t membershipVersion_ = 1;
};

// ---------------------------------------------------------------------------------------------

HierarchyOrder& HierarchyOrderOf(World& world);

template <class T>
ComponentList<T>::ComponentList(World& world, ComponentOrder order) : order_(order) {
  if (order_ == ComponentOrder::Hierarchy) hierarchy_ = &HierarchyOrderOf(world);
}

template <class T>
void ComponentList<T>::Add(T& component) {
  if (Contains(component)) return;
  const std::uint64_t index = component.creationIndex();
  auto at = std::upper_bound(
      members_.begin(), members_.end(), index,
      [](std::uint64_t i, const Ref<T>& m) { return m && i < m->creationIndex(); });
  members_.insert(at, Ref<T>(&component));
  dirty_ = true;
  ++membershipVersion_;
}

template <class T>
void ComponentList<T>::Remove(const T& component) {
  const auto before = members_.size();
  std::erase_if(members_, [&](const Ref<T>& m) { return !m || m.get() == &component; });
  if (members_.size() != before) {
    dirty_ = true;
    ++membershipVersion_;
  }
}

template <class T>
bool ComponentList<T>::Contains(const T& component) const {
  return std::any_of(members_.begin(), members_.end(),
                     [&](const Ref<T>& m) { return m.get() == &component; });
}

template <class T>
void ComponentList<T>::DropDead() const {
  const auto before = members_.size();
  std::erase_if(members_, [](const Ref<T>& m) { return !m; });
  if (members_.size() != before) {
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
  for (const Ref<T>& m : members_) ordered_.push_back(m.get());
  if (hierarchy_) {
    struct Keyed {
      std::size_t rank;
      T* component;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(ordered_.size());
    for (T* c : ordered_) keyed.push_back({hierarchy_->RankOf(c->gameObject()), c});
    // Stable: members on one object keep their creation order.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const Keyed& a, const Keyed& b) { return a.rank < b.rank; });
    for (std::size_t i = 0; i < keyed.size(); ++i) ordered_[i] = keyed[i].component;
    orderedFor_ = hierarchy_->version();
  }
  dirty_ = false;
  return ordered_;
}

}  // namespace lw
