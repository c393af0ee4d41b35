#pragma once

// A timed cover panel: while shown it carries the large banner advert, and it hides itself after
// five seconds.

#include "platform/core/component.h"

namespace lw {

class DummyLoading : public Component {
 public:
  static constexpr float kShownSeconds = 5.0f;

  void TurnOff();

  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace lw
