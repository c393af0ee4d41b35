/*
 * Keeps the world's lists of switched-on mesh renderers, lights, cameras and render settings.
 * OnEnable gets the RenderLists service and adds the component; OnDisable only looks the service
 * up, and removes the component if it is found.
 */
#include "platform/render/render_lists.h"

#include "platform/core/world.h"

namespace lw {

// The order matters: the renderer takes the first active directional light and the first active
// settings it meets in these lists.
RenderLists::RenderLists(World& world)
    : meshRenderers(world, ComponentOrder::Creation),
      lights(world, ComponentOrder::Creation),
      cameras(world, ComponentOrder::Creation),
      settings(world, ComponentOrder::Creation) {}

namespace {
// Components leaving at shutdown may find the lists gone with the other services: nothing to do.
RenderLists* ListsOf(const Component& c) {
  return c.world().FindService<RenderLists>();
}
}  // namespace

void MeshRenderer::OnEnable() {
  world().GetService<RenderLists>().meshRenderers.Add(*this);
}
void MeshRenderer::OnDisable() {
  if (RenderLists* lists = ListsOf(*this)) lists->meshRenderers.Remove(*this);
}

void Light::OnEnable() {
  world().GetService<RenderLists>().lights.Add(*this);
}
void Light::OnDisable() {
  if (RenderLists* lists = ListsOf(*this)) lists->lights.Remove(*this);
}

void RenderSettings::OnEnable() {
  world().GetService<RenderLists>().settings.Add(*this);
}
void RenderSettings::OnDisable() {
  if (RenderLists* lists = ListsOf(*this)) lists->settings.Remove(*this);
}

void Camera::OnEnable() {
  world().GetService<RenderLists>().cameras.Add(*this);
}
void Camera::OnDisable() {
  if (RenderLists* lists = ListsOf(*this)) lists->cameras.Remove(*this);
}

}  // namespace lw
