#include "platform/kits/menu/save_screen.h"

#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/kits/menu/menu_game_link.h"
#include "platform/kits/saveslots/save_slots.h"
#include "platform/prefs/preference_store.h"

namespace lw {

std::string SaveScreen::SlotKey(int slot) {
  return "slot_" + std::to_string(slot);
}
std::string SaveScreen::SaveNameKey(int slot) {
  return "slot_saveName_" + std::to_string(slot);
}
std::string SaveScreen::PercentageKey(int slot) {
  return "slot_savePercentage_" + std::to_string(slot);
}
std::string SaveScreen::TriggerIdKey(int slot) {
  return "saveTriggerId_" + std::to_string(slot);
}
std::string SaveScreen::SceneNameKey(int slot) {
  return "slot_sceneName_" + std::to_string(slot);
}
std::string SaveScreen::SaveName(int slot) {
  return "Save Point " + std::to_string(slot);
}

void SaveScreen::SelectSlot(int slot) {
  selectedSlot = slot;
}

void SaveScreen::ConfirmSave() {
  if (selectedSlot == kNoSlot) {
    Log::Warning("SaveScreen on '" + gameObject().name() + "': no slot chosen; nothing saved");
    return;
  }
  SaveToSlot(selectedSlot);
}

void SaveScreen::SaveToSlot(int slot) {
  // The save-slot kit numbers its slots from 1; a slot 0 button would write labels for a slot
  // that can never be loaded.
  if (!check_.Require(slot >= 1, *this, "a save slot of 1 or higher for SaveScreen.SaveToSlot",
                      "nothing is saved")) {
    return;
  }
  PreferenceStore* store = world().FindService<PreferenceStore>();
  if (!store) {
    Log::Error("SaveScreen: no preference store; slot " + std::to_string(slot) + " not saved");
    return;
  }
  // Every restorer of the mission reads the current slot from here.
  store->SetInt(kCurrentSlotKey, slot);
  MenuGameLink::SaveMissionState(world(), slot);

  if (!world().GetService<SaveSlots>().Save(slot)) {
    // The kit has logged why. The labels still go in: the mission's records above are already
    // written for this slot, and the load screen asks the kit itself whether the slot loads.
    Log::Error("SaveScreen: the save-slot kit did not save slot " + std::to_string(slot));
  }
  store->SetInt(SlotKey(slot), slot);
  store->SetString(SaveNameKey(slot), SaveName(slot));
  store->SetFloat(PercentageKey(slot), MenuGameLink::MissionPercent(world(), slot));
  store->SetInt(TriggerIdKey(slot), slot);
  store->SetString(SceneNameKey(slot), world().scenes().activeSceneName());
  MenuGameLink::SaveMissionCounters(world(), slot);
  // A save is what the player least wants to lose: to disk now, not at the end of the frame.
  store->CommitPending();

  onSaveComplete.Invoke();
  if (IsDestroyed()) return;  // a completion binding may have closed the screen for good
  if (auto* animator = GetComponent<Animator>()) {
    if (check_.Require(animator->HasState(kCloseState), *this,
                       "SaveScreen Animator state \"confirmUI_close\"",
                       "the screen does not animate closed")) {
      animator->Play(std::string(kCloseState));
    }
  }
  PlayClickSound();
}

void SaveScreen::PlayClickSound() {
  MenuGameLink::ButtonClick(world());
}

}  // namespace lw
