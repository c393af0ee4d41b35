#include "platform/nav/nav_mesh_agent.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/nav/agent_avoidance.h"

namespace lw {

namespace {

// The agent walks on the surface; the mesh gives its height, so steering works on the ground plane.
float Flat(const glm::vec3& a, const glm::vec3& b) {
  return std::hypot(b.x - a.x, b.z - a.z);
}

// Within this of the end counts as there, so float dust never leaves an agent creeping.
constexpr float kArrived = 1e-3f;

}  // namespace

glm::vec3 NavMeshAgent::Feet() const {
  return transform().position() - glm::vec3(0.0f, baseOffset, 0.0f);
}

bool NavMeshAgent::SetDestination(const glm::vec3& target) {
  Navigation& nav = world().GetService<Navigation>();
  nav.BuildIfNeeded();
  destination_ = target;
  repath_ = false;
  leftAtArrival_ = 0.0f;
  NavPath path = nav.FindPath(Feet(), target);
  status_ = path.status;
  if (status_ == NavPathStatus::Invalid) {
    corners_.clear();
    hasDestination_ = false;
    velocity_ = glm::vec3(0.0f);
    currentSpeed_ = 0.0f;
    return false;
  }
  // The first corner is where the agent already stands.
  corners_.assign(path.corners.begin() + 1, path.corners.end());
  hasDestination_ = !corners_.empty();
  return true;
}

void NavMeshAgent::ResetPath() {
  corners_.clear();
  hasDestination_ = false;
  repath_ = false;
  leftAtArrival_ = 0.0f;
  velocity_ = glm::vec3(0.0f);
  currentSpeed_ = 0.0f;
}

bool NavMeshAgent::Warp(const glm::vec3& position) {
  Navigation& nav = world().GetService<Navigation>();
  nav.BuildIfNeeded();
  const auto onMesh = nav.SamplePosition(position, 2.0f);
  if (!onMesh) return false;
  ResetPath();
  transform().SetPosition(*onMesh + glm::vec3(0.0f, baseOffset, 0.0f));
  return true;
}

float NavMeshAgent::remainingDistance() const {
  if (corners_.empty()) return leftAtArrival_;
  float left = Flat(Feet(), corners_.front());
  for (std::size_t i = 1; i < corners_.size(); ++i) left += Flat(corners_[i - 1], corners_[i]);
  return left;
}

void NavMeshAgent::OnEnable() {
  // The world may have changed while we stood switched off: find the way again before walking.
  repath_ = hasDestination_;
  world().GetService<AgentAvoidance>().Join(*this);
}

void NavMeshAgent::OnDisable() {
  velocity_ = glm::vec3(0.0f);
  currentSpeed_ = 0.0f;
  if (auto* avoidance = world().FindService<AgentAvoidance>()) avoidance->Leave(*this);
}

void NavMeshAgent::Stop() {
  leftAtArrival_ = remainingDistance();
  corners_.clear();
  hasDestination_ = false;
  velocity_ = glm::vec3(0.0f);
  currentSpeed_ = 0.0f;
}

void NavMeshAgent::TurnTowards(const glm::vec3& direction, float dt) {
  if (std::hypot(direction.x, direction.z) < 1e-6f) return;
  const glm::vec3 forward = transform().forward();
  if (std::hypot(forward.x, forward.z) < 1e-6f) return;  // looking straight up or down
  const float current = glm::degrees(std::atan2(forward.x, forward.z));
  const float wanted = glm::degrees(std::atan2(direction.x, direction.z));
  float turn = std::remainder(wanted - current, 360.0f);
  const float most = std::max(angularSpeed, 0.0f) * dt;
  turn = std::clamp(turn, -most, most);
  // About world up, so any lean the object has is kept.
  transform().SetRotation(glm::angleAxis(glm::radians(turn), glm::vec3(0.0f, 1.0f, 0.0f)) *
                          transform().rotation());
}

void NavMeshAgent::Update() {
  if (repath_) SetDestination(destination_);
  const float dt = world().clock().deltaTime();
  if (corners_.empty() || isStopped || !(dt > 0.0f)) {
    velocity_ = glm::vec3(0.0f);
    currentSpeed_ = 0.0f;
    return;
  }
  const glm::vec3 feet = Feet();
  const float toGo = remainingDistance() - std::max(stoppingDistance, 0.0f);
  if (toGo <= kArrived) {
    Stop();
    return;
  }

  float wanted = std::max(speed, 0.0f);
  if (autoBraking && acceleration > 0.0f) {
    wanted = std::min(wanted, std::sqrt(2.0f * acceleration * toGo));
  }
  // Speeding up takes time; braking follows the curve above, which already allows for it.
  currentSpeed_ =
      acceleration > 0.0f ? std::min(currentSpeed_ + acceleration * dt, wanted) : wanted;
  float step = std::min(currentSpeed_ * dt, toGo);

  glm::vec3 aim = feet;
  while (step > 0.0f && !corners_.empty()) {
    const glm::vec3 corner = corners_.front();
    const float d = Flat(aim, corner);
    if (d <= step) {
      aim = glm::vec3(corner.x, aim.y, corner.z);
      step -= d;
      if (corners_.size() == 1) break;  // the end stays, for remainingDistance
      corners_.erase(corners_.begin());
    } else {
      aim.x += (corner.x - aim.x) / d * step;
      aim.z += (corner.z - aim.z) / d * step;
      step = 0.0f;
    }
  }

  if (obstacleAvoidance) {
    const glm::vec3 wantedVelocity = glm::vec3(aim.x - feet.x, 0.0f, aim.z - feet.z) / dt;
    const glm::vec3 steered = world().GetService<AgentAvoidance>().Steer(
        *this, feet, wantedVelocity, std::max(currentSpeed_, 0.0f));
    if (steered != wantedVelocity) aim = feet + steered * dt;
  }
  const glm::vec3 moved = world().GetService<Navigation>().MoveAlongSurface(feet, aim);
  transform().SetPosition(moved + glm::vec3(0.0f, baseOffset, 0.0f));
  velocity_ = (moved - feet) / dt;
  velocity_.y = 0.0f;  // snapping onto the mesh is not walking
  TurnTowards(velocity_, dt);

  if (remainingDistance() - std::max(stoppingDistance, 0.0f) <= kArrived) Stop();
}

}  // namespace lw
