#include <benchmark/benchmark.h>

#include "platform/core/world.h"

namespace lw {
namespace {

class Spinner : public Component {
 public:
  float angle = 0.0f;
  void Update() override { angle += world().clock().deltaTime(); }
  Routine Tick() {
    for (;;) co_await NextFrame();
  }
  Routine Sleep() {
    for (;;) co_await Wait(1000.0);
  }
  void Poke() { ++pokes; }
  int pokes = 0;
};

// One frame with 10,000 components that each have an Update.
void BM_UpdateDispatch(benchmark::State& state) {
  World world;
  for (int i = 0; i < state.range(0); ++i) world.CreateObject("S")->AddComponent<Spinner>();
  world.Step();
  for (auto _ : state) world.Step();
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UpdateDispatch)->Arg(10000);

// Three more kinds with an Update of their own, so dispatch cannot lean on one type.
class Counter : public Component {
 public:
  int frames = 0;
  void Update() override { ++frames; }
};
class Follower : public Component {
 public:
  float lag = 0.0f;
  void Update() override { lag = 0.5f * (lag + world().clock().deltaTime()); }
};
class Late : public Component {
 public:
  float total = 0.0f;
  void Update() override { total += 1.0f; }
  void LateUpdate() override { total *= 0.5f; }
};

// One frame with 10,000 components of four kinds, made in turn, some on shared objects.
void BM_UpdateDispatchMixed(benchmark::State& state) {
  World world;
  SceneObject* shared = nullptr;
  for (int i = 0; i < state.range(0); ++i) {
    if (i % 3 == 0) shared = world.CreateObject("M");
    switch (i % 4) {
      case 0:
        shared->AddComponent<Spinner>();
        break;
      case 1:
        shared->AddComponent<Counter>();
        break;
      case 2:
        shared->AddComponent<Follower>();
        break;
      default:
        shared->AddComponent<Late>();
        break;
    }
  }
  world.Step();
  for (auto _ : state) world.Step();
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UpdateDispatchMixed)->Arg(10000);

// A component with no per-frame step of its own.
class Idle : public Component {
 public:
  int value = 0;
};

// One frame with 10,000 components that have no Update: nothing to visit.
void BM_ComponentsWithoutUpdate(benchmark::State& state) {
  World world;
  for (int i = 0; i < state.range(0); ++i) world.CreateObject("I")->AddComponent<Idle>();
  world.Step();
  for (auto _ : state) world.Step();
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ComponentsWithoutUpdate)->Arg(10000);

// One frame with 10,000 routines waiting a long game-time wait: none is due.
void BM_WaitingRoutines(benchmark::State& state) {
  World world;
  Spinner* owner = world.CreateObject("Owner")->AddComponent<Spinner>();
  for (int i = 0; i < state.range(0); ++i) owner->StartRoutine(owner->Sleep());
  world.Step();
  for (auto _ : state) world.Step();
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WaitingRoutines)->Arg(10000);

// One frame with 10,000 delayed calls far in the future: none is due.
void BM_WaitingDelayedCalls(benchmark::State& state) {
  World world;
  world.SetOperationDispatcher([](Component&, std::string_view) { return true; });
  Spinner* target = world.CreateObject("Target")->AddComponent<Spinner>();
  for (int i = 0; i < state.range(0); ++i) target->Invoke("Poke", 1000.0f + static_cast<float>(i));
  world.Step();
  for (auto _ : state) world.Step();
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WaitingDelayedCalls)->Arg(10000);

// One frame in which 10,000 routines waiting a frame all resume.
void BM_ResumeRoutines(benchmark::State& state) {
  World world;
  Spinner* owner = world.CreateObject("Owner")->AddComponent<Spinner>();
  for (int i = 0; i < state.range(0); ++i) owner->StartRoutine(owner->Tick());
  for (auto _ : state) world.Step();
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ResumeRoutines)->Arg(10000);

// Scheduling and running delayed calls by name: 1,000 per frame, each due next frame.
void BM_DelayedCalls(benchmark::State& state) {
  World world;
  world.SetOperationDispatcher([](Component& c, std::string_view) {
    static_cast<Spinner&>(c).Poke();
    return true;
  });
  Spinner* target = world.CreateObject("Target")->AddComponent<Spinner>();
  for (auto _ : state) {
    for (int i = 0; i < state.range(0); ++i) target->Invoke("Poke", 0.0f);
    world.Step();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DelayedCalls)->Arg(1000);

}  // namespace
}  // namespace lw
