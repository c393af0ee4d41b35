#include "mission_ui/ui_controller.h"

namespace lw {

// Placeholder bodies; the in-mission screens are being written.
void UIController::openPauseMenu() {}
void UIController::closePauseMenu() {}
void UIController::openGameOver() {
  isOpen = true;
}
void UIController::closeGameOver() {}
void UIController::openObjective() {}
void UIController::closeObjective() {}
void UIController::ShowPopUp(int) {}
void UIController::DismissPopUp() {}
void UIController::SaveGame() {}
void UIController::openLoadGame() {}
void UIController::closeLoadGame() {}
void UIController::initLoadGameMenu() {}
void UIController::hideMenus() {}
void UIController::goToMainMenu() {}
void UIController::Start() {}
void UIController::Update() {}

}  // namespace lw
