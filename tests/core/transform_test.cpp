/*
 * Checks how a Transform turns local position, Euler angles and scale into world values and back,
 * and how changing the parent affects placement, child order and active state. Each test builds
 * its own World, creates objects through it and reaches their transforms from there. Local setters
 * write a value and world getters read the composed result, so an expected number can be worked
 * out by applying the parent's scale, then its rotation, then its position.
 */
#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/core/world.h"

namespace lw {
namespace {

// Compares each axis on its own within eps, since the rotated values carry float rounding. The
// EXPECT macros report and go on, so one call can show up to three differing axes.
void ExpectNear(const glm::vec3& a, const glm::vec3& b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

TEST(Transform, EulerAnglesFollowYawPitchRollConvention) {
  struct Case {
    glm::vec3 euler;
    glm::vec3 forward;
  };
  // Angles are degrees around x, y and z. A yaw of 90 turns forward from +z to +x, and a pitch of
  // +90 turns it down to -y.
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 1}},   {{0, 90, 0}, {1, 0, 0}},  {{0, -90, 0}, {-1, 0, 0}},
      {{90, 0, 0}, {0, -1, 0}}, {{-90, 0, 0}, {0, 1, 0}}, {{0, 180, 0}, {0, 0, -1}},
  };
  World world;
  Transform& t = world.CreateObject("A")->transform();
  for (const Case& c : cases) {
    t.SetLocalEulerAngles(c.euler);
    ExpectNear(t.forward(), c.forward);
  }
}

TEST(Transform, EulerRoundTrips) {
  // The numbers are compared as they are, not modulo 360, so 270 has to come back as 270 and not
  // as -90. No pitch here is at 90 or 270, where yaw and roll can no longer be told apart.
  const glm::vec3 angles[] = {{10, 20, 30}, {0, 270, 0}, {45, 135, 350}, {300, 10, 5}};
  for (const glm::vec3& a : angles) {
    ExpectNear(EulerFromQuaternion(QuaternionFromEuler(a)), a, 1e-2f);
  }
}

TEST(Transform, WorldPlacementComposesThroughParents) {
  World world;
  SceneObject* parent = world.CreateObject("P");
  SceneObject* child = world.CreateObject("C", &parent->transform());
  parent->transform().SetLocalPosition({10, 0, 0});
  parent->transform().SetLocalEulerAngles({0, 90, 0});
  parent->transform().SetLocalScale({2, 2, 2});
  child->transform().SetLocalPosition({0, 0, 1});
  // The child's (0, 0, 1) is scaled to (0, 0, 2), turned by the yaw to (2, 0, 0) and moved by the
  // parent to (12, 0, 0).
  ExpectNear(child->transform().position(), {12, 0, 0});
  ExpectNear(child->transform().forward(), {1, 0, 0});

  // The way back: (10, 4, 0) less the parent's position is (0, 4, 0), the yaw leaves y alone, and
  // the scale of 2 halves it to (0, 2, 0).
  child->transform().SetPosition({10, 4, 0});
  ExpectNear(child->transform().localPosition(), {0, 2, 0});
  ExpectNear(parent->transform().InverseTransformPoint({12, 0, 0}), {0, 0, 1});
}

TEST(Transform, ReparentKeepsWorldOrLocalPlacementAsAsked) {
  World world;
  SceneObject* a = world.CreateObject("A");
  SceneObject* b = world.CreateObject("B");
  SceneObject* item = world.CreateObject("Item");
  a->transform().SetPosition({5, 0, 0});
  item->transform().SetPosition({1, 1, 1});

  // With true the world position is kept and the local one is worked out anew: 1 - 5 gives -4 on
  // x.
  item->transform().SetParent(&a->transform(), true);
  ExpectNear(item->transform().position(), {1, 1, 1});
  ExpectNear(item->transform().localPosition(), {-4, 1, 1});

  // With false the local numbers stay as they are and are now read relative to b.
  item->transform().SetParent(&b->transform(), false);
  ExpectNear(item->transform().localPosition(), {-4, 1, 1});
  EXPECT_EQ(b->transform().GetChild(0), &item->transform());
  EXPECT_EQ(a->transform().childCount(), 0u);
}

TEST(Transform, RefusesCycles) {
  LogCapture log;
  World world;
  SceneObject* a = world.CreateObject("A");
  SceneObject* b = world.CreateObject("B", &a->transform());
  // b is already a child of a, so this would close a loop. Both refused calls must leave a without
  // a parent.
  EXPECT_FALSE(a->transform().SetParent(&b->transform()));
  EXPECT_FALSE(a->transform().SetParent(&a->transform()));
  EXPECT_EQ(a->transform().parent(), nullptr);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "cannot be placed under itself"));
}

TEST(Transform, ChildrenInOrderAndByIndex) {
  World world;
  SceneObject* root = world.CreateObject("Root");
  for (const char* n : {"a", "b", "c"}) world.CreateObject(n, &root->transform());
  Transform& r = root->transform();
  EXPECT_EQ(r.GetChild(1)->gameObject().name(), "b");
  EXPECT_EQ(r.GetChild(3), nullptr);
  // Moves "a" behind its siblings, so the order becomes b, c, a and the later ones shift down by
  // one index.
  r.GetChild(0)->SetAsLastSibling();
  EXPECT_EQ(r.GetChild(2)->gameObject().name(), "a");
  EXPECT_EQ(r.GetChild(2)->GetSiblingIndex(), 2u);
  EXPECT_EQ(r.Find("c"), r.GetChild(1));
}

TEST(Transform, SwitchingParentUpdatesActiveInHierarchy) {
  World world;
  SceneObject* off = world.CreateObject("Off");
  off->SetActive(false);
  SceneObject* item = world.CreateObject("Item");
  item->transform().SetParent(&off->transform());
  // The object's own flag is untouched by the move; the inactive parent alone makes it inactive in
  // the hierarchy, and leaving that parent undoes it.
  EXPECT_TRUE(item->activeSelf());
  EXPECT_FALSE(item->activeInHierarchy());
  item->transform().SetParent(nullptr);
  EXPECT_TRUE(item->activeInHierarchy());
}

TEST(Transform, LookAtPointsForward) {
  World world;
  Transform& t = world.CreateObject("A")->transform();
  t.SetPosition({1, 0, 1});
  // LookAt takes a point in the world, not a direction: from (1, 0, 1) to (1, 0, 5) is straight
  // along +z.
  t.LookAt({1, 0, 5});
  ExpectNear(t.forward(), {0, 0, 1});
  t.LookAt({4, 0, 1});
  ExpectNear(t.forward(), {1, 0, 0});
  ExpectNear(t.up(), {0, 1, 0});
}

}  // namespace
}  // namespace lw
