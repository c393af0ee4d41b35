#pragma once

// The main menu's level list and the panels around it. On the menu's first frame it builds one
// entry per level from the designers' list; its operations slide the level, gun, store and
// more-missions panels in and out through the root object's animator, and OpenLoading finally
// fades to the loading screen with the chosen mission.

#include <vector>

#include "frontend/level_items_configuration.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/data/scene_loader.h"

namespace lw {

class LevelSelectItem;
class SceneObject;
class Transform;

class LevelSelectManager : public Component {
 public:
  // The pop-up when the mission list cannot be read, by its keys in the string table.
  static constexpr const char* kSorryTitleKey = "frontend.popup.sorry";
  static constexpr const char* kSorryTextKey = "frontend.missions.offline";

  bool hasLevelSelection = true;
  Ref<SceneObject> levelSelectMenu;
  Ref<SceneObject> levelItemsContainer;  // the parent of the entries
  TemplateRef LevelItemPrefab;
  std::vector<LevelItemsConfiguration> levelItemsConfiguration;
  Ref<SceneObject> firstItem;  // run-time: the entry numbered 1

  void InitializeLevelSelectMenu();
  LevelSelectItem* createLevelItem();
  void openLevelSelect();
  void closeLevelSelect();
  void GunSelectionOpen();
  void GunSelectionClose();
  void closeGunSelection();
  void StoreOpen();
  void StoreClose();
  void moreMissionOpen();
  void moreMissionClose();
  void OpenLoading();

  void Start() override;

 private:
  // Plays `state` on the root object's animator; the first entry selected and a click if asked.
  void Panel(const char* state, bool selectFirst);
  // The first interactable button under the menu that is on show, depth first; null when none.
  SceneObject* FirstUsableButton() const;
};

}  // namespace lw
