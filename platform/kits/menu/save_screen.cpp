#include "platform/kits/menu/save_screen.h"

#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/data/strings.h"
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
std::string SaveScreen::SaveName(Strings& strings, int slot) {
  return strings.Format("menu.save.slotName", {{"slot", std::to_string(slot)}});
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

bool SaveScreen::SaveToSlot(int slot) {
  static_assert(SaveSlots::kMaxSlot == 999, "the message below names the last slot");
  if (!check_.Require(SaveSlots::IsSlotNumber(slot), *this,
                      {"SaveScreen.SaveToSlot's slot", slot, " (slots go from 0 to 999)"},
                      "nothing is saved")) {
    return false;
  }
  PreferenceStore* store = world().FindService<PreferenceStore>();
  if (!store) {
    Log::Error("SaveScreen: no preference store; slot " + std::to_string(slot) + " not saved");
    ReportFailure(world().GetService<Strings>().Get("menu.save.noStore"));
    return false;
  }
  SaveSlots& slots = world().GetService<SaveSlots>();
  if (store->savingOff() && !store->lastCommitSucceeded()) {
    // A commit that failed before may go through now; what it holds is not this save's.
    store->CommitPending();
  }
  if (slots.savingOff() || store->savingOff()) {
    const std::string reason =
        slots.savingOff() ? slots.savingOffReason() : store->savingOffReason();
    Log::Error("SaveScreen: slot " + std::to_string(slot) + " not saved: saving is off (" + reason +
               ")");
    ReportFailure(
        world().GetService<Strings>().Format("menu.save.savingOff", {{"reason", reason}}));
    return false;
  }
  // Everything below is one save: on failure the preferences go back to this.
  const PreferenceStore::Snapshot before = store->TakeSnapshot();

  // Every restorer of the mission reads the current slot from here.
  store->SetInt(kCurrentSlotKey, slot);
  MenuGameLink::SaveMissionState(world(), slot);

  if (!slots.Save(slot)) {
    // The kit has logged why. Records of a slot that was not written would be loaded with
    // whatever the slot holds, so they go back to what they were.
    store->RestoreSnapshot(before);
    Log::Error("SaveScreen: slot " + std::to_string(slot) + " not saved");
    ReportFailure(slots.lastError());
    return false;
  }
  store->SetInt(SlotKey(slot), slot);
  store->SetString(SaveNameKey(slot), SaveName(world().GetService<Strings>(), slot));
  store->SetFloat(PercentageKey(slot), MenuGameLink::MissionPercent(world(), slot));
  store->SetInt(TriggerIdKey(slot), slot);
  store->SetString(SceneNameKey(slot), world().scenes().activeSceneName());
  MenuGameLink::SaveMissionCounters(world(), slot);

  // A save is what the player least wants to lose: to disk now, not at the end of the frame.
  store->CommitPending();
  if (!store->lastCommitSucceeded()) {
    const std::string reason = store->savingOffReason();
    if (!slots.UndoLastSave()) {
      Log::Error("SaveScreen: slot " + std::to_string(slot) +
                 " holds the new save but its records could not be written");
    }
    store->RestoreSnapshot(before);
    Log::Error("SaveScreen: slot " + std::to_string(slot) + " not saved");
    ReportFailure(reason);
    return false;
  }
  if (txt_saveFailed) txt_saveFailed->gameObject().SetActive(false);

  onSaveComplete.Invoke();
  if (IsDestroyed()) return true;  // a completion binding may have closed the screen for good
  if (auto* animator = GetComponent<Animator>()) {
    if (check_.Require(animator->HasState(kCloseState), *this,
                       "SaveScreen Animator state \"confirmUI_close\"",
                       "the screen does not animate closed")) {
      animator->Play(std::string(kCloseState));
    }
  }
  PlayClickSound();
  return true;
}

void SaveScreen::ReportFailure(const std::string& reason) {
  if (txt_saveFailed) {
    Strings& strings = world().GetService<Strings>();
    const std::string failed =
        saveFailedText.empty() ? strings.Get("menu.save.failed") : saveFailedText;
    txt_saveFailed->text =
        reason.empty()
            ? failed
            : strings.Format("menu.save.failedBecause", {{"failed", failed}, {"reason", reason}});
    txt_saveFailed->gameObject().SetActive(true);
  }
  onSaveFailed.Invoke();
  if (IsDestroyed()) return;
  PlayClickSound();
}

void SaveScreen::PlayClickSound() {
  MenuGameLink::ButtonClick(world());
}

}  // namespace lw
