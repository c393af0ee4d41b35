/*
 * Checks how the link hands the kit's news to several listeners. Tests add listeners through the
 * world's service and trigger them with the static calls, which find the link from the world.
 * Plain reports reach every listener in the order they were added, while a hit stops at the first
 * one that returns true.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/world.h"
#include "platform/kits/fps/fps_game_link.h"

namespace lw {
namespace {

// Several game components listen to one link; none of them replaces another.
TEST(FpsGameLink, SeveralListenersHearTheKitAndGoOneByOne) {
  World world;
  SceneObject* enemy = world.CreateObject("Soldier");
  auto& link = world.GetService<FpsGameLink>();
  std::vector<std::string> heard;
  // Only this handle is kept, since it is the one removed later.
  const auto hud = link.onEnemyEvent.Add([&](int kind, SceneObject& e) {
    heard.push_back("hud " + std::to_string(kind) + " " + e.name());
  });
  link.onEnemyEvent.Add(
      [&](int kind, SceneObject&) { heard.push_back("stats " + std::to_string(kind)); });
  link.onHeadShotKill.Add([&] { heard.push_back("head"); });
  link.onPickUpButtonVisible.Add([&](bool on) { heard.push_back(on ? "show" : "hide"); });

  // Both listeners hear one event, and the order of the entries shows that the first added is
  // called first.
  FpsGameLink::EnemyEvent(world, FpsGameLink::kEnemyKilled, *enemy);
  FpsGameLink::HeadShotKill(world);
  FpsGameLink::PickUpButtonVisible(world, true);
  EXPECT_EQ(heard, (std::vector<std::string>{"hud 1 Soldier", "stats 1", "head", "show"}));

  link.onEnemyEvent.Remove(hud);
  heard.clear();
  FpsGameLink::EnemyEvent(world, FpsGameLink::kEnemySpawned, *enemy);
  EXPECT_EQ(heard, (std::vector<std::string>{"stats 0"}));
}

// A hit is handled when any listener handles it; the ones after that listener are not asked.
TEST(FpsGameLink, AHitIsHandledByTheFirstListenerThatTakesIt) {
  struct Case {
    std::vector<bool> answers;
    bool handled;
    int asked;
  };
  const Case cases[] = {
      {{}, false, 0},
      {{false}, false, 1},
      {{false, true}, true, 2},
      {{true, false}, true, 1},
      {{false, false, true}, true, 3},
  };
  for (const Case& c : cases) {
    // A new world for each case, so listeners from the last one are not asked again.
    World world;
    SceneObject* crate = world.CreateObject("Crate");
    auto& link = world.GetService<FpsGameLink>();
    int asked = 0;
    for (bool answer : c.answers) {
      link.onHitObject.Add([&asked, answer](SceneObject&) {
        ++asked;
        return answer;
      });
    }
    // With answers true, false the first listener takes the hit, so the result is true and only
    // one is asked.
    EXPECT_EQ(FpsGameLink::HitObject(world, *crate), c.handled) << c.answers.size();
    EXPECT_EQ(asked, c.asked) << c.answers.size();
  }
  World bare;  // no link at all
  EXPECT_FALSE(FpsGameLink::HitObject(bare, *bare.CreateObject("Crate")));
}

}  // namespace
}  // namespace lw
