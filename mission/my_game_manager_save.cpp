/*
 * Holds the mission's enemy and object records in memory and writes them to the preference store
 * on request. The Register functions append a record and the Update functions replace one by key,
 * so registration has to come first. SaveMyAIDataToPrefs reads the current slot and writes the
 * enemies, counters, objects and objectives under keys built with that slot number.
 */
#include <algorithm>
#include <string>

#include "foundation/game_configuration.h"
#include "mission/my_ai_saver.h"
#include "mission/my_game_manager.h"
#include "mission/objects_saver.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/prefs/preference_store.h"

namespace lw {

void myGameManager::RegisterAIData(const MyAIData& item) {
  aiData.push_back(item);
}

void myGameManager::RegisterObjectsData(const ObjectData& item) {
  objData.push_back(item);
}

void myGameManager::UpdateAIData(const MyAIData& item) {
  // Replaces the first record with this key; an unknown key changes nothing and reports nothing.
  auto it = std::ranges::find(aiData, item.key, &MyAIData::key);
  if (it != aiData.end()) *it = item;
}

void myGameManager::UpdateObjData(const ObjectData& item) {
  auto it = std::ranges::find(objData, item.key, &ObjectData::key);
  if (it != objData.end()) *it = item;
}

void myGameManager::SaveMyAIDataToPrefs() {
  PreferenceStore* store = world().FindService<PreferenceStore>();
  if (!store) {
    Log::Error("myGameManager: no preference store; the mission's records are not saved");
    return;
  }
  // The save screen has just stored the slot being saved into.
  const int slot = store->GetInt(GameConfiguration::slotIDKey);
  const std::string n = std::to_string(slot);

  int killed = 0;
  for (const MyAIData& ai : aiData) {
    if (!ai.dead) {
      // A living enemy is written too, so a 1 from an earlier save in this slot is overwritten.
      store->SetInt(MyAISaver::DeadKey(ai.key, slot), 0);
      continue;
    }
    store->SetInt(MyAISaver::DeadKey(ai.key, slot), 1);
    store->SetFloat(MyAISaver::PositionKey(ai.key, 'x', slot), ai.position.x);
    store->SetFloat(MyAISaver::PositionKey(ai.key, 'y', slot), ai.position.y);
    store->SetFloat(MyAISaver::PositionKey(ai.key, 'z', slot), ai.position.z);
    ++killed;
  }
  store->SetInt("totalenemieskilled" + n, killed);
  store->SetInt("totalcamerasdestroyed" + n, camerasDestroyed);
  for (const ObjectData& object : objData) {
    store->SetInt(ObjectsSaver::DestroyKey(object.key, slot), object.destroy ? 1 : 0);
  }
  for (const GameObjective& objective : objectives) {
    // Objective 2 saved in slot 3 goes under "game_objective_2_3".
    store->SetInt("game_objective_" + std::to_string(objective.index) + "_" + n,
                  objective.status ? 1 : 0);
  }
}

}  // namespace lw
