#pragma once

#include <cstdint>

#include <glm/glm.hpp>

#include "platform/physics/colliders.h"

namespace lw {

// Which parts of a character controller touched something during a Move.
enum class CollisionFlags : std::uint8_t { None = 0, Sides = 1, Above = 2, Below = 4 };
constexpr CollisionFlags operator|(CollisionFlags a, CollisionFlags b) {
  return static_cast<CollisionFlags>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}
constexpr CollisionFlags& operator|=(CollisionFlags& a, CollisionFlags b) {
  return a = a | b;
}
constexpr bool HasFlag(CollisionFlags set, CollisionFlags flag) {
  return (static_cast<std::uint8_t>(set) & static_cast<std::uint8_t>(flag)) != 0;
}

// Moves its object as an upright capsule that stops at solid colliders, slides along them and
// steps up ledges no higher than stepOffset. Nothing moves it but Move: gravity is the caller's.
//
// It is itself a solid capsule collider (radius, height and center below; `direction` and
// `isTrigger` are ignored): ray casts and other controllers hit it, and it sets off triggers,
// so the player needs no extra collider.
class CharacterController : public CapsuleCollider {
 public:
  CharacterController() { center = glm::vec3(0.0f, 1.0f, 0.0f); }

  float stepOffset = 0.3f;
  float slopeLimit = 45.0f;  // degrees; steeper ground is a wall to walk into and is slid down
  float skinWidth = 0.02f;   // gap kept between the capsule and what it touches

  // Moves by `motion` (world units, usually velocity * deltaTime) as far as the level allows.
  CollisionFlags Move(const glm::vec3& motion);

  // Standing on something: there is a collider just below the capsule after the last Move.
  bool isGrounded() const { return isGrounded_; }
  CollisionFlags collisionFlags() const { return flags_; }

 private:
  bool isGrounded_ = false;
  CollisionFlags flags_ = CollisionFlags::None;
};

}  // namespace lw
