#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/nav/nav_mesh.h"

namespace lw {

// Walks its object over the navigation mesh to a destination. Paths are found at once, so
// `pathPending` is always false. The agent drives the transform itself: each Update it steers
// towards the next corner, turns to face where it goes, and keeps its feet on the mesh
// (`baseOffset` above it). Switched off or disabled, it stands still; back on, it carries on
// to the destination it had. Other agents in the way are walked round (AgentAvoidance).
class NavMeshAgent : public Component {
 public:
  float speed = 3.5f;           // m/s
  float angularSpeed = 120.0f;  // deg/s
  float acceleration = 8.0f;    // m/s^2
  float stoppingDistance = 0.0f;
  bool autoBraking = true;  // slow down to arrive instead of stopping dead
  float radius = 0.4f;      // the mesh is baked for Navigation's radius, not this
  float height = 1.8f;
  float baseOffset = 0.0f;        // from the mesh up to the object's origin
  bool isStopped = false;         // keeps the path but stands still
  bool obstacleAvoidance = true;  // steer round other agents instead of through them

  // Finds a path and starts walking it. False when no path at all leads towards `target`
  // (PathInvalid); a partial path is walked to its end and returns true.
  bool SetDestination(const glm::vec3& target);
  void ResetPath();
  // Moves straight to the mesh point nearest `position`, dropping any path. False when off mesh.
  bool Warp(const glm::vec3& position);

  bool hasPath() const { return !corners_.empty(); }
  bool pathPending() const { return false; }
  NavPathStatus pathStatus() const { return status_; }
  std::string pathStatusText() const { return std::string(ToString(status_)); }
  // Along the path from where the agent stands; after arrival, what was left when it stopped.
  float remainingDistance() const;
  // Over the ground, in m/s; zero while standing.
  const glm::vec3& velocity() const { return velocity_; }
  const glm::vec3& destination() const { return destination_; }
  // Corners still ahead, the last being the end of the path.
  const std::vector<glm::vec3>& corners() const { return corners_; }

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  glm::vec3 Feet() const;
  void Stop();
  void TurnTowards(const glm::vec3& direction, float dt);

  std::vector<glm::vec3> corners_;
  glm::vec3 destination_{0.0f};
  glm::vec3 velocity_{0.0f};
  NavPathStatus status_ = NavPathStatus::Invalid;
  float currentSpeed_ = 0.0f;
  float leftAtArrival_ = 0.0f;
  bool hasDestination_ = false;
  bool repath_ = false;
};

}  // namespace lw
