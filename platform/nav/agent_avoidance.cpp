#include "platform/nav/agent_avoidance.h"

#include <DetourObstacleAvoidance.h>

#include <algorithm>
#include <cmath>

#include "platform/core/transform.h"
#include "platform/nav/nav_mesh_agent.h"

namespace lw {

void AgentAvoidance::QueryDeleter::operator()(dtObstacleAvoidanceQuery* query) const {
  dtFreeObstacleAvoidanceQuery(query);
}

AgentAvoidance::AgentAvoidance(World& world)
    : agents_(world, ComponentOrder::Creation), query_(dtAllocObstacleAvoidanceQuery()) {
  if (query_ && !query_->init(kMaxNeighbours, 1)) query_.reset();
}

AgentAvoidance::~AgentAvoidance() = default;

glm::vec3 AgentAvoidance::Steer(const NavMeshAgent& agent, const glm::vec3& feet,
                                const glm::vec3& wanted, float maxSpeed) {
  if (!query_ || maxSpeed <= 0.0f) return wanted;
  query_->reset();
  const float reach = agent.radius * 2.0f + maxSpeed * kHorizonSeconds;
  int neighbours = 0;
  for (NavMeshAgent* other : agents_.items()) {
    if (other == &agent || neighbours == kMaxNeighbours) continue;
    const glm::vec3 at = other->transform().position() - glm::vec3(0.0f, other->baseOffset, 0.0f);
    const float apart = std::hypot(at.x - feet.x, at.z - feet.z);
    if (apart > reach + other->radius || std::abs(at.y - feet.y) > agent.height) continue;
    const glm::vec3 velocity = other->velocity();
    query_->addCircle(&at.x, other->radius, &velocity.x, &velocity.x);
    ++neighbours;
  }
  if (neighbours == 0) return wanted;

  // The crowd's usual settings, with a shorter horizon: soldiers walk in tight spaces.
  dtObstacleAvoidanceParams params{};
  params.velBias = 0.4f;
  params.weightDesVel = 2.0f;
  params.weightCurVel = 0.75f;
  params.weightSide = 0.75f;
  params.weightToi = 2.5f;
  params.horizTime = kHorizonSeconds;
  params.gridSize = 33;
  params.adaptiveDivs = 7;
  params.adaptiveRings = 2;
  params.adaptiveDepth = 5;
  const glm::vec3 current = agent.velocity();
  glm::vec3 steered(0.0f);
  query_->sampleVelocityAdaptive(&feet.x, agent.radius, maxSpeed, &current.x, &wanted.x, &steered.x,
                                 &params, nullptr);
  steered.y = 0.0f;
  return steered;
}

}  // namespace lw
