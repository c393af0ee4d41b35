#include <functional>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "tests/physics/physics_test_util.h"

namespace lw {
namespace {

using test::Journal;
using test::PhysicsTest;

constexpr float kSkin = 0.02f;  // the controller's default
constexpr float kTolerance = 0.02f;

// A 40 m floor with its top at y = 0 and a player standing on it at the origin: radius 0.5,
// height 2, so the capsule's side is 0.5 from the player's x and z.
class Controller : public PhysicsTest {
 protected:
  Controller() {
    Box("Floor", {0, -0.5f, 0}, {40, 1, 40});
    player = Object("Player", {0, 0, 0});
    controller = player->AddComponent<CharacterController>();
  }

  CollisionFlags Walk(const glm::vec3& perMove, int moves) {
    CollisionFlags flags = CollisionFlags::None;
    for (int i = 0; i < moves; ++i) flags = controller->Move(perMove);
    return flags;
  }
  glm::vec3 At() const { return player->transform().position(); }

  SceneObject* player = nullptr;
  CharacterController* controller = nullptr;
};

TEST_F(Controller, LandsOnTheFloorAndStaysGroundedWalking) {
  player->transform().SetPosition({0, 0.5f, 0});
  CollisionFlags flags = controller->Move({0, -1, 0});
  EXPECT_TRUE(HasFlag(flags, CollisionFlags::Below));
  EXPECT_TRUE(controller->isGrounded());
  EXPECT_NEAR(At().y, kSkin, 0.005f);

  // A level walk touches nothing but is still on the ground.
  flags = controller->Move({0.3f, 0, 0});
  EXPECT_EQ(flags, CollisionFlags::None);
  EXPECT_TRUE(controller->isGrounded());
  EXPECT_NEAR(At().x, 0.3f, 1e-4f);
  EXPECT_NEAR(At().y, kSkin, 0.005f);
}

TEST_F(Controller, FallsOffAnEdge) {
  Box("Ledge", {0, 9.5f, 0}, {4, 1, 4});  // top at 10, edge at x = 2
  player->transform().SetPosition({0, 10 + kSkin, 0});
  controller->Move({0, -0.1f, 0});
  ASSERT_TRUE(controller->isGrounded());

  Walk({0.1f, 0, 0}, 30);
  EXPECT_NEAR(At().x, 3.0f, 1e-3f);
  CollisionFlags flags = controller->Move({0, -1, 0});
  EXPECT_EQ(flags, CollisionFlags::None);
  EXPECT_FALSE(controller->isGrounded());
  EXPECT_NEAR(At().y, 9 + kSkin, 1e-3f);

  controller->Move({0, -20, 0});
  EXPECT_TRUE(controller->isGrounded());
  EXPECT_NEAR(At().y, kSkin, 0.005f);
}

TEST_F(Controller, HeadHitsTheCeiling) {
  Box("Ceiling", {0, 3, 0}, {4, 1, 4});  // underside at 2.5, head at 2
  CollisionFlags flags = controller->Move({0, 1, 0});
  EXPECT_TRUE(HasFlag(flags, CollisionFlags::Above));
  EXPECT_NEAR(At().y, 0.5f - kSkin, kTolerance);
}

struct WalkCase {
  const char* name;
  std::function<void(PhysicsTest&)> build;
  glm::vec3 perMove;  // 50 moves of it, with a little gravity
  glm::vec3 expected;
  bool sides;  // the last move touched a side
  float tolerance = kTolerance;
};

class Walking : public Controller, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(Walking, EndsWhereTheLevelAllows) {
  GetParam().build(*this);
  controller->Move({0, -0.1f, 0});
  const CollisionFlags last = Walk(GetParam().perMove + glm::vec3(0, -0.05f, 0), 50);
  const glm::vec3 at = At();
  const glm::vec3& expected = GetParam().expected;
  const float tolerance = GetParam().tolerance;
  EXPECT_NEAR(at.x, expected.x, tolerance);
  EXPECT_NEAR(at.y, expected.y, tolerance);
  EXPECT_NEAR(at.z, expected.z, tolerance);
  EXPECT_EQ(HasFlag(last, CollisionFlags::Sides), GetParam().sides);
  EXPECT_TRUE(controller->isGrounded());
}

// Walls and ledges stand with their near face at x = 2 (and run 20 m along z).
void Ledge(PhysicsTest& t, float height) {
  t.Box("Ledge", {4, height / 2, 0}, {4, height, 20});
}

const WalkCase kWalkCases[] = {
    {"StopsAtAWall",
     [](PhysicsTest& t) { Ledge(t, 3.0f); },
     {0.1f, 0, 0},
     {1.5f - kSkin, kSkin, 0},
     true},
    {"SlidesAlongAWall",
     [](PhysicsTest& t) { Ledge(t, 3.0f); },
     {0.1f, 0, 0.1f},
     {1.5f - kSkin, kSkin, 5.0f},
     true},
    // Into a corner: two walls, nowhere to slide.
    {"StopsInACorner",
     [](PhysicsTest& t) {
       Ledge(t, 3.0f);
       t.Box("Back", {0, 1.5f, 3}, {20, 3, 1});  // face at z = 2.5
     },
     {0.1f, 0, 0.1f},
     {1.5f - kSkin, kSkin, 2.0f - kSkin},
     true},
    // The round foot rides up the edge over a few moves, giving up a little ground.
    {"StepsOntoALowLedge",
     [](PhysicsTest& t) { Ledge(t, 0.2f); },
     {0.1f, 0, 0},
     {5.0f, 0.2f + kSkin, 0},
     false,
     0.06f},
    {"StepsOntoALedgeJustUnderTheStepOffset",
     [](PhysicsTest& t) { Ledge(t, 0.28f); },
     {0.1f, 0, 0},
     {5.0f, 0.28f + kSkin, 0},
     false,
     0.1f},
    // Stops with the round foot against the edge, a little past where a wall would stop it.
    {"NotOntoALedgeAboveTheStepOffset",
     [](PhysicsTest& t) { Ledge(t, 0.35f); },
     {0.1f, 0, 0},
     {1.51f, kSkin, 0},
     true},
    {"NotOntoAHighWall",
     [](PhysicsTest& t) { Ledge(t, 1.0f); },
     {0.1f, 0, 0},
     {1.5f - kSkin, kSkin, 0},
     true},
    // Triggers and the player's own colliders are not in the way.
    {"ThroughATrigger",
     [](PhysicsTest& t) {
       t.Box("Zone", {3, 1, 0}, {2, 2, 2}, true);
     },
     {0.1f, 0, 0},
     {5.0f, kSkin, 0},
     false},
    {"NotBlockedByItsOwnCollider",
     [](PhysicsTest& t) {
       auto* hitbox = t.world.FindByName("Player")->AddComponent<BoxCollider>();
       hitbox->size = {3, 3, 3};
     },
     {0.1f, 0, 0},
     {5.0f, kSkin, 0},
     false},
    // Another character stands in the way like a wall.
    {"BlockedByAnotherCharacter",
     [](PhysicsTest& t) {
       t.Object("Guard", {3, 0, 0})->AddComponent<CharacterController>();
     },
     {0.1f, 0, 0},
     {2.0f - kSkin, kSkin, 0},
     true},
};
INSTANTIATE_TEST_SUITE_P(Level, Walking, ::testing::ValuesIn(kWalkCases),
                         [](const auto& param) { return std::string(param.param.name); });

struct SlopeCase {
  const char* name;
  float degrees;
  bool climbs;
};

class Slopes : public Controller, public ::testing::WithParamInterface<SlopeCase> {};

TEST_P(Slopes, ClimbsOnlyUpToTheSlopeLimit) {
  // A ramp rising towards +x from about x = 4.5.
  SceneObject* ramp = Box("Ramp", {5, 0, 0}, {8, 0.5f, 10});
  ramp->transform().SetEulerAngles({0, 0, GetParam().degrees});
  controller->Move({0, -0.1f, 0});
  Walk({0.1f, -0.05f, 0}, 80);
  if (GetParam().climbs) {
    EXPECT_GT(At().x, 6.0f);
    EXPECT_GT(At().y, 0.8f);
  } else {
    EXPECT_LT(At().x, 4.7f);
    EXPECT_LT(At().y, 0.1f);
  }

  // Dropped onto it: stands on a gentle slope, slides down a steep one.
  player->transform().SetPosition({6, 6, 0});
  Walk({0, -0.1f, 0}, 80);
  EXPECT_TRUE(controller->isGrounded());
  if (GetParam().climbs) {
    EXPECT_NEAR(At().x, 6.0f, 1e-3f);
  } else {
    EXPECT_LT(At().x, 5.5f);
  }
}

const SlopeCase kSlopeCases[] = {{"Gentle", 30, true}, {"Steep", 60, false}};
INSTANTIATE_TEST_SUITE_P(Ramp, Slopes, ::testing::ValuesIn(kSlopeCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(Controller, IsPushedOutOfAWallThatMovedIntoIt) {
  Box("Door", {0.6f, 1, 0}, {0.4f, 2, 4});  // near face at 0.4, inside the capsule
  controller->Move({0, 0, 0});
  EXPECT_LE(At().x, 0.4f - 0.5f + 1e-3f);
  EXPECT_NEAR(At().y, 0.0f, kTolerance);
}

TEST_F(Controller, WalkingIntoATriggerReportsBothSides) {
  SceneObject* zone = Box("Zone", {3, 1.1f, 0}, {2, 2, 2}, true);  // clear of the floor
  Log(zone);
  Log(player);
  Collider* seen = nullptr;
  zone->GetComponent<test::TriggerLog>()->onEnter = [&](Collider& other) { seen = &other; };
  for (int frame = 0; frame < 60; ++frame) {
    controller->Move({0.1f, -0.05f, 0});
    world.Step();
  }
  // In at x = 1.5, out at x = 4.5; the player's collider came first, so it hears first.
  ASSERT_GE(journal.size(), 4u);
  EXPECT_EQ(Journal(journal.begin(), journal.begin() + 2),
            (Journal{"Player enter Zone", "Zone enter Player"}));
  EXPECT_EQ(seen, controller);
  EXPECT_EQ(Journal(journal.end() - 2, journal.end()),
            (Journal{"Player exit Zone", "Zone exit Player"}));
}

TEST_F(Controller, RaysHitTheCharacter) {
  std::optional<RaycastHit> hit = physics().Raycast({-5, 1, 0}, {1, 0, 0});
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->collider, controller);
  EXPECT_NEAR(hit->distance, 4.5f, 1e-3f);
  // A move updates the controller's own placement even when nothing else is synced.
  physics().autoSyncTransforms = false;
  controller->Move({0, 0, 3});
  EXPECT_FALSE(physics().Raycast({-5, 1, 0}, {1, 0, 0}).has_value());
}

}  // namespace
}  // namespace lw
