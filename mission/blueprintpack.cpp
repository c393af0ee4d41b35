/*
 * Start switches the pickup off if the preferences show a loaded game with the saved objective
 * done. Otherwise the player's touch or a direct call leads to Take, which works once, because it
 * deactivates the object it tests.
 */
#include "mission/blueprintpack.h"

#include <string>

#include "mission/my_game_manager.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/kits/minimap/minimap_marker.h"
#include "platform/physics/colliders.h"
#include "platform/prefs/preference_store.h"

namespace lw {

void blueprintpack::Start() {
  const auto* store = world().FindService<PreferenceStore>();
  if (!store || store->GetInt("playloadedGame", 0) != 1) return;
  // Slot 3 gives the key "game_objective_2_3"; a slot that was never stored counts as 0.
  const std::string key = "game_objective_" + std::to_string(kSavedObjective) + "_" +
                          std::to_string(store->GetInt("saveSlot", 0));
  if (store->GetInt(key, 0) == 1) gameObject().SetActive(false);
}

void blueprintpack::OnTriggerEnter(Collider& other) {
  if (other.CompareTag("Player")) Take();
}

void blueprintpack::Take() {
  if (!gameObject().activeInHierarchy()) return;  // taken already
  if (check_.Require(myGameManager::Instance, *this, "myGameManager.Instance",
                     "the objective is not completed")) {
    myGameManager::Instance->CompleteObjective(objectiveNum);
  }
  if (map2) {
    map2->isActive = false;
  }
  gameObject().SetActive(false);
}

}  // namespace lw
