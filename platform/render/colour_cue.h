#pragma once

// A colour that carries meaning (a camera's green and red halo, a health bar, a map icon) and a
// stand-in for players who cannot tell red from green: while the preference "colourBlindSafe"
// is 1, the object's picture (a UI Graphic) or mesh (a MeshRenderer's colour, and its emission
// when lit) shows `safeColor` instead, and goes back to the designer's colour when it is 0.
// The switch is followed each frame, so the options take effect at once.
//
// Main thread only.

#include "platform/core/color.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace lw {

class Graphic;
class MeshRenderer;

class ColourCue : public Component {
 public:
  static constexpr const char* kPreference = "colourBlindSafe";

  // Designer data.
  Color safeColor{0.15f, 0.45f, 1.0f, 1.0f};

  bool showingSafe() const { return showingSafe_; }

  void Start() override;
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  void Show(bool safe);

  Ref<Graphic> graphic_;
  Ref<MeshRenderer> mesh_;
  Color designed_{};
  Color designedEmission_{};
  bool showingSafe_ = false;
  bool started_ = false;
};

}  // namespace lw
