/*
 * Publishes the menu kit's components to the component registry under text names. Each chain opens
 * with a type and its name, then pairs further names with member pointers: Field for data a scene
 * may set, ReadOnly for values that are only looked at, Op for methods that can be called by name,
 * such as from a button. Nothing is created or run here; the components do their work later, in
 * the world that holds them.
 */
#include "platform/kits/menu/registration.h"

#include "platform/data/registry.h"
#include "platform/kits/menu/control_hints.h"
#include "platform/kits/menu/controls_options.h"
#include "platform/kits/menu/easy_audio_utility.h"
#include "platform/kits/menu/graphics_options.h"
#include "platform/kits/menu/load_manager.h"
#include "platform/kits/menu/load_slot_entry.h"
#include "platform/kits/menu/loading_screen.h"
#include "platform/kits/menu/save_screen.h"

namespace lw {

// The text and the member pointer are independent. Renaming a C++ member leaves its registered
// name as it was, and the compiler catches a missing member but not a misspelt name. A member
// added to a class stays out of these lists until it gets a line here.
void RegisterMenu(ComponentRegistry& registry) {
  registry.RegisterRecord<NamedSound>("NamedSound")
      .Field("name", &NamedSound::name)
      .Field("clip", &NamedSound::clip)
      .Field("volume", &NamedSound::volume)
      .Field("loop", &NamedSound::loop);
  registry.Register<EasyAudioUtility>("EasyAudioUtility")
      .Field("sounds", &EasyAudioUtility::sounds)
      .Op("Play", &EasyAudioUtility::Play)
      .Op("Stop", &EasyAudioUtility::Stop)
      .Op("SetAllVolumes", &EasyAudioUtility::SetAllVolumes);
  // Start overwrites targetScene and slotToRestore, so a value set beforehand would be lost; hence
  // read-only. progress is a method, worked out from the running load at each read: 0.45 from the
  // scene manager reads as 0.5.
  registry.Register<LoadingScreen>("LoadingScreen")
      .Field("progressBar", &LoadingScreen::progressBar)
      .Field("progressText", &LoadingScreen::progressText)
      .ReadOnly("targetScene", &LoadingScreen::targetScene)
      .ReadOnly("slotToRestore", &LoadingScreen::slotToRestore)
      .ReadOnly("progress", &LoadingScreen::progress);
  // ConfirmSave takes no slot, so SelectSlot must run first unless selectedSlot was preset; at -1
  // it only logs a warning. SaveToSlot takes its slot directly and leaves selectedSlot unchanged.
  registry.Register<SaveScreen>("SaveScreen")
      .Field("selectedSlot", &SaveScreen::selectedSlot)
      .Field("onSaveComplete", &SaveScreen::onSaveComplete)
      .Field("txt_saveFailed", &SaveScreen::txt_saveFailed)
      .Field("saveFailedText", &SaveScreen::saveFailedText)
      .Field("onSaveFailed", &SaveScreen::onSaveFailed)
      .Op("SaveToSlot", &SaveScreen::SaveToSlot)
      .Op("SelectSlot", &SaveScreen::SelectSlot)
      .Op("ConfirmSave", &SaveScreen::ConfirmSave)
      .Op("PlayClickSound", &SaveScreen::PlayClickSound);
  // LoadSlot takes no argument and uses the row's own `slot`, which starts at 0, so rows left
  // unset all open slot 0. OnEnable already runs Init; call it again after changing `slot` on a
  // visible row, or the labels stay old.
  registry.Register<LoadSlotEntry>("LoadSlotEntry")
      .Field("slot", &LoadSlotEntry::slot)
      .Field("txt_saveName", &LoadSlotEntry::txt_saveName)
      .Field("txt_sceneName", &LoadSlotEntry::txt_sceneName)
      .Field("txt_percentage", &LoadSlotEntry::txt_percentage)
      .Field("emptySlotText", &LoadSlotEntry::emptySlotText)
      .Field("sceneName", &LoadSlotEntry::sceneName)
      .Op("Init", &LoadSlotEntry::Init)
      .Op("LoadSlot", &LoadSlotEntry::LoadSlot);
  // CurrentResolution and CurrentFrameRate are read-only; stepping them goes through the Next and
  // Previous ops.
  registry.Register<GraphicsOptions>("GraphicsOptions")
      .Field("resolutions", &GraphicsOptions::resolutions)
      .Field("qualityNames", &GraphicsOptions::qualityNames)
      .Field("txt_quality", &GraphicsOptions::txt_quality)
      .Field("txt_fullscreen", &GraphicsOptions::txt_fullscreen)
      .Field("txt_resolution", &GraphicsOptions::txt_resolution)
      .Field("txt_uiScale", &GraphicsOptions::txt_uiScale)
      .Field("frameRates", &GraphicsOptions::frameRates)
      .Field("txt_frameRate", &GraphicsOptions::txt_frameRate)
      .Field("txt_vsync", &GraphicsOptions::txt_vsync)
      .Field("txt_colourSafe", &GraphicsOptions::txt_colourSafe)
      .ReadOnly("CurrentResolution", &GraphicsOptions::CurrentResolution)
      .ReadOnly("CurrentFrameRate", &GraphicsOptions::CurrentFrameRate)
      .Op("NextQuality", &GraphicsOptions::NextQuality)
      .Op("PreviousQuality", &GraphicsOptions::PreviousQuality)
      .Op("ToggleFullscreen", &GraphicsOptions::ToggleFullscreen)
      .Op("NextResolution", &GraphicsOptions::NextResolution)
      .Op("PreviousResolution", &GraphicsOptions::PreviousResolution)
      .Op("LargerUi", &GraphicsOptions::LargerUi)
      .Op("SmallerUi", &GraphicsOptions::SmallerUi)
      .Op("NextFrameRate", &GraphicsOptions::NextFrameRate)
      .Op("PreviousFrameRate", &GraphicsOptions::PreviousFrameRate)
      .Op("ToggleVsync", &GraphicsOptions::ToggleVsync)
      .Op("ToggleColourSafe", &GraphicsOptions::ToggleColourSafe)
      .Op("Refresh", &GraphicsOptions::Refresh);
  registry.Register<ControlHints>("ControlHints")
      .Field("actions", &ControlHints::actions)
      .Field("text", &ControlHints::text)
      .Field("separator", &ControlHints::separator)
      .ReadOnly("line", &ControlHints::line);
  // Sensitivity and field of view are offered as ops, not fields, so a change runs the component's
  // method instead of writing a member directly.
  registry.Register<ControlsOptions>("ControlsOptions")
      .Field("rowHeight", &ControlsOptions::rowHeight)
      .Field("fontSize", &ControlsOptions::fontSize)
      .ReadOnly("waitingFor", &ControlsOptions::waitingFor)
      .ReadOnly("message", &ControlsOptions::message)
      .Op("Open", &ControlsOptions::Open)
      .Op("Close", &ControlsOptions::Close)
      .Op("StartRebind", &ControlsOptions::StartRebind)
      .Op("CancelRebind", &ControlsOptions::CancelRebind)
      .Op("ResetToDefaults", &ControlsOptions::ResetToDefaults)
      .Op("ToggleInvertY", &ControlsOptions::ToggleInvertY)
      .Op("SetSensitivity", &ControlsOptions::SetSensitivity)
      .Op("SetScopedSensitivity", &ControlsOptions::SetScopedSensitivity)
      .Op("SetFieldOfView", &ControlsOptions::SetFieldOfView)
      .Op("Refresh", &ControlsOptions::Refresh);
  // No fields to fill in: loadedSlot is a run-time result, -1 until a loaded game sets it.
  registry.Register<LoadManager>("LoadManager").ReadOnly("loadedSlot", &LoadManager::loadedSlot);
}

}  // namespace lw
