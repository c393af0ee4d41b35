/*
 * Builds the level entries and moves the menu between its panels by playing named animator states.
 * The open and close methods all go through Panel, which on opening also sets the selection and
 * plays a click. A touched level entry leads to GunSelectionOpen, the gun panel's start button to
 * StoreOpen, and OpenLoading begins the fade. The panel on show is not recorded here, so the order
 * of the steps rests with the callers.
 */
#include "frontend/level_select_manager.h"

#include "frontend/dynamic_mission_screen.h"
#include "frontend/fader.h"
#include "frontend/level_select_item.h"
#include "frontend/main_menu_controller.h"
#include "frontend/main_menu_keyboard_controller.h"
#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/data/strings.h"
#include "platform/kits/menu/easy_audio_utility.h"
#include "platform/ui/widgets.h"

namespace lw {

// Without a level list `firstItem` stays empty, and Panel then selects the first usable button
// instead.
void LevelSelectManager::Start() {
  if (hasLevelSelection) InitializeLevelSelectMenu();
}

// Earlier entries are not removed, so a second call would add a second set to the container.
void LevelSelectManager::InitializeLevelSelectMenu() {
  for (std::size_t i = 0; i < levelItemsConfiguration.size(); ++i) {
    LevelSelectItem* item = createLevelItem();
    if (!item) return;  // logged once by createLevelItem; no entry can be made
    const LevelItemsConfiguration& c = levelItemsConfiguration[i];
    item->setLevelItem(c.levelImage, static_cast<int>(i) + 1, c.levelName, c.hasSubLevel,
                       c.subLevelName, c.levelToLoad, c.isLocked);
    if (i == 0) firstItem = &item->gameObject();
  }
}

LevelSelectItem* LevelSelectManager::createLevelItem() {
  if (!levelItemsContainer) {
    Log::Error("LevelSelectManager on '" + gameObject().name() +
               "': levelItemsContainer is not set; no level entries are made");
    return nullptr;
  }
  SceneObject* entry = Instantiate(LevelItemPrefab, world(), &levelItemsContainer->transform());
  if (!entry) return nullptr;
  // Set after the entry has its parent, so each one starts at the same scale and position whatever
  // the prefab holds.
  entry->transform().SetLocalScale({1.0f, 1.0f, 1.0f});
  entry->transform().SetLocalPosition({0.0f, 0.0f, 0.0f});
  auto* item = entry->GetComponent<LevelSelectItem>();
  if (!item) {
    Log::Error("LevelSelectManager on '" + gameObject().name() +
               "': LevelItemPrefab has no LevelSelectItem; no level entries are made");
    // `item` is null here, so the return below tells InitializeLevelSelectMenu to stop after one
    // error instead of one for each level.
    world().DestroyImmediate(entry);
  }
  return item;
}

// A missing animator is logged but does not end the call: the selection and the click still
// follow.
void LevelSelectManager::Panel(const char* state, bool selectFirst) {
  if (auto* animator = gameObject().GetComponent<Animator>()) {
    animator->Play(state);
  } else {
    Log::Error("LevelSelectManager on '" + gameObject().name() +
               "': no Animator on its object; the panel does not move");
  }
  // Closing ends here, so it leaves the keyboard selection alone and makes no click.
  if (!selectFirst) return;
  if (auto* keys = gameObject().GetComponent<MainMenu_KeyboardController>()) {
    // The level list's first entry; for the panels after it (the list is hidden then), the
    // first button the state has just shown, so keys and pads always start inside the panel.
    SceneObject* first =
        firstItem && firstItem->activeInHierarchy() ? firstItem.get() : FirstUsableButton();
    keys->SetNextSelectedGameobject(first);
  }
  if (EasyAudioUtility* sounds = EasyAudioUtility::Current()) sounds->Play("Click");
}

SceneObject* LevelSelectManager::FirstUsableButton() const {
  for (Button* b : gameObject().GetComponentsInChildren<Button>()) {
    if (b->IsInteractable()) return &b->gameObject();
  }
  return nullptr;
}

void LevelSelectManager::openLevelSelect() {
  Panel("LevelSelect_on", true);
}
void LevelSelectManager::closeLevelSelect() {
  Panel("LevelSelect_off", false);
}
void LevelSelectManager::GunSelectionOpen() {
  Panel("GunSelectionOpen", true);
}
void LevelSelectManager::GunSelectionClose() {
  Panel("GunSelectionClose", false);
}
// OpenLoading passes this method's name to Invoke as text, so the two must be renamed together.
void LevelSelectManager::closeGunSelection() {
  Panel("GunSelectionClose", false);
}
void LevelSelectManager::StoreOpen() {
  Panel("StoreOpen", true);
}
void LevelSelectManager::StoreClose() {
  Panel("StoreClose", false);
}
void LevelSelectManager::moreMissionClose() {
  Panel("MoreMissionClose", false);
}

void LevelSelectManager::moreMissionOpen() {
  // The list is filled by its download: until then, or when it failed, there is nothing to show.
  const auto* screen = world().FindFirst<DynamicMissionScreen>(true);
  // A scene without the screen and a screen with an empty list are treated alike.
  const bool listed = screen && screen->HasMissions();
  if (!listed) {
    // Without a menu controller there is no pop-up, but the panel still stays shut.
    if (auto* menu = world().FindFirst<MainMenuController>()) {
      Strings& strings = world().GetService<Strings>();
      menu->ShowOneButtonPopUp(strings.Get(kSorryTitleKey), strings.Get(kSorryTextKey),
                               strings.Get("frontend.popup.ok"));
    }
    return;
  }
  Panel("MoreMissionOpen", true);
}

// The fader is given just the loading screen's name; the mission itself was saved earlier by the
// level entry.
void LevelSelectManager::OpenLoading() {
  if (Fader* fader = Fader::FindFirst(world())) {
    fader->FadeIntoLevel("LoadingScreen");
  } else {
    Log::Error("LevelSelectManager: no Fader in the scene; the mission does not start");
  }
  // The delay equals Fader::kFadeSeconds, so the gun panel stays in place while the screen
  // darkens. It is closed even when no fader was found.
  Invoke("closeGunSelection", 1.0f);
}

}  // namespace lw
