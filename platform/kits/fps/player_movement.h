#pragma once

#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace lw {

class CharacterController;
class Input;
class Transform;

// Walks, sprints, crouches and jumps the player's CharacterController and turns the view:
// yaw turns the body, pitch tilts the camera object. Reads the Input service when there is one;
// without it the player only falls. The view turns with the mouse, with each finger dragging
// on open screen, and with the gamepad's right stick ("Look X"/"Look Y"). A drag that began on
// an on-screen control (a joystick, the fire button) does not turn the view; touch buttons call
// Jump and ToggleCrouch. Jump, Crouch and Sprint are actions of the binding table; the player's
// look settings (sensitivity, scoped sensitivity, invert Y, field of view: LookSettings) are read
// from the preference store every frame.
class PlayerMovement : public Component {
 public:
  float walkSpeed = 4.0f;
  float sprintSpeed = 7.0f;
  float crouchSpeed = 2.0f;
  float crouchHeight = 1.0f;
  float jumpHeight = 1.0f;
  float gravity = 9.81f;
  float lookSensitivity = 2.0f;   // degrees per unit of "Mouse X" / "Mouse Y"
  float stickLookSpeed = 150.0f;  // degrees a second with the look stick all the way over
  float maxPitch = 85.0f;
  float sprintDrainSeconds = 5.0f;    // full to empty while sprinting
  float staminaRefillSeconds = 4.0f;  // empty to full while not sprinting
  // After running dry, sprinting waits until stamina is back to this, so it does not stutter.
  float sprintRecoverAt = 0.2f;
  Ref<SceneObject> cameraRoot;  // the view; this object when empty

  float stamina = 1.0f;  // 0..1
  bool isSprinting = false;
  bool isCrouching = false;
  bool isGrounded() const;
  // Look speed factor, below 1 while a scope narrows the view (set by the weapon manager).
  float lookScale = 1.0f;

  // On-screen buttons: a jump on the next grounded frame; crouch on or off (the crouch keys
  // still crouch while held).
  void Jump() { jumpRequested_ = isActiveAndEnabled(); }
  void ToggleCrouch() { crouchToggled_ = !crouchToggled_; }

  // The transform shots, pick-ups and grenades leave from.
  Transform& view() const;

  void Start() override;
  void Update() override;

 private:
  // This frame's turn in degrees (yaw right, pitch up) from the mouse, fingers and stick.
  glm::vec2 LookDegrees(const Input& input) const;
  void Look(glm::vec2 degrees);
  // The chosen field of view, while no scope is zooming.
  void ApplyFieldOfView(int degrees);
  void SetCrouched(bool crouched);
  bool RoomToStand() const;

  Ref<CharacterController> controller_;
  float standHeight_ = 2.0f;
  glm::vec3 standCenter_{0.0f, 1.0f, 0.0f};
  glm::vec3 cameraStandLocal_{0.0f};
  float verticalSpeed_ = 0.0f;
  bool exhausted_ = false;
  bool jumpRequested_ = false;
  bool crouchToggled_ = false;
};

// The view of a player-side component: `camera` when set, else the PlayerMovement view of the
// object or its parents, else the component's own transform.
Transform& FpsViewOf(const Component& component, const Ref<SceneObject>& camera);

}  // namespace lw
