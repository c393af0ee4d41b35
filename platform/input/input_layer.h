#pragma once

#include <string_view>

#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace lw {

// The game's one way into the Input service for movement: a single instance across scenes. A
// second copy removes itself.
class InputLayer : public Component {
 public:
  static inline Ref<InputLayer> instance;

  // "Horizontal", "Vertical" and the other axes of the Input service.
  float GetAxis(std::string_view axis) const;

  void Awake() override;
  void OnDestroy() override;
};

}  // namespace lw
