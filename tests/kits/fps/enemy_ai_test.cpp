/*
 * Steps soldiers, dogs and snipers through a small world and checks what they sense, where they
 * walk and which numbers they fight with. The tests place a scene with the fixture's helpers, set
 * flags on the AI before the first step, run frames, then read alert state, positions and hit
 * points. Preferences matter: the fixture stores soldier keys with attack and listening ranges of
 * 20 m, and the distances used here are chosen around them. Tests that loop over cases reuse one
 * world, so they destroy what a case placed before the next one starts.
 */
#include "platform/kits/fps/enemy_ai.h"

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "tests/kits/fps/fps_fixture.h"

namespace lw {
namespace {

using EnemyAITest = test::FpsScene;

// At z = 0 the player is 22 m off, beyond the 20 m attack range, and walking to z = 6 only widens
// the gap. On the way back to z = -6 the soldier faces the player and the gap shrinks to 16 m, so
// the alert has to come on the second leg.
TEST_F(EnemyAITest, SoldierWalksItsRouteUntilItSeesThePlayerThenHuntsAndShoots) {
  // The route runs away from the player first, so the soldier has its back to them.
  test::Player player = AddPlayer({0, 0, -22});
  WaypointGroup* route = AddRoute({{0, 0, 6}, {0, 0, -6}});
  test::Enemy soldier = AddEnemy("Soldier", {0, 0, 0});
  soldier.ai->walkOnPatrol = true;
  soldier.ai->route = route;

  Run(2.0f);
  EXPECT_GT(soldier.object->transform().position().z, 1.0f) << "walks towards the first point";
  EXPECT_FALSE(soldier.ai->alerted);

  // Starts far above a real distance, so the first measured one replaces it.
  float closest = 1e9f;
  // Stops at the first lost hit point or after 1800 frames, which is 30 s. Leaving at the first
  // hit means the attacking flag is read while the fight is still on.
  for (int i = 0; i < 60 * 30 && player.health->hitPoints >= 100.0f; ++i) {
    world.Step();
    closest = std::min(closest, glm::length(soldier.object->transform().position() -
                                            player.object->transform().position()));
  }
  EXPECT_TRUE(soldier.ai->alerted);
  EXPECT_TRUE(soldier.ai->attacking);
  EXPECT_LT(player.health->hitPoints, 100.0f);
  EXPECT_LE(closest, soldier.ai->shootingRange + 0.5f) << "closes in to shooting range";
}

// The fixture's listening range is 20 m, so a shot 15 m away is heard and one 25 m away is not.
// The soldier faces the player in both cases, which leaves the wall as the reason it sees nothing.
TEST_F(EnemyAITest, WallHidesThePlayerButAShotInListeningRangeGivesThemAway) {
  struct Case {
    float playerZ;
    bool hears;
  };
  for (const Case c : {Case{-15.0f, true}, Case{-25.0f, false}}) {
    SCOPED_TRACE(c.playerZ);
    test::Player player = AddPlayer({0, 0, c.playerZ});
    AddBox("Wall", {0, 1.5f, -3}, {10, 3, 0.5f});
    test::Enemy soldier = AddEnemy("Soldier", {0, 0, 0}, 180.0f);  // faces the player
    soldier.ai->standWatch = true;
    // Besides putting a gun in hand, this runs 42 frames, time in which the soldier would notice a
    // player in plain view.
    Draw(player, 1);
    EXPECT_FALSE(soldier.ai->alerted) << "the wall is in the way";
    AimAt(player, {0, 1, c.playerZ - 5});  // fire away from everyone
    ASSERT_TRUE(player.weapons->Fire());
    world.Step();
    EXPECT_EQ(soldier.ai->alerted, c.hears);
    // The floor has to stay, because the fixture's constructor makes it once for a test and the
    // next case stands on it.
    for (SceneObject* o : world.AllObjects()) {
      if (o->name() != "Floor" && !o->transform().parent()) world.DestroyImmediate(o);
    }
  }
}

// A soldier looks for the player's view (the camera of its PlayerMovement) and falls back to
// head height without one; a movement taken off or put back on is followed at once.
TEST_F(EnemyAITest, SightFollowsThePlayersViewWhereverItIsNow) {
  // The wall's top is at 1 m, halfway between the two. A line from the middle of the soldier's
  // head at 1.7 m to the view at 1.6 m passes there at about 1.65 m, and to a view at 0.2 m at
  // about 0.95 m, so lowering the camera alone hides the player.
  test::Player player = AddPlayer({0, 0, 8});
  AddBox("LowWall", {0, 0.5f, 4}, {6, 1, 0.3f});
  test::Enemy soldier = AddEnemy("Soldier", {0, 0, 0});  // faces +Z, the player
  soldier.ai->standWatch = true;
  world.Step();
  EXPECT_TRUE(soldier.ai->CanSeePlayer()) << "the view at 1.6 m shows over the wall";

  // No step runs from here on, so CanSeePlayer has to look up the camera at the moment of the
  // call; a position kept from the last frame would still show over the wall.
  player.camera->transform().SetLocalPosition({0, 0.2f, 0});
  EXPECT_FALSE(soldier.ai->CanSeePlayer()) << "a view crouched behind the wall";

  world.DestroyImmediate(player.movement);
  EXPECT_TRUE(soldier.ai->CanSeePlayer()) << "no movement: head height, over the wall";

  auto* again = player.object->AddComponent<PlayerMovement>();
  // Hands over the same lowered camera, so the answer flips back only if the new component is
  // found.
  again->cameraRoot = player.camera;
  EXPECT_FALSE(soldier.ai->CanSeePlayer()) << "the new movement's view is behind the wall";
}

TEST_F(EnemyAITest, ANoiseReachesTheSoldiersSwitchedOnWithinRange) {
  test::Enemy near = AddEnemy("Near", {0, 0, 5}, 0.0f);
  test::Enemy far = AddEnemy("Far", {0, 0, 60}, 0.0f);
  test::Enemy off = AddEnemy("Off", {0, 0, 4}, 0.0f);
  test::Enemy back = AddEnemy("Back", {0, 0, 3}, 0.0f);
  for (test::Enemy* e : {&near, &far, &off, &back}) e->ai->standWatch = true;
  // The soldiers take their listening range from the stored keys in their first step, so the noise
  // has to come after it.
  world.Step();
  off.ai->gameObject().SetActive(false);
  // Going off and on again has to put the soldier back among those a noise reaches, with no step
  // in between.
  back.ai->gameObject().SetActive(false);
  back.ai->gameObject().SetActive(true);
  EnemyAI::HearNoise(world, {0, 0, 0});
  EXPECT_TRUE(near.ai->alerted);
  EXPECT_FALSE(far.ai->alerted) << "out of listening range";
  EXPECT_FALSE(off.ai->alerted) << "switched off";
  EXPECT_TRUE(back.ai->alerted) << "switched on again";
  world.DestroyImmediate(&near.ai->gameObject());
  // Nothing is checked afterwards: getting through the call is the test.
  EnemyAI::HearNoise(world, {0, 0, 0});  // a destroyed soldier is never read
}

// Set-up hands over 55 hit points and 7 damage, and the first step then replaces them from the
// keys for a plain soldier only. A dog, or a soldier turned sniper by the flag, keeps the handed
// values and its own ranges.
TEST_F(EnemyAITest, DifficultyKeysSetSoldiersOnlyAndMissingKeysReadZero) {
  struct Case {
    const char* what;
    EnemyKind kind;
    bool sniperFlag;
    bool keysStored;
    // Values expected after the first step. No key is stored for the shooting range: a stored
    // attack range of 40 gives 20, and a missing one gives 0.
    float hitPoints, attackRange, shootingRange, listenRange, damage;
  };
  const Case cases[] = {
      {"soldier", EnemyKind::Soldier, false, true, 250, 40, 20, 35, 4},
      {"soldier, no keys", EnemyKind::Soldier, false, false, 0, 0, 0, 0, 0},
      {"dog", EnemyKind::Dog, false, true, 55, 20, 10, 20, 7},
      {"sniper flag", EnemyKind::Soldier, true, true, 55, 20, 10, 20, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the fixture's keys as well; otherwise the case without keys would read 100 hit points
    // instead of 0.
    prefs->DeleteAll();
    if (c.keysStored) {
      prefs->SetFloat("enemySoldierHealth", 250);
      prefs->SetFloat("enemySoldierAttackRange", 40);
      prefs->SetFloat("enemySoldierListenRange", 35);
      prefs->SetFloat("enemySoldierDamage", 4);
    }
    test::Enemy e = AddEnemy("Enemy", {0, 0, 0}, 0.0f, c.kind);
    e.ai->Setup(nullptr, false, true, false, false, 55.0f, 7.0f, "Guard", c.sniperFlag, "key");
    // Read before the step, while the handed value still stands; a soldier's is overwritten by the
    // key right after.
    EXPECT_EQ(e.damage->hitPoints, 55.0f) << "set-up hands over hit points";
    world.Step();
    EXPECT_EQ(e.damage->hitPoints, c.hitPoints);
    EXPECT_EQ(e.ai->attackRange, c.attackRange);
    EXPECT_EQ(e.ai->shootingRange, c.shootingRange);
    EXPECT_EQ(e.ai->listenRange, c.listenRange);
    EXPECT_EQ(e.ai->damage, c.damage);
    world.DestroyImmediate(e.object);
  }
}

TEST_F(EnemyAITest, SetUpTakesRouteFlagsAndNames) {
  WaypointGroup* route = AddRoute({{4, 0, 0}});
  test::Enemy e = AddEnemy("Enemy", {0, 0, 0});
  // Both are switched off first, so finding them on at the end shows that Setup did it. No step
  // runs in this test, so the other values are Setup's own work too.
  e.ai->SetEnabled(false);
  e.damage->SetEnabled(false);
  e.ai->Setup(route, true, false, true, true, 80.0f, 3.0f, "Rook", true, "Spawner7");
  EXPECT_EQ(e.ai->route.get(), route);
  EXPECT_TRUE(e.ai->walkOnPatrol);
  EXPECT_FALSE(e.ai->standWatch);
  EXPECT_TRUE(e.ai->huntPlayer);
  EXPECT_TRUE(e.ai->patrolOnce);
  EXPECT_EQ(e.ai->kind, EnemyKind::Sniper);
  EXPECT_EQ(e.ai->enemyName, "Rook");
  EXPECT_EQ(e.ai->nameKey, "Spawner7");
  EXPECT_TRUE(e.ai->enabled());
  EXPECT_TRUE(e.damage->enabled());
}

// The damage record the AI works with is its own object's while it has one, else the nearest
// above it, else one below: a record put on or taken off later is followed.
TEST_F(EnemyAITest, SetUpFindsTheDamageRecordWhereverItIsNow) {
  test::Enemy e = AddEnemy("Enemy", {0, 0, 0});
  // Each call passes a different number of hit points, so the number found in a record tells which
  // call reached it.
  auto setUp = [&](float hitPoints) {
    e.ai->Setup(nullptr, false, true, false, false, hitPoints, 3.0f, "Rook", false, "");
  };
  setUp(50.0f);
  EXPECT_EQ(e.damage->hitPoints, 50.0f);

  SceneObject* rig = world.CreateObject("Rig");
  auto* above = rig->AddComponent<EnemyDamage>();
  e.object->transform().SetParent(&rig->transform());
  world.DestroyImmediate(e.damage);
  setUp(60.0f);
  EXPECT_EQ(above->hitPoints, 60.0f) << "the one above, once its own is gone";

  auto* own = e.object->AddComponent<EnemyDamage>();
  setUp(70.0f);
  EXPECT_EQ(own->hitPoints, 70.0f) << "a new one of its own comes first";
  EXPECT_EQ(above->hitPoints, 60.0f);

  // Both have to go before the one below can be chosen, since either would come first.
  world.DestroyImmediate(own);
  world.DestroyImmediate(above);
  auto* below = world.CreateObject("Torso", &e.object->transform())->AddComponent<EnemyDamage>();
  setUp(80.0f);
  EXPECT_EQ(below->hitPoints, 80.0f) << "else one below";
}

TEST_F(EnemyAITest, PatrolWithoutWaypointsLogsAndStandsStill) {
  LogCapture log;
  test::Enemy e = AddEnemy("Enemy", {2, 0, 3});
  e.ai->walkOnPatrol = true;
  Run(1.0f);
  // One entry after 60 frames: the complaint is made once, not every frame.
  EXPECT_EQ(log.CountContaining("Enemy Type is patrolling so you should assign Waypoints group."),
            1u);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "assign Waypoints group"));
  EXPECT_EQ(e.object->transform().position(), glm::vec3(2, 0, 3));
}

TEST_F(EnemyAITest, PatrolOnceStopsAtTheLastPointWhileALoopGoesRound) {
  for (const bool once : {true, false}) {
    SCOPED_TRACE(once ? "once" : "loop");
    WaypointGroup* route = AddRoute({{0, 0, 4}, {4, 0, 4}});
    test::Enemy e = AddEnemy("Enemy", {0, 0, 0});
    (once ? e.ai->patrolOnce : e.ai->walkOnPatrol) = true;
    e.ai->route = route;
    // The route is 8 m long from the start to its last point, and 12 s leave time to finish it. By
    // then a single patrol has dropped its path, while a loop is on its way round again.
    Run(12.0f);
    const glm::vec3 at = e.object->transform().position();
    if (once) {
      EXPECT_NEAR(at.x, 4.0f, 0.7f);
      EXPECT_NEAR(at.z, 4.0f, 0.7f);
      EXPECT_FALSE(e.agent->hasPath());
    } else {
      EXPECT_TRUE(e.agent->hasPath()) << "still walking the loop";
    }
    world.DestroyImmediate(e.object);
    world.DestroyImmediate(&route->gameObject());
  }
}

// Losing the agent (removed by a designer's script, or destroyed with a death effect) leaves the
// soldier where it stands; it must not steer a freed agent.
TEST_F(EnemyAITest, LosingTheAgentLeavesTheSoldierStanding) {
  for (const bool immediate : {true, false}) {
    SCOPED_TRACE(immediate ? "destroyed at once" : "destroyed at the end of the frame");
    WaypointGroup* route = AddRoute({{0, 0, 6}, {6, 0, 6}});
    test::Enemy e = AddEnemy("Enemy", {0, 0, 0});
    e.ai->walkOnPatrol = true;
    e.ai->route = route;
    Run(1.0f);
    // Without a path here, standing still later would prove nothing.
    ASSERT_TRUE(e.agent->hasPath());
    if (immediate) {
      world.DestroyImmediate(e.agent);
    } else {
      world.Destroy(e.agent);
    }
    // An agent given to Destroy is still there until this frame ends and may move the soldier once
    // more, so the resting place is read only after the step.
    world.Step();
    const glm::vec3 at = e.object->transform().position();
    Run(2.0f);
    EXPECT_EQ(e.object->transform().position(), at);
    world.DestroyImmediate(e.object);
    world.DestroyImmediate(&route->gameObject());
  }
}

TEST_F(EnemyAITest, DogRunsUpAndBitesWhileASniperHoldsItsPost) {
  for (const EnemyKind kind : {EnemyKind::Dog, EnemyKind::Sniper}) {
    SCOPED_TRACE(kind == EnemyKind::Dog ? "dog" : "sniper");
    // 15 m is inside the 20 m attack range that dogs and snipers keep whatever the keys say, so
    // the sniper can shoot from where it stands, while the dog has to cover over 10 m to bite.
    test::Player player = AddPlayer({0, 0, 15});
    test::Enemy e = AddEnemy("Enemy", {0, 0, 0}, 0.0f, kind);
    e.ai->huntPlayer = true;
    e.ai->accuracy = 1.0f;
    const glm::vec3 start = e.object->transform().position();
    Run(8.0f);
    const float travelled = glm::length(e.object->transform().position() - start);
    if (kind == EnemyKind::Dog) {
      EXPECT_GT(travelled, 10.0f);
      EXPECT_LT(player.health->hitPoints, 100.0f) << "bitten";
    } else {
      EXPECT_LT(travelled, 0.01f);
      EXPECT_LT(player.health->hitPoints, 100.0f) << "shot from its post";
    }
    world.DestroyImmediate(e.object);
    world.DestroyImmediate(player.object);
  }
}

}  // namespace
}  // namespace lw
