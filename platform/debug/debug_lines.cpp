/*
 * Turns a world's hidden shapes into a flat list of coloured world-space segments, and maps such a
 * segment to pixels. CollectDebugLines walks the objects, picks a shape by component type and
 * appends through the Add helpers, which build everything from straight lines. ProjectSegment is a
 * separate step applied to one segment at a time, and it needs the camera's matrix while
 * collecting does not. Nothing is stored between calls.
 */
#include "platform/debug/debug_lines.h"

#include <array>
#include <cmath>

#include "platform/core/scene_object.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/kits/fps/enemy_ai.h"
#include "platform/nav/nav_mesh.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/physics/colliders.h"

namespace lw {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr int kCircleSteps = 24;

// `u` and `v` must be perpendicular unit vectors, or the result is an ellipse. Each of the 24
// steps turns 15 degrees, and the last lands back on the start, closing the ring.
void AddCircle(std::vector<DebugLine>& lines, const glm::vec3& centre, const glm::vec3& u,
               const glm::vec3& v, float radius, DebugColour colour) {
  glm::vec3 previous = centre + u * radius;
  for (int i = 1; i <= kCircleSteps; ++i) {
    const float t = 2.0f * kPi * static_cast<float>(i) / kCircleSteps;
    const glm::vec3 next = centre + (u * std::cos(t) + v * std::sin(t)) * radius;
    lines.push_back({previous, next, colour});
    previous = next;
  }
}

void AddCollider(std::vector<DebugLine>& lines, const Collider& collider, DebugColour colour) {
  const Transform& t = collider.transform();
  if (const auto* box = dynamic_cast<const BoxCollider*>(&collider)) {
    // The box goes through the full matrix, so it follows rotation and uneven scale. The round
    // shapes below cannot, and take a single scale for their radius.
    AddBox(lines, t.localToWorldMatrix(), box->center, box->size, colour);
    return;
  }
  const glm::vec3 centre = t.TransformPoint(collider.center);
  // A mirrored object has a negative scale; the absolute value keeps radii and lengths positive.
  const glm::vec3 scale = glm::abs(t.lossyScale());
  const float largest = std::max(scale.x, std::max(scale.y, scale.z));
  if (const auto* sphere = dynamic_cast<const SphereCollider*>(&collider)) {
    AddSphere(lines, centre, sphere->radius * largest, colour);
  } else if (const auto* capsule = dynamic_cast<const CapsuleCollider*>(&collider)) {
    // The direction is used as a vector index, so it is held to 0, 1 or 2 (x, y, z).
    const int axis = std::clamp(capsule->direction, 0, 2);
    glm::vec3 along(0.0f);
    along[axis] = 1.0f;
    const glm::vec3 worldAlong = glm::normalize(t.rotation() * along);
    const float radius = capsule->radius * largest;
    // Distance from the middle to each cap's centre. Height 2 and radius 0.5 at scale 1 give 0.5,
    // so the ends lie at 1. A capsule shorter than its own width gives 0, and both caps fall on
    // one sphere.
    const float half = std::max(0.0f, capsule->height * scale[axis] * 0.5f - radius);
    AddSphere(lines, centre + worldAlong * half, radius, colour);
    AddSphere(lines, centre - worldAlong * half, radius, colour);
    lines.push_back({centre + worldAlong * half, centre - worldAlong * half, colour});
  }
}

}  // namespace

void AddBox(std::vector<DebugLine>& lines, const glm::mat4& toWorld, const glm::vec3& centre,
            const glm::vec3& size, DebugColour colour) {
  std::array<glm::vec3, 8> corners{};
  for (int i = 0; i < 8; ++i) {
    // Bits 0, 1 and 2 of the index choose the side on x, y and z: corner 5 (binary 101) is +x, -y,
    // +z.
    const glm::vec3 sign((i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f);
    corners[static_cast<std::size_t>(i)] =
        glm::vec3(toWorld * glm::vec4(centre + sign * size, 1.0f));
  }
  // Corners that differ in one bit share an edge.
  for (int i = 0; i < 8; ++i) {
    for (int bit : {1, 2, 4}) {
      // Each edge is drawn only from the end whose bit is clear. Without this, all twelve would
      // appear twice.
      if (i & bit) continue;
      lines.push_back({corners[static_cast<std::size_t>(i)],
                       corners[static_cast<std::size_t>(i | bit)], colour});
    }
  }
}

void AddSphere(std::vector<DebugLine>& lines, const glm::vec3& centre, float radius,
               DebugColour colour) {
  const glm::vec3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
  AddCircle(lines, centre, x, y, radius, colour);
  AddCircle(lines, centre, y, z, radius, colour);
  AddCircle(lines, centre, x, z, radius, colour);
}

void AddSightCone(std::vector<DebugLine>& lines, const glm::vec3& apex, const glm::quat& facing,
                  float range, float angleDegrees, DebugColour colour) {
  glm::vec3 forward = facing * glm::vec3(0, 0, 1);
  forward.y = 0.0f;
  // Facing straight up or down leaves no horizontal direction, and normalizing a zero vector would
  // give NaN, so +z stands in.
  if (glm::length(forward) < 1e-4f) forward = glm::vec3(0, 0, 1);
  forward = glm::normalize(forward);
  // Yaw is measured from +z towards +x, the same convention `edge` uses to turn an angle back into
  // a point.
  const float yaw = std::atan2(forward.x, forward.z);
  // An angle of 90 gives 45 degrees to each side. At 360 both straight edges coincide and the arc
  // is a full circle.
  const float half = glm::radians(std::clamp(angleDegrees, 0.0f, 360.0f)) * 0.5f;
  auto edge = [&](float angle) {
    return apex + glm::vec3(std::sin(angle), 0.0f, std::cos(angle)) * range;
  };
  glm::vec3 previous = edge(yaw - half);
  lines.push_back({apex, previous, colour});
  for (int i = 1; i <= kCircleSteps; ++i) {
    const float angle = yaw - half + 2.0f * half * static_cast<float>(i) / kCircleSteps;
    const glm::vec3 next = edge(angle);
    lines.push_back({previous, next, colour});
    previous = next;
  }
  lines.push_back({apex, previous, colour});
}

std::vector<DebugLine> CollectDebugLines(World& world, const DebugLayers& layers) {
  std::vector<DebugLine> lines;
  // A tool opened on demand: it walks the objects of the frame it draws, nothing is kept.
  for (SceneObject* object : world.AllObjects(false)) {
    for (const auto& component : object->components()) {
      if (!component->isActiveAndEnabled()) continue;
      if (const auto* collider = dynamic_cast<const Collider*>(component.get())) {
        // Picks the layer switch that applies to this collider; one that is off skips the shape.
        if (collider->isTrigger ? layers.triggers : layers.solids) {
          AddCollider(lines, *collider, collider->isTrigger ? kTriggerColour : kSolidColour);
        }
      } else if (const auto* agent = dynamic_cast<const NavMeshAgent*>(component.get())) {
        if (!layers.paths || agent->corners().empty()) continue;
        // The path starts where the agent stands now: position P with corners A and B gives P-A
        // and A-B.
        glm::vec3 from = agent->transform().position();
        for (const glm::vec3& corner : agent->corners()) {
          lines.push_back({from, corner, kPathColour});
          from = corner;
        }
      } else if (const auto* soldier = dynamic_cast<const EnemyAI*>(component.get())) {
        if (!layers.sight) continue;
        const Transform& t = soldier->transform();
        // The eye height is added along world up, so a tilted soldier's cone still starts straight
        // above its position.
        AddSightCone(lines, t.position() + glm::vec3(0, soldier->eyeHeight, 0), t.rotation(),
                     soldier->viewRange, soldier->viewAngle,
                     soldier->alerted ? kSightColour : kCalmSightColour);
      }
    }
  }
  if (layers.navMesh) {
    if (auto* nav = world.FindService<Navigation>()) {
      const std::vector<glm::vec3> edges = nav->PolygonEdges();
      // The points come in pairs, one pair per edge. The bound also copes with an empty list
      // without wrapping below zero.
      for (std::size_t i = 0; i + 1 < edges.size(); i += 2) {
        // Lifted a little so it shows over the floor it lies on.
        const glm::vec3 lift(0.0f, 0.05f, 0.0f);
        lines.push_back({edges[i] + lift, edges[i + 1] + lift, kNavColour});
      }
    }
  }
  return lines;
}

std::optional<std::pair<glm::vec2, glm::vec2>> ProjectSegment(const glm::mat4& viewProjection,
                                                              const glm::vec2& screenSize,
                                                              const glm::vec3& a,
                                                              const glm::vec3& b) {
  glm::vec4 ca = viewProjection * glm::vec4(a, 1.0f);
  glm::vec4 cb = viewProjection * glm::vec4(b, 1.0f);
  // In front of the near plane: z >= -w. Cut the segment where it crosses it.
  const float da = ca.z + ca.w;
  const float db = cb.z + cb.w;
  // A negative distance means behind the near plane. With both ends behind, nothing is visible.
  if (da < 0.0f && db < 0.0f) return std::nullopt;
  // Moves the hidden end to the crossing: da = -1 and db = 3 give a fraction of 0.25, where the
  // distance is 0. This must come before the division by w, which would mirror points behind the
  // camera.
  if (da < 0.0f) ca = ca + (cb - ca) * (da / (da - db));
  // At most one of the two cuts runs, as both ends being behind has already returned.
  if (db < 0.0f) cb = cb + (ca - cb) * (db / (db - da));
  auto toScreen = [&](const glm::vec4& c) {
    // Keeps the division finite when w is zero or nearly so.
    const float w = std::max(c.w, 1e-6f);
    const glm::vec2 ndc(c.x / w, c.y / w);
    // Maps -1..1 to pixels and flips y: on a 1920x1080 screen (0, 0) becomes (960, 540), and y = 1
    // becomes row 0. The sides are not clipped, so results may lie off screen.
    return glm::vec2((ndc.x * 0.5f + 0.5f) * screenSize.x, (0.5f - ndc.y * 0.5f) * screenSize.y);
  };
  return std::pair{toScreen(ca), toScreen(cb)};
}

}  // namespace lw
