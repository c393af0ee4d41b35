// Simple motion the designers attach to scene objects, and the marker types scenes may carry.

#include <cmath>

#include <gtest/gtest.h>
#include <glm/glm.hpp>

#include "enemies/registration.h"
#include "enemies/rotate.h"
#include "enemies/rotatee.h"
#include "enemies/simple_cube.h"
#include "platform/core/world.h"
#include "platform/data/registry.h"
#include "platform/input/input.h"
#include "platform/input/input_layer.h"

namespace lw {
namespace {

// Gives each test a fresh world with one loaded scene to hold its objects.
class SceneBehaviourTest : public ::testing::Test {
 protected:
  SceneBehaviourTest() {
    world.scenes().SetBuildList({"Main"});
    world.scenes().LoadSceneNow("Main");
  }

  // The frame time goes to each step, so a test can tell motion per second from motion per frame.
  void Frames(int count, float frameTime = 1.0f / 60.0f) {
    for (int i = 0; i < count; ++i) world.Step(frameTime);
  }

  World world;
};

TEST_F(SceneBehaviourTest, RotateTurnsAboutTheVerticalAtAHundredDegreesAGameSecond) {
  SceneObject* dish = world.CreateObject("Dish");
  // The tilt about x and z is there to show that turning about y leaves the other two angles
  // alone.
  dish->transform().SetEulerAngles({10, 0, 5});
  auto* rotate = dish->AddComponent<Rotate>();
  Frames(1);  // first frame: the angles are taken, then the first turn
  Frames(60);
  // 61 frames of 1/60 s at 100 degrees a second make about 101.67 degrees, the first frame
  // included.
  EXPECT_NEAR(rotate->angle.y, 100.0f * 61.0f / 60.0f, 1e-3f);
  const glm::vec3 seen = dish->transform().eulerAngles();
  EXPECT_NEAR(seen.x, 10.0f, 1e-3f);
  EXPECT_NEAR(seen.z, 5.0f, 1e-3f);
  EXPECT_NEAR(seen.y, std::fmod(rotate->angle.y, 360.0f), 1e-2f);

  // A stopped clock: no turning.
  world.clock().SetSpeed(0.0f);
  const float before = rotate->angle.y;
  Frames(120);
  EXPECT_FLOAT_EQ(rotate->angle.y, before);
  EXPECT_NEAR(dish->transform().eulerAngles().x, 10.0f, 1e-3f);
}

TEST_F(SceneBehaviourTest, RotateeTurnsAboutItsOwnAxisPerFrameWhateverTheFrameRate) {
  struct Case {
    Axis axis;
    float frameTime;
    int frames;
    // Must stay below 180 in length, because the angle measured from the quaternion below cannot
    // exceed that. It is two degrees times the frames: 30 frames give 60.
    glm::vec3 expected;  // degrees after one second, local Euler angles
  };
  // 2 degrees a frame: 120 a second at 60 frames a second, 60 at 30.
  for (const Case& c : {Case{Axis::X_axis, 1.0f / 60.0f, 30, {60, 0, 0}},
                        Case{Axis::Y_axis, 1.0f / 60.0f, 60, {0, 120, 0}},
                        Case{Axis::Y_axis, 1.0f / 30.0f, 30, {0, 60, 0}},
                        Case{Axis::Z_axis, 1.0f / 30.0f, 30, {0, 0, 60}}}) {
    SCOPED_TRACE(static_cast<int>(c.axis));
    SceneObject* o = world.CreateObject("Wheel");
    auto* rotatee = o->AddComponent<Rotatee>();
    rotatee->axis = c.axis;
    rotatee->speed = 2.0f;
    Frames(1);  // added during no frame: its first Update runs in this one
    // Taken after the first frame, so the turn made in that frame is not counted.
    const glm::quat start = o->transform().localRotation();
    Frames(c.frames, c.frameTime);
    // The turn since start, expressed in the object's own axes.
    const glm::quat turned = glm::inverse(start) * o->transform().localRotation();
    // w is the cosine of half the angle: for 60 degrees it is 0.866, whose arc cosine is 30,
    // doubled to 60. The absolute value is taken because q and -q are the same rotation, and the
    // minimum keeps a rounded 1.0000001 from making acos return NaN.
    const float degrees = glm::degrees(2.0f * std::acos(std::min(1.0f, std::abs(turned.w))));
    EXPECT_NEAR(degrees, glm::length(c.expected), 1e-2f);
    const glm::vec3 axis = glm::normalize(glm::vec3(turned.x, turned.y, turned.z));
    // Compared without its sign, since q and -q carry opposite vector parts for one and the same
    // turn.
    EXPECT_NEAR(std::abs(glm::dot(axis, glm::normalize(c.expected))), 1.0f, 1e-4f);
    world.DestroyImmediate(o);
  }
}

TEST_F(SceneBehaviourTest, RotateeDefaultsToTheXAxisAndNoTurn) {
  const Rotatee fresh;
  EXPECT_EQ(fresh.axis, Axis::X_axis);
  EXPECT_EQ(fresh.speed, 0.0f);
}

TEST_F(SceneBehaviourTest, SimpleCubeMovesAlongItsOwnAxesByTheInputAxes) {
  Input& input = world.GetService<Input>();
  SceneObject* cube = world.CreateObject("Cube");
  cube->transform().SetEulerAngles({0, 90, 0});  // its x is the world's -z, its z the world's x
  auto* simple = cube->AddComponent<SimpleCube>();
  EXPECT_EQ(simple->moveSpeed, 5.0f);
  Frames(60);
  EXPECT_NEAR(glm::length(cube->transform().position()), 0.0f, 1e-5f) << "no input, no move";

  input.InjectAxis("Horizontal", 1.0f);
  input.InjectAxis("Vertical", 1.0f);
  // One frame passes before the start is noted, so the result does not depend on whether injected
  // values already count in the frame they are given.
  Frames(1);
  const glm::vec3 start = cube->transform().position();
  Frames(60);
  const glm::vec3 moved = cube->transform().position() - start;
  // 60 frames of 1/60 s at 5 a second make 5 along each own axis. The vertical input moves along
  // the cube's z, which is the world's x, and the horizontal one along its x, the world's -z.
  EXPECT_NEAR(moved.x, 5.0f, 1e-3f);
  EXPECT_NEAR(moved.z, -5.0f, 1e-3f);
  EXPECT_NEAR(moved.y, 0.0f, 1e-5f);
}

TEST_F(SceneBehaviourTest, SimpleCubeReadsTheInputLayerWhenThereIsOne) {
  world.CreateObject("Input")->AddComponent<InputLayer>();
  // Without this the cube could be reading the input service directly and the test would still
  // pass.
  ASSERT_NE(InputLayer::instance, nullptr);
  world.GetService<Input>().InjectAxis("Vertical", -1.0f);
  SceneObject* cube = world.CreateObject("Cube");
  cube->AddComponent<SimpleCube>()->moveSpeed = 2.0f;
  Frames(1);
  const glm::vec3 start = cube->transform().position();
  Frames(30);
  // Half a second at speed 2 with the axis at -1 gives -1.
  EXPECT_NEAR(cube->transform().position().z - start.z, -1.0f, 1e-3f);
}

// Needs no world: only the registry's entries are looked at, and each name must be found exactly
// as spelled here.
TEST(SceneMarkers, RegisterUnderTheirNamesWithoutFields) {
  ComponentRegistry registry;
  RegisterEnemies(registry);
  for (const char* name : {"LeverController", "dialogBox", "rotattor", "ParticalController"}) {
    const TypeInfo* type = registry.Find(name);
    ASSERT_NE(type, nullptr) << name;
    EXPECT_TRUE(type->fields.empty()) << name;
  }
}

}  // namespace
}  // namespace lw
