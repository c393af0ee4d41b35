/*
 * Exercises the controller that switches a group of scene objects on and off, one after another,
 * as the player crosses a trigger box. The fixture fills the group first and then builds the box
 * around it, because the controller takes the list and its pause before it is switched on. Tests
 * move a body, step the world by whole frames and read the group back as a string, while the
 * world's routine count tells how many timed passes are still running.
 */
#include "enemies/enemy_spawners_controller.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/kits/fps/enemy_ai.h"
#include "platform/physics/colliders.h"
#include "platform/physics/physics_world.h"

namespace lw {
namespace {

// A 10 m spawn area at the origin, a group of inactive enemies and a player far outside.
class SpawnAreaTest : public ::testing::Test {
 protected:
  // Run turns seconds into steps with this, so the timings hold only while a plain world.Step()
  // advances the clock by the same amount.
  static constexpr float kFrame = 1.0f / 60.0f;

  // Both bodies stand outside the area from the start and differ in their tag, so a test can tell
  // whether the tag decides.
  SpawnAreaTest() {
    world.scenes().SetBuildList({"Main"});
    world.scenes().LoadSceneNow("Main");
    player = Body("Player", "Player");
    stranger = Body("Stranger", "Enemy");
  }

  // The collider is what the trigger box can notice. At x = -50 the half-metre sphere is far from
  // the box, whose faces lie 5 m from the origin.
  SceneObject* Body(const std::string& name, const std::string& tag) {
    SceneObject* o = world.CreateObject(name);
    o->SetTag(tag);
    o->transform().SetPosition({-50, 0, 0});
    o->AddComponent<SphereCollider>()->radius = 0.5f;
    return o;
  }

  // The AI is off, so the attacking flag stays as a test sets it.
  SceneObject* Entry(const std::string& name, bool withAI = true) {
    SceneObject* o = world.CreateObject(name);
    // Switched off before the AI is added, so the AI is disabled before its object is ever active.
    o->SetActive(false);
    if (withAI) o->AddComponent<EnemyAI>()->SetEnabled(false);
    entries.push_back(o);
    return o;
  }

  // Appends to the group, so entries made earlier by Entry stay in front of these.
  EnemySpawnersController* Area(int count, float timeOffset) {
    for (int i = 0; i < count; ++i) Entry("Enemy" + std::to_string(i));
    return AreaOver(timeOffset);
  }
  EnemySpawnersController* AreaOver(float timeOffset) {
    SceneObject* o = world.CreateObject("SpawnArea");
    // Kept off until the list and the pause are set, since the controller checks its entries when
    // the object is switched on. Built on an active object, it would wake with an empty list.
    o->SetActive(false);
    auto* box = o->AddComponent<BoxCollider>();
    box->isTrigger = true;
    box->size = glm::vec3(10.0f);
    auto* controller = o->AddComponent<EnemySpawnersController>();
    controller->spawners = entries;
    controller->timeOffset = timeOffset;
    o->SetActive(true);
    return controller;
  }

  // The single step lets physics report the crossing, and the first entry has already changed when
  // this returns.
  void Move(SceneObject* body, bool inside) {
    body->transform().SetPosition(inside ? glm::vec3(0.0f) : glm::vec3(-50, 0, 0));
    world.Step();
  }
  void Run(float seconds) {
    // Rounded, not cut off: 0.45 s is 27 frames, and a quotient of 26.9999 would otherwise lose
    // one.
    for (int i = 0; i < static_cast<int>(std::lround(seconds / kFrame)); ++i) world.Step();
  }
  // "1" for each entry that is on, "0" for one that is off, "-" for one that is gone.
  std::string States() const {
    std::string out;
    // A Ref tests false both when it was never set and when its object has been destroyed, so both
    // cases read "-".
    for (const Ref<SceneObject>& e : entries) out += !e ? '-' : e->activeSelf() ? '1' : '0';
    return out;
  }
  // The entry must be alive and carry an AI, as neither is checked here.
  void SetAttacking(int index, bool attacking) {
    entries[static_cast<std::size_t>(index)]->GetComponent<EnemyAI>()->attacking = attacking;
  }

  World world;
  SceneObject* player = nullptr;
  SceneObject* stranger = nullptr;
  // Refs instead of plain pointers, so an object destroyed during a test reads as gone and does
  // not dangle.
  std::vector<Ref<SceneObject>> entries;
};

TEST_F(SpawnAreaTest, ThePlayerEnteringSwitchesTheGroupOnOneAfterAnother) {
  Area(3, 0.5f);
  Move(stranger, true);
  Run(2.0f);
  EXPECT_EQ(States(), "000") << "only the player counts";

  Move(player, true);
  EXPECT_EQ(States(), "100");
  // 0.45 s stays short of the 0.5 s pause and the next 0.1 s passes it. The checks thus keep away
  // from the exact frame on which a pause ends.
  Run(0.45f);
  EXPECT_EQ(States(), "100");
  Run(0.1f);
  EXPECT_EQ(States(), "110");
  Run(0.5f);
  EXPECT_EQ(States(), "111");
  EXPECT_EQ(world.routineCount(), 1u) << "the pause after the last entry still runs";
  // 1.55 s have now passed since the player entered, which covers the three pauses ending at 0.5,
  // 1.0 and 1.5 s.
  Run(0.5f);
  EXPECT_EQ(world.routineCount(), 0u);
}

TEST_F(SpawnAreaTest, ThePlayerLeavingSwitchesOffAllButTheAttackingAndReenteringBringsThemBack) {
  Area(3, 0.5f);
  Move(player, true);
  Run(1.5f);
  ASSERT_EQ(States(), "111");

  SetAttacking(1, true);
  Move(stranger, false);
  Move(stranger, true);
  EXPECT_EQ(States(), "111") << "only the player counts";
  Move(player, false);
  EXPECT_EQ(States(), "011");
  // The second entry has its turn at 0.5 s and is passed over, but its pause still counts, so the
  // third goes off at 1.0 s and not earlier.
  Run(0.55f);
  EXPECT_EQ(States(), "011") << "the attacking enemy stays";
  Run(0.5f);
  EXPECT_EQ(States(), "010");

  // Lets the last pause of the switching off run out, so that only the new pass is at work after
  // the player returns.
  Run(1.0f);
  Move(player, true);
  EXPECT_EQ(States(), "110");
  Run(1.05f);
  EXPECT_EQ(States(), "111");
}

TEST_F(SpawnAreaTest, WithNoPauseEntriesAreHandledOneFrameApart) {
  for (bool switchingOn : {true, false}) {
    SCOPED_TRACE(switchingOn ? "on" : "off");
    // Each round gets a fresh group. Objects of the earlier round stay in the world, but States no
    // longer reads them.
    entries.clear();
    EnemySpawnersController* controller = Area(3, 0.0f);
    const char* start = switchingOn ? "000" : "111";
    for (const Ref<SceneObject>& e : entries) e->SetActive(!switchingOn);
    ASSERT_EQ(States(), start);

    // The routine is started directly, without the trigger, and runs up to its first pause inside
    // this call. That is why the first expected string is checked before any step.
    controller->StartRoutine(switchingOn ? controller->WaitBeforeInstanitiateEnemy()
                                         : controller->WaitBeforedestroyEnemy());
    const std::vector<std::string> expected = switchingOn
                                                  ? std::vector<std::string>{"100", "110", "111"}
                                                  : std::vector<std::string>{"011", "001", "000"};
    for (const std::string& states : expected) {
      EXPECT_EQ(States(), states);
      world.Step();
    }
    world.Step();
    EXPECT_EQ(world.routineCount(), 0u);
  }
}

TEST_F(SpawnAreaTest, AnEmptyGroupEndsAtOnce) {
  // The long pause makes a mistake visible: a single wait made for an empty group would keep a
  // routine alive for 5 s.
  EnemySpawnersController* controller = Area(0, 5.0f);
  controller->InitEnemies();
  EXPECT_EQ(world.routineCount(), 0u);
  Move(player, true);
  Move(player, false);
  EXPECT_EQ(world.routineCount(), 0u);
}

TEST_F(SpawnAreaTest, APausedClockHoldsTheGroup) {
  EnemySpawnersController* controller = Area(2, 0.5f);
  controller->InitEnemies();
  // The first entry came on inside InitEnemies, before the clock stopped. The 3 s of steps that
  // follow add no game time, so the 0.5 s pause never ends.
  world.clock().SetSpeed(0.0f);
  Run(3.0f);
  EXPECT_EQ(States(), "10");
  world.clock().SetSpeed(1.0f);
  Run(0.55f);
  EXPECT_EQ(States(), "11");
}

// Switching on started at 0 s touches the entries at 0, 0.5 and 1.0 s, and switching off started
// at 0.25 s touches them at 0.25, 0.75 and 1.25 s. Counted from the leaving, the second entry is
// on between 0.25 and 0.5 s and the third between 0.75 and 1.0 s. The checks fall at 0, 0.35,
// 0.65, 0.85 and 1.1 s.
TEST_F(SpawnAreaTest, EveryStartRunsThroughTheWholeGroupAtItsOwnPace) {
  EnemySpawnersController* controller = Area(3, 0.5f);
  Move(player, true);
  Run(0.25f);
  Move(player, false);
  EXPECT_EQ(world.routineCount(), 2u) << "leaving does not stop the switching on";
  // Each entry comes on and goes off a quarter of a second later.
  const struct {
    float after;
    const char* states;
  } steps[] = {{0.0f, "000"}, {0.35f, "010"}, {0.3f, "000"}, {0.2f, "001"}, {0.25f, "000"}};
  for (const auto& step : steps) {
    Run(step.after);
    EXPECT_EQ(States(), step.states) << "at " << world.clock().time();
  }
  Run(0.5f);
  EXPECT_EQ(world.routineCount(), 0u);

  Move(player, true);
  controller->InitEnemies();
  EXPECT_EQ(world.routineCount(), 2u) << "starting again while one runs adds another";
  Run(2.0f);
  EXPECT_EQ(States(), "111");
  EXPECT_EQ(world.routineCount(), 0u);
}

TEST_F(SpawnAreaTest, MissingAndKilledEntriesArePassedOverKeepingTheirPause) {
  Entry("Enemy0");
  entries.emplace_back(nullptr);  // never set in the scene
  SceneObject* killed = Entry("Enemy2");
  Entry("Marker", false);  // carries no AI
  LogCapture log;
  EnemySpawnersController* controller = AreaOver(0.5f);
  EXPECT_EQ(log.Count(LogLevel::Error), 1u);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "EnemySpawnersController.spawners[1]"));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "SpawnArea"));

  // Destroyed only after the controller has checked its list, so this gap is first met by the
  // running pass. The error count at the end shows that it adds no message.
  world.DestroyImmediate(killed);
  controller->InitEnemies();
  // The two gaps keep their turns at 0.5 and 1.0 s, so the fourth entry is due at 1.5 s: still off
  // at 1.45 s, on at 1.55 s.
  Run(1.45f);
  EXPECT_EQ(States(), "1--0");
  Run(0.1f);
  EXPECT_EQ(States(), "1--1");

  controller->StartRoutine(controller->WaitBeforedestroyEnemy());
  Run(1.55f);
  EXPECT_EQ(States(), "0--0") << "an entry without an AI cannot be attacking";
  EXPECT_EQ(log.Count(LogLevel::Error), 1u);
}

}  // namespace
}  // namespace lw
