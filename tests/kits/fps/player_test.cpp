/*
 * Checks the player's side of the kit: health, slow motion, walking, looking and pick-ups. Health
 * and pick-up calls act at once, while start-up work, such as taking a bonus or resetting the
 * clock, happens in the first step. Movement is driven by injecting axes and keys into the world's
 * Input and stepping frames. An injected value stays until it is put back, so the tests clear it
 * wherever a later measurement depends on it.
 */
#include <gtest/gtest.h>

#include "platform/input/input.h"
#include "platform/kits/fps/bullet_time.h"
#include "platform/kits/fps/pickup.h"
#include "tests/kits/fps/fps_fixture.h"

namespace lw {
namespace {

using PlayerTest = test::FpsScene;

TEST_F(PlayerTest, WaitingHealthBonusIsAFlatThirtyTakenOnce) {
  struct Case {
    const char* what;
    int stored;  // -1: key absent
    float expected;
  };
  for (const Case& c : {Case{"waiting", 1, 110.0f}, Case{"none", 0, 80.0f},
                        Case{"absent", -1, 80.0f}, Case{"other value", 2, 80.0f}}) {
    SCOPED_TRACE(c.what);
    prefs->DeleteKey("doubleHealth");
    if (c.stored >= 0) prefs->SetInt("doubleHealth", c.stored);
    test::Player first = AddPlayer({0, 0, 0});
    // Set before the first step, when the bonus is taken, so it is the 80 that grows: 80 + 30 =
    // 110, above the usual 100. Doubling would give 160 and a refill 100.
    first.health->hitPoints = 80.0f;  // a flat bonus, not a doubling nor a refill
    world.Step();
    EXPECT_EQ(first.health->hitPoints, c.expected);
    if (c.stored == 1) {
      // The fallback of -1 tells a stored 0 from a key that was deleted: taking the bonus writes
      // 0.
      EXPECT_EQ(prefs->GetInt("doubleHealth", -1), 0);
    }
    test::Player second = AddPlayer({3, 0, 0});
    world.Step();
    EXPECT_EQ(second.health->hitPoints, 100.0f) << "the next player gets nothing more";
    world.DestroyImmediate(first.object);
    world.DestroyImmediate(second.object);
  }
}

TEST_F(PlayerTest, StartingPlayerPutsTheClockBackToNormal) {
  // The player has to start even while the clock is paused, or a new game would stay frozen.
  world.clock().SetSpeed(GameClock::kPausedSpeed);
  AddPlayer({0, 0, 0});
  world.Step();
  EXPECT_EQ(world.clock().speed(), 1.0f);
}

TEST_F(PlayerTest, DamageKillsAtZeroOnceAndNotWhileInvulnerable) {
  test::Player player = AddPlayer({0, 0, 0});
  int deaths = 0;
  player.health->onDeath.AddListener([&] { ++deaths; });
  player.health->invulnerable = true;
  player.health->ApplyDamage(500.0f);
  EXPECT_EQ(player.health->hitPoints, 100.0f);
  player.health->invulnerable = false;
  player.health->ApplyDamage(60.0f);
  // 60 + 40 reaches exactly zero, which already kills. The 10 after it neither takes hit points
  // below zero nor reports a second death.
  player.health->ApplyDamage(40.0f);
  player.health->ApplyDamage(10.0f);
  EXPECT_TRUE(player.health->isDead);
  EXPECT_EQ(player.health->hitPoints, 0.0f);
  EXPECT_EQ(deaths, 1);
}

TEST_F(PlayerTest, BulletTimeRunsOnRealTimeExtendsAndRestoresThePreviousSpeed) {
  test::Player player = AddPlayer({0, 0, 0});
  auto* slow = player.object->AddComponent<BulletTime>();
  world.Step();  // the player's start sets the clock to 1
  // Not 1, so that going back to the speed before differs from a plain reset.
  world.clock().SetSpeed(0.8f);
  slow->Activate(1.0f);
  EXPECT_FLOAT_EQ(world.clock().speed(), 0.3f);
  Run(0.5f);
  // The first call would end at 1.0 s; this one at 0.5 s moves the end to 1.5 s, so the clock is
  // still slow at 1.4 s and back at 1.6 s. It returns to 0.8 and not to the 0.3 this call found.
  // At a speed of 0.2, counting in game time would take far longer.
  slow->Activate(1.0f, 0.2f);  // ends 1 s from now instead
  EXPECT_FLOAT_EQ(world.clock().speed(), 0.2f);
  Run(0.9f);
  EXPECT_FLOAT_EQ(world.clock().speed(), 0.2f) << "extended";
  EXPECT_TRUE(slow->isActive());
  Run(0.2f);
  EXPECT_FLOAT_EQ(world.clock().speed(), 0.8f);
  EXPECT_FALSE(slow->isActive());
}

TEST_F(PlayerTest, BulletTimeEndsWithThePlayer) {
  test::Player player = AddPlayer({0, 0, 0});
  auto* slow = player.object->AddComponent<BulletTime>();
  world.Step();
  slow->Activate(5.0f);
  world.Step();
  // The speed has to be back as soon as the object is switched off, with no further step;
  // otherwise the world would stay slow with nobody left to end it.
  player.object->SetActive(false);
  EXPECT_FLOAT_EQ(world.clock().speed(), 1.0f);
}

class MovementTest : public test::FpsScene {
 protected:
  MovementTest() : input(world.GetService<Input>()), player(AddPlayer({0, 0, 0})) {
    Run(0.5f);  // settle on the floor
  }
  // Measures along z only, which is forward as long as the player has not turned.
  float ForwardOver(float seconds) {
    const float z0 = player.object->transform().position().z;
    Run(seconds);
    return player.object->transform().position().z - z0;
  }
  Input& input;
  test::Player player;
};

TEST_F(MovementTest, WalkSprintAndCrouchSpeeds) {
  struct Case {
    const char* key;  // held besides forward; null for none
    float metresPerSecond;
  };
  // Held through the four cases, which walk on in one line for about 21 m, within the 30 m from
  // the middle of the floor to its edge.
  input.InjectAxis("Vertical", 1.0f);
  for (const Case& c :
       {Case{nullptr, 4.0f}, Case{"LeftShift", 7.0f}, Case{"LeftControl", 2.0f}, Case{"C", 2.0f}}) {
    SCOPED_TRACE(c.key ? c.key : "walk");
    if (c.key) input.InjectKeyDown(c.key);
    // Leaves the change of speed out of the measured second.
    Run(0.1f);
    EXPECT_NEAR(ForwardOver(1.0f), c.metresPerSecond, 0.15f);
    if (c.key) input.InjectKeyUp(c.key);
    Run(0.3f);
  }
}

TEST_F(MovementTest, SprintDrainsStaminaInFiveSecondsAndRestRefillsInFour) {
  input.InjectAxis("Vertical", 1.0f);
  input.InjectKeyDown("LeftShift");
  // Full stamina is 1 and lasts 5 s, so 2.5 s leave half. The next 2.6 s end 0.1 s after it runs
  // dry, with about 0.025 regained.
  Run(2.5f);
  EXPECT_NEAR(player.movement->stamina, 0.5f, 0.02f);
  Run(2.6f);
  EXPECT_LT(player.movement->stamina, 0.05f) << "ran dry and only just refilling";
  EXPECT_FALSE(player.movement->isSprinting);
  // Half a second at the walking speed of 4 is 2 m; sprinting would make 3.5 m. The sprint key is
  // still down here.
  EXPECT_NEAR(ForwardOver(0.5f), 2.0f, 0.1f) << "walks while out of breath";
  input.InjectKeyUp("LeftShift");
  input.InjectAxis("Vertical", 0.0f);
  // Some stamina has come back already, so the gain is measured from here: 2 s of a 4 s refill is
  // 0.5, which stays below the full 1.
  const float before = player.movement->stamina;
  Run(2.0f);
  EXPECT_NEAR(player.movement->stamina - before, 0.5f, 0.02f);
}

TEST_F(MovementTest, CrouchLowersControllerAndCameraAndJumpLeavesTheGround) {
  auto* controller = player.object->GetComponent<CharacterController>();
  input.InjectKeyDown("LeftControl");
  Run(0.1f);
  EXPECT_EQ(controller->height, player.movement->crouchHeight);
  EXPECT_NEAR(player.camera->transform().localPosition().y, 0.6f, 1e-4f);
  input.InjectKeyUp("LeftControl");
  Run(0.1f);
  EXPECT_EQ(controller->height, 2.0f);
  EXPECT_NEAR(player.camera->transform().localPosition().y, 1.6f, 1e-4f);

  input.InjectKeyTap("Space");
  float highest = 0.0f;
  // Looks at each frame, because the top of the jump lies somewhere within this second and the
  // player has to be down again by its end.
  for (int i = 0; i < 60; ++i) {
    world.Step();
    highest = std::max(highest, player.object->transform().position().y);
  }
  EXPECT_NEAR(highest, player.movement->jumpHeight, 0.15f);
  EXPECT_TRUE(player.movement->isGrounded()) << "back down";
}

// Without its controller the player neither walks nor falls, and looking round still works.
TEST_F(MovementTest, LosingTheControllerStopsMovementButNotLooking) {
  world.DestroyImmediate(player.object->GetComponent<CharacterController>());
  input.InjectAxis("Vertical", 1.0f);
  input.InjectKeyDown("Space");
  EXPECT_FALSE(player.movement->isGrounded());
  EXPECT_NEAR(ForwardOver(0.5f), 0.0f, 1e-5f);
  input.InjectAxis("Mouse X", 10.0f);  // 20 degrees a frame
  world.Step();
  // Without this the view would turn another 20 degrees in every further frame.
  input.InjectAxis("Mouse X", 0.0f);
  EXPECT_NEAR(player.object->transform().eulerAngles().y, 20.0f, 0.01f);
}

TEST_F(MovementTest, LookTurnsTheBodyAndTiltsTheCameraWithinLimits) {
  input.InjectAxis("Mouse X", 10.0f);  // 20 degrees a frame
  world.Step();
  input.InjectAxis("Mouse X", 0.0f);
  EXPECT_NEAR(player.object->transform().eulerAngles().y, 20.0f, 0.01f);
  input.InjectAxis("Mouse Y", 10.0f);  // up, past the limit
  // Twelve frames of 20 degrees ask for 240, far past the limit.
  Run(0.2f);
  input.InjectAxis("Mouse Y", 0.0f);
  const float pitch = player.camera->transform().localEulerAngles().x;
  // Angles read back from 0 to 360, so 85 degrees up shows as 275.
  EXPECT_NEAR(pitch, 360.0f - 85.0f, 0.01f);
}

// The stored look settings turn the same mouse move more, less or the other way up.
TEST_F(MovementTest, LookSettingsScaleAndInvertTheTurn) {
  struct Case {
    const char* what;
    float sensitivity;  // <= 0: not stored
    float scoped;
    int invertY;
    float lookScale;  // as the weapon manager sets it while zoomed
    // The turn is 2 * sensitivity, and while zoomed also * scoped * lookScale: 2 * 1 * 3 * 0.25 =
    // 1.5. At a lookScale of 1 the scoped factor is left out. A stored 100 turns 10 degrees, so it
    // counts as 5.
    float yaw;        // degrees for one unit of "Mouse X" and of "Mouse Y"
    float pitchUp;
  };
  const Case cases[] = {
      {"defaults", 0.0f, 0.0f, 0, 1.0f, 2.0f, 2.0f},
      {"twice as fast", 2.0f, 0.0f, 0, 1.0f, 4.0f, 4.0f},
      {"inverted", 0.0f, 0.0f, 1, 1.0f, 2.0f, -2.0f},
      {"scoped factor only while zoomed", 1.0f, 3.0f, 0, 1.0f, 2.0f, 2.0f},
      {"zoomed", 1.0f, 3.0f, 0, 0.25f, 1.5f, 1.5f},
      {"zoomed, slow and inverted", 0.5f, 2.0f, 1, 0.5f, 1.0f, -1.0f},
      {"out of range is kept in range", 100.0f, 0.0f, 0, 1.0f, 10.0f, 10.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The store outlives a case, and a key left from the last one would hide the default.
    prefs->DeleteKey("sensitivity");
    prefs->DeleteKey("scopedSensitivity");
    if (c.sensitivity > 0.0f) prefs->SetFloat("sensitivity", c.sensitivity);
    if (c.scoped > 0.0f) prefs->SetFloat("scopedSensitivity", c.scoped);
    prefs->SetInt("invertY", c.invertY);
    player.movement->lookScale = c.lookScale;
    // The expected degrees are totals, so each case has to start level and facing forward.
    player.object->transform().SetEulerAngles({0, 0, 0});
    player.camera->transform().SetLocalEulerAngles({0, 0, 0});
    input.InjectAxis("Mouse X", 1.0f);
    input.InjectAxis("Mouse Y", 1.0f);
    world.Step();
    input.InjectAxis("Mouse X", 0.0f);
    input.InjectAxis("Mouse Y", 0.0f);
    world.Step();
    EXPECT_NEAR(player.object->transform().eulerAngles().y, c.yaw, 1e-3f);
    float pitch = player.camera->transform().localEulerAngles().x;
    // Brings 358 back to -2, so that up and down differ in sign.
    if (pitch > 180.0f) pitch -= 360.0f;
    EXPECT_NEAR(-pitch, c.pitchUp, 1e-3f) << "camera pitch is down-positive";
  }
}

TEST_F(PlayerTest, PickUpButtonFollowsTheCrosshairAndPickingUpGivesTheItem) {
  test::Player player = AddPlayer({0, 0, 0});
  Draw(player, 1);
  SceneObject* ammo = world.CreateObject("Ammo");
  ammo->transform().SetPosition({0, 1.6f, 2.5f});
  auto* sphere = ammo->AddComponent<SphereCollider>();
  // A trigger does not block movement, yet the crosshair has to find it.
  sphere->isTrigger = true;
  ammo->AddComponent<Pickup>()->amount = 20;
  SceneObject* far = world.CreateObject("FarAmmo");
  far->transform().SetPosition({3.5f, 1.6f, 0});
  far->AddComponent<SphereCollider>()->isTrigger = true;
  far->AddComponent<Pickup>();

  AimAt(player, {0, 1.6f, 10});
  Run(0.2f);
  AimAt(player, {10, 1.6f, 0});  // the other one is out of reach
  Run(0.2f);
  AimAt(player, {0, 1.6f, 10});
  Run(0.2f);
  // Hidden at the start, shown on the near item, hidden when aiming at the one 3.5 m away, then
  // shown again. One call per change, although each aim lasts 12 frames.
  EXPECT_EQ(buttonCalls, (std::vector<bool>{false, true, false, true}));
  EXPECT_TRUE(player.pickup->buttonVisible());

  const int spare = player.weapons->spareAmmo();
  const Ref<SceneObject> taken = ammo;
  player.pickup->PickUp();
  player.pickup->PickUp();  // a second press in the same frame takes nothing more
  // Lets the taken item leave the world and the button hide, which the last two checks need.
  Run(0.1f);
  EXPECT_EQ(player.weapons->spareAmmo(), spare + 20);
  EXPECT_EQ(taken, nullptr);
  EXPECT_EQ(buttonCalls.back(), false);
}

TEST_F(PlayerTest, PickupKindsGoWhereTheyBelong) {
  test::Player player = AddPlayer({0, 0, 0});
  SceneObject* o = world.CreateObject("Box");
  auto* pickup = o->AddComponent<Pickup>();
  pickup->kind = PickupKind::Health;
  pickup->amount = 50;
  // A refused item is not used up: the same one is taken two lines on, where 70 + 50 stops at 100.
  EXPECT_FALSE(pickup->GiveTo(*player.object)) << "full health leaves it lying";
  player.health->hitPoints = 70.0f;
  EXPECT_TRUE(pickup->GiveTo(*player.object));
  EXPECT_EQ(player.health->hitPoints, 100.0f);

  SceneObject* g = world.CreateObject("Nades");
  auto* nades = g->AddComponent<Pickup>();
  nades->kind = PickupKind::Grenade;
  nades->amount = 2;
  // Compared with the count before, so the test does not depend on how many grenades a player
  // starts with.
  const int before = player.weapons->grenades;
  EXPECT_TRUE(nades->GiveTo(*player.object));
  EXPECT_EQ(player.weapons->grenades, before + 2);
}

}  // namespace
}  // namespace lw
