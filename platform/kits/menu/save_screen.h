#pragma once

// The save screen of a mission. Its slot entries save the mission into their slot: a button bound
// to SaveToSlot with the slot number saves at once; a screen with a confirm step binds the slot
// buttons to SelectSlot and the confirm button to ConfirmSave.
//
// Saving into slot N, in this order: "saveSlot" = N; the mission's own records (through
// MenuGameLink::onSaveMissionState); the save-slot kit's slot N; then the slot's labels:
// "slot_" + N = N, "slot_saveName_" + N = "Save Point " + N (menu.save.slotName),
// "slot_savePercentage_" + N (the mission's progress, MenuGameLink::onMissionPercent),
// "saveTriggerId_" + N = N and "slot_sceneName_" + N = the active scene; last the heads-up counters
// (MenuGameLink::onSaveMissionCounters), and the preferences are committed at once. Then
// `onSaveComplete`, the animator state "confirmUI_close" (when the object has an Animator) and
// the click (MenuGameLink::onButtonClick).
//
// The slot and its records are kept together: when the slot cannot be written, every
// preference the save set goes back to what it was; when the preferences cannot be committed,
// the slot goes back to what it held. A failed save shows `saveFailedText` and the reason on
// `txt_saveFailed`, runs `onSaveFailed` instead of `onSaveComplete` and leaves the screen open,
// its buttons working, for the player to try again or leave.
//
// Main thread only.

#include <string>
#include <string_view>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/data/action_event.h"
#include "platform/data/designer_check.h"
#include "platform/ui/widgets.h"

namespace lw {

class Strings;

class SaveScreen : public Component {
 public:
  static constexpr int kNoSlot = -1;
  // The integer key every restorer of the mission reads the current save slot from.
  static constexpr std::string_view kCurrentSlotKey = "saveSlot";
  static constexpr std::string_view kCloseState = "confirmUI_close";

  // Designer data: the slot a confirm step saves into until a slot button chooses another
  // (kNoSlot: none chosen yet), and what runs once a save is written.
  int selectedSlot = kNoSlot;
  ActionEvent onSaveComplete;
  // Optional: where a failed save says so; hidden again by the next save that works.
  Ref<Text> txt_saveFailed;
  std::string saveFailedText;  // left empty: the string table's menu.save.failed
  ActionEvent onSaveFailed;

  // Slot numbers go from 0 to SaveSlots::kMaxSlot. Returns whether the save was written.
  bool SaveToSlot(int slot);
  void SelectSlot(int slot);
  // Saves into `selectedSlot`; with none chosen, nothing is saved.
  void ConfirmSave();

  // The button click of the menus (the configuration's click, when sound is on).
  void PlayClickSound();

  // The preference keys of a slot, shared with the load screen.
  static std::string SlotKey(int slot);
  static std::string SaveNameKey(int slot);
  static std::string PercentageKey(int slot);
  static std::string TriggerIdKey(int slot);
  static std::string SceneNameKey(int slot);
  // The slot's name as saved and shown on the load screen, from the string table.
  static std::string SaveName(Strings& strings, int slot);

 private:
  // Shows why the save failed and runs onSaveFailed.
  void ReportFailure(const std::string& reason);

  DesignerCheck check_;
};

}  // namespace lw
