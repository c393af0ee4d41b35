/*
 * Checks that a waypoint group returns its route as world positions in the right order. Each case
 * is a function that places markers, either listed on the group or parented under it, and returns
 * the points it expects. The shared test body makes a fresh world, runs that function, then
 * compares the whole route and each single point.
 */
#include "platform/nav/waypoint_group.h"

#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/world.h"

namespace lw {
namespace {

struct RouteCase {
  const char* name;
  // Builds a route on `group` and returns the points it should give.
  std::function<std::vector<glm::vec3>(World&, WaypointGroup&)> build;
};

// `at` is a world position even with a parent, so a marker at x = 12 under the route at x = 10 has
// local x = 2.
SceneObject* Marker(World& world, const glm::vec3& at, Transform* parent = nullptr) {
  SceneObject* marker =
      parent ? world.CreateObject("Marker", parent) : world.CreateObject("Marker");
  marker->transform().SetPosition(at);
  return marker;
}

class Routes : public ::testing::TestWithParam<RouteCase> {};

TEST_P(Routes, PointsFollowTheRoute) {
  World world;
  world.scenes().SetBuildList({"Main"});
  world.scenes().LoadSceneNow("Main");
  SceneObject* route = world.CreateObject("Route");
  // Off the origin, so that local positions returned in place of world ones would not match.
  route->transform().SetPosition({10.0f, 0.0f, 0.0f});
  auto* group = route->AddComponent<WaypointGroup>();
  const std::vector<glm::vec3> expected = GetParam().build(world, *group);
  EXPECT_EQ(group->Points(), expected);
  // One at a time gives the same route.
  ASSERT_EQ(group->PointCount(), expected.size());
  // Exact comparison works because the coordinates are small whole numbers. The size check above
  // keeps the index in range.
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(group->PointAt(i), expected[i]);
}

INSTANTIATE_TEST_SUITE_P(
    WaypointGroup, Routes,
    ::testing::Values(
        RouteCase{"ListedOrderNotCreationOrder",
                  [](World& w, WaypointGroup& g) {
                    SceneObject* a = Marker(w, {1, 0, 0});
                    SceneObject* b = Marker(w, {2, 0, 0});
                    SceneObject* c = Marker(w, {3, 0, 5});
                    // `a` is listed twice and must appear twice: repeats are kept.
                    g.waypoints = {c, a, b, a};
                    return std::vector<glm::vec3>{{3, 0, 5}, {1, 0, 0}, {2, 0, 0}, {1, 0, 0}};
                  }},
        RouteCase{"ChildrenInOrderWhenNoneListed",
                  [](World& w, WaypointGroup& g) {
                    Transform& parent = g.transform();
                    Marker(w, {12, 0, 0}, &parent);
                    // Moved after creation, yet still second: order comes from the child order,
                    // not from position.
                    SceneObject* second = Marker(w, {11, 0, 0}, &parent);
                    Marker(w, {10, 0, 4}, &parent);
                    second->transform().SetLocalPosition({0, 0, -3});  // world (10, 0, -3)
                    return std::vector<glm::vec3>{{12, 0, 0}, {10, 0, -3}, {10, 0, 4}};
                  }},
        RouteCase{"ListedBeatsChildren",
                  [](World& w, WaypointGroup& g) {
                    // This child must not show up, since a listed marker replaces the children
                    // entirely.
                    Marker(w, {11, 0, 0}, &g.transform());
                    g.waypoints = {Marker(w, {-4, 0, 0})};
                    return std::vector<glm::vec3>{{-4, 0, 0}};
                  }},
        RouteCase{"DestroyedListedPointsSkipped",
                  [](World& w, WaypointGroup& g) {
                    SceneObject* a = Marker(w, {1, 0, 0});
                    SceneObject* b = Marker(w, {2, 0, 0});
                    SceneObject* c = Marker(w, {3, 0, 0});
                    SceneObject* d = Marker(w, {4, 0, 0});
                    g.waypoints = {a, b, c, d};
                    // Covers both ways of destroying: at once, and through Destroy followed by a
                    // step. The list itself is not edited, so the group has to pass over both
                    // entries.
                    w.DestroyImmediate(b);
                    w.Destroy(d);
                    w.Step();
                    return std::vector<glm::vec3>{{1, 0, 0}, {3, 0, 0}};
                  }},
        RouteCase{"DestroyedChildrenSkipped",
                  [](World& w, WaypointGroup& g) {
                    Marker(w, {11, 0, 0}, &g.transform());
                    // Destroyed between two live siblings, so the points on either side must close
                    // up without a gap.
                    w.DestroyImmediate(Marker(w, {12, 0, 0}, &g.transform()));
                    Marker(w, {13, 0, 0}, &g.transform());
                    return std::vector<glm::vec3>{{11, 0, 0}, {13, 0, 0}};
                  }}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace lw
