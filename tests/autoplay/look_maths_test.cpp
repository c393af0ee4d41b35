/*
 * Checks the bot's aiming sums, first against the player and then alone. For each case
 * MouseMotionForTurn works out the pixels for a turn, Input receives them, one frame is stepped,
 * and the view must end on the point. This holds only if LookResponse carries the same
 * sensitivity, scale and settings that the player uses. The second test pins the angle helpers:
 * their signs, the folding of differences, and a view that cannot turn.
 */
#include "app/autoplay/look_maths.h"

#include <cmath>

#include <gtest/gtest.h>

#include "platform/input/input.h"
#include "tests/kits/fps/fps_fixture.h"

namespace lw::autoplay {
namespace {

// The real first-person player answers the mouse motion the bot works out: after one frame
// its view looks at the point.
class LookMathsTest : public test::FpsScene {
 protected:
  LookMathsTest() : input(world.GetService<Input>()), player(AddPlayer({0, 0, 0})) {
    input.SetCursorLocked(true);
    Run(0.2f);
  }
  glm::vec3 Eye() const { return player.camera->transform().position(); }
  glm::vec3 Forward() const { return player.camera->transform().forward(); }

  Input& input;
  test::Player player;
};

TEST_F(LookMathsTest, OneFrameOfTheMotionTurnsTheViewOntoThePoint) {
  struct Case {
    const char* what;
    float sensitivity;
    float scopedSensitivity;
    int invertY;
    float lookScale;   // the scope's slow-down, as the weapon manager sets it
    float startYaw;    // the body's heading before the turn
    glm::vec3 offset;  // the point, from the eye
  };
  // In the last case the point lies at a yaw of about -170.5 degrees. From 170 the plain
  // difference is -340.5, which folds to a turn of 19.5 the other way.
  const Case cases[] = {
      {"defaults, to the right and up", 1.0f, 1.0f, 0, 1.0f, 0.0f, {5, 2, 5}},
      {"fast, behind and below", 3.0f, 1.0f, 0, 1.0f, 0.0f, {-1, -1.5f, -6}},
      {"slow and inverted", 0.4f, 1.0f, 1, 1.0f, 30.0f, {2, 3, 8}},
      {"zoomed, with the scoped factor", 1.0f, 2.5f, 0, 0.25f, 0.0f, {0.5f, 0.2f, 60}},
      {"across the back, the short way", 1.0f, 1.0f, 0, 1.0f, 170.0f, {-1, 0, -6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The preferences must be written before LookSettings::Read below, so that the response takes
    // this case's values and not the last one's.
    prefs->SetFloat("sensitivity", c.sensitivity);
    prefs->SetFloat("scopedSensitivity", c.scopedSensitivity);
    prefs->SetInt("invertY", c.invertY);
    player.movement->lookScale = c.lookScale;
    // The case before left the view turned. The body holds the heading and the camera the tilt, so
    // both are set anew.
    player.object->transform().SetEulerAngles({0, c.startYaw, 0});
    player.camera->transform().SetLocalEulerAngles({0, 0, 0});

    LookResponse response;
    response.lookSensitivity = player.movement->lookSensitivity;
    response.lookScale = c.lookScale;
    response.settings = LookSettings::Read(prefs);
    const glm::vec3 point = Eye() + c.offset;
    const glm::vec2 pixels =
        MouseMotionForTurn(AnglesOf(Forward()), AnglesTowards(Eye(), point), response);
    input.InjectMouseDelta(pixels);
    world.Step(kFrame);

    // Rounding can lift the dot product of two unit vectors just above 1, where acos gives no
    // number; hence the clamp.
    const float off = glm::degrees(
        std::acos(std::clamp(glm::dot(Forward(), glm::normalize(point - Eye())), -1.0f, 1.0f)));
    EXPECT_LT(off, 0.1f) << "degrees off the point";
    // The short way round: never more than half a turn of motion.
    EXPECT_LE(std::abs(response.DegreesFor({pixels.x, 0}).x), 180.0f);
  }
}

TEST(LookMaths, AnglesFoldAndPointTheEngineWay) {
  EXPECT_NEAR(AnglesOf({1, 0, 0}).yaw, 90.0f, 1e-4f);
  EXPECT_NEAR(AnglesOf({0, -1, 1}).pitch, 45.0f, 1e-4f) << "down is positive pitch";
  // -170 less 170 is -340, and adding a full turn gives 20. The sign tells which way to turn.
  EXPECT_NEAR(AngleBetween(170.0f, -170.0f), 20.0f, 1e-4f);
  EXPECT_NEAR(AngleBetween(-170.0f, 170.0f), -20.0f, 1e-4f);
  // Straight up has no heading, so the yaw must be exactly 0 and not some leftover of rounding.
  const ViewAngles straightUp = AnglesOf({0, 1, 0});
  EXPECT_NEAR(straightUp.pitch, -90.0f, 1e-4f);
  EXPECT_EQ(straightUp.yaw, 0.0f);
  LookResponse frozen;
  frozen.lookSensitivity = 0.0f;
  EXPECT_EQ(MouseMotionForTurn({0, 0}, {90, 10}, frozen), glm::vec2(0.0f))
      << "a view that cannot turn asks for no motion";
}

}  // namespace
}  // namespace lw::autoplay
