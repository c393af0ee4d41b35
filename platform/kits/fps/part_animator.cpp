#include "platform/kits/fps/part_animator.h"

#include <algorithm>
#include <cmath>

#include "platform/core/world.h"
#include "platform/kits/fps/enemy_ai.h"
#include "platform/kits/fps/enemy_damage.h"

namespace lw {

namespace {

constexpr const char* kPartNames[] = {"Body",    "Torso",    "LeftLeg", "RightLeg",
                                      "LeftArm", "RightArm", "Rifle"};
// How quickly the measured speed follows the real one, and a kick or flinch dies away (seconds).
constexpr float kSpeedSmoothing = 0.12f;
constexpr float kKickSeconds = 0.08f;
constexpr float kFlinchSeconds = 0.18f;

Transform* FindNamed(const Transform& from, const char* name) {
  for (Transform* child : from.children()) {
    if (child->gameObject().name() == name) return child;
    if (Transform* found = FindNamed(*child, name)) return found;
  }
  return nullptr;
}

float Approach(float value, float target, float step) {
  return value < target ? std::min(target, value + step) : std::max(target, value - step);
}

}  // namespace

void PartAnimator::FindParts() {
  found_ = true;
  for (int i = 0; i < kPartCount; ++i) {
    Rest& rest = parts_[static_cast<std::size_t>(i)];
    Transform* part = FindNamed(transform(), kPartNames[i]);
    rest.object = part ? &part->gameObject() : nullptr;
    rest.posed = false;
    if (!part) continue;
    rest.position = part->localPosition();
    rest.rotation = part->localRotation();
  }
}

void PartAnimator::Start() {
  if (!found_) FindParts();
  ai_ = gameObject().GetComponentInParent<EnemyAI>();
  damage_ = gameObject().GetComponentInParent<EnemyDamage>();
  if (const EnemyAI* ai = ai_.get()) lastShots_ = ai->shotsFired;
  if (const EnemyDamage* damage = damage_.get()) lastHitPoints_ = damage->hitPoints;
  lastPosition_ = transform().position();
  hasLastPosition_ = true;
  if (fallOnStart) Fall();
}

void PartAnimator::Fall() {
  falling_ = true;
}

void PartAnimator::LieDown() {
  // The parts' rest is read now, before the pose moves them, when Start has not read it yet.
  if (!found_) FindParts();
  falling_ = true;
  fallAmount = 1.0f;
  Advance(0.0f);
}

void PartAnimator::Update() {
  Advance(world().clock().deltaTime());
}

// Reads what the owner did since the last frame.
void PartAnimator::Follow(float dt) {
  const glm::vec3 here = transform().position();
  if (hasLastPosition_ && dt > 0.0f) {
    const float moved = glm::length(glm::vec2(here.x - lastPosition_.x, here.z - lastPosition_.z));
    const float k = std::min(1.0f, dt / kSpeedSmoothing);
    speed += (moved / dt - speed) * k;
  }
  lastPosition_ = here;
  hasLastPosition_ = true;

  if (const EnemyAI* ai = ai_.get()) {
    if (ai->shotsFired > lastShots_) kickAmount = 1.0f;
    lastShots_ = ai->shotsFired;
    const float step = aimSeconds > 0.0f ? dt / aimSeconds : 1.0f;
    aimAmount = Approach(aimAmount, ai->aiming ? 1.0f : 0.0f, step);
  }
  if (const EnemyDamage* damage = damage_.get()) {
    if (damage->hitPoints < lastHitPoints_) flinchAmount = 1.0f;
    lastHitPoints_ = damage->hitPoints;
    if (damage->isDead) Fall();
  }
}

void PartAnimator::Advance(float dt) {
  if (!found_) FindParts();
  if (dt < 0.0f) dt = 0.0f;
  Follow(dt);
  kickAmount *= std::exp(-dt / kKickSeconds);
  flinchAmount *= std::exp(-dt / kFlinchSeconds);
  if (kickAmount < 0.01f) kickAmount = 0.0f;
  if (flinchAmount < 0.01f) flinchAmount = 0.0f;
  if (falling_)
    fallAmount = fallSeconds > 0.0f ? std::min(1.0f, fallAmount + dt / fallSeconds) : 1.0f;

  // The walk: a cycle per stride, the swing growing with speed; the dead and the fallen stop.
  const float stride = strideLength > 0.01f ? strideLength : 0.01f;
  const float moving = falling_ ? 0.0f : std::clamp(speed / std::max(runSpeed, 0.01f), 0.0f, 1.0f);
  phase_ = std::fmod(phase_ + (falling_ ? 0.0f : speed) * dt / stride * 6.2831853f, 6.2831853f);
  // Slowing down shrinks the swing, so a soldier that stops stands with its legs together.
  legSwing = walkSwing * moving * std::sin(phase_);

  // Forward is a negative turn about X for a limb hanging down.
  Pose(kLeftLeg, {-legSwing, 0.0f, 0.0f});
  Pose(kRightLeg, {legSwing, 0.0f, 0.0f});
  const float armSwing = legSwing * 0.6f * (1.0f - aimAmount);
  Pose(kLeftArm, {armSwing - 55.0f * aimAmount, 0.0f, 0.0f});
  Pose(kRightArm, {-armSwing - 70.0f * aimAmount, 0.0f, 0.0f});
  // The rifle is carried low (the rest pose tips it down) and brought up to the eye line.
  // Falling, it drops from the hands to lie along the body.
  const float drop = 55.0f * fallAmount;
  Pose(kRifle, {-aimDegrees * aimAmount - 6.0f * kickAmount + drop, 0.0f, 0.0f},
       glm::vec3(0.0f, 0.12f * aimAmount, -0.06f * kickAmount));
  Pose(kTorso, {-12.0f * flinchAmount, 0.0f, 7.0f * flinchAmount});

  // Toppling: slow at first, then faster, as a body falls; lifted by the body's thickness so it
  // lies on the ground and not half in it.
  const float fall = fallAmount * fallAmount;
  Pose(kBody, {-90.0f * fall, 0.0f, 0.0f}, glm::vec3(0.0f, 0.14f * fall, 0.0f));
}

void PartAnimator::Pose(Part part, const glm::vec3& degrees, const glm::vec3& offset) {
  Rest& rest = parts_[static_cast<std::size_t>(part)];
  SceneObject* object = rest.object.get();
  if (!object) return;
  Transform& placement = object->transform();
  if (rest.posed && degrees == rest.posedDegrees && offset == rest.posedOffset &&
      placement.localRotation() == rest.posedRotation &&
      placement.localPosition() == rest.posedPosition) {
    return;
  }
  placement.SetLocalRotation(rest.rotation * QuaternionFromEuler(degrees));
  placement.SetLocalPosition(rest.position + offset);
  rest.posed = true;
  rest.posedDegrees = degrees;
  rest.posedOffset = offset;
  rest.posedRotation = placement.localRotation();
  rest.posedPosition = placement.localPosition();
}

}  // namespace lw
