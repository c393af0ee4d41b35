/*
 * Ties a scene object to its record in the mission manager. Start registers the record as not
 * destroyed and, when a saved game is being played, reads the slot's flag, updates the record and
 * applies it to the camera or machine on the same object. During play RecordDestroyed changes the
 * record in memory; the store is written when the manager saves.
 */
#include "mission/objects_saver.h"

#include "foundation/game_configuration.h"
#include "mission/camera_controller.h"
#include "mission/my_game_manager.h"
#include "mission/objective_machine.h"
#include "platform/core/world.h"
#include "platform/kits/menu/load_manager.h"
#include "platform/prefs/preference_store.h"

namespace lw {

std::string ObjectsSaver::DestroyKey(const std::string& key, int slot) {
  // Key "gate" in slot 2 becomes "gate_destroy2"; the manager saves under the same key.
  return key + "_destroy" + std::to_string(slot);
}

void ObjectsSaver::Start() {
  if (check_.Require(myGameManager::Instance, *this, "myGameManager.Instance",
                     "this object is not saved")) {
    // Registration comes before loading because UpdateObjData replaces an existing record and
    // never adds one.
    myGameManager::Instance->RegisterObjectsData({key, false, &gameObject()});
  }
  const PreferenceStore* store = world().FindService<PreferenceStore>();
  if (store && store->GetInt(LoadManager::kPlayLoadedKey) == 1) OnLoadObjectData();
}

void ObjectsSaver::RecordDestroyed() {
  // An object without a key, or one that outlives the manager, is skipped silently.
  if (key.empty() || !myGameManager::Instance) return;
  myGameManager::Instance->UpdateObjData({key, true, &gameObject()});
}

void ObjectsSaver::OnLoadObjectData() {
  const PreferenceStore* store = world().FindService<PreferenceStore>();
  if (!store) return;
  const int slot = store->GetInt(GameConfiguration::slotIDKey);
  const ObjectData data{key, store->GetInt(DestroyKey(key, slot)) == 1, &gameObject()};
  if (myGameManager::Instance) myGameManager::Instance->UpdateObjData(data);
  ApplyData(data);
}

void ObjectsSaver::ApplyData(const ObjectData& data) {
  if (!data.destroy) return;
  if (isCamera) {
    if (auto* camera = GetComponent<CameraController>()) {
      camera->DestroyCamera(*this);
      return;
    }
  }
  if (auto* machine = GetComponent<ObjectiveMachine>()) machine->UnlockSecurityMachine(*this);
}

void ObjectsSaver::OnDestroy() {
  RecordDestroyed();
}

}  // namespace lw
