// The 3D view of a mission-sized scene under the software driver, at each graphics quality:
// textured, normal-mapped boxes under a sky with fog and sun shadows. Needs a display (xvfb-run).
//
//   xvfb-run -s "-screen 0 1280x720x24" build/bench/bench/render_bench

#include <epoxy/gl.h>

#include <cstdlib>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "platform/core/world.h"
#include "platform/kits/menu/graphics_options.h"
#include "platform/media/texture.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"

namespace lw {
namespace {

// `name` carries neither folder nor extension: "wood_normal" loads
// textures/surfaces/wood_normal.png under the content directory.
TexturePtr Surface(const std::string& name) {
  return Texture::Load(std::string(LW_CONTENT_DIR) + "/textures/surfaces/" + name + ".png");
}

// About the Outpost: a 120 m ground, 300 boxes of every size around the camera, a sun.
void BuildScene(World& world) {
  SceneObject* cam = world.CreateObject("Main Camera");
  cam->SetTag("MainCamera");
  // Near one edge of the box field and facing its centre, so nearly all the boxes lie ahead of the
  // camera.
  cam->transform().SetPosition({0, 1.7f, -42});
  cam->transform().LookAt({0, 1.5f, 0});
  cam->AddComponent<Camera>();
  world.CreateObject("Sun")->AddComponent<Light>();
  world.FindByName("Sun")->transform().SetEulerAngles({42, -35, 0});
  auto* settings = world.CreateObject("Settings")->AddComponent<RenderSettings>();
  settings->fog = true;
  settings->fogDensity = 0.0075f;
  settings->sky = true;
  settings->skyTexture = Texture::Load(std::string(LW_CONTENT_DIR) + "/textures/sky.png");

  // Colour and normal map pairs, loaded once here and shared by all the boxes that use them.
  const TexturePtr kinds[][2] = {{Surface("concrete"), Surface("concrete_normal")},
                                 {Surface("wood"), Surface("wood_normal")},
                                 {Surface("metal"), Surface("metal_normal")}};
  SceneObject* ground = world.CreateObject("Ground");
  ground->transform().SetLocalScale({120, 1, 120});
  // One unit thick and centred at -0.5, so the top lies at height 0, where the boxes stand.
  ground->transform().SetPosition({0, -0.5f, 0});
  auto* g = ground->AddComponent<MeshRenderer>();
  g->material.mainTexture = Surface("sand");
  g->material.normalMap = Surface("sand_normal");
  g->material.textureScale = 0.2f;
  // The fixed seed repeats the same layout for each quality level, which keeps their times
  // comparable. Adding, removing or reordering rand() calls below changes the scene.
  std::srand(7);
  for (int i = 0; i < 300; ++i) {
    SceneObject* box = world.CreateObject("Box");
    const float x = static_cast<float>(std::rand() % 100 - 50);
    const float z = static_cast<float>(std::rand() % 100 - 50);
    // Sizes run from 0.8 to 4.7. A draw of 12 gives 2.0: the box is 2 wide and 2 high, 3 deep, and
    // centred at height 1 so that it rests on the ground.
    const float s = 0.8f + static_cast<float>(std::rand() % 40) / 10.0f;
    box->transform().SetPosition({x, s * 0.5f, z});
    box->transform().SetLocalScale({s, s, s * 1.5f});
    auto* r = box->AddComponent<MeshRenderer>();
    // Every tenth object is a sphere, 30 in all, stretched by the same uneven scale.
    r->mesh = i % 10 == 0 ? PrimitiveMesh::Sphere : PrimitiveMesh::Cube;
    r->material.mainTexture = kinds[i % 3][0];
    r->material.normalMap = kinds[i % 3][1];
    r->material.textureScale = 0.5f;
  }
}

void BM_MissionView(benchmark::State& state) {
  const char* display = std::getenv("DISPLAY");
  // An empty DISPLAY counts as none; the run is then skipped with a hint rather than failing later
  // at the window.
  if (!display || !*display) {
    state.SkipWithError("no display; run under xvfb-run");
    return;
  }
  WindowOptions options;
  options.width = 1280;
  options.height = 720;
  // With vsync on, presenting could wait for the display's refresh and hide the drawing cost.
  options.vsync = false;
  std::string error;
  std::unique_ptr<GameWindow> window = GameWindow::Open(options, error);
  if (!window) {
    state.SkipWithError(error.c_str());
    return;
  }
  {
    // This inner scope destroys the renderer and then the world before the window closes, so any
    // GL objects they hold are released while its context still exists.
    World world;
    BuildScene(world);
    world.Step();  // components switch on
    Renderer renderer(world);
    const int quality = static_cast<int>(state.range(0));
    // One quality level drives render scale, shadows and shading together, all set before timing
    // starts.
    renderer.SetRenderScale(GraphicsOptions::RenderScaleFor(quality));
    renderer.SetShadowQuality(ShadowQualityForLevel(quality));
    renderer.SetSimpleShading(Renderer::SimpleShadingForLevel(quality));
    for (auto _ : state) {
      window->BeginFrame(glm::vec4(0, 0, 0, 1));
      renderer.Draw(world, window->drawableSize());
      // GL calls may return before the drawing is done. Waiting here charges each iteration with
      // its whole frame, not just with submitting the commands.
      glFinish();
      window->EndFrame();
    }
    // The world is not stepped inside the loop, so the counts of the last frame stand for the
    // others too.
    state.counters["drawn"] = renderer.lastFrame().drawn;
    state.counters["casters"] = renderer.lastFrame().shadowCasters;
  }
}
// 0 Low, 1 Medium, 2 High.
BENCHMARK(BM_MissionView)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace lw
