/*
 * Scalar and vector helpers for interpolation and for easing a value towards a target. The vector
 * overloads share two templates, and the scalar SmoothDamp goes through the same one as a vec1.
 * SmoothDamp keeps no state of its own: the caller must pass the same velocity back on each call.
 */
#include "platform/core/math.h"

#include <algorithm>
#include <cmath>

namespace lw {

float Clamp01(float v) {
  return std::clamp(v, 0.0f, 1.0f);
}
float Lerp(float a, float b, float t) {
  return a + (b - a) * Clamp01(t);
}
float InverseLerp(float a, float b, float v) {
  // Also works with a above b: for a = 10, b = 0, v = 2.5 it gives -7.5 / -10 = 0.75.
  return a == b ? 0.0f : Clamp01((v - a) / (b - a));
}
bool Approximately(float a, float b) {
  // The tolerance is relative above magnitude 1 (about 0.001 at 1000) and stays at 1e-6 below it,
  // so values near zero can still match.
  return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 1e-6f);
}

float MoveTowards(float current, float target, float maxDelta) {
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + std::copysign(maxDelta, target - current);
}

namespace {
template <class V>
V MoveTowardsVec(const V& current, const V& target, float maxDelta) {
  V d = target - current;
  float dist = glm::length(d);
  // The zero test matters when maxDelta is negative: it prevents a division by zero.
  if (dist <= maxDelta || dist == 0.0f) return target;
  return current + d / dist * maxDelta;
}

// The damping factor of the critically damped spring, a fast approximation of exp(-omega * dt).
struct Spring {
  float omega;
  float decay;
  Spring(float smoothTime, float dt) : omega(2.0f / smoothTime) {
    float x = omega * dt;
    decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  }
};

template <class V>
V SmoothDampVec(const V& current, V target, V& velocity, float smoothTime, float dt,
                float maxSpeed) {
  // Keeps omega finite: at this floor it is 20000.
  smoothTime = std::max(0.0001f, smoothTime);
  Spring s(smoothTime, dt);
  V change = current - target;
  const V originalTarget = target;
  // Limits speed by pulling the target in to within this distance of current; originalTarget keeps
  // the real one for the overshoot test.
  float maxChange = maxSpeed * smoothTime;
  float len = glm::length(change);
  if (len > maxChange) change = change / len * maxChange;
  target = current - change;
  // From 0 to 10 at rest, with smoothTime 1 and dt 0.1: omega is 2, decay about 0.819 and temp -2,
  // so velocity becomes about 3.28 and output about 0.17.
  V temp = (velocity + s.omega * change) * dt;
  velocity = (velocity - s.omega * temp) * s.decay;
  V output = target + (change + temp) * s.decay;
  // Never overshoot the target.
  if (glm::dot(originalTarget - current, output - originalTarget) > 0.0f) {
    // Set before velocity is worked out, so the velocity comes out as zero and the next call
    // starts at rest.
    output = originalTarget;
    velocity = dt > 0.0f ? (output - originalTarget) / dt : V(0.0f);
  }
  return output;
}
}  // namespace

glm::vec2 MoveTowards(const glm::vec2& c, const glm::vec2& t, float d) {
  return MoveTowardsVec(c, t, d);
}
glm::vec3 MoveTowards(const glm::vec3& c, const glm::vec3& t, float d) {
  return MoveTowardsVec(c, t, d);
}

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt,
                 float maxSpeed) {
  glm::vec1 v(velocity);
  glm::vec1 out = SmoothDampVec(glm::vec1(current), glm::vec1(target), v, smoothTime, dt, maxSpeed);
  velocity = v.x;
  return out.x;
}
glm::vec2 SmoothDamp(const glm::vec2& c, const glm::vec2& t, glm::vec2& v, float st, float dt,
                     float ms) {
  return SmoothDampVec(c, t, v, st, dt, ms);
}
glm::vec3 SmoothDamp(const glm::vec3& c, const glm::vec3& t, glm::vec3& v, float st, float dt,
                     float ms) {
  return SmoothDampVec(c, t, v, st, dt, ms);
}

}  // namespace lw
