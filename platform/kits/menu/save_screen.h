#pragma once

// The save screen of a mission: its slot entries save the mission into their slot, after which
// the screen closes with "confirmUI_close" and its click sound. (Built with the save and load
// flow; this header gives the parts the in-mission screens use.)

#include "platform/core/component.h"

namespace lw {

class SaveScreen : public Component {
 public:
  // The button click of the menus (the configuration's click, when sound is on).
  void PlayClickSound();
};

}  // namespace lw
