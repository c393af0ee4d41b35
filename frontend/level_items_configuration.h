#pragma once

#include <string>

#include "platform/ui/picture_ref.h"

namespace lw {

// The designers' description of one level of the level list.
struct LevelItemsConfiguration {
  std::string levelName;
  bool hasSubLevel = false;
  std::string subLevelName;
  bool isLocked = false;
  std::string levelToLoad;
  PictureRef levelImage;
};

}  // namespace lw
