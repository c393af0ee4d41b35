#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/core/world.h"
#include "platform/data/registry.h"
#include "platform/data/scene_loader.h"

namespace lw {
namespace {

class Tally : public Component {
 public:
  int count = 0;
};

// A content folder holding scenes/Big.json with `roots` root objects of one component each.
std::filesystem::path WriteBigScene(int roots) {
  const auto root = std::filesystem::temp_directory_path() /
                    ("lw_loader_bench_" + std::to_string(::getpid()) + "_" + std::to_string(roots));
  std::filesystem::create_directories(root / "scenes");
  std::ofstream out(root / "scenes/Big.json");
  out << "{ \"objects\": [\n";
  for (int i = 0; i < roots; ++i) {
    out << (i ? ",\n" : "") << "{ \"id\": \"o" << i << "\", \"name\": \"Crate\", \"position\": ["
        << i << ", 0, 0], \"components\": [{ \"type\": \"Tally\", \"fields\": { \"count\": " << i
        << " } }] }";
  }
  out << "\n] }\n";
  return root;
}

// Checking and building a scene of many root objects, then unloading it: linear in their number
// (time per object stays flat as the scene grows).
void BM_LoadSceneOfRootObjects(benchmark::State& state) {
  const int roots = static_cast<int>(state.range(0));
  const auto folder = WriteBigScene(roots);
  ComponentRegistry registry;
  registry.Register<Tally>("Tally").Field("count", &Tally::count);
  for (auto _ : state) {
    World world;
    auto loader = ContentLoader::Create(folder, registry);
    world.scenes().SetSource(loader);
    world.scenes().SetBuildList({"Big"});
    benchmark::DoNotOptimize(world.scenes().LoadSceneNow("Big"));
  }
  state.SetItemsProcessed(state.iterations() * roots);
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_LoadSceneOfRootObjects)
    ->Arg(25000)
    ->Arg(50000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lw
