#include "mission/my_game_manager.h"

namespace lw {

// Placeholder bodies; the save state is being written.
void myGameManager::RegisterAIData(const MyAIData& item) {
  aiData.push_back(item);
}
void myGameManager::RegisterObjectsData(const ObjectData& item) {
  objData.push_back(item);
}
void myGameManager::UpdateAIData(const MyAIData&) {}
void myGameManager::UpdateObjData(const ObjectData&) {}
void myGameManager::SaveMyAIDataToPrefs() {}

}  // namespace lw
