/*
 * Fills one level entry's widgets and, when an unlocked entry is touched, saves its level before
 * the gun panel opens.
 */
#include "frontend/level_select_item.h"

#include "foundation/game_configuration.h"
#include "frontend/level_select_manager.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/ui/widgets.h"

namespace lw {

void LevelSelectItem::setLevelItem(const PictureRef& levelImg, int levelC,
                                   const std::string& levelNm, bool hasSubName,
                                   const std::string& levelSubNameText,
                                   const std::string& levelToLoadName, bool locked) {
  if (LevelImage) LevelImage->sprite = levelImg;
  if (levelCount) levelCount->text = std::to_string(levelC);
  if (levelName) levelName->text = levelNm;
  if (levelSubName) {
    if (hasSubName) {
      levelSubName->text = levelSubNameText;
    } else {
      // Hidden so that the template's own subtitle text does not show.
      levelSubName->gameObject().SetActive(false);
    }
  }
  levelToLoad = levelToLoadName;
  // Kept as well as shown, because loadThisLevel decides by this flag and not by the icon.
  isLocked = locked;
  if (lockIcon) lockIcon->SetActive(locked);
}

void LevelSelectItem::loadThisLevel() {
  if (isLocked) return;
  // The choice is saved now because the later steps, from GunSelectionOpen to OpenLoading, are not
  // told which level was touched.
  GameConfiguration::SetIntegerGameKeyValue("slotLoaded_", -1);
  GameConfiguration::SetStringGameKeyValue("sceneToLoad", levelToLoad);
  if (auto* manager = world().FindFirst<LevelSelectManager>()) manager->GunSelectionOpen();
}

}  // namespace lw
