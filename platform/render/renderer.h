#pragma once

#include <memory>

#include <glm/glm.hpp>

#include "platform/render/shadows.h"

namespace lw {

class World;

// Draws the 3D scene: the main camera's view of every active, enabled MeshRenderer, lit by the
// first directional light (with its shadows), the point lights and the RenderSettings' ambient
// light and fog, the sky, then the main camera's full-screen effects. A world service made by the
// app only while a window is open; it touches OpenGL only inside Draw and the destructor, and only
// once Draw made its resources, so it is safe to make and drop without a context.
class Renderer {
 public:
  static constexpr int kMaxPointLights = 4;

  explicit Renderer(World& world);
  // Frees the GL resources; the window's context must still be current.
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Frees the GL resources now, while the context is current: call it before closing the window
  // when the world (and so this service) outlives it. A later Draw makes them again.
  void ReleaseGl();

  // Needs the window's GL context current. Draws into the default framebuffer and leaves depth
  // testing and face culling off, blending untouched, so the user interface can draw on top.
  // Without a main camera it draws nothing.
  void Draw(World& world, glm::ivec2 drawableSize);

  // The share of the window's pixels the 3D view is drawn at (0.25..1), then stretched over the
  // window; the user interface always draws at full size. The graphics quality sets it.
  void SetRenderScale(float scale);
  float renderScale() const { return renderScale_; }
  // The cheap scene shader: one texture read a pixel, no normal maps and no shadows (whatever the
  // shadow quality), the sun's light per vertex. The graphics quality sets it: on at Low.
  void SetSimpleShading(bool on);
  bool simpleShading() const { return simpleShading_; }
  // Shadows of the first directional light (Light::shadows); the graphics quality sets it.
  void SetShadowQuality(ShadowQuality quality);
  ShadowQuality shadowQuality() const { return shadowQuality_; }
  // Whether the graphics options' level (0 Low, 1 Medium, 2 High) draws with the simple shader.
  static bool SimpleShadingForLevel(int graphicsLevel) { return graphicsLevel <= 0; }

  struct FrameStats {
    int drawn = 0;               // mesh renderers drawn
    int culled = 0;              // outside the view
    bool postProcessed = false;  // drawn offscreen: an effect was on, or the view was drawn smaller
    bool effects = false;        // the effects pass ran (else a smaller view was only stretched)
    glm::ivec2 effectsSize{0};   // pixels the effects pass shaded (the view's when drawn smaller)
    glm::ivec2 sceneSize{0};     // pixels the 3D view was drawn at
    int shadowMapSize = 0;       // 0 when no shadows were drawn
    int shadowCasters = 0;       // mesh renderers drawn into the shadow map
    bool simpleShading = false;  // drawn with the simple scene shader
  };
  const FrameStats& lastFrame() const { return stats_; }

 private:
  struct Gl;
  // Makes the GL resources on first use; false (and no more tries) when that fails.
  bool EnsureGl();

  std::unique_ptr<Gl> gl_;
  bool glFailed_ = false;
  float renderScale_ = 1.0f;
  ShadowQuality shadowQuality_ = ShadowQuality::High;
  bool simpleShading_ = false;
  FrameStats stats_;
};

}  // namespace lw
