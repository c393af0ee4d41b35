/*
 * Feeds scenario texts to ScenarioRunner and checks the exit status and the printed report. The
 * fixture writes a small content folder with two scenes and registers three components whose
 * fields and operations the steps reach by name. Run makes a new runner for each text, while the
 * report stream belongs to the fixture and keeps growing until a test empties it. Many tests are
 * tables that pair one faulty input with a phrase the report must contain.
 */
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>
#include <unistd.h>

#include "app/scenario_runner.h"
#include "platform/data/registry.h"
#include "platform/input/input.h"

namespace lw {
namespace {

// Gives the steps something to call and read. The methods have effects that other steps can check:
// a field, the clock speed, the current scene, an opened link or a line in the log.
class Counter : public Component {
 public:
  // First.json sets this to 1, and the expected values in the tests count from there: adding 10
  // gives 11.
  int value = 0;
  std::string label = "idle";
  void Add(int n) { value += n; }
  void Quit() { world().app().Quit(); }
  void Pause() { world().clock().SetSpeed(GameClock::kPausedSpeed); }
  // The scenario that calls this runs one more frame before it expects the second scene.
  void Next() { world().scenes().LoadScene("Second"); }
  void Link() { world().app().OpenURL("https://example.org/next-episode"); }
  // Logged as an error, so one call can both break an expect_no_log check for errors and satisfy
  // an expect_log check for the text.
  void Complain() { Log::Error("Congratulation Soldier! is missing"); }
};

// Throws from its Update once armed, as a broken component of the game would.
class Thrower : public Component {
 public:
  // Separates two routes for an exception: Snap throws inside the step that calls it, while an
  // armed object throws later, from inside a frame.
  bool armed = false;
  void Arm() { armed = true; }
  void Snap() { throw std::runtime_error("the winch cable snapped"); }
  void Update() override {
    if (armed) throw std::runtime_error("the generator ran dry");
  }
};

// Counts the frames on which J went down and on which it was held.
class KeyWatcher : public Component {
 public:
  // Going down is counted apart from being held, so a key that stays down for several frames gives
  // one here and more in the other counter.
  int downs = 0;
  int held = 0;
  void Update() override {
    Input& input = world().GetService<Input>();
    downs += input.GetKeyDown("J") ? 1 : 0;
    held += input.GetKey("J") ? 1 : 0;
  }
};

class ScenarioRunnerTest : public ::testing::Test {
 protected:
  // The folder name joins the process id and the test name, so tests running at the same time in
  // separate processes do not write into each other's content.
  ScenarioRunnerTest()
      : root(std::filesystem::temp_directory_path() /
             ("lw_scenario_" + std::to_string(::getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    // Has to come before the scenes are written, because opening an output stream creates a file
    // but not its folder.
    std::filesystem::create_directories(root / "scenes");
    Write("build.json", R"({"scenes": ["First", "Second"]})");
    // Other tests rely on this layout: Hidden is the second child of HUD, reached as HUD/[1], and
    // starts inactive; Gate stands at [3, 0, 7], which is where moving the player to it must end.
    Write("scenes/First.json", R"({ "objects": [
      { "name": "HUD", "components": [ { "type": "Counter", "fields": { "value": 1 } } ],
        "children": [ { "name": "Bar" }, { "name": "Hidden", "active": false } ] },
      { "name": "Player", "tag": "Player", "components": [ { "type": "KeyWatcher" } ] },
      { "name": "Gate", "position": [3, 0, 7] },
      { "name": "Crane", "components": [ { "type": "Thrower" } ] } ] })");
    Write("scenes/Second.json", R"({"objects": [{"name": "Other"}]})");
    // These names are the ones the scene files and steps use. The registry belongs to the fixture,
    // so the test components stay out of the global one.
    registry.Register<KeyWatcher>("KeyWatcher")
        .ReadOnly("downs", &KeyWatcher::downs)
        .ReadOnly("held", &KeyWatcher::held);
    registry.Register<Thrower>("Thrower").Op("Arm", &Thrower::Arm).Op("Snap", &Thrower::Snap);
    registry.Register<Counter>("Counter")
        .Field("value", &Counter::value)
        .ReadOnly("label", &Counter::label)
        .Op("Add", &Counter::Add)
        .Op("Quit", &Counter::Quit)
        .Op("Pause", &Counter::Pause)
        .Op("Next", &Counter::Next)
        .Op("Link", &Counter::Link)
        .Op("Complain", &Counter::Complain);
    options.contentDir = root;
  }
  ~ScenarioRunnerTest() override { std::filesystem::remove_all(root); }

  void Write(const std::string& relative, const std::string& text) {
    std::ofstream(root / relative) << text;
  }
  // Runs one scenario text; returns the exit status and leaves the printed report in `out`.
  int Run(const std::string& scenario) {
    // The runner lives for this call alone, but writes to the fixture's stream, so the report can
    // still be read after it is gone. Finish comes after RunText, since it turns the outcome into
    // the exit status.
    ScenarioRunner runner(options, registry, out);
    runner.RunText(scenario, "test.json");
    return runner.Finish();
  }
  std::string Report() const { return out.str(); }

  std::filesystem::path root;
  ComponentRegistry registry;
  LaunchOptions options;
  // Not cleared by Run. A test that runs several scenarios empties it before each one, or leaves
  // it alone to search all the reports together.
  std::ostringstream out;
};

TEST_F(ScenarioRunnerTest, PassingScenarioPrintsOkLinesAndSummary) {
  // The counter goes from 1 to 11, which is 0.2 away from 11.2 and inside the 0.5 allowed. The
  // player at [1, 2, 3] is 0.05 away from the expected height, inside 0.1. Preferences with a bare
  // whole number, a float object and a text are kept apart by kind.
  const int status = Run(R"({ "name": "tour", "start": "First",
    "prefs": { "gameSound": 1, "_BrightnessValue": { "float": 0.5 }, "weaponType": "SideArms" },
    "steps": [
      { "frames": 3 },
      { "expect_scene": "First" },
      { "expect_pref": { "gameSound": 1, "_BrightnessValue": { "float": 0.5 }, "weaponType": "SideArms" } },
      { "call": "HUD", "component": "Counter", "method": "Add", "arg": 10 },
      { "expect_field": "HUD", "component": "Counter", "field": "value", "equals": 11 },
      { "expect_field": "HUD", "component": "Counter", "field": "label", "equals": "idle" },
      { "expect_field": "HUD", "component": "Counter", "field": "enabled", "equals": true },
      { "expect_active": "HUD/Bar", "is": true },
      { "expect_active": "HUD/[1]", "is": false },
      { "expect_exists": "HUD/Nope", "is": false },
      { "move": "Player", "to": "Gate" },
      { "expect_field": "Player", "component": "Transform", "field": "position", "equals": [3, 0, 7] },
      { "move": "Player", "to": [1, 2, 3] },
      { "expect_field": "Player", "component": "Transform", "field": "position", "near": [1, 2.05, 3], "within": 0.1 },
      { "expect_field": "HUD", "component": "Counter", "field": "value", "near": 11.2, "within": 0.5 },
      { "set_pref": { "Dollars": 300 } },
      { "expect_pref": { "Dollars": 300 } },
      { "expect_no_pref": "slotLoaded_" },
      { "call": "HUD", "component": "Counter", "method": "Pause" },
      { "seconds": 1.5 },
      { "expect_clock": 0.0001 },
      { "call": "HUD", "component": "Counter", "method": "Link" },
      { "expect_opened_link": "https://" },
      { "expect_no_log": "error" },
      { "call": "HUD", "component": "Counter", "method": "Next" },
      { "frames": 1 },
      { "expect_scene": "Second" },
      { "expect_exists": "HUD", "is": false }
    ] })");
  EXPECT_EQ(status, 0) << Report();
  EXPECT_NE(Report().find("ok 1 - expect_scene First"), std::string::npos) << Report();
  EXPECT_EQ(Report().find("not ok"), std::string::npos) << Report();
  // Of the 28 steps, the 18 that begin with expect_ are counted. The check of three preferences at
  // once counts as one, and steps that merely act, such as move or call, add nothing when they
  // succeed.
  EXPECT_NE(Report().find("\n18 passed, 0 failed\n"), std::string::npos) << Report();
}

TEST_F(ScenarioRunnerTest, FailingChecksFailTheRunWithExpectedAndGot) {
  // The nine steps give seven numbered checks, because set_pref and call print no line when they
  // succeed. That is why the second preference check is number 4 although it is the fifth step.
  const int status = Run(R"({ "start": "First", "steps": [
      { "expect_scene": "MainMenu" },
      { "expect_field": "HUD", "component": "Counter", "field": "value", "equals": 2 },
      { "expect_pref": { "Dollars": 300 } },
      { "set_pref": { "Dollars": { "float": 300 } } },
      { "expect_pref": { "Dollars": 300 } },
      { "call": "HUD", "component": "Counter", "method": "Complain" },
      { "expect_no_log": "error" },
      { "expect_log": "Congratulation Soldier!" },
      { "expect_field": "HUD", "component": "Counter", "field": "value", "near": [1, 2] }
    ] })");
  EXPECT_NE(status, 0);
  const std::string r = Report();
  EXPECT_NE(r.find("not ok 1 - expect_scene MainMenu: expected MainMenu, got First"),
            std::string::npos)
      << r;
  EXPECT_NE(r.find("not ok 2 - expect_field HUD Counter.value equals 2: expected 2, got 1"),
            std::string::npos)
      << r;
  EXPECT_NE(r.find("not ok 3 - expect_pref Dollars: expected 300, got \"(missing)\""),
            std::string::npos)
      << r;
  // The value is 300 both times, but it was stored as a float and is expected as a whole number,
  // so the check fails and the report shows the stored form.
  EXPECT_NE(r.find("not ok 4 - expect_pref Dollars: expected 300, got {\"float\":300.0}"),
            std::string::npos)
      << "the kind counts too\n"
      << r;
  EXPECT_NE(r.find("not ok 5 - expect_no_log \"error\""), std::string::npos) << r;
  EXPECT_NE(r.find("ok 6 - expect_log \"Congratulation Soldier!\""), std::string::npos) << r;
  EXPECT_NE(r.find("not ok 7 - expect_field HUD Counter.value near [1,2]"), std::string::npos)
      << "a list is not near a number\n"
      << r;
  // This total also settles that check 6 passed, since the text "ok 6" would be found inside "not
  // ok 6" as well.
  EXPECT_NE(r.find("1 passed, 6 failed"), std::string::npos) << r;
}

TEST_F(ScenarioRunnerTest, MissingPathsAndBadStepsSayWhy) {
  struct Case {
    const char* step;
    const char* message;
  };
  // These steps are valid JSON but cannot be carried out: a path or component is absent, a method
  // or field is unknown, an argument is left out, or a number is not allowed. A bare 1.5 is
  // refused as a preference, and the message points to the form for floats.
  const Case cases[] = {
      {R"({ "call": "HUD/Nope", "component": "Counter", "method": "Add", "arg": 1 })",
       "no object at path HUD/Nope"},
      {R"({ "expect_active": "Canvas/Panel", "is": true })", "no object at path Canvas/Panel"},
      {R"({ "expect_text": "HUD", "equals": "x" })", "HUD has no Text component"},
      {R"({ "call": "HUD", "component": "Counter", "method": "Fly" })", "Fly"},
      {R"({ "call": "HUD", "component": "Counter", "method": "Add" })", "Add"},
      {R"({ "move": "Ghost", "to": [0, 0, 0] })", "no object tagged or named Ghost"},
      {R"({ "teleport": "Player" })", "unknown step"},
      {R"({ "frames": -2 })", "expected a whole number of frames"},
      {R"({ "set_pref": { "Dollars": 1.5 } })", "{\"float\": x}"},
      {R"({ "expect_field": "HUD", "component": "Counter", "field": "speed", "equals": 1 })",
       "Counter has no field named speed"},
  };
  for (const Case& c : cases) {
    // Without this, a message left by an earlier case could satisfy the search for the current
    // one.
    out.str("");
    const int status = Run(std::string(R"({ "start": "First", "steps": [ )") + c.step + "] }");
    EXPECT_NE(status, 0) << c.step;
    // A step that cannot be carried out takes a number in the report like a failed check, even
    // when it is not an expect_ step.
    EXPECT_NE(Report().find("not ok 1 - "), std::string::npos) << Report();
    EXPECT_NE(Report().find(c.message), std::string::npos) << c.step << "\n" << Report();
  }
}

TEST_F(ScenarioRunnerTest, ValuesOfTheWrongKindNameTheStepAndTheKey) {
  struct Case {
    const char* step;
    const char* message;
  };
  // The number 1e300 is valid JSON and fits a double, but it is far beyond the largest float,
  // about 3.4e38, so it must be refused as a coordinate or a duration. Likewise 1e12 is a whole
  // number, yet too large for a 32-bit count of frames.
  const Case cases[] = {
      {R"({ "look_at": "Player", "to": "Gate", "offset": [] })",
       R"(step 1 look_at: "offset" must be [x, y, z], got [])"},
      {R"({ "look_at": "Player", "to": [1, "a", 2] })",
       R"(step 1 look_at: "to" must be [x, y, z])"},
      {R"({ "move": "Player", "to": [1e300, 0, 0] })", R"(step 1 move: "to" must be [x, y, z])"},
      {R"({ "expect_scene": 5 })", R"(step 1 expect_scene: "expect_scene" must be text, got 5)"},
      {R"({ "expect_exists": "HUD", "is": "yes" })",
       R"(step 1 expect_exists: "is" must be true or false, got "yes")"},
      {R"({ "seconds": 1e300 })", R"(step 1 seconds: "seconds" must be a number from 0)"},
      {R"({ "show_ad": { "seconds": 1e300 } })", R"(step 1 show_ad: "seconds" must be a number)"},
      {R"({ "show_ad": { "watch_to_end": 1 } })",
       R"(step 1 show_ad: "watch_to_end" must be true or false)"},
      {R"({ "expect_no_pref": [1, 2] })", "must be a key or a list of keys, got [1,2]"},
      {R"({ "ad_show": { "network": 5, "format": "banner" } })",
       R"(step 1 ad_show: "network" must be text, got 5)"},
      {R"({ "set_pref": 3 })", R"(step 1 set_pref: "set_pref" must be an object)"},
      {R"({ "frames": 1e12 })", "expected a whole number of frames"},
  };
  for (const Case& c : cases) {
    out.str("");
    const int status = Run(std::string(R"({ "start": "First", "steps": [ )") + c.step + "] }");
    EXPECT_NE(status, 0) << c.step;
    EXPECT_NE(Report().find("not ok 1 - "), std::string::npos) << Report();
    EXPECT_NE(Report().find(c.message), std::string::npos) << c.step << "\n" << Report();
    // The general message would not tell the writer which key to mend, so it must not appear in
    // place of the specific one.
    EXPECT_EQ(Report().find("malformed step"), std::string::npos) << Report();
  }
}

TEST_F(ScenarioRunnerTest, ScenarioKeysOfTheWrongKindAreRefusedBeforeTheGameStarts) {
  struct Case {
    const char* keys;
    const char* message;
  };
  const Case cases[] = {
      {R"("data_dir": 5)", R"("data_dir" must name a folder (text), got 5)"},
      {R"("data_dir": "")", R"("data_dir" must name a folder (text), got "")"},
      {R"("online": "yes")", R"("online" must be true or false, got "yes")"},
      {R"("frame_time": 1e300)", "frame_time must be a positive number of seconds"},
  };
  for (const Case& c : cases) {
    out.str("");
    const int status =
        Run(std::string("{ ") + c.keys + R"(, "steps": [ { "expect_scene": "First" } ] })");
    EXPECT_NE(status, 0) << c.keys;
    // The scenario does contain a check, but the refusal takes number 1 and is reported against
    // the scenario, under the file name Run passes to RunText, and not against a step.
    EXPECT_NE(Report().find(std::string("not ok 1 - scenario test.json: ") + c.message),
              std::string::npos)
        << c.keys << "\n"
        << Report();
  }
}

TEST_F(ScenarioRunnerTest, ExceptionsFromTheGameAreReportedAsSuchWithTheirMessage) {
  // The run carries on after a failure: step 1 throws, step 2 still arms the object, and step 3
  // then throws in the first of its three frames.
  EXPECT_NE(Run(R"({ "start": "First", "steps": [
      { "call": "Crane", "component": "Thrower", "method": "Snap" },
      { "call": "Crane", "component": "Thrower", "method": "Arm" },
      { "frames": 3 } ] })"),
            0);
  EXPECT_NE(Report().find("not ok 1 - step 1 call: exception while the step ran: the winch cable "
                          "snapped"),
            std::string::npos)
      << Report();
  // Two counts meet in this line. It is the second failure reported but comes from step 3, because
  // step 2 succeeded and printed nothing.
  EXPECT_NE(Report().find("not ok 2 - step 3 frames: exception during frame 1 of 3 threw: the "
                          "generator ran dry"),
            std::string::npos)
      << Report();
  EXPECT_EQ(Report().find("malformed step"), std::string::npos) << Report();
}

TEST_F(ScenarioRunnerTest, AdStepsDriveANetworksClientThroughLoadAndShow) {
  // The waits are a little longer than the delays set in the first step: 0.6 seconds against a
  // load of 0.5, and 1.2 against a close after 1. The advert is therefore not ready before the
  // request, ready once loaded, and not ready again after it has been shown.
  const int status = Run(R"({ "start": "First", "steps": [
      { "ads": { "admob.rewarded.closeAfterSeconds": 1, "admob.rewarded.loadDelaySeconds": 0.5 } },
      { "expect_ad_ready": { "format": "rewarded" }, "is": false },
      { "ad_request": { "format": "rewarded" } },
      { "seconds": 0.6 },
      { "expect_ad_ready": { "network": "admob", "format": "rewarded" } },
      { "ad_show": { "format": "rewarded" } },
      { "seconds": 1.2 },
      { "expect_log": "[scenario] AdMob rewarded earned a reward: 100 coins" },
      { "expect_log": "[scenario] AdMob rewarded closed" },
      { "expect_ad_ready": { "format": "rewarded" }, "is": false }
    ] })");
  EXPECT_EQ(status, 0) << Report();
  // The step named a format but no network, so the report also shows which network is used when it
  // is left out.
  EXPECT_NE(Report().find("ok 1 - expect_ad_ready AdMob rewarded is false"), std::string::npos)
      << Report();
}

TEST_F(ScenarioRunnerTest, AdStepsSayWhatIsWrong) {
  struct Case {
    const char* step;
    const char* message;
  };
  // The cases go from the shape of the step, through missing or unknown names and bad values, to
  // requests that are well formed but that the network or the format does not support. Showing an
  // interstitial fails for another reason: nothing was requested first, so none has loaded.
  const Case cases[] = {
      {R"({ "ad_request": "admob" })", "expected {\"network\": ..., \"format\": ...}"},
      {R"({ "ad_request": { "network": "admob" } })", "give the \"format\""},
      {R"({ "ad_request": { "network": "adcolony", "format": "banner" } })",
       "unknown network \"adcolony\""},
      {R"({ "ad_show": { "format": "video" } })", "unknown format \"video\""},
      {R"({ "ad_request": { "format": "banner", "position": "left" } })",
       "position must be top, bottom"},
      {R"({ "ad_request": { "format": "banner", "size": [320] } })",
       "size must be a name or [width, height]"},
      {R"({ "ad_request": { "network": "ironsource", "format": "appOpen" } })",
       "ironSource has no appOpen adverts"},
      {R"({ "ad_show": { "format": "interstitial" } })", "no AdMob interstitial has loaded"},
      {R"({ "ad_hide": { "format": "interstitial" } })", "only banners are hidden"},
      {R"({ "ad_move": { "network": "admob" } })", "give the \"position\""},
      {R"({ "ad_move": { "network": "ironsource", "position": "top" } })", "cannot be moved"},
      {R"({ "ad_destroy": { "network": "unityads", "format": "rewarded" } })",
       "are not destroyed by the game"},
  };
  for (const Case& c : cases) {
    out.str("");
    const int status = Run(std::string(R"({ "start": "First", "steps": [ )") + c.step + "] }");
    EXPECT_NE(status, 0) << c.step;
    EXPECT_NE(Report().find("not ok 1 - "), std::string::npos) << Report();
    EXPECT_NE(Report().find(c.message), std::string::npos) << c.step << "\n" << Report();
  }
}

TEST_F(ScenarioRunnerTest, BrokenScenarioOrUnknownStartSceneFails) {
  // Here the scenario as a whole is refused, at different stages. A trailing comma is a syntax
  // error, and 1e999 overflows a double while the text is parsed, whereas 1e300 parses and is
  // turned down afterwards as a frame time. The 20000 nested brackets must meet a depth limit.
  const struct {
    std::string scenario;
    const char* said;
  } broken[] = {
      {"{ \"steps\": [ { \"frames\": 1 }, ] }", "malformed JSON"},
      {R"({ "frame_time": 1e999, "steps": [] })", "number overflow"},
      {R"({ "frame_time": 1e300, "steps": [] })", "frame_time must be a positive number"},
      {R"({ "steps": [ )" + std::string(20000, '[') + std::string(20000, ']') + "] }",
       "nested deeper"},
      {R"({ "data_dir": 3, "steps": [] })", R"("data_dir" must name a folder (text))"},
      {R"({ "online": "yes", "steps": [] })", R"("online" must be true or false)"},
      {R"({ "prefs": { "volume": { "float": 1e300 } }, "steps": [] })", "does not fit"},
  };
  for (const auto& b : broken) {
    // Shortened because the nested case is more than 40000 characters long and would flood the
    // failure message.
    SCOPED_TRACE(b.scenario.substr(0, 60));
    out.str("");
    EXPECT_NE(Run(b.scenario), 0);
    EXPECT_NE(Report().find(b.said), std::string::npos) << Report();
  }
  out.str("");
  // The text is valid this time and only the scene is unknown, so the failure is reported against
  // the start and not as a broken scenario.
  EXPECT_NE(Run(R"({ "start": "Nowhere", "steps": [ { "frames": 1 } ] })"), 0);
  EXPECT_NE(Report().find("not ok 1 - start Nowhere"), std::string::npos) << Report();
}

TEST_F(ScenarioRunnerTest, StartsAtBuildIndexZeroFromFreshPrefsEachTime) {
  // With no start given, the run begins in First, the first scene listed in build.json. The report
  // is not cleared between the two runs, so the search below covers both, and the second run must
  // not find the preference the first one set.
  Run(R"({ "steps": [ { "expect_scene": "First" }, { "set_pref": { "Dollars": 5 } } ] })");
  Run(R"({ "steps": [ { "expect_no_pref": "Dollars" } ] })");
  EXPECT_EQ(Report().find("not ok"), std::string::npos) << Report();
}

TEST_F(ScenarioRunnerTest, KeyStepTapsForOneFrame) {
  // The five frames after the tap matter: a key that stayed down would push the held count above
  // 1.
  const int status = Run(R"({ "start": "First", "steps": [
      { "key": "J" },
      { "frames": 5 },
      { "expect_field": "Player", "component": "KeyWatcher", "field": "downs", "equals": 1 },
      { "expect_field": "Player", "component": "KeyWatcher", "field": "held", "equals": 1 }
    ] })");
  EXPECT_EQ(status, 0) << Report();
}

TEST_F(ScenarioRunnerTest, SecondsRunOnUnscaledFrameTime) {
  // At 0.02 seconds a frame, one second is 50 frames. The paused clock runs at 0.0001, so waiting
  // on scaled time would take 500000 frames.
  const int status = Run(R"({ "start": "First", "frame_time": 0.02, "steps": [
      { "call": "HUD", "component": "Counter", "method": "Pause" },
      { "seconds": 1.0 },
      { "expect_clock": 0.0001 }
    ] })");
  EXPECT_EQ(status, 0) << Report();
}

}  // namespace
}  // namespace lw
