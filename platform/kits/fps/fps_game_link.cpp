/*
 * Passes the kit's calls on to the listeners of the world's FpsGameLink, looked up on each call so
 * that a world without one is simply skipped.
 */
#include "platform/kits/fps/fps_game_link.h"

#include "platform/core/world.h"

namespace lw {

void FpsGameLink::EnemyEvent(World& world, int eventKind, SceneObject& enemy) {
  if (auto* link = world.FindService<FpsGameLink>()) link->onEnemyEvent.Invoke(eventKind, enemy);
}

void FpsGameLink::HeadShotKill(World& world) {
  if (auto* link = world.FindService<FpsGameLink>()) link->onHeadShotKill.Invoke();
}

void FpsGameLink::PickUpButtonVisible(World& world, bool visible) {
  if (auto* link = world.FindService<FpsGameLink>()) link->onPickUpButtonVisible.Invoke(visible);
}

bool FpsGameLink::HitObject(World& world, SceneObject& hit) {
  auto* link = world.FindService<FpsGameLink>();
  if (!link) return false;
  bool handled = false;
  link->onHitObject.ForEach(
      [&handled](bool done) {
        // The returned value asks ForEach to go on or stop: with answers false then true, a third
        // listener is not asked and `handled` ends true.
        handled = done;
        return !done;
      },
      hit);
  return handled;
}

}  // namespace lw
