#pragma once

#include <array>
#include <string>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace lw {

class EnemyAI;
class EnemyDamage;
class Transform;

// Moves a model made of rigid parts by code: a soldier of boxes and spheres. The parts are found
// by name anywhere below this object, each turning about its own origin (a leg at the hip, an arm
// at the shoulder, the whole body at the feet); a part the model lacks is left alone.
//
//   Body      toppled over `fallSeconds` (backwards) when the owner dies or `Fall` is called
//   Torso     leans back in a flinch when the owner is hurt
//   LeftLeg, RightLeg   swing by the speed the object moves at, a stride every `strideLength`
//   LeftArm, RightArm   swing against the legs, raised to the rifle while aiming
//   Rifle     low at rest, brought up while the EnemyAI on this object or above is `aiming`,
//             kicked back by each of its shots
//
// Every pose is the part's own placement at start plus the motion, so a designer places the
// parts at rest and the animator never drifts.
class PartAnimator : public Component {
 public:
  float walkSwing = 28.0f;    // degrees each way for a leg at `runSpeed`
  float runSpeed = 3.5f;      // metres a second for the full swing
  float strideLength = 1.6f;  // metres walked in one full cycle
  float aimDegrees = 35.0f;   // the rifle's rise from rest to aimed
  float aimSeconds = 0.25f;   // to bring it up or down
  float fallSeconds = 1.0f;
  bool fallOnStart = false;  // a body left where a soldier died

  float speed = 0.0f;         // metres a second the object moved, smoothed
  float legSwing = 0.0f;      // degrees the left leg is forward of rest (the right one mirrors)
  float aimAmount = 0.0f;     // 0 rifle low, 1 aimed
  float kickAmount = 0.0f;    // 1 just fired
  float flinchAmount = 0.0f;  // 1 just hurt
  float fallAmount = 0.0f;    // 0 standing, 1 lying
  bool isDown() const { return fallAmount >= 1.0f; }

  // Starts toppling; it stays down.
  void Fall();
  // Lies fallen at once, posed before the next frame is drawn: a body put back by a saved game
  // lies where it fell instead of falling again.
  void LieDown();
  // Drives the pose by `dt` seconds without a world step (tests, and each Update).
  void Advance(float dt);

  void Start() override;
  void Update() override;

 private:
  enum Part { kBody, kTorso, kLeftLeg, kRightLeg, kLeftArm, kRightArm, kRifle, kPartCount };
  struct Rest {
    Ref<SceneObject> object;
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    // The last pose asked for and the placement it gave: asked again while the part still sits
    // there, it would come out the same, so nothing is worked out.
    bool posed = false;
    glm::vec3 posedDegrees{0.0f};
    glm::vec3 posedOffset{0.0f};
    glm::vec3 posedPosition{0.0f};
    glm::quat posedRotation{1.0f, 0.0f, 0.0f, 0.0f};
  };

  void FindParts();
  void Pose(Part part, const glm::vec3& degrees, const glm::vec3& offset = glm::vec3(0.0f));
  void Follow(float dt);

  std::array<Rest, kPartCount> parts_;
  bool found_ = false;
  bool falling_ = false;
  float phase_ = 0.0f;  // radians of the walk cycle
  glm::vec3 lastPosition_{0.0f};
  bool hasLastPosition_ = false;
  int lastShots_ = 0;
  float lastHitPoints_ = 0.0f;
  Ref<EnemyAI> ai_;
  Ref<EnemyDamage> damage_;
};

}  // namespace lw
