/*
 * Checks subtitles from the text of a SubRip file to the line on the screen. The first tests parse
 * text into cues and look cues up by time with no world at all. The fixture's tests then step a
 * world at 60 frames a second, with a film and its subtitles in it, and read back what the shared
 * caption line shows. The film's lines follow the film's own clock, while plain captions follow
 * the game clock.
 */
#include "platform/render/subtitles.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/prefs/preference_store.h"
#include "platform/render/font.h"
#include "tests/support/temp_dir.h"

namespace lw {
namespace {

TEST(SubRip, ReadsBlocksAndSkipsBadOnes) {
  // The blocks mix a byte order mark, both kinds of line ending, a missing number and dots for
  // commas, all of which are accepted. The later cue comes first in the text, so the expected
  // order shows that cues are sorted by start.
  const std::string text =
      "\xEF\xBB\xBF"
      "2\r\n00:00:05,000 --> 00:00:06,500\r\nSecond\r\n\r\n"
      "1\n00:00:01,250 --> 00:00:03,000\nFirst line\nand its second\n\n"
      "00:01:00.000 --> 00:01:02.000\nno number, dots\n\n"
      "4\n00:00:09,000 -> 00:00:10,000\nno arrow\n\n"
      "5\n00:00:09,000 --> 00:00:08,000\nbackwards\n\n"
      "6\n00:00:09,000 --> 00:61:00,000\nbad minutes\n";
  std::vector<std::string> errors;
  const auto cues = ParseSubRip(text, errors);
  ASSERT_EQ(cues.size(), 3u);
  EXPECT_DOUBLE_EQ(cues[0].start, 1.25);
  EXPECT_DOUBLE_EQ(cues[0].end, 3.0);
  EXPECT_EQ(cues[0].text, "First line\nand its second");
  EXPECT_EQ(cues[1].text, "Second");
  EXPECT_DOUBLE_EQ(cues[2].start, 60.0);
  // One error for each rejected block, in the order of the text; a bad block does not stop the
  // reading of the others.
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_NE(errors[0].find("no \"start --> end\""), std::string::npos);
  EXPECT_NE(errors[1].find("ends before it starts"), std::string::npos);
  EXPECT_NE(errors[2].find("hh:mm:ss,mmm"), std::string::npos);
}

TEST(SubRip, OddInputGivesNoCuesAndNoCrash) {
  for (const char* text : {"", "\n\n\n", "1", "-->", "1\n-->\n", "1\n00:00:01 --> 00:00:02\nx",
                           "\xEF\xBB", "1\n99999999999:00:00,000 --> 0:0:0,1\n"}) {
    SCOPED_TRACE(text);
    std::vector<std::string> errors;
    EXPECT_TRUE(ParseSubRip(text, errors).empty());
  }
  // A timing line with no text is a cue that shows nothing.
  std::vector<std::string> errors;
  const auto cues = ParseSubRip("00:00:01,000 --> 00:00:02,000\n", errors);
  ASSERT_EQ(cues.size(), 1u);
  EXPECT_EQ(cues[0].text, "");
}

TEST(SubRip, CueIsShownFromItsStartUntilItsEnd) {
  // A cue holds its start but not its end: at 1.0 the first is shown, at 2.0 it is gone.
  const std::vector<SubtitleCue> cues = {{1.0, 2.0, "a"}, {3.0, 4.0, "b"}};
  struct Case {
    double time;
    const char* want;  // null: nothing shown
  };
  const Case cases[] = {{0.99, nullptr}, {1.0, "a"}, {1.99, "a"},
                        {2.0, nullptr},  {3.5, "b"}, {4.0, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    const SubtitleCue* cue = CueAt(cues, c.time);
    if (!c.want) {
      EXPECT_EQ(cue, nullptr);
    } else {
      ASSERT_NE(cue, nullptr);
      EXPECT_EQ(cue->text, c.want);
    }
  }
}

TEST(SubRip, TheIntroFilmsSubtitlesRead) {
  const auto film = BuiltInFontFolder().parent_path() / "films" / "outpost_intro.ogv";
  std::ifstream in(SubtitleFileFor(film));
  ASSERT_TRUE(in) << SubtitleFileFor(film);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> errors;
  const auto cues = ParseSubRip(text, errors);
  // The streamed message is evaluated only when the expectation fails, so front() is never called
  // on an empty list.
  EXPECT_TRUE(errors.empty()) << errors.front();
  ASSERT_FALSE(cues.empty());
  EXPECT_LE(cues.back().end, 6.0) << "the film is 6 s long";
}

class SubtitleTest : public ::testing::Test {
 protected:
  SubtitleTest() : store(PreferenceStore::OpenInMemory()) {
    world.AddService(store);
    world.MakeCurrent();
  }
  VideoPlayer* MakeFilm(double length) {
    SceneObject* host = world.CreateObject("Film");
    // The object stays inactive until the clip and the cues are set, so neither component goes
    // live half filled in.
    host->SetActive(false);
    auto* player = host->AddComponent<VideoPlayer>();
    player->clip = VideoClip::Make("film", length, 30.0);
    subtitles = host->AddComponent<Subtitles>();
    subtitles->SetCues({{0.5, 1.0, "Hold the ridge."}, {1.5, 2.0, "Watch the road."}});
    host->SetActive(true);
    return player;
  }
  // Frames of 1/60 s.
  void Seconds(double s) {
    // Adding 0.5 rounds to the nearest frame, so 0.9 s gives 54 steps even if the product falls
    // just short of 54.
    for (int i = 0; i < static_cast<int>(s * 60.0 + 0.5); ++i) world.Step();
  }
  std::string Shown() {
    Captions* captions = world.FindFirst<Captions>();
    return captions ? captions->shown() : std::string("(no caption line)");
  }

  std::shared_ptr<PreferenceStore> store;
  World world;
  Subtitles* subtitles = nullptr;
};

TEST_F(SubtitleTest, FollowTheFilmsClockSoAPauseHoldsTheLine) {
  VideoPlayer* film = MakeFilm(3.0);
  Seconds(0.25);
  EXPECT_EQ(Shown(), "(no caption line)") << "nothing to show yet, nothing made";
  Seconds(0.5);  // 0.75 s in
  EXPECT_EQ(Shown(), "Hold the ridge.");
  film->Pause();
  // On the game clock this would be 2.75 s in, past both cues, so a held line proves the film's
  // clock is used.
  Seconds(2.0);  // the game goes on, the film does not
  EXPECT_EQ(Shown(), "Hold the ridge.");
  film->Play();
  Seconds(0.5);  // 1.25 s into the film: between lines
  EXPECT_EQ(Shown(), "");
  Seconds(0.5);
  EXPECT_EQ(Shown(), "Watch the road.");
  film->gameObject().SetActive(false);  // the film's screen goes: so does its line
  world.Step();
  EXPECT_EQ(Shown(), "");
}

TEST_F(SubtitleTest, PreferenceOffShowsNeitherSubtitlesNorCaptions) {
  store->SetInt(std::string(kSubtitlesPreference), 0);
  MakeFilm(3.0);
  Captions::In(world).Show("Objective complete");
  Seconds(0.75);
  EXPECT_EQ(Shown(), "");
  store->SetInt(std::string(kSubtitlesPreference), 1);
  // One step is enough for the changed preference to take effect; the film is then about 0.77 s
  // in, still within its first cue.
  world.Step();
  EXPECT_EQ(Shown(), "Hold the ridge.");  // the film's line wins over a caption
}

TEST_F(SubtitleTest, CaptionStandsForItsTimeOnTheGameClock) {
  Captions& captions = Captions::In(world);
  EXPECT_EQ(&Captions::In(world), &captions);  // one caption line
  ASSERT_NE(captions.label(), nullptr);
  captions.Show("Objective 1 is completed.", 1.0f);
  Seconds(0.9);
  EXPECT_EQ(captions.shown(), "Objective 1 is completed.");
  world.clock().SetSpeed(0.0f);  // a paused game holds it
  Seconds(1.0);
  EXPECT_EQ(captions.shown(), "Objective 1 is completed.");
  world.clock().SetSpeed(1.0f);
  // The caption has now had 1.1 s of running time against its 1 s; the paused second did not
  // count.
  Seconds(0.2);
  EXPECT_EQ(captions.shown(), "");
}

TEST_F(SubtitleTest, CuesComeFromTheSrtBesideTheFilm) {
  test::ScratchDir dir("lw-subtitles-test");
  // Each temporary stream closes at the end of its statement, so both files are complete before
  // the clip is loaded.
  std::ofstream(dir.path() / "film.ogv") << "not a film";
  std::ofstream(dir.path() / "film.srt") << "1\n00:00:00,000 --> 00:00:01,000\nFrom the file\n";
  SceneObject* host = world.CreateObject("Film");
  auto* player = host->AddComponent<VideoPlayer>();
  LogCapture log;  // the broken film itself is warned about
  player->clip = VideoClip::Load(dir.path() / "film.ogv", "film.ogv");
  auto* own = host->AddComponent<Subtitles>();
  // No cues are set by hand here; after one step they have been read from the file with the film's
  // name and the srt ending.
  world.Step();
  ASSERT_EQ(own->cues().size(), 1u);
  EXPECT_EQ(own->cues()[0].text, "From the file");
}

}  // namespace
}  // namespace lw
