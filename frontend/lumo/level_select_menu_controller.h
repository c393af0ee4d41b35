#pragma once

// A browser over the designers' levels: one on show at a time (title, description, picture); the
// next press shows the next, and "play" starts the one on show through the loading screen.

#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/ui/picture_ref.h"

namespace lw {

class Image;
class Text;

namespace Lumo {

struct AllLevelsData {
  std::string LevelTitle;
  std::string LevelDescription;
  std::string SceneToLoad;
  PictureRef LevelSprite;
};

class LevelSelectMenuController : public Component {
 public:
  Ref<Text> LevelTitleText;
  Ref<Text> LevelDescriptionText;
  Ref<Image> LevelImage;
  std::vector<Lumo::AllLevelsData> AllLevelsData;
  int _totalLevels = 0;
  int _currentSelectedLevelCount = 0;
  std::string _currentSelectedLevelSceneName;

  void ChangeLevel();
  void PlayLevel();
  void PlayClickSound();

  void Start() override;
};

}  // namespace Lumo
}  // namespace lw
