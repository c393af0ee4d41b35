// Feeds any bytes to the scene and template reader: as a scene, and as the template that scene
// seeds name ("templates/t.json"). Problems must come back as errors, never as a crash.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/data/registry.h"
#include "platform/data/scene_loader.h"

namespace {

// Has one field of each shape the reader is asked to fill: plain values, a vector, a list, an
// object reference, a component reference and a template reference. Each is registered below under
// its own name, so an input can reach it by that name.
class Probe : public lw::Component {
 public:
  int count = 0;
  float speed = 0.0f;
  bool on = false;
  std::string label;
  glm::vec3 offset{0.0f};
  std::vector<int> values;
  lw::Ref<lw::SceneObject> target;
  lw::Ref<Probe> peer;
  lw::TemplateRef prefab;
};

// Built once per process and shared by all inputs; the process id in the path keeps parallel runs
// out of each other's files.
struct Setup {
  std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("lw_scene_fuzz_" + std::to_string(::getpid()));
  lw::ComponentRegistry registry;
  Setup() {
    std::filesystem::create_directories(root / "scenes");
    std::filesystem::create_directories(root / "templates");
    registry.Register<Probe>("Probe")
        .Field("count", &Probe::count)
        .Field("speed", &Probe::speed)
        .Field("on", &Probe::on)
        .Field("label", &Probe::label)
        .Field("offset", &Probe::offset)
        .Field("values", &Probe::values)
        .Field("target", &Probe::target)
        .Field("peer", &Probe::peer)
        .Field("prefab", &Probe::prefab);
    lw::Log::SetConsoleEnabled(false);
  }
};

}  // namespace

// The world and the loader are new for each input, so nothing loaded by one carries over to the
// next. Both files get the same bytes, so an input that names the template also makes that
// template name itself.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Setup setup;
  const std::string text(reinterpret_cast<const char*>(data), size);
  // The unnamed stream closes at the end of the statement, so the bytes are on disk before the
  // loader reads them.
  std::ofstream(setup.root / "scenes/Fuzz.json", std::ios::binary) << text;
  std::ofstream(setup.root / "templates/t.json", std::ios::binary) << text;

  lw::World world;
  auto loader = lw::ContentLoader::Create(setup.root, setup.registry);
  world.scenes().SetSource(loader);
  world.scenes().SetBuildList({"Fuzz"});
  world.scenes().LoadSceneNow("Fuzz");
  std::vector<lw::ContentError> errors;
  loader->LoadTemplate("templates/t.json", errors);
  return 0;
}
