#include "platform/kits/fps/player_movement.h"

#include <algorithm>
#include <cmath>

#include "platform/core/world.h"
#include "platform/input/gameplay_gate.h"
#include "platform/input/input.h"
#include "platform/input/look_settings.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/physics_world.h"
#include "platform/prefs/preference_store.h"
#include "platform/render/camera.h"
#include "platform/ui/ui_system.h"

namespace lw {

namespace {
float SignedAngle(float degrees) {
  return degrees > 180.0f ? degrees - 360.0f : degrees;
}

// The pointer went down on a button, stick or other control and is still held: its drag
// belongs to that control, not to the view.
bool PointerOnControl(const UiSystem* ui, const Input& input) {
  if (input.cursorLocked() || !input.GetPointer()) return false;
  return ui && ui->pressed() != nullptr;
}
}  // namespace

Transform& PlayerMovement::view() const {
  if (SceneObject* camera = cameraRoot.get()) return camera->transform();
  return transform();
}

Transform& FpsViewOf(const Component& component, const Ref<SceneObject>& camera) {
  if (SceneObject* c = camera.get()) return c->transform();
  if (auto* movement = component.gameObject().GetComponentInParent<PlayerMovement>())
    return movement->view();
  return component.transform();
}

bool PlayerMovement::isGrounded() const {
  return controller_ && controller_->isGrounded();
}

void PlayerMovement::Start() {
  controller_ = GetComponent<CharacterController>();
  if (controller_) {
    standHeight_ = controller_->height;
    standCenter_ = controller_->center;
  }
  if (SceneObject* camera = cameraRoot.get())
    cameraStandLocal_ = camera->transform().localPosition();
}

void PlayerMovement::Update() {
  const float dt = world().clock().deltaTime();
  // A panel on screen has the keys: the player neither walks, jumps nor looks under it.
  const Input* input = GameplayAllowed(world()) ? world().FindService<Input>() : nullptr;
  auto held = [input](const char* action) { return input && input->GetAction(action); };

  const LookSettings settings = LookSettings::Read(world().FindService<PreferenceStore>());
  if (input) {
    const float scale = std::isfinite(lookScale) && lookScale >= 0.0f ? lookScale : 1.0f;
    Look(settings.Apply(LookDegrees(*input), scale));
  }
  ApplyFieldOfView(settings.fieldOfView);
  const bool jump = jumpRequested_ || (input && input->GetActionDown("Jump"));
  jumpRequested_ = false;  // a press in mid-air is not kept for the landing

  glm::vec2 move(0.0f);
  if (input) move = {input->GetAxis("Horizontal"), input->GetAxis("Vertical")};
  if (glm::length(move) > 1.0f) move = glm::normalize(move);
  const bool moving = glm::length(move) > 0.01f;

  const bool wantCrouch = crouchToggled_ || held("Crouch");
  if (wantCrouch != isCrouching && (wantCrouch || RoomToStand())) SetCrouched(wantCrouch);

  if (stamina >= sprintRecoverAt) exhausted_ = false;
  isSprinting = held("Sprint") && moving && !isCrouching && !exhausted_ && stamina > 0.0f;
  if (isSprinting) {
    stamina = std::max(0.0f, stamina - dt / sprintDrainSeconds);
    if (stamina <= 0.0f) exhausted_ = true;
  } else {
    stamina = std::min(1.0f, stamina + dt / staminaRefillSeconds);
  }

  if (!controller_) return;
  const float speed = isCrouching ? crouchSpeed : isSprinting ? sprintSpeed : walkSpeed;
  glm::vec3 forward = transform().forward();
  glm::vec3 right = transform().right();
  forward.y = 0.0f;
  right.y = 0.0f;
  if (glm::length(forward) > 0.0f) forward = glm::normalize(forward);
  if (glm::length(right) > 0.0f) right = glm::normalize(right);
  const glm::vec3 horizontal = (forward * move.y + right * move.x) * speed;

  if (controller_->isGrounded()) {
    if (verticalSpeed_ < 0.0f) verticalSpeed_ = -1.0f;  // keeps the capsule pressed to the ground
    if (jump && !isCrouching) verticalSpeed_ = std::sqrt(2.0f * gravity * jumpHeight);
  }
  verticalSpeed_ -= gravity * dt;
  const CollisionFlags hit =
      controller_->Move((horizontal + glm::vec3(0.0f, verticalSpeed_, 0.0f)) * dt);
  if (HasFlag(hit, CollisionFlags::Above) && verticalSpeed_ > 0.0f) verticalSpeed_ = 0.0f;
}

// The weapon manager owns the camera while a scope zooms, and starts its zoom from what is set
// here.
void PlayerMovement::ApplyFieldOfView(int degrees) {
  if (degrees <= 0 || lookScale < 1.0f - 1e-4f) return;
  Camera* camera = view().gameObject().GetComponent<Camera>();
  if (!camera || !camera->isActiveAndEnabled()) camera = FindMainCamera(world());
  if (camera) camera->fieldOfView = static_cast<float>(degrees);
}

glm::vec2 PlayerMovement::LookDegrees(const Input& input) const {
  const auto* ui = world().FindService<UiSystem>();
  glm::vec2 dragged(0.0f);
  if (!input.cursorLocked() && !input.touches().empty()) {
    // Each finger on open screen turns the view; one on the stick or a button does not, so one
    // thumb walks while the other looks.
    for (const Touch& t : input.touches()) {
      if (!ui || !ui->TouchOnControl(t.id)) dragged += t.motion * Input::kMouseSensitivity;
    }
  } else if (!PointerOnControl(ui, input)) {
    dragged = {input.GetAxis("Mouse X"), input.GetAxis("Mouse Y")};
  }
  // The stick is a rate: degrees a second, so the turn does not depend on the frame rate.
  const float dt = world().clock().deltaTime();
  const glm::vec2 stick(input.GetAxis("Look X"), input.GetAxis("Look Y"));
  return dragged * lookSensitivity + stick * stickLookSpeed * dt;
}

void PlayerMovement::Look(glm::vec2 degrees) {
  // Only a real move writes the rotations, so code that aims the view keeps its aim.
  if (!std::isfinite(degrees.x) || !std::isfinite(degrees.y)) return;  // a broken speed field
  if (degrees.x != 0.0f) transform().Rotate({0.0f, degrees.x, 0.0f}, false);
  SceneObject* camera = cameraRoot.get();
  if (degrees.y == 0.0f || !camera) return;
  glm::vec3 euler = camera->transform().localEulerAngles();
  const float pitch = std::clamp(SignedAngle(euler.x) - degrees.y, -maxPitch, maxPitch);
  camera->transform().SetLocalEulerAngles({pitch, 0.0f, 0.0f});
}

void PlayerMovement::SetCrouched(bool crouched) {
  isCrouching = crouched;
  if (!controller_) return;
  const float drop = standHeight_ - crouchHeight;
  controller_->height = crouched ? crouchHeight : standHeight_;
  controller_->center = crouched ? standCenter_ - glm::vec3(0.0f, drop * 0.5f, 0.0f) : standCenter_;
  if (SceneObject* camera = cameraRoot.get()) {
    camera->transform().SetLocalPosition(crouched ? cameraStandLocal_ - glm::vec3(0.0f, drop, 0.0f)
                                                  : cameraStandLocal_);
  }
}

bool PlayerMovement::RoomToStand() const {
  if (!controller_) return true;
  const glm::vec3 top = transform().position() + controller_->center +
                        glm::vec3(0.0f, controller_->height * 0.5f, 0.0f);
  const float needed = standHeight_ - crouchHeight;
  auto& physics = world().GetService<PhysicsWorld>();
  // Starts inside our own capsule, which the ray then ignores.
  return !physics.Raycast(top - glm::vec3(0.0f, 0.05f, 0.0f), {0, 1, 0}, needed + 0.05f);
}

}  // namespace lw
