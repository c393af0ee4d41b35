#include "mission/my_game_manager.h"

namespace lw {

// Placeholder bodies; the objectives are being written.
void myGameManager::CompleteObjective(int) {}
void myGameManager::SetObjectStatus(int position) {
  if (position >= 0 && position < static_cast<int>(objectives.size())) {
    objectives[static_cast<std::size_t>(position)].status = true;
  }
}
bool myGameManager::GetStatusOfObjective(int) const {
  return false;
}
int myGameManager::ClearedObjectives() const {
  return 0;
}
void myGameManager::InitializeSpawnerController(int) {}
void myGameManager::ObjectiveButtonAction(bool, ObjectiveAction) {}
void myGameManager::OnObjectiveScreen() {}
Routine myGameManager::TypeText(Ref<Text>, std::string, float) {
  co_return;
}
void myGameManager::DestroyCamera() {}
void myGameManager::Awake() {
  if (!Instance) Instance = Ref<myGameManager>(this);
}
void myGameManager::Start() {}
void myGameManager::OnDestroy() {
  if (Instance.get() == this) Instance = {};
}
void myGameManager::RefreshObjectiveStatus() {}

}  // namespace lw
