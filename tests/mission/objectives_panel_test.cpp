/*
 * Steps the world one frame at a time and checks how the objective announcement opens, types its
 * message and hides. A test completes an objective or calls InitPanel, looks at what changed at
 * once, then records a stretch of frames with Watch. Texts folds that record into the order of
 * distinct label states, and Typed builds the order expected for a message. A five-second watch
 * outlasts a whole show, so a later step can rely on the panel being hidden again.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mission/interaction_panel.h"
#include "tests/mission/objectives_fixture.h"

namespace lw {
namespace {

const std::string kMessage2 = "Congratulation Soldier! \nYour Objective 2 is completed.";

// Follows the panel frame by frame: its scale, and the label whenever it changes.
class Panel : public test::ObjectivesScene {
 protected:
  struct Frame {
    float scale;
    bool shown;
    std::string text;
  };

  // Each sample is taken after its step, so the first frame is the state one frame later; what a
  // call changes at once must be checked before watching.
  std::vector<Frame> Watch(float seconds) {
    std::vector<Frame> frames;
    for (int i = 0; i < static_cast<int>(seconds / kFrame); ++i) {
      world.Step();
      frames.push_back(
          {panel->transform().localScale().x, panel->gameObject().activeSelf(), panelLabel->text});
    }
    return frames;
  }

  // The label's texts in order, each change once.
  static std::vector<std::string> Texts(const std::vector<Frame>& frames) {
    std::vector<std::string> texts;
    for (const Frame& f : frames) {
      // Only neighbours are compared, so a text that comes back is listed again: "", "H", "H", ""
      // gives "", "H", "".
      if (texts.empty() || texts.back() != f.text) texts.push_back(f.text);
    }
    return texts;
  }

  // Empty text comes first for the scale-in and last for the hidden panel, with each prefix
  // between: "Hi" gives "", "H", "Hi", "".
  static std::vector<std::string> Typed(const std::string& message) {
    std::vector<std::string> texts{""};
    for (std::size_t i = 1; i <= message.size(); ++i) texts.push_back(message.substr(0, i));
    texts.push_back("");
    return texts;
  }
};

TEST_F(Panel, ScalesInTypesTheMessageThenHidesAtScaleZero) {
  Build({});
  gm->CompleteObjective(2);
  EXPECT_EQ(panel->message, kMessage2);
  EXPECT_TRUE(panel->isScaling);
  EXPECT_TRUE(panelSound->isPlaying()) << "the panel's sound plays as it opens";

  const std::vector<Frame> frames = Watch(5.0f);
  // Scale-in: growing from zero to exactly 1 in about the smoothing time, before any text.
  std::size_t opened = 0;
  // Exact comparison works because the scale lands on exactly 1. If it never did, opened would
  // reach the frame count and fail the one-second limit below.
  while (opened < frames.size() && frames[opened].scale != 1.0f) {
    EXPECT_TRUE(frames[opened].text.empty());
    if (opened > 0) {
      EXPECT_GE(frames[opened].scale, frames[opened - 1].scale);
    }
    ++opened;
  }
  EXPECT_GT(opened, 3u);
  EXPECT_LT(opened * kFrame, 1.0f);
  EXPECT_FALSE(panel->isScaling);

  // One character every 3 frames (0.05 s), the whole text for a second, then gone.
  EXPECT_EQ(Texts(frames), Typed(kMessage2));
  std::size_t full = opened;
  while (full < frames.size() && frames[full].text != kMessage2) ++full;
  std::size_t hidden = full;
  while (hidden < frames.size() && frames[hidden].shown) ++hidden;
  ASSERT_LT(hidden, frames.size());
  // The first character comes as the opening ends, so 55 characters take 54 gaps of 0.05 s, about
  // 2.7 s.
  EXPECT_NEAR((full - opened) * kFrame, (kMessage2.size() - 1) * 0.05f, 0.1f);
  EXPECT_NEAR((hidden - full) * kFrame, 1.0f + 0.05f, 2 * kFrame);
  EXPECT_EQ(frames[hidden].scale, 0.0f);
  EXPECT_FALSE(panel->isScaling);
  EXPECT_EQ(panel->targetScale, 0.0f);
}

TEST_F(Panel, TheNextAnnouncementScalesInFromZeroAgain) {
  Build({});
  gm->CompleteObjective(1);
  Watch(5.0f);
  ASSERT_FALSE(panel->gameObject().activeSelf());
  gm->CompleteObjective(2);
  world.Step();
  EXPECT_GT(panel->transform().localScale().x, 0.0f);
  EXPECT_LT(panel->transform().localScale().x, 0.5f);
  EXPECT_EQ(Texts(Watch(5.0f)), Typed(kMessage2));
}

TEST_F(Panel, ASecondCompletionWhileShowingReplacesTheMessageButNotTheText) {
  Build({});
  gm->CompleteObjective(1);
  const std::string first = "Congratulation Soldier! \nYour Objective 1 is completed.";
  Watch(0.8f);  // scaled in, typing
  ASSERT_FALSE(panel->isScaling);
  ASSERT_FALSE(panelLabel->text.empty());
  gm->CompleteObjective(2);
  EXPECT_EQ(panel->message, kMessage2);
  EXPECT_FALSE(panel->isScaling) << "the scale-in is not restarted";
  const std::vector<Frame> frames = Watch(5.0f);
  for (const Frame& f : frames) {
    // The two messages first differ at index 40, so a switch to the new text would show once 41
    // characters were typed.
    EXPECT_EQ(first.compare(0, f.text.size(), f.text), 0) << f.text;
    if (f.shown) {
      EXPECT_EQ(f.scale, 1.0f);
    }
  }
  EXPECT_FALSE(panel->gameObject().activeSelf());
}

TEST_F(Panel, NumberZeroIsTypedOverTwoLines) {
  Build({});
  panel->InitPanel(0);
  std::vector<std::string> texts = Texts(Watch(5.0f));
  ASSERT_GE(texts.size(), 2u);
  // The last entry is the emptied label, so the full message is the one before it.
  const std::string full = texts[texts.size() - 2];
  EXPECT_EQ(full, "Congratulation Soldier! \nYour Objective 0 is completed.");
  EXPECT_EQ(full.substr(full.find('\n') + 1), "Your Objective 0 is completed.");
}

TEST_F(Panel, HidingThePanelStopsTheTypewriterAndEmptiesTheLabel) {
  Build({});
  gm->CompleteObjective(1);
  Watch(0.8f);
  ASSERT_FALSE(panelLabel->text.empty());
  panel->gameObject().SetActive(false);
  EXPECT_TRUE(panelLabel->text.empty());
  EXPECT_EQ(panel->targetScale, 0.0f);
  for (const Frame& f : Watch(3.0f)) EXPECT_TRUE(f.text.empty());
}

TEST_F(Panel, ManagerGoneWhileTypingLeavesThePanelToHideItself) {
  Build({});
  gm->CompleteObjective(1);
  Watch(0.8f);
  world.DestroyImmediate(&gm->gameObject());
  const std::vector<Frame> frames = Watch(5.0f);  // under ASan the routine must not read `gm`
  EXPECT_FALSE(frames.back().shown);
  EXPECT_TRUE(frames.back().text.empty());
}

TEST_F(Panel, WithoutAManagerThePanelStaysUpAndSaysWhy) {
  Build({});
  world.DestroyImmediate(&gm->gameObject());
  panel->InitPanel(3);
  Watch(1.0f);
  EXPECT_TRUE(panel->gameObject().activeSelf());
  EXPECT_EQ(panel->transform().localScale().x, 1.0f);
  // One line over a whole second of frames means the missing manager is not reported again each
  // frame.
  EXPECT_EQ(log.CountContaining("myGameManager.Instance"), 1u);
}

TEST(PanelTolerance, IsApproximatelyIsStrict) {
  struct Case {
    float a, b, tolerance;
    bool expected;
  };
  // The last case has difference 0 and tolerance 0; 0 is not less than 0, so even equal values
  // fail.
  for (const Case& c : {Case{1.0f, 1.005f, 0.01f, true}, Case{1.0f, 1.02f, 0.01f, false},
                        Case{0.0f, -0.009f, 0.01f, true}, Case{0.5f, 0.5f, 0.0f, false}}) {
    EXPECT_EQ(InteractionPanel::IsApproximately(c.a, c.b, c.tolerance), c.expected)
        << c.a << " " << c.b << " " << c.tolerance;
  }
}

}  // namespace
}  // namespace lw
