#pragma once

#include "platform/core/component.h"

namespace lw {

// Mouse look on a desktop: a click locks and hides the cursor, Escape gives it back.
class CursorLock : public Component {
 public:
  bool lockOnStart = false;

  void Start() override;
  void Update() override;
  void OnDisable() override;
};

}  // namespace lw
