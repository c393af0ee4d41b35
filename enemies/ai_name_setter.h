#pragma once

// Hides the first child of its object (an enemy's floating name) two seconds of game time after
// it wakes, so a paused game keeps the name up.
//
// Main thread only.

#include "platform/core/component.h"

namespace lw {

class AiNameSetter : public Component {
 public:
  static constexpr float kHideDelaySeconds = 2.0f;

  void disAblec();

  void Awake() override;
};

}  // namespace lw
