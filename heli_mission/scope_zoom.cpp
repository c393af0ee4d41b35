/*
 * OnEnable pins the camera it finds, so the later steps change and restore that same one even if
 * `camera` is reassigned while the scope is shown.
 */
#include "heli_mission/scope_zoom.h"

#include <algorithm>

#include "platform/render/camera.h"
#include "platform/ui/widgets.h"

namespace lw {

void ScopeZoom::OnEnable() {
  zoomed_ = camera;
  if (zoomed_) savedFieldOfView_ = zoomed_->fieldOfView;
}

void ScopeZoom::LateUpdate() {
  if (!zoomed_ || !slider) return;
  const float t = std::clamp(slider->normalizedValue(), 0.0f, 1.0f);
  // With the default angles, a slider at its middle gives 30 + (6 - 30) * 0.5 = 18.
  zoomed_->fieldOfView = wideFieldOfView + (narrowFieldOfView - wideFieldOfView) * t;
}

void ScopeZoom::OnDisable() {
  if (zoomed_) zoomed_->fieldOfView = savedFieldOfView_;
  zoomed_.reset();
}

}  // namespace lw
