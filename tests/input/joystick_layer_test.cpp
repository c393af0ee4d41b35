/*
 * Tests the components that sit between a scene and the Input service: a joystick on the screen
 * that turns a drag into axis values, a layer object that forwards axes through a single shared
 * instance, and the registration that lets scene data create both by name. The joystick is driven
 * by calling Press, Drag and Release directly, and its effect is read back from Input after a
 * step. That way the tests cover the path from the drag to the axis and not just the stick's own
 * state.
 */
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/data/registry.h"
#include "platform/input/input.h"
#include "platform/input/input_layer.h"
#include "platform/input/onscreen_joystick.h"
#include "platform/input/registration.h"

namespace lw {
namespace {

class SceneTest : public ::testing::Test {
 protected:
  // The tests create objects, so a scene is loaded first. A failed assertion here keeps the test
  // body from running.
  void SetUp() override {
    world.scenes().SetBuildList({"Main"});
    ASSERT_TRUE(world.scenes().LoadSceneNow("Main"));
  }
  // Reads the default axis pair from Input, not from the joystick.
  glm::vec2 Axes() { return {input.GetAxis("Horizontal"), input.GetAxis("Vertical")}; }

  World world;
  Input& input = world.GetService<Input>();
};

// --- on-screen joystick ------------------------------------------------------------------------

struct DragCase {
  const char* name;
  glm::vec2 to;  // from a press at (200, 200), radius 80
  glm::vec2 expected;
};

class JoystickDrag : public SceneTest, public ::testing::WithParamInterface<DragCase> {};

// Uses the component's defaults: axes Horizontal and Vertical, radius 80.
TEST_P(JoystickDrag, OffsetOverRadiusInsideTheUnitCircle) {
  auto* stick = world.CreateObject("Stick")->AddComponent<OnScreenJoystick>();
  stick->Press({200.0f, 200.0f});
  stick->Drag(GetParam().to);
  world.Step();
  const glm::vec2 got = Axes();
  // Compared with a tolerance because drags past the rim are scaled back by a computed length.
  EXPECT_NEAR(got.x, GetParam().expected.x, 1e-5f);
  EXPECT_NEAR(got.y, GetParam().expected.y, 1e-5f);
}

// Both parts of a unit vector at 45 degrees, about 0.7071.
const float kDiagonal = std::sqrt(0.5f);
// The value is the offset divided by the radius: (232, 224) is (32, 24) from the press, so (0.4,
// 0.3). Past the rim the direction is kept and the length becomes 1: (260, 260) gives (0.75,
// 0.75), about 1.06 long, so each part shrinks to 0.7071. Limiting each axis by itself would
// wrongly leave 0.75.
const DragCase kDragCases[] = {
    {"Centre", {200.0f, 200.0f}, {0.0f, 0.0f}},
    {"HalfRight", {240.0f, 200.0f}, {0.5f, 0.0f}},
    {"QuarterDown", {200.0f, 180.0f}, {0.0f, -0.25f}},
    {"InsideDiagonal", {232.0f, 224.0f}, {0.4f, 0.3f}},
    {"FarUpIsFullUp", {200.0f, 600.0f}, {0.0f, 1.0f}},
    {"JustPastTheRimDiagonal", {260.0f, 260.0f}, {kDiagonal, kDiagonal}},
    {"FarDiagonalStaysOnTheCircle", {0.0f, 0.0f}, {-kDiagonal, -kDiagonal}},
};

INSTANTIATE_TEST_SUITE_P(Input, JoystickDrag, ::testing::ValuesIn(kDragCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(SceneTest, JoystickReleaseAndSwitchOffReturnToZero) {
  auto* stick = world.CreateObject("Stick")->AddComponent<OnScreenJoystick>();
  stick->Press({100.0f, 100.0f});
  stick->Drag({140.0f, 60.0f});
  world.Step();
  // The offset (40, -40) over a radius of 80.
  EXPECT_EQ(Axes(), glm::vec2(0.5f, -0.5f));
  stick->Release();
  world.Step();
  EXPECT_EQ(Axes(), glm::vec2(0.0f));
  stick->Drag({180.0f, 100.0f});  // not pressed: ignored
  world.Step();
  EXPECT_EQ(Axes(), glm::vec2(0.0f));

  stick->Press({100.0f, 100.0f});
  stick->Drag({100.0f, 180.0f});
  world.Step();
  EXPECT_EQ(Axes(), glm::vec2(0.0f, 1.0f));
  // Injected axis values hold until replaced, so a stick switched off while pressed has to send
  // zero itself, or the player would keep walking. It also has to forget the press.
  stick->gameObject().SetActive(false);
  world.Step();
  EXPECT_EQ(Axes(), glm::vec2(0.0f));
  EXPECT_FALSE(stick->pressed());
}

TEST_F(SceneTest, JoystickDrivesItsOwnAxesAndReleasesRenamedOnes) {
  auto* look = world.CreateObject("Look")->AddComponent<OnScreenJoystick>();
  look->axisX = "LookX";
  look->axisY = "LookY";
  // Half the default radius, so the drag of 20 below reads 0.5.
  look->radius = 40.0f;
  look->Press({0.0f, 0.0f});
  look->Drag({20.0f, 0.0f});
  world.Step();
  EXPECT_FLOAT_EQ(input.GetAxis("LookX"), 0.5f);
  EXPECT_EQ(Axes(), glm::vec2(0.0f));

  // The stick must set the axis it drove before to zero, as nobody else would clear LookX. LookY
  // keeps its name and reads 40 / 40 = 1.
  look->axisX = "Horizontal";  // renamed while held
  look->Drag({0.0f, 40.0f});
  world.Step();
  EXPECT_EQ(input.GetAxis("LookX"), 0.0f);
  EXPECT_FLOAT_EQ(input.GetAxis("LookY"), 1.0f);
}

TEST_F(SceneTest, KeysStillWinOverASmallerJoystick) {
  auto* stick = world.CreateObject("Stick")->AddComponent<OnScreenJoystick>();
  input.InjectKeyDown("LeftArrow");
  stick->Press({0.0f, 0.0f});
  stick->Drag({40.0f, 0.0f});
  world.Step();
  // The stick gives 40 / 80 = 0.5 and the key -1. The larger one wins whole; a sum would read
  // -0.5.
  EXPECT_EQ(input.GetAxis("Horizontal"), -1.0f);
}

// --- input layer ---------------------------------------------------------------------------

TEST_F(SceneTest, InputLayerKeepsOneInstanceAndForwardsAxes) {
  // The instance pointer is static and outlives a World, so the test first makes sure that none is
  // left from before.
  ASSERT_EQ(InputLayer::instance, nullptr);
  LogCapture log;
  SceneObject* first = world.CreateObject("Layer");
  auto* layer = first->AddComponent<InputLayer>();
  SceneObject* second = world.CreateObject("Copy");
  // The second layer must step back in favour of the first. Its removal is checked after the step
  // below.
  second->AddComponent<InputLayer>();
  EXPECT_EQ(InputLayer::instance, layer);
  input.InjectAxis("Horizontal", -0.25f);
  input.InjectKeyDown("W");
  world.Step();

  EXPECT_EQ(second->GetComponent<InputLayer>(), nullptr);
  EXPECT_EQ(second->name(), "Copy");  // only the component goes, not its object
  EXPECT_TRUE(log.Contains(LogLevel::Info, "InputLayer"));
  EXPECT_EQ(InputLayer::instance, layer);
  EXPECT_EQ(layer->GetAxis("Horizontal"), -0.25f);
  EXPECT_EQ(layer->GetAxis("Vertical"), 1.0f);

  // Destroying the holder has to clear the static pointer. Otherwise it would dangle, and the next
  // layer would take itself for a duplicate.
  world.DestroyImmediate(first);
  EXPECT_EQ(InputLayer::instance, nullptr);
  auto* next = world.CreateObject("Next")->AddComponent<InputLayer>();
  EXPECT_EQ(InputLayer::instance, next);
}

// --- registration ----------------------------------------------------------------------------

TEST_F(SceneTest, RegisteredJoystickHasItsDefaultsAndTakesSceneFields) {
  // Starts empty, so the component names found below come from RegisterInput.
  ComponentRegistry registry;
  RegisterInput(registry);
  SceneObject* object = world.CreateObject("Stick");
  Component* made = registry.AddComponent(*object, "OnScreenJoystick");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(registry.GetField(*made, "axisX"), Json("Horizontal"));
  EXPECT_EQ(registry.GetField(*made, "axisY"), Json("Vertical"));
  EXPECT_EQ(registry.GetField(*made, "radius"), Json(80.0f));

  std::vector<std::string> errors;
  EXPECT_TRUE(registry.SetField(*made, "radius", Json(40.0f), FieldContext{}, errors));
  // Reads the member directly to show that the registry wrote into the component itself.
  EXPECT_EQ(static_cast<OnScreenJoystick*>(made)->radius, 40.0f);
  EXPECT_NE(registry.AddComponent(*object, "InputLayer"), nullptr);
}

}  // namespace
}  // namespace lw
