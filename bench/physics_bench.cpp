#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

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

// A ray cast with nothing moved since the last one: there is nothing to sync.
void BM_RaycastWithNothingMoved(benchmark::State& state) {
  Field field(static_cast<int>(state.range(0)));
  PhysicsWorld& physics = field.world.GetService<PhysicsWorld>();
  for (auto _ : state) {
    benchmark::DoNotOptimize(physics.Raycast({0.0f, 0.0f, -10.0f}, {0, 0, 1}, 4.0f));
  }
}
BENCHMARK(BM_RaycastWithNothingMoved)->Arg(10000);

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

// A frame of a crowded mission's physics: `range` soldiers (a capsule, a head sphere and two
// animated limbs without colliders) walk beside as many static crates on one ground box. Each
// soldier moves, swings its limbs and looks ahead with a ray, as the guards do in their Update;
// then the physics step runs.
void BM_WalkingSoldiersLookingAround(benchmark::State& state) {
  World world;
  const int count = static_cast<int>(state.range(0));
  auto at = [](int i) {
    return glm::vec3(static_cast<float>(i % 40) * 4.0f, 0.0f, static_cast<float>(i / 40) * 4.0f);
  };
  SceneObject* ground = world.CreateObject("Ground");
  ground->transform().SetPosition({80, -0.5f, 50});
  ground->AddComponent<BoxCollider>()->size = {200, 1, 200};
  struct Soldier {
    SceneObject* root;
    Transform* arm;
    Transform* leg;
    glm::vec3 home;
  };
  std::vector<Soldier> soldiers;
  for (int i = 0; i < count; ++i) {
    SceneObject* crate = world.CreateObject("Crate");
    crate->transform().SetPosition(at(i) + glm::vec3(2.0f, 0.5f, 2.0f));
    crate->AddComponent<BoxCollider>();

    SceneObject* root = world.CreateObject("Soldier");
    root->SetTag("Enemy");
    root->transform().SetPosition(at(i));
    auto* body = root->AddComponent<CapsuleCollider>();
    body->radius = 0.35f;
    body->height = 1.5f;
    body->center = {0, 0.75f, 0};
    SceneObject* head = world.CreateObject("Head", &root->transform());
    head->transform().SetLocalPosition({0, 1.7f, 0});
    head->AddComponent<SphereCollider>()->radius = 0.25f;
    SceneObject* model = world.CreateObject("Model", &root->transform());
    SceneObject* arm = world.CreateObject("Arm", &model->transform());
    SceneObject* leg = world.CreateObject("Leg", &model->transform());
    soldiers.push_back({root, &arm->transform(), &leg->transform(), at(i)});
  }
  world.Step();
  PhysicsWorld& physics = world.GetService<PhysicsWorld>();
  float t = 0.0f;
  for (auto _ : state) {
    t += 1.0f / 60.0f;
    const float swing = std::sin(t * 6.0f) * 30.0f;
    for (const Soldier& s : soldiers) {
      s.root->transform().SetPosition(s.home + glm::vec3(std::sin(t) * 1.5f, 0.0f, 0.0f));
      s.arm->SetLocalEulerAngles({swing, 0, 0});
      s.leg->SetLocalEulerAngles({-swing, 0, 0});
      benchmark::DoNotOptimize(
          physics.Raycast(s.home + glm::vec3(0, 1.6f, 0.5f), {0.3f, 0.0f, 1.0f}, 12.0f));
    }
    physics.Step();
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_WalkingSoldiersLookingAround)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lw
