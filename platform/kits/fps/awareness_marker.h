#pragma once

#include "platform/core/color.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace lw {

class EnemyAI;

// The sign above a soldier's head that it has noticed the player: hidden while its EnemyAI (on a
// parent) is unaware, a bar that fills with the AI's `awareness` in `suspiciousColor`, turning to
// `alertedColor` as it fills, full and red once alerted, and blinking while the soldier raises
// its rifle before the first shot. The bar is the child `Fill` (scaled up from its bottom); every
// other child shows and hides with it.
class AwarenessMarker : public Component {
 public:
  Color suspiciousColor{1.0f, 0.85f, 0.1f, 1.0f};
  Color alertedColor{1.0f, 0.1f, 0.05f, 1.0f};
  float blinkSeconds = 0.12f;  // each half of a blink while telegraphing

  float level = 0.0f;  // what the bar shows, 0..1
  bool shown = false;
  Color color() const;

  void Start() override;
  void LateUpdate() override;

 private:
  void Show(bool on);

  Ref<EnemyAI> ai_;
  Ref<SceneObject> fill_;
  float fillHeight_ = 1.0f;
  float fillBottom_ = 0.0f;
};

}  // namespace lw
