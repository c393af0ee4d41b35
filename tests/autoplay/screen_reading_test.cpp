/*
 * Checks what the bot learns from the texts on screen alone. ScreenReader finds the texts in the
 * world, and ObjectiveLog compares one reading with the next and writes a line for each objective
 * newly done, stamped with the time it was given. The tests set texts or hide objects and then
 * read again, so each Observe call stands for one look at the screen. The last test covers the
 * results panel: won or failed, its title and its message.
 */
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "app/autoplay/objective_log.h"
#include "app/autoplay/screen_reader.h"
#include "mission/objective_guide.h"
#include "platform/core/world.h"
#include "platform/ui/widgets.h"

namespace lw::autoplay {
namespace {

// A bare screen: the heads-up banner, rows of an objective screen and a results panel, made of
// plain texts as the scenes make them. Nothing is stepped: only what is shown is read.
class ScreenReadingTest : public ::testing::Test {
 protected:
  ScreenReadingTest() {
    world.scenes().SetBuildList({"Main"});
    world.scenes().LoadSceneNow("Main");
    SceneObject* hud = world.CreateObject("HUD");
    guide = hud->AddComponent<ObjectiveGuide>();
    banner = AddText("Banner", hud, "");
    guide->objectiveText = banner;
  }
  // A null parent puts the text at the root of the scene.
  Text* AddText(const char* name, SceneObject* parent, const std::string& text) {
    SceneObject* o = world.CreateObject(name, parent ? &parent->transform() : nullptr);
    auto* t = o->AddComponent<Text>();
    t->text = text;
    return t;
  }
  // One row of the objective screen: heading, description, status.
  void AddRow(int number, const std::string& description, bool done) {
    SceneObject* row = world.CreateObject("Row");
    AddText("Heading", row, "Objective : " + std::to_string(number));
    AddText("Description", row, description);
    AddText("Status", row, done ? "COMPLETED." : "INCOMPLETE.");
  }

  World world;
  // Takes `world` when it is built, so it must come after it.
  ScreenReader screen{world};
  ObjectiveGuide* guide = nullptr;
  Text* banner = nullptr;
  std::ostringstream out;
};

TEST_F(ScreenReadingTest, TheBannerMovingOnAndTheRowsTellWhatIsDone) {
  ObjectiveLog log(out);
  banner->text = "Objective 1: Reach the gate.";
  log.Observe(screen, 1.0);
  EXPECT_EQ(out.str(), "");
  banner->text = "Objective 2: Take the map.";
  // The banner moving from 1 to 2 is the only sign that 1 is done. The time 5.26 is printed with
  // one decimal, as 5.3.
  log.Observe(screen, 5.26);
  EXPECT_EQ(out.str(), "objective 1 done: Reach the gate. (5.3 s)\n");

  // Done out of turn: only the rows show it, once.
  out.str("");
  AddRow(2, "Take the map.", false);
  AddRow(3, "Shoot the cameras.", true);
  // The first look reports row 3 with its own time; the second sees the same row and must stay
  // silent.
  log.Observe(screen, 7.0);
  log.Observe(screen, 8.0);
  EXPECT_EQ(out.str(), "objective 3 done: Shoot the cameras. (7.0 s)\n");

  // The win leaves nothing open, and nothing is said twice.
  out.str("");
  banner->text = "";
  // Objective 2 was the only one still open, so the win closes it. The count of 3 is made up of
  // one told by the banner, one by its row and one by the win.
  log.MissionWon(9.0);
  EXPECT_EQ(out.str(), "objective 2 done: Take the map. (9.0 s)\n");
  EXPECT_EQ(log.doneCount(), 3);
  EXPECT_FALSE(log.anyOpen());
}

TEST_F(ScreenReadingTest, ABannerThatSkipsAheadMarksEveryEarlierOneDone) {
  ObjectiveLog log(out);
  AddRow(1, "Reach the gate.", false);
  AddRow(2, "Take the map.", false);
  AddRow(3, "Open the door.", false);
  banner->text = "Objective 1: Reach the gate.";
  // This look is the only chance to learn the text of objective 2, which never appears on the
  // banner.
  log.Observe(screen, 1.0);
  out.str("");
  // With the status texts hidden, the rows can no longer tell what is done, so the answer must
  // come from the banner's jump from 1 to 3.
  for (Text* t : world.FindAll<Text>()) {
    if (t->text == "INCOMPLETE.") t->gameObject().SetActive(false);  // the screen closes
  }
  banner->text = "Objective 3: Open the door.";
  log.Observe(screen, 4.0);
  EXPECT_EQ(out.str(),
            "objective 1 done: Reach the gate. (4.0 s)\nobjective 2 done: Take the map. (4.0 s)\n");
}

TEST_F(ScreenReadingTest, TheResultsScreenSaysWonOrFailedAndWhy) {
  struct Case {
    const char* title;
    bool won;
  };
  for (const Case& c : {Case{"Game Finished", true}, Case{"MISSION COMPLETE", true},
                        Case{"Game Over", false}, Case{"MISSION FAILED", false}}) {
    SCOPED_TRACE(c.title);
    // From the second round on, the last panel still exists but is switched off, so this also
    // shows that hidden results do not count.
    EXPECT_FALSE(screen.Result()) << "no results before they show";
    SceneObject* panel = world.CreateObject("Results");
    AddText("Title", panel, c.title);
    AddText("Message", panel, "The landing went wrong.");
    // The label is longer than the message, so a reader that simply took the longest text would be
    // caught here.
    SceneObject* replay = world.CreateObject("Replay", &panel->transform());
    replay->AddComponent<Button>();
    AddText("Label", replay, "PLAY AGAIN, AND THIS TIME DO IT PROPERLY");
    auto result = screen.Result();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->won, c.won);
    EXPECT_EQ(result->title, c.title);
    EXPECT_EQ(result->message, "The landing went wrong.") << "a button's label is no message";
    panel->SetActive(false);
  }
}

}  // namespace
}  // namespace lw::autoplay
