#include "platform/kits/menu/load_slot_entry.h"

#include <cmath>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/data/strings.h"
#include "platform/kits/menu/load_manager.h"
#include "platform/kits/menu/loading_screen.h"
#include "platform/kits/menu/menu_game_link.h"
#include "platform/kits/menu/save_screen.h"
#include "platform/kits/saveslots/save_slots.h"
#include "platform/prefs/preference_store.h"

namespace lw {

bool LoadSlotEntry::HasSavedGame() const {
  return world().GetService<SaveSlots>().HasSavedGame(slot);
}

std::string LoadSlotEntry::SceneToOpen() const {
  // A saved slot belongs to the scene the kit saved it from, whatever the labels say.
  if (auto summary = world().GetService<SaveSlots>().Summary(slot);
      summary && !summary->scene.empty()) {
    return summary->scene;
  }
  const PreferenceStore* store = world().FindService<PreferenceStore>();
  std::string scene = store ? store->GetString(SaveScreen::SceneNameKey(slot)) : std::string();
  return scene.empty() ? sceneName : scene;
}

void LoadSlotEntry::OnEnable() {
  Init();
}

void LoadSlotEntry::Init() {
  const PreferenceStore* store = world().FindService<PreferenceStore>();
  auto show = [](const Ref<Text>& label, std::string text) {
    if (label) label->text = std::move(text);
  };
  if (!store || !HasSavedGame()) {
    show(txt_saveName, emptySlotText.empty()
                           ? world().GetService<Strings>().Get("menu.load.emptySlot")
                           : emptySlotText);
    show(txt_sceneName, "");
    show(txt_percentage, "");
    return;
  }
  show(txt_saveName, store->GetString(SaveScreen::SaveNameKey(slot),
                                      SaveScreen::SaveName(world().GetService<Strings>(), slot)));
  show(txt_sceneName, SceneToOpen());
  const long percent =
      std::lround(store->GetFloatIn(SaveScreen::PercentageKey(slot), 0.0f, 100.0f, 0.0f));
  show(txt_percentage, world().GetService<Strings>().Format(
                           "menu.load.percentage", {{"percent", std::to_string(percent)}}));
}

void LoadSlotEntry::LoadSlot() {
  World& w = world();
  if (!check_.Require(w.scenes().IndexOf(kLoadingScene).has_value(), *this,
                      "the scene \"LoadingScreen\" in the build list", "no slot is loaded")) {
    return;
  }
  PreferenceStore* store = w.FindService<PreferenceStore>();
  if (!store) {
    Log::Error("LoadSlotEntry: no preference store; slot " + std::to_string(slot) + " not loaded");
    return;
  }
  const std::string scene = SceneToOpen();
  const bool saved = HasSavedGame();
  if (!saved && scene.empty()) {
    Log::Info("Load slot " + std::to_string(slot) + " is empty; nothing to load");
    return;
  }

  // The load may come from a paused mission; the next scene must not start paused.
  w.clock().SetSpeed(1.0f);
  if (saved) {
    store->SetInt(LoadingScreen::kSlotKey, slot);
    store->SetString(LoadingScreen::kSceneKey, scene);
    store->SetInt(LoadManager::kPlayLoadedKey, 1);
    store->SetInt(SaveScreen::kCurrentSlotKey, slot);
  } else {
    // Nothing of the slot to restore: the row's scene starts afresh without this scene's player.
    if (SceneObject* player = w.FindWithTag(LoadManager::kPlayerTag)) w.Destroy(player);
    store->SetInt(LoadingScreen::kSlotKey, slot);
    store->SetString(LoadingScreen::kSceneKey, scene);
  }
  // The game's scene fader darkens the screen first, as for every other scene change; without one
  // the switch happens at the end of this frame. Either way the keys above are already in.
  MenuGameLink::SwitchScene(w, kLoadingScene);
}

}  // namespace lw
