#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/ui/ui_fixture.h"

namespace lw {
namespace {

// Writes down the pointer events it gets, like a stick or a held fire button would use them.
class PadRecorder : public Component, public PointerTarget {
 public:
  void OnPointerDown(glm::vec2 p) override { events.push_back("down " + At(p)); }
  void OnDrag(glm::vec2 p) override { events.push_back("drag " + At(p)); }
  void OnPointerUp(glm::vec2 p) override { events.push_back("up " + At(p)); }
  void OnPointerClick() override { events.push_back("click"); }
  std::vector<std::string> events;

 private:
  static std::string At(glm::vec2 p) {
    return std::to_string(static_cast<int>(p.x)) + "," + std::to_string(static_cast<int>(p.y));
  }
};

class MultiTouchTest : public test::UiFixture {
 protected:
  MultiTouchTest() {
    SceneObject* canvas = MakeCanvas("HUD");
    // Bottom left of a 1280x720 screen: the stick; bottom right: a button.
    stick = MakeRect(canvas, "Stick", At({-490, -210}, {200, 200}));  // centre (150, 150)
    stick->AddComponent<Image>();
    pad = stick->AddComponent<PadRecorder>();
    button = MakeButton(canvas, "Fire", At({490, -210}));  // centre (1130, 150)
    clicks = CountClicks(button);
    world.Step();
  }
  SceneObject* stick = nullptr;
  PadRecorder* pad = nullptr;
  SceneObject* button = nullptr;
  int* clicks = nullptr;
};

TEST_F(MultiTouchTest, SecondFingerClicksAButtonWhileTheFirstHoldsTheStick) {
  input->InjectTouchDown(1, {150, 150});
  world.Step();
  EXPECT_EQ(ui->pressed(), stick) << "the first finger is the pointer";
  input->InjectTouchMove(1, {200, 150});
  world.Step();

  input->InjectTouchDown(2, {1130, 150});
  input->InjectTouchMove(1, {210, 160});
  world.Step();
  EXPECT_EQ(ui->PressedByTouch(2), button);
  EXPECT_TRUE(button->GetComponent<Button>()->pressed());
  EXPECT_EQ(ui->pressed(), stick) << "the stick keeps its finger";
  input->InjectTouchUp(2, {1130, 150});
  world.Step();
  EXPECT_EQ(*clicks, 1);
  EXPECT_FALSE(button->GetComponent<Button>()->pressed());

  input->InjectTouchMove(1, {220, 150});
  world.Step();
  input->InjectTouchUp(1, {220, 150});
  world.Step();
  // The pointer's drag repeats while it is held, moving or not.
  const std::vector<std::string> expected = {"down 150,150", "drag 200,150", "drag 210,160",
                                             "drag 210,160", "drag 220,150", "up 220,150",
                                             "click"};
  EXPECT_EQ(pad->events, expected) << "the button's finger never reached the stick";
  EXPECT_EQ(*clicks, 1);
}

TEST_F(MultiTouchTest, ExtraFingersAreRoutedByWhereTheyLanded) {
  input->InjectTouchDown(1, {640, 500});  // open screen: the pointer, on nothing
  input->InjectTouchDown(2, {150, 150});  // the stick, as a second finger
  world.Step();
  EXPECT_EQ(ui->pressed(), nullptr);
  EXPECT_FALSE(ui->TouchOnControl(1));
  EXPECT_TRUE(ui->TouchOnControl(2));
  input->InjectTouchMove(2, {180, 150});
  input->InjectTouchMove(1, {700, 500});
  world.Step();
  EXPECT_EQ(pad->events, (std::vector<std::string>{"down 150,150", "drag 180,150"}));

  // A finger that slides off the button before lifting does not click it.
  input->InjectTouchDown(3, {1130, 150});
  world.Step();
  input->InjectTouchMove(3, {900, 400});
  world.Step();
  input->InjectTouchUp(3, {900, 400});
  world.Step();
  EXPECT_EQ(*clicks, 0);
  EXPECT_FALSE(button->GetComponent<Button>()->pressed());

  // Still known as the stick's finger in the frame it lifts, so the game does not look with it;
  // forgotten once it has gone.
  input->InjectTouchUp(2, {180, 150});
  world.Step();
  EXPECT_TRUE(ui->TouchOnControl(2));
  world.Step();
  EXPECT_FALSE(ui->TouchOnControl(2));
  EXPECT_EQ(pad->events.back(), "click");
}

TEST_F(MultiTouchTest, AWidgetRemovedUnderAFingerIsNotCalledAgain) {
  input->InjectTouchDown(1, {640, 500});
  input->InjectTouchDown(2, {150, 150});
  world.Step();
  world.DestroyImmediate(stick);
  input->InjectTouchMove(2, {180, 150});
  world.Step();
  input->InjectTouchUp(2, {180, 150});
  world.Step();
  EXPECT_EQ(ui->PressedByTouch(2), nullptr);
}

}  // namespace
}  // namespace lw
