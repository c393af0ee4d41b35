#pragma once

#include "platform/core/component.h"
#include "platform/media/texture.h"
#include "platform/render/meshes.h"

namespace lw {

// Draws one of the built-in meshes at its object's placement, scaled by the transform.
class MeshRenderer : public Component {
 public:
  PrimitiveMesh mesh = PrimitiveMesh::Cube;
  Material material;
  bool castShadows = true;  // into the directional light's shadow map
  // Shows hot in thermal vision (so do objects tagged "Player" or "Enemy", and their children).
  bool warm = false;

  // Join and leave the renderer's list (RenderLists).
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace lw
