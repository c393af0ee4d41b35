#include <benchmark/benchmark.h>

#include "platform/core/world.h"
#include "platform/physics/colliders.h"
#include "platform/physics/physics_world.h"

namespace lw {
namespace {

// A world with `boxes` static boxes in a grid and a mover that walks each frame.
struct Field {
  explicit Field(int boxes) {
    for (int i = 0; i < boxes; ++i) {
      SceneObject* o = world.CreateObject("Box");
      o->transform().SetPosition(
          {static_cast<float>(i % 100) * 3.0f, 0.0f, 10.0f + static_cast<float>(i / 100) * 3.0f});
      o->AddComponent<BoxCollider>();
    }
    mover = world.CreateObject("Mover");
    mover->AddComponent<SphereCollider>();
    world.Step();
  }
  World world;
  SceneObject* mover = nullptr;
};

// One ray cast after something moved, beside 10 or 10,000 boxes at rest: the cost should not
// grow with the boxes that did not move.
void BM_RaycastBesideStaticBoxes(benchmark::State& state) {
  Field field(static_cast<int>(state.range(0)));
  PhysicsWorld& physics = field.world.GetService<PhysicsWorld>();
  float x = 0.0f;
  for (auto _ : state) {
    x += 0.001f;
    field.mover->transform().SetPosition({x, 0.0f, -5.0f});
    benchmark::DoNotOptimize(physics.Raycast({x, 0.0f, -10.0f}, {0, 0, 1}, 4.0f));
  }
}
BENCHMARK(BM_RaycastBesideStaticBoxes)->Arg(10)->Arg(10000);

// A physics step with `range` trigger volumes each resting in a solid box.
void BM_StepWithRestingTriggers(benchmark::State& state) {
  World world;
  for (int i = 0; i < state.range(0); ++i) {
    const glm::vec3 at(static_cast<float>(i % 100) * 4.0f, 0.0f,
                       static_cast<float>(i / 100) * 4.0f);
    SceneObject* wall = world.CreateObject("Wall");
    wall->transform().SetPosition(at);
    wall->AddComponent<BoxCollider>()->size = {2, 2, 2};
    SceneObject* zone = world.CreateObject("Zone");
    zone->transform().SetPosition(at);
    auto* trigger = zone->AddComponent<BoxCollider>();
    trigger->isTrigger = true;
  }
  world.Step();
  PhysicsWorld& physics = world.GetService<PhysicsWorld>();
  for (auto _ : state) physics.Step();
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StepWithRestingTriggers)->Arg(1000);

}  // namespace
}  // namespace lw
