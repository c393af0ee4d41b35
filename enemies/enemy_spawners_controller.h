#pragma once

// A group of enemies that comes to life one after another: when a mission manager starts it
// (`InitEnemies`) or when the player walks into the controller's spawn area. When the player
// leaves the area the group is switched off again one by one, except enemies that are attacking.
//
// Every start runs through the whole group at its own pace; nothing stops a running one, so a
// quick in and out leaves both running side by side.
//
// Main thread only.

#include <vector>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/routine.h"
#include "platform/data/designer_check.h"

namespace lw {

class SceneObject;

class EnemySpawnersController : public Component {
 public:
  // Designer data: the group in order (each entry carries the kit's EnemyAI), and the pause after
  // each entry while switching the group on or off.
  std::vector<Ref<SceneObject>> spawners;
  float timeOffset = 0.0f;

  void InitEnemies();

  Routine WaitBeforeInstanitiateEnemy();
  Routine WaitBeforedestroyEnemy();

  void Awake() override;
  void OnTriggerEnter(Collider& other) override;
  void OnTriggerExit(Collider& other) override;

 private:
  DesignerCheck check_;
};

}  // namespace lw
