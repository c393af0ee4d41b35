#pragma once

// How the player likes to look round, kept in the preference store and read every frame, so the
// options change it at once:
//
//   "sensitivity"        float, 0.1..5, 1 = the designer's look speed
//   "scopedSensitivity"  float, 0.1..5, a further factor while a scope narrows the view
//   "invertY"            integer, 1 = pushing the mouse or stick up looks down
//   "fieldOfView"        integer degrees, 50..90; absent leaves the camera's own

#include <string_view>

#include <glm/glm.hpp>

namespace lw {

class PreferenceStore;

struct LookSettings {
  static constexpr std::string_view kSensitivityKey = "sensitivity";
  static constexpr std::string_view kScopedSensitivityKey = "scopedSensitivity";
  static constexpr std::string_view kInvertYKey = "invertY";
  static constexpr std::string_view kFieldOfViewKey = "fieldOfView";
  static constexpr float kMinSensitivity = 0.1f;
  static constexpr float kMaxSensitivity = 5.0f;
  static constexpr int kMinFieldOfView = 50;
  static constexpr int kMaxFieldOfView = 90;
  // The view the guns' scope fields of view are made for.
  static constexpr int kStandardFieldOfView = 60;

  float sensitivity = 1.0f;
  float scopedSensitivity = 1.0f;
  bool invertY = false;
  int fieldOfView = 0;  // 0: the camera keeps its own

  // Out-of-range values are kept in range quietly (this runs every frame; the options only write
  // values in range); no store gives the defaults.
  static LookSettings Read(const PreferenceStore* store);
  // A raw turn (yaw right, pitch up) as the settings make it; `scopeScale` is below 1 while a
  // scope narrows the view (the look slows with the zoom, then by the scoped sensitivity).
  glm::vec2 Apply(glm::vec2 degrees, float scopeScale) const;
};

}  // namespace lw
