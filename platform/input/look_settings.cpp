/*
 * Reads the look preferences into a plain struct and scales raw turns by them.
 */
#include "platform/input/look_settings.h"

#include <algorithm>
#include <cmath>

#include "platform/prefs/preference_store.h"

namespace lw {

LookSettings LookSettings::Read(const PreferenceStore* store) {
  LookSettings s;
  if (!store) return s;
  auto factor = [store](std::string_view key) {
    const float v = store->GetFloat(key, 1.0f);
    // Clamping would let NaN through, so non-finite values become 1 first.
    return std::isfinite(v) ? std::clamp(v, kMinSensitivity, kMaxSensitivity) : 1.0f;
  };
  s.sensitivity = factor(kSensitivityKey);
  s.scopedSensitivity = factor(kScopedSensitivityKey);
  s.invertY = store->GetInt(kInvertYKey) == 1;
  if (store->HasKey(kFieldOfViewKey)) {
    s.fieldOfView = std::clamp(store->GetInt(kFieldOfViewKey, kStandardFieldOfView),
                               kMinFieldOfView, kMaxFieldOfView);
  }
  return s;
}

glm::vec2 LookSettings::Apply(glm::vec2 degrees, float scopeScale) const {
  // The small margin keeps rounding near 1 from counting as scoped. At sensitivity 2, scale 0.5
  // and scoped sensitivity 0.8, 10 degrees become 8.
  const bool scoped = scopeScale < 1.0f - 1e-4f;
  glm::vec2 out = degrees * sensitivity * scopeScale * (scoped ? scopedSensitivity : 1.0f);
  if (invertY) out.y = -out.y;
  return out;
}

}  // namespace lw
