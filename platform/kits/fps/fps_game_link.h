#pragma once

#include "platform/core/link_event.h"

namespace lw {

class SceneObject;
class World;

// What the kit tells the game. Each game component that cares adds its listener when it wakes and
// removes it when it goes; the kit calls nobody when no one listens, so the kit runs (and is
// tested) without any game code. A world service: world.GetService<FpsGameLink>().
class FpsGameLink {
 public:
  enum EnemyEventKind { kEnemySpawned = 0, kEnemyKilled = 1 };

  explicit FpsGameLink(World& /*world*/) {}

  LinkEvent<void(int eventKind, SceneObject& enemy)> onEnemyEvent;
  LinkEvent<void()> onHeadShotKill;
  LinkEvent<void(bool visible)> onPickUpButtonVisible;
  // A shot hit something that is not an enemy (a security camera, say). A listener returns true
  // when it handled the hit; the listeners after it are not asked.
  LinkEvent<bool(SceneObject& hit)> onHitObject;

  // The calls the kit makes: each does nothing when the world has no link or nobody listens.
  static void EnemyEvent(World& world, int eventKind, SceneObject& enemy);
  static void HeadShotKill(World& world);
  static void PickUpButtonVisible(World& world, bool visible);
  // True when a listener handled the hit.
  static bool HitObject(World& world, SceneObject& hit);
};

}  // namespace lw
