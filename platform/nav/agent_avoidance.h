#pragma once

// Keeps walking agents from walking through each other: each agent's wanted velocity is bent
// around the agents near it, with DetourCrowd's obstacle avoidance (velocity sampling against
// the neighbours' positions and velocities over a short time horizon). An agent with nobody in
// reach keeps the velocity it wanted, so one alone walks exactly as without it.
//
// A world service; agents join on enable and leave on disable. Main thread only.

#include <memory>

#include <glm/glm.hpp>

#include "platform/core/component_list.h"

class dtObstacleAvoidanceQuery;

namespace lw {

class NavMeshAgent;
class World;

class AgentAvoidance {
 public:
  // How far ahead, in seconds, a coming collision counts.
  static constexpr float kHorizonSeconds = 1.5f;
  static constexpr int kMaxNeighbours = 8;

  explicit AgentAvoidance(World& world);
  ~AgentAvoidance();
  AgentAvoidance(const AgentAvoidance&) = delete;
  AgentAvoidance& operator=(const AgentAvoidance&) = delete;

  void Join(NavMeshAgent& agent) { agents_.Add(agent); }
  void Leave(const NavMeshAgent& agent) { agents_.Remove(agent); }

  // The velocity `agent`, standing at `feet`, should walk at instead of `wanted` (at most
  // `maxSpeed`), on the ground plane.
  glm::vec3 Steer(const NavMeshAgent& agent, const glm::vec3& feet, const glm::vec3& wanted,
                  float maxSpeed);

 private:
  ComponentList<NavMeshAgent> agents_;
  struct QueryDeleter {
    void operator()(dtObstacleAvoidanceQuery* query) const;
  };
  std::unique_ptr<dtObstacleAvoidanceQuery, QueryDeleter> query_;
};

}  // namespace lw
