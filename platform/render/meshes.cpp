#include "platform/render/meshes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace lw {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// A flat rectangle centred on `center`; `right` and `up` (full lengths) as seen from the side it
// faces, so textures read the right way round from there.
void AddQuad(MeshData& m, glm::vec3 center, glm::vec3 right, glm::vec3 up, glm::vec2 uvScale) {
  const glm::vec3 n = glm::normalize(glm::cross(up, right));
  const auto base = static_cast<std::uint32_t>(m.vertices.size());
  const glm::vec3 o = center - 0.5f * right - 0.5f * up;
  m.vertices.push_back({o, n, {0, 0}});
  m.vertices.push_back({o + right, n, {uvScale.x, 0}});
  m.vertices.push_back({o + right + up, n, {uvScale.x, uvScale.y}});
  m.vertices.push_back({o + up, n, {0, uvScale.y}});
  m.indices.insert(m.indices.end(), {base, base + 3, base + 2, base, base + 2, base + 1});
}

// A surface of revolution about Y: `profile(t)` gives (radius, y, normal radial part, normal y)
// for t in [0, 1] from bottom to top.
template <class Profile>
void AddLathe(MeshData& m, int rings, int segments, Profile profile) {
  const auto base = static_cast<std::uint32_t>(m.vertices.size());
  for (int r = 0; r <= rings; ++r) {
    const float t = static_cast<float>(r) / static_cast<float>(rings);
    const glm::vec4 p = profile(t);
    for (int s = 0; s <= segments; ++s) {
      const float a = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
      const glm::vec3 dir(std::sin(a), 0.0f, std::cos(a));
      const glm::vec3 pos = dir * p.x + glm::vec3(0, p.y, 0);
      const glm::vec3 n = glm::normalize(dir * p.z + glm::vec3(0, p.w, 0));
      // u runs the other way round so that textures read correctly from outside.
      m.vertices.push_back(
          {pos, n, {1.0f - static_cast<float>(s) / static_cast<float>(segments), t}});
    }
  }
  const auto row = static_cast<std::uint32_t>(segments + 1);
  for (int r = 0; r < rings; ++r) {
    for (int s = 0; s < segments; ++s) {
      const std::uint32_t a =
          base + static_cast<std::uint32_t>(r) * row + static_cast<std::uint32_t>(s);
      const std::uint32_t b = a + 1;
      const std::uint32_t c = a + row;
      const std::uint32_t d = c + 1;
      // The angle grows from +Z towards +X, so (a, b, c) turns outwards.
      m.indices.insert(m.indices.end(), {a, b, c, b, d, c});
    }
  }
}

void AddDisc(MeshData& m, float y, float radius, int segments, bool up) {
  const glm::vec3 n(0, up ? 1.0f : -1.0f, 0);
  const auto center = static_cast<std::uint32_t>(m.vertices.size());
  m.vertices.push_back({{0, y, 0}, n, {0.5f, 0.5f}});
  for (int s = 0; s <= segments; ++s) {
    const float a = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
    const glm::vec3 dir(std::sin(a), 0.0f, std::cos(a));
    m.vertices.push_back(
        {dir * radius + glm::vec3(0, y, 0), n, {0.5f + 0.5f * dir.x, 0.5f + 0.5f * dir.z}});
  }
  for (int s = 0; s < segments; ++s) {
    const std::uint32_t a = center + 1 + static_cast<std::uint32_t>(s);
    if (up) {
      m.indices.insert(m.indices.end(), {center, a, a + 1});
    } else {
      m.indices.insert(m.indices.end(), {center, a + 1, a});
    }
  }
}

void Cube(MeshData& m) {
  const glm::vec3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
  const glm::vec2 one(1, 1);
  AddQuad(m, 0.5f * x, z, y, one);    // +X
  AddQuad(m, -0.5f * x, -z, y, one);  // -X
  AddQuad(m, 0.5f * y, x, z, one);    // +Y
  AddQuad(m, -0.5f * y, -x, z, one);  // -Y
  AddQuad(m, 0.5f * z, -x, y, one);   // +Z
  AddQuad(m, -0.5f * z, x, y, one);   // -Z
}

}  // namespace

MeshData MakePrimitiveMesh(PrimitiveMesh mesh) {
  MeshData m;
  // Coarse enough for software drivers, which shade vertices on the game's thread: a few
  // hundred round objects must stay cheap.
  constexpr int kSegments = 16;
  constexpr int kSphereRings = 10;
  constexpr int kCapRings = 5;  // per half sphere of a capsule
  switch (mesh) {
    case PrimitiveMesh::Cube:
      Cube(m);
      break;
    case PrimitiveMesh::Plane:
      // Ten texture repeats across, one per metre.
      AddQuad(m, {0, 0, 0}, {10, 0, 0}, {0, 0, 10}, {10, 10});
      break;
    case PrimitiveMesh::Quad:
      AddQuad(m, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1});
      break;
    case PrimitiveMesh::Sphere:
      AddLathe(m, kSphereRings, kSegments, [](float t) {
        const float phi = kPi * (t - 0.5f);  // -pi/2 at the bottom
        return glm::vec4(0.5f * std::cos(phi), 0.5f * std::sin(phi), std::cos(phi), std::sin(phi));
      });
      break;
    case PrimitiveMesh::Cylinder:
      AddLathe(m, 1, kSegments, [](float t) { return glm::vec4(0.5f, 2.0f * t - 1.0f, 1, 0); });
      AddDisc(m, 1.0f, 0.5f, kSegments, true);
      AddDisc(m, -1.0f, 0.5f, kSegments, false);
      break;
    case PrimitiveMesh::Capsule: {
      // Two half spheres of radius 0.5 joined by a 1 m tube; the tube takes two rings so its
      // ends keep the flat, sideways normals.
      constexpr int kRings = 2 * kCapRings + 2;
      AddLathe(m, kRings, kSegments, [](float t) {
        const float k = t * static_cast<float>(kRings);
        const float caps = static_cast<float>(kCapRings);
        float phi = 0.0f;
        float y = 0.0f;
        if (k <= caps) {
          phi = 0.5f * kPi * (k / caps - 1.0f);
          y = -0.5f + 0.5f * std::sin(phi);
        } else if (k >= caps + 2.0f) {
          phi = 0.5f * kPi * ((k - caps - 2.0f) / caps);
          y = 0.5f + 0.5f * std::sin(phi);
        } else {
          y = -0.5f + (k - caps) * 0.5f;
        }
        return glm::vec4(0.5f * std::cos(phi), y, std::cos(phi), std::sin(phi));
      });
      break;
    }
  }
  for (const MeshVertex& v : m.vertices) {
    m.boundsRadius = std::max(m.boundsRadius, glm::length(v.position - m.boundsCenter));
  }
  return m;
}

}  // namespace lw
