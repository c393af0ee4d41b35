#pragma once

#include "platform/core/component_list.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"

namespace lw {

class World;

// What the renderer draws with, in creation order: each of these components adds itself when it
// is switched on (active in the hierarchy and enabled) and leaves when switched off or
// destroyed. A world service made by the first such component, headless runs included; the
// renderer and the camera lookup only read it.
class RenderLists {
 public:
  explicit RenderLists(World& world);
  RenderLists(const RenderLists&) = delete;
  RenderLists& operator=(const RenderLists&) = delete;

  ComponentList<MeshRenderer> meshRenderers;
  ComponentList<Light> lights;
  ComponentList<Camera> cameras;
  ComponentList<RenderSettings> settings;
};

}  // namespace lw
