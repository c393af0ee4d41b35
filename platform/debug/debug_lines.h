#pragma once

// What the debug overlay draws into the 3D view, as plain line segments in world space, and how
// a segment reaches the screen. Kept apart from the overlay so it can be checked without a window.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace lw {

class World;

// 0xAABBGGRR, as Dear ImGui packs colours.
using DebugColour = std::uint32_t;
constexpr DebugColour kSolidColour = 0xFF40C0FFu;      // orange: walls and floors
constexpr DebugColour kTriggerColour = 0xFFFF60FFu;    // magenta: trigger volumes
constexpr DebugColour kNavColour = 0xA040FF40u;        // green: the navigation mesh
constexpr DebugColour kPathColour = 0xFFFFFF40u;       // cyan: agents' paths
constexpr DebugColour kSightColour = 0xFF4040FFu;      // red: soldiers' sight
constexpr DebugColour kCalmSightColour = 0xC040FFFFu;  // yellow: soldiers not yet alerted

struct DebugLine {
  glm::vec3 a{0.0f};
  glm::vec3 b{0.0f};
  DebugColour colour = 0xFFFFFFFFu;
};

// Which kinds of shape are collected.
struct DebugLayers {
  bool solids = true;
  bool triggers = true;
  bool navMesh = false;
  bool paths = true;
  bool sight = true;
};

// The twelve edges of a box of `size` around `centre`, in the space `toWorld` maps from.
void AddBox(std::vector<DebugLine>& lines, const glm::mat4& toWorld, const glm::vec3& centre,
            const glm::vec3& size, DebugColour colour);
// Three great circles of a sphere.
void AddSphere(std::vector<DebugLine>& lines, const glm::vec3& centre, float radius,
               DebugColour colour);
// A flat view cone: the two edges at +-half of `angleDegrees` around `facing`'s forward, and
// the arc at `range` between them, in the horizontal plane of `apex`.
void AddSightCone(std::vector<DebugLine>& lines, const glm::vec3& apex, const glm::quat& facing,
                  float range, float angleDegrees, DebugColour colour);

// Every shape of the enabled layers on the world's active objects: colliders (solid and
// trigger), the navigation mesh, the paths agents walk, and soldiers' sight cones.
std::vector<DebugLine> CollectDebugLines(World& world, const DebugLayers& layers);

// A segment from world space to pixels (y down, origin top left) through `viewProjection`,
// cut where it passes behind the camera's near plane; nothing when wholly behind it.
std::optional<std::pair<glm::vec2, glm::vec2>> ProjectSegment(const glm::mat4& viewProjection,
                                                              const glm::vec2& screenSize,
                                                              const glm::vec3& a,
                                                              const glm::vec3& b);

}  // namespace lw
