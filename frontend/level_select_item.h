#pragma once

// One entry of the level list, made from the designers' template: picture, number, title, an
// optional subtitle and a lock. Touching an unlocked entry chooses its level and opens the gun
// selection; a locked one ignores the touch.

#include <string>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/ui/picture_ref.h"

namespace lw {

class Image;
class SceneObject;
class Text;

class LevelSelectItem : public Component {
 public:
  Ref<Image> LevelImage;
  Ref<Text> levelCount;
  Ref<Text> levelName;
  Ref<Text> levelSubName;
  Ref<SceneObject> lockIcon;
  bool isLocked = false;
  std::string levelToLoad;

  void setLevelItem(const PictureRef& levelImg, int levelC, const std::string& levelNm,
                    bool hasSubName, const std::string& levelSubNameText,
                    const std::string& levelToLoadName, bool locked);
  void loadThisLevel();
};

}  // namespace lw
