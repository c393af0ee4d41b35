#pragma once

#include <functional>

namespace lw {

class SceneObject;
class World;

// What the kit tells the game. The game sets the hooks it cares about; the kit skips unset ones,
// so the kit runs (and is tested) without any game code. A world service:
// world.GetService<FpsGameLink>().
class FpsGameLink {
 public:
  enum EnemyEventKind { kEnemySpawned = 0, kEnemyKilled = 1 };

  explicit FpsGameLink(World& /*world*/) {}

  std::function<void(int eventKind, SceneObject& enemy)> onEnemyEvent;
  std::function<void()> onHeadShotKill;
  std::function<void(bool visible)> setPickUpButtonVisible;
  // A shot hit something that is not an enemy (a security camera, say). True when handled.
  std::function<bool(SceneObject& hit)> onHitObject;

  // The calls the kit makes: each does nothing when the world has no link or the hook is unset.
  static void EnemyEvent(World& world, int eventKind, SceneObject& enemy);
  static void HeadShotKill(World& world);
  static void PickUpButtonVisible(World& world, bool visible);
  static bool HitObject(World& world, SceneObject& hit);
};

}  // namespace lw
