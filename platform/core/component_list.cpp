#include "platform/core/component_list.h"

#include "platform/core/scene_object.h"
#include "platform/core/world.h"

namespace lw {

HierarchyOrder::HierarchyOrder(World& world) : world_(world) {}

std::uint64_t HierarchyOrder::version() const {
  return world_.hierarchyVersion();
}

void HierarchyOrder::Refresh() {
  if (built_ && builtFor_ == world_.hierarchyVersion()) return;
  ranks_.clear();
  for (const SceneObject* o : world_.AllObjects(true)) ranks_.emplace(o, ranks_.size());
  builtFor_ = world_.hierarchyVersion();
  built_ = true;
}

std::size_t HierarchyOrder::RankOf(const SceneObject& object) {
  Refresh();
  auto it = ranks_.find(&object);
  return it == ranks_.end() ? kUnplaced : it->second;
}

HierarchyOrder& HierarchyOrderOf(World& world) {
  return world.GetService<HierarchyOrder>();
}

}  // namespace lw
