#include "platform/kits/menu/save_screen.h"

#include "foundation/game_configuration.h"

namespace lw {

void SaveScreen::PlayClickSound() {
  GameConfiguration::PlayButtonSound();
}

}  // namespace lw
