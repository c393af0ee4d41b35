#pragma once

// Keeps walking agents from walking through each other: each agent's wanted velocity is bent
// around the agents near it, with DetourCrowd's obstacle avoidance (velocity sampling against
// the neighbours' positions and velocities over a short time horizon). An agent with nobody in
// reach keeps the velocity it wanted, so one alone walks exactly as without it.
//
// Neighbours are looked up in a grid of where the agents stood when the frame's first agent
// asked, with kGridSlack to spare for the steps taken since; an agent that jumps further than that
// within a frame (a warp) is seen where it landed from the next frame on.
//
// A world service; agents join on enable and leave on disable. Main thread only.

#include <cstdint>
#include <limits>
#include <memory>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/component_list.h"
#include "platform/core/ref.h"

class dtObstacleAvoidanceQuery;

namespace lw {

class NavMeshAgent;
class World;

class AgentAvoidance {
 public:
  // How far ahead, in seconds, a coming collision counts.
  static constexpr float kHorizonSeconds = 1.5f;
  static constexpr int kMaxNeighbours = 8;
  static constexpr float kGridCell = 4.0f;   // metres
  static constexpr float kGridSlack = 2.0f;  // metres an agent may have moved since the grid

  explicit AgentAvoidance(World& world);
  ~AgentAvoidance();
  AgentAvoidance(const AgentAvoidance&) = delete;
  AgentAvoidance& operator=(const AgentAvoidance&) = delete;

  void Join(NavMeshAgent& agent) {
    agents_.Add(agent);
    ++joins_;
  }
  void Leave(const NavMeshAgent& agent) {
    agents_.Remove(agent);
    ++joins_;
  }

  // The velocity `agent`, standing at `feet`, should walk at instead of `wanted` (at most
  // `maxSpeed`), on the ground plane.
  glm::vec3 Steer(const NavMeshAgent& agent, const glm::vec3& feet, const glm::vec3& wanted,
                  float maxSpeed);

 private:
  // Fills the grid with every agent where it stands, once a frame and when agents join or leave.
  void RefreshGrid();
  static std::int64_t CellKey(int x, int z);

  World& world_;
  ComponentList<NavMeshAgent> agents_;
  std::uint64_t joins_ = 0;  // rises with every Join and Leave
  // The members in list order as the grid was filled (one that goes meanwhile reads empty), and
  // indices into it by cell.
  std::vector<Ref<NavMeshAgent>> gridAgents_;
  std::unordered_map<std::int64_t, std::vector<std::uint32_t>> grid_;
  std::uint64_t gridFrame_ = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t gridJoins_ = 0;
  std::uint64_t gridMembers_ = 0;  // the list's membership version the grid was filled for
  float widestAgent_ = 0.0f;
  std::vector<std::uint32_t> candidates_;
  struct QueryDeleter {
    void operator()(dtObstacleAvoidanceQuery* query) const;
  };
  std::unique_ptr<dtObstacleAvoidanceQuery, QueryDeleter> query_;
};

}  // namespace lw
