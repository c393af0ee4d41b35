#include "platform/kits/fps/fps_game_link.h"

#include "platform/core/world.h"

namespace lw {

void FpsGameLink::EnemyEvent(World& world, int eventKind, SceneObject& enemy) {
  if (auto* link = world.FindService<FpsGameLink>(); link && link->onEnemyEvent)
    link->onEnemyEvent(eventKind, enemy);
}

void FpsGameLink::HeadShotKill(World& world) {
  if (auto* link = world.FindService<FpsGameLink>(); link && link->onHeadShotKill)
    link->onHeadShotKill();
}

void FpsGameLink::PickUpButtonVisible(World& world, bool visible) {
  if (auto* link = world.FindService<FpsGameLink>(); link && link->setPickUpButtonVisible)
    link->setPickUpButtonVisible(visible);
}

bool FpsGameLink::HitObject(World& world, SceneObject& hit) {
  if (auto* link = world.FindService<FpsGameLink>(); link && link->onHitObject)
    return link->onHitObject(hit);
  return false;
}

}  // namespace lw
