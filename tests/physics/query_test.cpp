/*
 * Checks what physics queries report, first on a fixed layout and then after things move. The
 * Queries fixture places colliders whose hit distances can be worked out by hand, and tests cast
 * rays or overlap spheres against it. MovedPlacement builds a small hierarchy, and each case
 * changes it before casting one ray from the origin. Transform changes must show in the next query
 * without a step while autoSyncTransforms is on, whereas changes to a collider's own size or
 * center are checked after World::Step.
 */
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/physics/physics_test_util.h"

namespace lw {
namespace {

using test::PhysicsTest;

// Along +X from the origin: a disabled box at 2, an inactive one at 1, a trigger at 3, solids at
// 5 and 10. Off the other axes: a ball ahead on +Z and a capsule lying along Z behind.
class Queries : public PhysicsTest {
 protected:
  // Boxes are 1 wide, so their near faces lie half a unit before their centers: Zone at 2.5, Near
  // at 4.5, Far at 9.5. Off and Hidden come before all of these, so a query that failed to skip
  // them would report them first.
  Queries() {
    Box("Near", {5, 0, 0}, {1, 1, 1});
    Box("Far", {10, 0, 0}, {1, 1, 1});
    Box("Zone", {3, 0, 0}, {1, 1, 1}, true);
    Box("Off", {2, 0, 0}, {1, 1, 1})->GetComponent<Collider>()->SetEnabled(false);
    Box("Hidden", {1, 0, 0}, {1, 1, 1})->SetActive(false);
    Sphere("Ball", {0, 0, 8}, 1.0f);
    auto* pill = Object("Pill", {0, 0, -6})->AddComponent<CapsuleCollider>();
    pill->radius = 0.5f;
    // The height includes the round ends: centered at z = -6 and lying along Z, the capsule runs
    // from -7.5 to -4.5.
    pill->height = 3.0f;
    pill->direction = 2;
  }

  static std::vector<std::string> Names(const std::vector<RaycastHit>& hits) {
    std::vector<std::string> out;
    for (const RaycastHit& h : hits) out.push_back(h.gameObject->name());
    return out;
  }
};

// When `expected` is null the test returns early, and the distance and normal are not looked at.
struct RayCase {
  const char* name;
  glm::vec3 origin;
  glm::vec3 direction;
  float maxDistance;
  bool hitTriggers;
  const char* expected;  // null for no hit
  float distance;
  glm::vec3 normal;
};

class Rays : public Queries, public ::testing::WithParamInterface<RayCase> {};

constexpr float kFar = std::numeric_limits<float>::infinity();

TEST_P(Rays, HitTheNearestThatCounts) {
  const RayCase& c = GetParam();
  std::optional<RaycastHit> hit =
      physics().Raycast(c.origin, c.direction, c.maxDistance, c.hitTriggers);
  if (!c.expected) {
    // The message is only evaluated when the check fails, so an empty `hit` is not dereferenced.
    EXPECT_FALSE(hit.has_value()) << "hit " << hit->gameObject->name();
    return;
  }
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->gameObject->name(), c.expected);
  EXPECT_EQ(&hit->collider->gameObject(), hit->gameObject);
  EXPECT_NEAR(hit->distance, c.distance, 1e-3f);
  // Distance is in world units whatever the length of the direction: {3, 0, 0} still gives 4.5,
  // not 1.5. The case with a zero direction has returned by now, so normalize gets a usable
  // vector.
  const glm::vec3 expectedPoint = c.origin + glm::normalize(c.direction) * c.distance;
  EXPECT_NEAR(glm::distance(hit->point, expectedPoint), 0.0f, 1e-3f);
  EXPECT_NEAR(glm::distance(hit->normal, c.normal), 0.0f, 1e-3f);
}

// The limits 4.4 and 4.6 bracket Near's face at 4.5. A ray starting at Near's center skips it and
// meets Far at 9.5, 4.5 further on. Backwards from x = 20 the first face is Far's other side at
// 10.5, hence 9.5 and a normal towards +X.
const RayCase kRayCases[] = {
    // Passes the inactive, the disabled and the trigger.
    {"NearestSolid", {0, 0, 0}, {1, 0, 0}, kFar, false, "Near", 4.5f, {-1, 0, 0}},
    {"TriggerWhenAsked", {0, 0, 0}, {1, 0, 0}, kFar, true, "Zone", 2.5f, {-1, 0, 0}},
    {"LongDirectionIsJustADirection", {0, 0, 0}, {3, 0, 0}, kFar, false, "Near", 4.5f, {-1, 0, 0}},
    {"StopsAtMaxDistance", {0, 0, 0}, {1, 0, 0}, 4.4f, false, nullptr, 0, {}},
    {"ReachesAtMaxDistance", {0, 0, 0}, {1, 0, 0}, 4.6f, false, "Near", 4.5f, {-1, 0, 0}},
    {"NotTheOneItStartsIn", {5, 0, 0}, {1, 0, 0}, kFar, false, "Far", 4.5f, {-1, 0, 0}},
    {"Backwards", {20, 0, 0}, {-1, 0, 0}, kFar, false, "Far", 9.5f, {1, 0, 0}},
    {"Sphere", {0, 0, 0}, {0, 0, 1}, kFar, false, "Ball", 7.0f, {0, 0, -1}},
    {"CapsuleEnd", {0, 0, 0}, {0, 0, -1}, kFar, false, "Pill", 4.5f, {0, 0, 1}},
    {"CapsuleSide", {0, 3, -6}, {0, -1, 0}, kFar, false, "Pill", 2.5f, {0, 1, 0}},
    {"Nothing", {0, 0, 0}, {0, 1, 0}, kFar, true, nullptr, 0, {}},
    {"NoDirection", {0, 0, 0}, {0, 0, 0}, kFar, true, nullptr, 0, {}},
};
INSTANTIATE_TEST_SUITE_P(Raycast, Rays, ::testing::ValuesIn(kRayCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(Queries, RaycastAllIsNearestFirst) {
  std::vector<RaycastHit> solids = physics().RaycastAll({-20, 0, 0}, {1, 0, 0});
  EXPECT_EQ(Names(solids), (std::vector<std::string>{"Near", "Far"}));
  // From the other side Far comes before Near although it was created later, so the order must
  // come from distance. The faces met are at 10.5, 5.5 and 3.5.
  std::vector<RaycastHit> all = physics().RaycastAll({20, 0, 0}, {-1, 0, 0}, kFar, true);
  EXPECT_EQ(Names(all), (std::vector<std::string>{"Far", "Near", "Zone"}));
  ASSERT_EQ(all.size(), 3u);
  EXPECT_NEAR(all[0].distance, 9.5f, 1e-3f);
  EXPECT_NEAR(all[1].distance, 14.5f, 1e-3f);
  EXPECT_NEAR(all[2].distance, 16.5f, 1e-3f);
}

TEST_F(Queries, SeeMovesMadeThisFrame) {
  SceneObject* near = world.FindByName("Near");
  // The face is now at 7 - 0.5 = 6.5; scaling x by 3 then makes the half width 1.5 and brings it
  // to 5.5.
  near->transform().SetPosition({7, 0, 0});
  EXPECT_NEAR(physics().Raycast({0, 0, 0}, {1, 0, 0})->distance, 6.5f, 1e-3f);
  near->transform().SetLocalScale({3, 1, 1});
  EXPECT_NEAR(physics().Raycast({0, 0, 0}, {1, 0, 0})->distance, 5.5f, 1e-3f);

  // Without the automatic sync they see the last step's placement until told.
  physics().autoSyncTransforms = false;
  // The new face would be at 8 - 1.5 = 6.5, but the query still gives 5.5 until the step.
  near->transform().SetPosition({8, 0, 0});
  EXPECT_NEAR(physics().Raycast({0, 0, 0}, {1, 0, 0})->distance, 5.5f, 1e-3f);
  world.Step();
  EXPECT_NEAR(physics().Raycast({0, 0, 0}, {1, 0, 0})->distance, 6.5f, 1e-3f);
}

TEST_F(Queries, SwitchedOffStopsBeingHitAndComesBack) {
  SceneObject* near = world.FindByName("Near");
  near->SetActive(false);
  EXPECT_EQ(physics().Raycast({0, 0, 0}, {1, 0, 0})->gameObject->name(), "Far");
  near->SetActive(true);
  EXPECT_EQ(physics().Raycast({0, 0, 0}, {1, 0, 0})->gameObject->name(), "Near");
  // Covers removal as well as switching off: the destroyed box must be gone from the very next
  // query, with no step between.
  world.DestroyImmediate(near);
  EXPECT_EQ(physics().Raycast({0, 0, 0}, {1, 0, 0})->gameObject->name(), "Far");
}

TEST_F(Queries, OverlapSphereFindsWhatIsWithinInColliderOrder) {
  auto names = [](const std::vector<Collider*>& found) {
    std::vector<std::string> out;
    for (Collider* c : found) out.push_back(c->gameObject().name());
    return out;
  };
  // Reaches Near's face at 4.5 and the capsule's end at 4.5; not the ball (7) nor Far.
  EXPECT_EQ(names(physics().OverlapSphere({0, 0, 0}, 4.7f)),
            (std::vector<std::string>{"Near", "Pill"}));
  // Zone's face at 2.5 is closer than Near's at 4.5 yet is listed second, so the result follows
  // creation order here, not distance.
  EXPECT_EQ(names(physics().OverlapSphere({0, 0, 0}, 4.7f, true)),
            (std::vector<std::string>{"Near", "Zone", "Pill"}));
  EXPECT_TRUE(physics().OverlapSphere({0, 0, 0}, 4.3f).empty());
  EXPECT_TRUE(physics().OverlapSphere({0, 0, 0}, 0.0f, true).empty());
}

// A crate 5 m along +X from its rig, which stands on a base at the origin; a dolly 3 m out, and
// an end wall at 30 m. Queries are brought up to date with moved transforms only, and what lies
// under a moved object is remembered between moves, so every way a placement changes (directly,
// through any ancestor, by reparenting, with colliders coming and going meanwhile) must reach
// them.
class MovedPlacement : public PhysicsTest {
 public:
  // Base, rig and dolly have no colliders, so rays pass them. With both parents at the origin, the
  // crate's local and world positions are the same 5, and its near face starts at 4.5.
  MovedPlacement() {
    base = Object("Base", {0, 0, 0});
    rig = Object("Rig", {0, 0, 0});
    rig->transform().SetParent(&base->transform());
    crate = Box("Crate", {5, 0, 0}, {1, 1, 1});
    crate->transform().SetParent(&rig->transform());
    dolly = Object("Dolly", {3, 0, 0});
    Box("Back", {-20, 0, 0}, {1, 1, 1});
    // Its face at 29.5 is what a ray along +X meets once the crate is gone.
    Box("End", {30, 0, 0}, {1, 1, 1});
    world.Step();
  }
  // Moves `object` by `offset` and looks, so that what lies under it is gathered now.
  void MoveAndLook(SceneObject* object, const glm::vec3& offset) {
    // The ray's result is dropped; it is cast only to make the physics world take in the move.
    object->transform().Translate(offset, false);
    physics().Raycast({0, 0, 0}, {1, 0, 0});
  }
  SceneObject* base = nullptr;
  SceneObject* rig = nullptr;
  SceneObject* crate = nullptr;
  SceneObject* dolly = nullptr;
};

struct MoveCase {
  const char* name;
  std::function<void(MovedPlacement&)> change;
  glm::vec3 direction;  // of a ray from the origin
  float distance;       // to the first hit
  bool afterStep;       // seen only once a physics step ran
};

class PlacementChanges : public MovedPlacement, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(PlacementChanges, ReachTheNextQuery) {
  const MoveCase& c = GetParam();
  // Runs on a fresh fixture for each case, so the distances all start from the constructor's
  // layout.
  c.change(*this);
  if (c.afterStep) world.Step();
  std::optional<RaycastHit> hit = physics().Raycast({0, 0, 0}, c.direction);
  ASSERT_TRUE(hit.has_value());
  EXPECT_NEAR(hit->distance, c.distance, 1e-3f);
}

const MoveCase kMoveCases[] = {
    {"ItsOwnPosition",
     [](MovedPlacement& t) {
       t.crate->transform().Translate({1, 0, 0});
     },
     {1, 0, 0},
     5.5f,
     false},
    {"ParentMoved",
     [](MovedPlacement& t) {
       t.rig->transform().SetPosition({2, 0, 0});
     },
     {1, 0, 0},
     6.5f,
     false},
    {"GrandparentTurned",
     [](MovedPlacement& t) {
       // A quarter turn about Y carries the crate from +X to -Z, so the ray looks that way and
       // still finds the face at 4.5.
       t.base->transform().SetLocalEulerAngles({0, 90, 0});
     },
     {0, 0, -1},
     4.5f,
     false},
    {"GrandparentScaled",
     [](MovedPlacement& t) {
       // Scale reaches both place and size: the center goes to 10 and the half width to 1, leaving
       // the face at 9.
       t.base->transform().SetLocalScale({2, 1, 1});
     },
     {1, 0, 0},
     9.0f,
     false},
    {"ReparentedKeepingItsLocalPlace",
     [](MovedPlacement& t) { t.crate->transform().SetParent(&t.dolly->transform(), false); },
     {1, 0, 0},
     7.5f,
     false},
    {"MovedAgainAfterAQuery",
     [](MovedPlacement& t) {
       t.rig->transform().SetPosition({1, 0, 0});
       // Forces the first position to be taken in, so the second move starts from an already
       // updated state. The rig ends at 3 and the crate at 8.
       t.physics().Raycast({0, 0, 0}, {1, 0, 0});
       t.rig->transform().SetPosition({3, 0, 0});
     },
     {1, 0, 0},
     7.5f,
     false},
    {"CrateAndItsAncestorsMovedTogether",
     [](MovedPlacement& t) {
       // Three moves of 1 at different levels add up to 8 for the crate; each must count exactly
       // once.
       t.crate->transform().Translate({1, 0, 0}, false);
       t.base->transform().Translate({1, 0, 0}, false);
       t.rig->transform().Translate({1, 0, 0}, false);
     },
     {1, 0, 0},
     7.5f,
     false},
    {"AncestorFarUpMovedAgain",
     [](MovedPlacement& t) {
       // Five more levels above the base; the top is moved, looked from, and moved again.
       Transform* below = &t.base->transform();
       // `below` climbs with each new parent and ends as the topmost object, seven levels above
       // the crate.
       for (int i = 0; i < 5; ++i) {
         SceneObject* above = t.world.CreateObject("Level" + std::to_string(i));
         below->SetParent(&above->transform());
         below = &above->transform();
       }
       t.MoveAndLook(&below->gameObject(), {1, 0, 0});
       below->Translate({1, 0, 0}, false);
     },
     {1, 0, 0},
     6.5f,
     false},
    {"ColliderAddedUnderAMovedParent",
     [](MovedPlacement& t) {
       t.MoveAndLook(t.rig, {1, 0, 0});
       // Added after the rig's contents were gathered by the look above. The rig ends at 2, so
       // this box sits at 4, in front of the crate at 7; a stale list would leave it behind.
       SceneObject* late = t.world.CreateObject("Late", &t.rig->transform());
       late->transform().SetLocalPosition({2, 0, 0});
       late->AddComponent<BoxCollider>();
       t.MoveAndLook(t.rig, {1, 0, 0});
     },
     {1, 0, 0},
     3.5f,
     false},
    {"ReparentedUnderAMovedObject",
     [](MovedPlacement& t) {
       // At this look the dolly has nothing under it. The crate then joins with its local 5, and
       // the dolly's last move to 5 must carry it to 10.
       t.MoveAndLook(t.dolly, {1, 0, 0});
       t.crate->transform().SetParent(&t.dolly->transform(), false);
       t.physics().Raycast({0, 0, 0}, {1, 0, 0});
       t.dolly->transform().Translate({1, 0, 0}, false);
     },
     {1, 0, 0},
     9.5f,
     false},
    {"ColliderDestroyedUnderAMovedParent",
     [](MovedPlacement& t) {
       t.MoveAndLook(t.base, {1, 0, 0});
       // The crate was gathered by the look before; the next move of the base must not reach for
       // the destroyed collider.
       t.world.DestroyImmediate(t.crate);
       t.MoveAndLook(t.base, {1, 0, 0});
     },
     {1, 0, 0},
     29.5f,
     false},
    {"ColliderSwitchedBackOnUnderAMovedParent",
     [](MovedPlacement& t) {
       auto* box = t.crate->GetComponent<Collider>();
       // The first move happens while the collider is off and the second after it is back. Both
       // must count: 5 + 2 puts the crate at 7.
       box->SetEnabled(false);
       t.MoveAndLook(t.base, {1, 0, 0});
       box->SetEnabled(true);
       t.MoveAndLook(t.base, {1, 0, 0});
     },
     {1, 0, 0},
     6.5f,
     false},
    // A collider's own settings are read at each physics step.
    {"ColliderGrown",
     [](MovedPlacement& t) {
       // Half of 3 is 1.5, so the face comes forward to 3.5 without the transform changing.
       t.crate->GetComponent<BoxCollider>()->size = {3, 1, 1};
     },
     {1, 0, 0},
     3.5f,
     true},
    {"ColliderCenterShifted",
     [](MovedPlacement& t) {
       // Shifts the box within its object: its center is now at x = 4 while the crate stays at 5.
       t.crate->GetComponent<Collider>()->center = {-1, 0, 0};
     },
     {1, 0, 0},
     3.5f,
     true},
};
INSTANTIATE_TEST_SUITE_P(Moves, PlacementChanges, ::testing::ValuesIn(kMoveCases),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace lw
