/*
 * Numbers the world's objects by their place in the hierarchy, lazily: RankOf refreshes first, and
 * Refresh renumbers only when the world's hierarchy version has changed.
 */
#include "platform/core/component_list.h"

#include "platform/core/scene_object.h"
#include "platform/core/world.h"

namespace lw {

HierarchyOrder::HierarchyOrder(World& world) : world_(world) {}

std::uint64_t HierarchyOrder::version() const {
  return world_.hierarchyVersion();
}

void HierarchyOrder::Refresh() {
  // Versions start at 1, so nothing is numbered for 0.
  if (builtFor_ == world_.hierarchyVersion()) return;
  builtFor_ = world_.hierarchyVersion();
  std::size_t rank = 0;
  for (SceneObject* o : world_.AllObjects(true)) {
    o->hierarchyRank_ = rank++;
    // An object this pass does not reach keeps an older stamp, so RankOf reports it as kUnplaced
    // without any clearing.
    o->rankedFor_ = builtFor_;
  }
}

std::size_t HierarchyOrder::RankOf(const SceneObject& object) {
  Refresh();
  return object.rankedFor_ == builtFor_ ? object.hierarchyRank_ : kUnplaced;
}

const std::uint64_t& DestroyCounterOf(World& world) {
  return world.destroyedComponents_;
}

HierarchyOrder& HierarchyOrderOf(World& world) {
  return world.GetService<HierarchyOrder>();
}

}  // namespace lw
