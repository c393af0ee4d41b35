#pragma once

// The built-in meshes, generated in code. Sizes are in metres before the object's scale:
// Cube 1 m, Plane 10 x 10 m in XZ facing +Y, Sphere diameter 1, Capsule and Cylinder height 2
// and diameter 1 along Y, Quad 1 x 1 in XY facing -Z (towards a camera looking down +Z).

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

namespace lw {

enum class PrimitiveMesh { Cube, Plane, Sphere, Capsule, Cylinder, Quad };
inline constexpr int kPrimitiveMeshCount = 6;

struct MeshVertex {
  glm::vec3 position;
  glm::vec3 normal;
  glm::vec2 uv;  // (0, 0) bottom left of the texture
};

// Triangles wind so that the cross product (b - a) x (c - a) points out of the surface, along
// the normals; in our left-handed axes that is clockwise as seen from outside.
struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<std::uint32_t> indices;
  glm::vec3 boundsCenter{0.0f};  // in the mesh's own space
  float boundsRadius = 0.0f;     // every vertex lies within it of boundsCenter
};

MeshData MakePrimitiveMesh(PrimitiveMesh mesh);

}  // namespace lw
