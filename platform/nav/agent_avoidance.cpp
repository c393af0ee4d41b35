#include "platform/nav/agent_avoidance.h"

#include <DetourObstacleAvoidance.h>

#include <algorithm>
#include <cmath>

#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/nav/nav_mesh_agent.h"

namespace lw {

void AgentAvoidance::QueryDeleter::operator()(dtObstacleAvoidanceQuery* query) const {
  dtFreeObstacleAvoidanceQuery(query);
}

AgentAvoidance::AgentAvoidance(World& world)
    : world_(world),
      agents_(world, ComponentOrder::Creation),
      query_(dtAllocObstacleAvoidanceQuery()) {
  if (query_ && !query_->init(kMaxNeighbours, 1)) query_.reset();
}

AgentAvoidance::~AgentAvoidance() = default;

std::int64_t AgentAvoidance::CellKey(int x, int z) {
  return (static_cast<std::int64_t>(x) << 32) ^ static_cast<std::uint32_t>(z);
}

namespace {
int CellOf(float metres) {
  // Far-off or broken positions share the outermost cells instead of overflowing.
  const float cell = std::floor(metres / AgentAvoidance::kGridCell);
  if (!std::isfinite(cell)) return cell > 0.0f ? 1000000 : -1000000;  // NaN lands low
  return static_cast<int>(std::clamp(cell, -1.0e6f, 1.0e6f));
}
}  // namespace

void AgentAvoidance::RefreshGrid() {
  const std::uint64_t frame = world_.clock().frameCount();
  if (frame == gridFrame_ && joins_ == gridJoins_) return;
  gridFrame_ = frame;
  // Reading the version sweeps the list for dead members: once per refresh, not per agent.
  const std::uint64_t members = agents_.membershipVersion();
  const bool sameMembers = joins_ == gridJoins_ && members == gridMembers_;
  // The same members in the same order: the references taken last time still stand.
  if (!sameMembers || gridAgents_.empty()) {
    gridAgents_.assign(agents_.items().begin(), agents_.items().end());
  }
  gridJoins_ = joins_;
  gridMembers_ = members;
  for (auto& [key, cell] : grid_) cell.clear();
  widestAgent_ = 0.0f;
  for (std::uint32_t i = 0; i < gridAgents_.size(); ++i) {
    if (!gridAgents_[i]) continue;
    const glm::vec3 at = gridAgents_[i]->transform().position();
    grid_[CellKey(CellOf(at.x), CellOf(at.z))].push_back(i);
    widestAgent_ = std::max(widestAgent_, gridAgents_[i]->radius);
  }
}

glm::vec3 AgentAvoidance::Steer(const NavMeshAgent& agent, const glm::vec3& feet,
                                const glm::vec3& wanted, float maxSpeed) {
  if (!query_ || maxSpeed <= 0.0f) return wanted;
  query_->reset();
  const float reach = agent.radius * 2.0f + maxSpeed * kHorizonSeconds;
  // The agents of the cells in reach, in the list's order: the first kMaxNeighbours of those
  // near enough are the ones a walk over the whole list would take.
  RefreshGrid();
  const float around = reach + widestAgent_ + kGridSlack;
  candidates_.clear();
  const int x0 = CellOf(feet.x - around), x1 = CellOf(feet.x + around);
  const int z0 = CellOf(feet.z - around), z1 = CellOf(feet.z + around);
  constexpr int kMaxSpan = 64;  // past this (a very fast agent) the whole list is quicker
  if (x1 - x0 > kMaxSpan || z1 - z0 > kMaxSpan) {
    for (std::uint32_t i = 0; i < gridAgents_.size(); ++i) candidates_.push_back(i);
  } else {
    for (int x = x0; x <= x1; ++x) {
      for (int z = z0; z <= z1; ++z) {
        auto cell = grid_.find(CellKey(x, z));
        if (cell != grid_.end()) {
          candidates_.insert(candidates_.end(), cell->second.begin(), cell->second.end());
        }
      }
    }
    std::sort(candidates_.begin(), candidates_.end());
  }
  int neighbours = 0;
  for (std::uint32_t index : candidates_) {
    if (neighbours == kMaxNeighbours) break;
    const NavMeshAgent* other = gridAgents_[index].get();
    if (!other || other == &agent) continue;
    const glm::vec3 at = other->transform().position() - glm::vec3(0.0f, other->baseOffset, 0.0f);
    // Squared distances: no square root per candidate.
    const float dx = at.x - feet.x;
    const float dz = at.z - feet.z;
    const float within = reach + other->radius;
    if (dx * dx + dz * dz > within * within || std::abs(at.y - feet.y) > agent.height) continue;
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
