#include "platform/physics/character_controller.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/physics/physics_internal.h"
#include "platform/physics/physics_world.h"

namespace lw {

namespace {

using physics::Body;
using physics::BodyOf;
using physics::ToBt;
using physics::ToGlm;

constexpr glm::vec3 kUp(0.0f, 1.0f, 0.0f);
constexpr int kSlideIterations = 4;
constexpr float kTiny = 1e-5f;
// How far past an edge, and from how high, the ground beyond it is looked for.
constexpr float kEdgeProbe = 0.02f;

struct SweepHit {
  float fraction = 1.0f;
  glm::vec3 normal{0.0f};
  glm::vec3 point{0.0f};
  const Body* body = nullptr;
};

// The nearest solid the capsule runs into, ignoring its own object and surfaces it is moving
// away from or along (so it can slide off a wall it touches).
struct SweepCallback : btCollisionWorld::ConvexResultCallback {
  const SceneObject* self = nullptr;
  glm::vec3 dir{0.0f};
  std::optional<SweepHit> hit;

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if (!ConvexResultCallback::needsCollision(proxy)) return false;
    const Body* body = BodyOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    return physics::Blocks(*body, self);
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result,
                           bool normalInWorldSpace) override {
    btVector3 normal = result.m_hitNormalLocal;
    if (!normalInWorldSpace) {
      normal = result.m_hitCollisionObject->getWorldTransform().getBasis() * normal;
    }
    glm::vec3 n = ToGlm(normal);
    const float length = glm::length(n);
    if (!(length > 0.0f)) return m_closestHitFraction;
    n /= length;
    if (glm::dot(n, dir) > -1e-4f) return m_closestHitFraction;
    if (result.m_hitFraction < m_closestHitFraction) {
      m_closestHitFraction = result.m_hitFraction;
      btVector3 point = result.m_hitPointLocal;
      if (!normalInWorldSpace) point = result.m_hitCollisionObject->getWorldTransform() * point;
      hit = SweepHit{float(result.m_hitFraction), n, ToGlm(point),
                     BodyOf(result.m_hitCollisionObject)};
    }
    return m_closestHitFraction;
  }
};

// The deepest solid the capsule sits inside, as the way out.
struct PenetrationCallback : btCollisionWorld::ContactResultCallback {
  const SceneObject* self = nullptr;
  const btCollisionObject* probe = nullptr;
  float depth = 0.0f;
  glm::vec3 out{0.0f};

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if (!ContactResultCallback::needsCollision(proxy)) return false;
    const Body* body = BodyOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    return physics::Blocks(*body, self);
  }
  btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* a, int, int,
                           const btCollisionObjectWrapper*, int, int) override {
    const float d = -float(point.getDistance());
    if (d <= depth) return 0;
    // The normal points from the second object to the first.
    glm::vec3 n = ToGlm(point.m_normalWorldOnB);
    if (a->getCollisionObject() != probe) n = -n;
    depth = d;
    out = n;
    return 0;
  }
};

enum class Pass { Up, Side, Down };

class Mover {
 public:
  Mover(physics::PhysicsState& state, const SceneObject& self, const physics::ShapeSize& size,
        float skin, float walkable)
      : state_(state),
        self_(self),
        capsule_(size.radius, 2 * size.halfLength),
        skin_(skin),
        walkable_(walkable) {}

  std::optional<SweepHit> Sweep(const glm::vec3& from, const glm::vec3& delta) {
    const float length = glm::length(delta);
    if (length < kTiny) return std::nullopt;
    SweepCallback callback;
    callback.self = &self_;
    callback.dir = delta / length;
    callback.m_collisionFilterGroup = physics::kQueryGroup;
    callback.m_collisionFilterMask = physics::kSolidGroup;
    const btQuaternion upright = btQuaternion::getIdentity();
    state_.world.convexSweepTest(&capsule_, btTransform(upright, ToBt(from)),
                                 btTransform(upright, ToBt(from + delta)), callback);
    return callback.hit;
  }

  // Pushes the capsule out of solids it overlaps (something moved into it, or it was placed
  // there), deepest first.
  glm::vec3 Depenetrate(glm::vec3 pos) {
    btCollisionObject probe;
    probe.setCollisionShape(&capsule_);
    for (int i = 0; i < 4; ++i) {
      probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(pos)));
      PenetrationCallback callback;
      callback.self = &self_;
      callback.probe = &probe;
      callback.m_collisionFilterGroup = physics::kQueryGroup;
      callback.m_collisionFilterMask = physics::kSolidGroup;
      state_.world.contactTest(&probe, callback);
      if (callback.depth < 1e-4f) break;
      pos += callback.out * (callback.depth + skin_ * 0.5f);
    }
    return pos;
  }

  // Moves by `delta`, sliding along what it meets; what it meets sets the pass's flag. Side
  // passes treat ground steeper than the slope limit as a wall; a down pass stops on walkable
  // ground and slides down steeper.
  glm::vec3 Slide(glm::vec3 pos, const glm::vec3& delta, Pass pass, CollisionFlags& flags,
                  bool* blocked = nullptr) {
    glm::vec3 remaining = delta;
    std::vector<glm::vec3> planes;
    for (int i = 0; i < kSlideIterations; ++i) {
      const float length = glm::length(remaining);
      if (length < kTiny) break;
      const glm::vec3 dir = remaining / length;
      std::optional<SweepHit> hit = Sweep(pos, remaining);
      if (!hit) {
        pos += remaining;
        break;
      }
      // Stop short so the capsule keeps `skin` off the surface.
      const float facing = -glm::dot(dir, hit->normal);
      const float along = hit->fraction * length;
      const float travel = std::max(0.0f, along - skin_ / std::max(facing, 0.1f));
      pos += dir * travel;
      remaining = dir * (length - travel);

      glm::vec3 n = hit->normal;
      flags |= pass == Pass::Up
                   ? CollisionFlags::Above
                   : (pass == Pass::Down ? CollisionFlags::Below : CollisionFlags::Sides);
      if (pass == Pass::Down && n.y >= walkable_) break;  // landed
      if (pass == Pass::Side && n.y < walkable_) {
        // Too steep to climb: push back only sideways, never up or down.
        n.y = 0.0f;
        const float l = glm::length(n);
        n = l > 1e-3f ? n / l : -glm::vec3(dir.x, 0.0f, dir.z);
        if (blocked) *blocked = true;
      }
      remaining -= n * glm::dot(remaining, n);
      for (const glm::vec3& p : planes) {
        if (glm::dot(remaining, p) >= -kTiny) continue;
        // Caught between two surfaces: only along their crease.
        glm::vec3 crease = glm::cross(p, n);
        const float l = glm::length(crease);
        remaining = l > 1e-4f ? crease / l * glm::dot(remaining, crease / l) : glm::vec3(0.0f);
        break;
      }
      planes.push_back(n);
      if (glm::dot(remaining, delta) <= 0.0f) break;  // never turn back on the motion
    }
    return pos;
  }

  // Something solid just under the capsule.
  bool Grounded(const glm::vec3& pos) {
    return Sweep(pos, -kUp * (skin_ * 2.0f + 1e-3f)).has_value();
  }

  struct Landing {
    glm::vec3 position;
    float groundHeight;  // of the surface stood on
  };
  // Lands a lifted capsule on walkable ground no further than `depth` below, if there is any.
  std::optional<Landing> Land(const glm::vec3& pos, float depth) {
    std::optional<SweepHit> hit = Sweep(pos, -kUp * depth);
    if (!hit) return std::nullopt;
    std::optional<float> ground = WalkableGround(*hit, pos);
    if (!ground) return std::nullopt;
    const float travel =
        std::max(0.0f, hit->fraction * depth - skin_ / std::max(hit->normal.y, 0.1f));
    return Landing{pos - kUp * travel, *ground};
  }

 private:
  // The height of walkable ground under a touch. Touching a ledge's edge gives a normal as steep
  // as a slope's, so a steep touch is checked against the surface just beyond it.
  std::optional<float> WalkableGround(const SweepHit& hit, const glm::vec3& capsuleCenter) const {
    if (hit.normal.y >= walkable_) return hit.point.y;
    if (hit.normal.y <= 0.0f || !hit.body) return std::nullopt;
    glm::vec3 out(hit.point.x - capsuleCenter.x, 0.0f, hit.point.z - capsuleCenter.z);
    const float l = glm::length(out);
    if (l < 1e-4f) return std::nullopt;
    const glm::vec3 above = hit.point + out / l * kEdgeProbe + kUp * kEdgeProbe;
    std::optional<physics::RayHit> surface = physics::RayBody(above, -kUp, *hit.body);
    if (!surface || surface->distance > 2 * kEdgeProbe || surface->normal.y < walkable_) {
      return std::nullopt;
    }
    return above.y - surface->distance;
  }

  physics::PhysicsState& state_;
  const SceneObject& self_;
  btCapsuleShape capsule_;
  float skin_;
  float walkable_;
};

float Horizontal(const glm::vec3& v) {
  return std::sqrt(v.x * v.x + v.z * v.z);
}

}  // namespace

CollisionFlags CharacterController::Move(const glm::vec3& motion) {
  if (!isActiveAndEnabled()) {
    Log::Warning("CharacterController.Move on a controller that is switched off: '" + name() + "'");
    return CollisionFlags::None;
  }
  PhysicsWorld& physicsWorld = world().GetService<PhysicsWorld>();
  physicsWorld.AutoSync();
  physics::PhysicsState& state = *physicsWorld.state_;

  Transform& t = transform();
  const physics::ShapeSize size = physics::ScaledSize(*this, t.lossyScale(), true);
  const float skin = std::max(skinWidth, 1e-3f);
  const float walkable = std::cos(glm::radians(std::clamp(slopeLimit, 0.0f, 90.0f)));
  const float step = std::max(stepOffset, 0.0f);
  Mover mover(state, gameObject(), size, skin, walkable);

  const glm::vec3 start = t.TransformPoint(center);
  glm::vec3 pos = mover.Depenetrate(start);
  const bool startGrounded = mover.Grounded(pos);
  const glm::vec3 horizontal(motion.x, 0.0f, motion.z);
  const float vertical = motion.y;
  CollisionFlags flags = CollisionFlags::None;

  if (vertical > 0.0f) pos = mover.Slide(pos, kUp * vertical, Pass::Up, flags);

  if (Horizontal(horizontal) > kTiny) {
    CollisionFlags walkFlags = CollisionFlags::None;
    bool blocked = false;
    const glm::vec3 walked = mover.Slide(pos, horizontal, Pass::Side, walkFlags, &blocked);
    glm::vec3 result = walked;
    CollisionFlags resultFlags = walkFlags;
    // Blocked while standing: try again lifted by the step offset, then come down on top.
    if (blocked && startGrounded && step > 0.0f) {
      CollisionFlags liftFlags = CollisionFlags::None;  // a head bump while stepping is no news
      const glm::vec3 lifted = mover.Slide(pos, kUp * step, Pass::Up, liftFlags);
      CollisionFlags stepFlags = CollisionFlags::None;
      const float lift = lifted.y - pos.y;
      if (lift > kTiny) {
        const glm::vec3 over = mover.Slide(lifted, horizontal, Pass::Side, stepFlags);
        // Stepping is judged by the ground reached, no higher than the step above the feet:
        // the capsule's round foot may rest on an edge well below that ground.
        const float feet = pos.y - size.halfLength - size.radius - skin;
        std::optional<Mover::Landing> landed = mover.Land(over, lift + skin * 2.0f);
        if (landed && landed->groundHeight - feet <= step + skin &&
            Horizontal(landed->position - pos) > Horizontal(walked - pos) + 1e-3f) {
          result = landed->position;
          resultFlags = stepFlags | CollisionFlags::Below;
        }
      }
    }
    pos = result;
    flags |= resultFlags;
  }

  if (vertical < 0.0f) pos = mover.Slide(pos, kUp * vertical, Pass::Down, flags);

  t.SetPosition(t.position() + (pos - start));
  if (Body* body = state.Find(*this)) state.Sync(*body);
  isGrounded_ = mover.Grounded(pos);
  flags_ = flags;
  return flags;
}

}  // namespace lw
