#pragma once

// The helicopter mission's scope view: while its object is shown, the camera's field of view
// follows the zoom slider, from `wideFieldOfView` at the slider's minimum to
// `narrowFieldOfView` at its maximum (the focus button pushes the slider to the maximum). The
// camera's own field of view comes back when the scope view is hidden.
//
// Main thread only.

#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace lw {

class Camera;
class Slider;

class ScopeZoom : public Component {
 public:
  Ref<Slider> slider;
  Ref<Camera> camera;
  float wideFieldOfView = 30.0f;
  float narrowFieldOfView = 6.0f;

  void OnEnable() override;
  void LateUpdate() override;
  void OnDisable() override;

 private:
  Ref<Camera> zoomed_;  // the camera whose view we changed
  float savedFieldOfView_ = 60.0f;
};

}  // namespace lw
