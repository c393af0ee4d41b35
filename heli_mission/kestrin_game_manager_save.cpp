/*
 * Saves the mission behind a progress screen and loads it again. FindSaveScreenParts has to run
 * first, because the slider, label and button it finds are used by the rest. SaveGame shows the
 * screen, fills the slider, writes the slot and then enables OK; OnOKSaveGame hides the screen and
 * resets its parts for the next save. The map is off from the start of a save until OK is pressed.
 */
#include "heli_mission/kestrin_game_manager.h"

#include <string>

#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/data/strings.h"
#include "platform/kits/saveslots/save_slots.h"

namespace lw {
namespace {

constexpr float kSaveStep = 0.1f;
constexpr double kSaveStepSeconds = 0.05;
constexpr double kAfterSaveSeconds = 0.75;

// Alpha alone is not enough: an invisible screen that still blocks raycasts would swallow the
// input meant for what lies under it.
void ShowScreen(CanvasGroup& screen, bool shown) {
  screen.alpha = shown ? 1.0f : 0.0f;
  screen.blocksRaycasts = shown;
}

}  // namespace

// The first slider, label and button on the save screen's first child or its active descendants.
void KestrinGameManager::FindSaveScreenParts() {
  if (!scrn_SaveGame) return;
  Transform* first = scrn_SaveGame->transform().GetChild(0);
  SceneObject* parts = first ? &first->gameObject() : nullptr;
  if (!Need(parts != nullptr, "KestrinGameManager.scrn_SaveGame child 0",
            "the save progress screen has no parts")) {
    return;
  }
  sldr_SaveGame = parts->GetComponentInChildren<Slider>();
  txt_DescriptionSaveGameScreen = parts->GetComponentInChildren<Text>();
  btn_OKSaveGameScreen = parts->GetComponentInChildren<Button>();
}

void KestrinGameManager::InitUIScreens() {
  if (scrn_SaveGame) ShowScreen(*scrn_SaveGame, false);
}

void KestrinGameManager::OnSaveGame() {
  StartRoutine(SaveGame());
}

Routine KestrinGameManager::SaveGame() {
  EnableMap(false);
  if (scrn_SaveGame) ShowScreen(*scrn_SaveGame, true);
  if (txt_DescriptionSaveGameScreen) {
    txt_DescriptionSaveGameScreen->text = world().GetService<Strings>().Get(kSavingKey);
  }
  if (btn_OKSaveGameScreen) btn_OKSaveGameScreen->interactable = false;

  // The bar is a timed animation, not a measure of the save, which happens in one call after it. A
  // slider from 0 to 1 takes about ten steps of 0.1, so roughly half a second.
  if (Need(sldr_SaveGame, "KestrinGameManager.scrn_SaveGame's slider",
           "the save does not wait for its progress")) {
    // The slider is tested again after each wait, since the screen may be gone by then.
    while (sldr_SaveGame && sldr_SaveGame->value() < sldr_SaveGame->maxValue()) {
      sldr_SaveGame->SetValue(sldr_SaveGame->value() + kSaveStep);
      co_await Wait(kSaveStepSeconds);
    }
  }
  const bool saved = world().GetService<SaveSlots>().Save(kSaveSlot);
  if (!saved) Log::Warning("The mission could not be saved into slot 1");
  // Keeps the saving text up a little longer before the result replaces it.
  co_await Wait(kAfterSaveSeconds);

  // A failed save says so, and OK still closes the screen so the player can try again.
  if (txt_DescriptionSaveGameScreen) {
    txt_DescriptionSaveGameScreen->text =
        world().GetService<Strings>().Get(saved ? kSavedKey : kSaveFailedKey);
  }
  if (btn_OKSaveGameScreen) btn_OKSaveGameScreen->interactable = true;
}

void KestrinGameManager::OnOKSaveGame() {
  if (scrn_SaveGame) scrn_SaveGame->alpha = 0.0f;
  EnableMap(true);
  if (scrn_SaveGame) scrn_SaveGame->blocksRaycasts = false;
  ResetSaveGameScreen();
}

void KestrinGameManager::ResetSaveGameScreen() {
  if (txt_DescriptionSaveGameScreen) txt_DescriptionSaveGameScreen->text = " ";
  // Needed for the next save: a slider left at its maximum would end SaveGame's loop before its
  // first step.
  if (sldr_SaveGame) sldr_SaveGame->SetValue(0.0f);
  if (btn_OKSaveGameScreen) btn_OKSaveGameScreen->interactable = false;
}

void KestrinGameManager::LoadGame() {
  SaveSlots& slots = world().GetService<SaveSlots>();
  // With nothing saved in the slot the call does nothing, and the running mission goes on.
  if (slots.HasSavedGame(kSaveSlot)) slots.Load(kSaveSlot);
}

}  // namespace lw
