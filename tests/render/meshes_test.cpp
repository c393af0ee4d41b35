/*
 * Checks the built-in primitive meshes against a table of expected extents and for sound geometry.
 * Two tests walk that table and build each shape through MakePrimitiveMesh: one compares vertices
 * with the expected box and the mesh's own bounding sphere and checks the indices, the other
 * checks the winding and normals triangle by triangle. The last test pins the facing of the two
 * flat shapes by their first vertex.
 */
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <glm/glm.hpp>

#include "platform/render/meshes.h"

namespace lw {
namespace {

struct Shape {
  PrimitiveMesh mesh;
  const char* name;
  // Opposite corners of the expected box in mesh units; a flat shape has equal values on its thin
  // axis, as Plane has 0 and 0 on y.
  glm::vec3 min;
  glm::vec3 max;
};

const std::vector<Shape> kShapes = {
    {PrimitiveMesh::Cube, "Cube", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
    {PrimitiveMesh::Plane, "Plane", {-5, 0, -5}, {5, 0, 5}},
    {PrimitiveMesh::Sphere, "Sphere", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
    {PrimitiveMesh::Capsule, "Capsule", {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}},
    {PrimitiveMesh::Cylinder, "Cylinder", {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}},
    {PrimitiveMesh::Quad, "Quad", {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}},
};

TEST(PrimitiveMeshes, HaveTheirUnitSizesAndBoundingSpheresCoverThem) {
  for (const Shape& s : kShapes) {
    SCOPED_TRACE(s.name);
    const MeshData m = MakePrimitiveMesh(s.mesh);
    ASSERT_FALSE(m.vertices.empty());
    // Inverted start values, so the first vertex replaces both on each axis.
    glm::vec3 lo(1e9f), hi(-1e9f);
    for (const MeshVertex& v : m.vertices) {
      lo = glm::min(lo, v.position);
      hi = glm::max(hi, v.position);
      // The small slack absorbs rounding for vertices lying exactly on the sphere. A sphere larger
      // than needed also passes.
      EXPECT_LE(glm::length(v.position - m.boundsCenter), m.boundsRadius + 1e-5f);
    }
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(lo[i], s.min[i], 1e-4f) << "axis " << i;
      EXPECT_NEAR(hi[i], s.max[i], 1e-4f) << "axis " << i;
    }
    for (std::uint32_t index : m.indices) ASSERT_LT(index, m.vertices.size());
    EXPECT_EQ(m.indices.size() % 3, 0u);
  }
}

// Back faces are culled, so a triangle wound the wrong way is a hole in the mesh.
TEST(PrimitiveMeshes, TrianglesFaceOutwardsAlongTheirNormals) {
  for (const Shape& s : kShapes) {
    SCOPED_TRACE(s.name);
    const MeshData m = MakePrimitiveMesh(s.mesh);
    int faces = 0;
    for (std::size_t i = 0; i + 2 < m.indices.size(); i += 3) {
      const MeshVertex& a = m.vertices[m.indices[i]];
      const MeshVertex& b = m.vertices[m.indices[i + 1]];
      const MeshVertex& c = m.vertices[m.indices[i + 2]];
      const glm::vec3 cross = glm::cross(b.position - a.position, c.position - a.position);
      if (glm::length(cross) < 1e-7f) continue;  // the poles of round shapes
      ++faces;
      // Left unnormalised because only the sign of the dot product counts: positive means the
      // winding and the normals point to the same side.
      const glm::vec3 normal = a.normal + b.normal + c.normal;
      ASSERT_GT(glm::dot(cross, normal), 0.0f) << "triangle " << i / 3;
      const glm::vec3 centroid = (a.position + b.position + c.position) / 3.0f;
      // Closed shapes are convex about their centre; flat ones face their normal.
      if (s.mesh != PrimitiveMesh::Plane && s.mesh != PrimitiveMesh::Quad) {
        ASSERT_GT(glm::dot(cross, centroid), 0.0f) << "triangle " << i / 3;
      }
      for (const MeshVertex* v : {&a, &b, &c}) {
        ASSERT_NEAR(glm::length(v->normal), 1.0f, 1e-4f);
      }
    }
    // Without this, a mesh with no triangles, or only collapsed ones, would pass with nothing
    // checked.
    EXPECT_GT(faces, 0);
  }
}

TEST(PrimitiveMeshes, FlatOnesFaceTheWayCommonEnginesDo) {
  EXPECT_EQ(MakePrimitiveMesh(PrimitiveMesh::Plane).vertices[0].normal, glm::vec3(0, 1, 0));
  // A quad faces a camera that looks down +Z from in front of it.
  EXPECT_EQ(MakePrimitiveMesh(PrimitiveMesh::Quad).vertices[0].normal, glm::vec3(0, 0, -1));
}

}  // namespace
}  // namespace lw
