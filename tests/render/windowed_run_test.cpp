// The whole game, windowed under a (virtual) display and headless: the same scenes give the same
// state frame by frame, a playing film is on screen, and the full-screen preference drives the
// window.

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/game_app.h"
#include "app/registration.h"
#include "platform/core/log.h"
#include "platform/data/registry.h"
#include "platform/input/input.h"
#include "platform/media/audio.h"
#include "platform/media/sound_output.h"
#include "platform/media/video.h"
#include "platform/net/web_client.h"
#include "tests/media/film_encoder.h"
#include "tests/media/media_fixtures.h"
#include "tests/render/png_file.h"

namespace lw {
namespace {

using Json = nlohmann::json;
constexpr float kFrameTime = 1.0f / 60.0f;

// A scene with a film on a full-screen canvas: 1 s of pictures and 1.5 s of sound, whose end
// plays a chime; a lit cube in front of the camera behind it. Kept in the build folder, so it can
// be run by hand: longwatch --content <build>/tests/render/cinema --screenshot film.png
const std::filesystem::path& CinemaContent() {
  static const std::filesystem::path root = [] {
    const auto dir = std::filesystem::path(LW_TEST_OUTPUT_DIR) / "cinema";
    std::filesystem::create_directories(dir / "scenes");
    std::filesystem::create_directories(dir / "films");
    std::filesystem::create_directories(dir / "sfx");
    test::FilmSpec spec;
    spec.frameWidth = 64;
    spec.frameHeight = 48;
    spec.picWidth = 64;
    spec.picHeight = 48;
    spec.soundSeconds = 1.5;
    const test::Bytes film = test::EncodeFilm(spec).bytes;
    std::ofstream(dir / "films/intro.ogv", std::ios::binary)
        .write(reinterpret_cast<const char*>(film.data()),
               static_cast<std::streamsize>(film.size()));
    const test::Bytes chime = test::MakeWav(22050, 1, 16, 22050 / 4);
    std::ofstream(dir / "sfx/chime.wav", std::ios::binary)
        .write(reinterpret_cast<const char*>(chime.data()),
               static_cast<std::streamsize>(chime.size()));
    std::ofstream(dir / "build.json") << R"({"scenes": ["Cinema"]})";
    std::ofstream(dir / "scenes/Cinema.json") << R"({ "objects": [
  { "name": "Sun", "rotation": [50, 30, 0], "components": [ { "type": "Light" } ] },
  { "name": "Camera", "tag": "MainCamera", "position": [0, 1, -4],
    "components": [ { "type": "Camera" }, { "type": "AudioListener" } ] },
  { "name": "Cube", "position": [-3, 1, 0], "rotation": [0, 30, 0],
    "components": [ { "type": "MeshRenderer", "fields": { "material": { "color": [0.9, 0.5, 0.1] } } } ] },
  { "id": "chime", "name": "Chime",
    "components": [ { "type": "AudioSource",
                      "fields": { "clip": { "clip": "sfx/chime.wav" }, "playOnAwake": false } } ] },
  { "id": "projector", "name": "Projector",
    "components": [ { "type": "VideoPlayer",
                      "fields": { "clip": { "video": "films/intro.ogv" },
                                  "loopPointReached": [ { "target": "chime", "component": "AudioSource",
                                                          "method": "Play" } ] } } ] },
  { "name": "EventSystem", "components": [ { "type": "EventSystem" } ] },
  { "name": "Canvas", "components": [ { "type": "Canvas" },
      { "type": "RectTransform", "fields": { "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0] } } ],
    "children": [
      { "name": "Screen", "components": [
          { "type": "RectTransform",
            "fields": { "anchorMin": [0.25, 0.25], "anchorMax": [0.75, 0.75], "sizeDelta": [0, 0] } },
          { "type": "VideoImage", "fields": { "videoPlayer": { "ref": "projector", "component": "VideoPlayer" } } } ] },
      { "name": "Caption", "components": [
          { "type": "RectTransform", "fields": { "anchorMin": [0, 0], "anchorMax": [1, 0],
                                                 "pivot": [0.5, 0], "sizeDelta": [0, 80] } },
          { "type": "Text", "fields": { "text": "Intro", "fontSize": 40, "alignment": "MiddleCenter" } } ] }
    ] }
] })";
    return dir;
  }();
  return root;
}

bool HaveDisplay() {
  const char* display = std::getenv("DISPLAY");
  return display && *display;
}

// Every object's place and switches and every registered field of its components, as scenario
// checks read them; and the sounds started so far.
Json Snapshot(World& world, const ComponentRegistry& registry) {
  Json objects = Json::array();
  for (SceneObject* o : world.AllObjects(true)) {
    const Transform& t = o->transform();
    Json object{{"name", o->name()},
                {"active", o->activeSelf()},
                {"position", {t.position().x, t.position().y, t.position().z}},
                {"rotation", {t.eulerAngles().x, t.eulerAngles().y, t.eulerAngles().z}}};
    for (const auto& c : o->components()) {
      const TypeInfo* type = registry.Find(*c);
      Json fields{{"type", type ? type->name : "?"}, {"enabled", c->enabled()}};
      if (type) {
        for (const FieldInfo& f : type->fields) {
          if (auto value = registry.GetField(*c, f.name)) fields[f.name] = *value;
        }
      }
      object["components"].push_back(std::move(fields));
    }
    objects.push_back(std::move(object));
  }
  Json sounds = Json::array();
  for (const auto& p : world.GetService<AudioSystem>().played()) {
    sounds.push_back({p.clip, p.volume, p.source, p.time});
  }
  return {{"frame", world.clock().frameCount()},
          {"time", world.clock().time()},
          {"scene", world.scenes().activeScene() ? world.scenes().activeScene()->name() : ""},
          {"objects", std::move(objects)},
          {"sounds", std::move(sounds)}};
}

// The first place two snapshots differ, as a JSON pointer with both values; empty when equal.
std::string FirstDifference(const Json& a, const Json& b, const std::string& at = "") {
  if (a.type() != b.type() || (!a.is_structured() && a != b)) {
    return at + ": " + a.dump() + " vs " + b.dump();
  }
  if (a.is_array()) {
    if (a.size() != b.size())
      return at + ": " + std::to_string(a.size()) + " vs " + std::to_string(b.size()) + " items";
    for (std::size_t i = 0; i < a.size(); ++i) {
      const std::string label = a[i].is_object() && a[i].contains("name")
                                    ? a[i]["name"].get<std::string>()
                                    : std::to_string(i);
      if (auto d = FirstDifference(a[i], b[i], at + "/" + label); !d.empty()) return d;
    }
  } else if (a.is_object()) {
    for (const auto& item : a.items()) {
      if (!b.contains(item.key())) return at + "/" + item.key() + ": missing in the second run";
      if (auto d = FirstDifference(item.value(), b[item.key()], at + "/" + item.key()); !d.empty())
        return d;
    }
    if (a.size() != b.size()) return at + ": more members in the second run";
  }
  return {};
}

// The virtual display's pointer rests in the middle of the window, which then hovers whatever
// sits there. Both runs get no input at all instead.
class NoPointer {
 public:
  NoPointer() {
    for (Uint32 type : kTypes) SDL_EventState(type, SDL_IGNORE);
  }
  ~NoPointer() {
    for (Uint32 type : kTypes) SDL_EventState(type, SDL_ENABLE);
  }
  NoPointer(const NoPointer&) = delete;
  NoPointer& operator=(const NoPointer&) = delete;

 private:
  static constexpr Uint32 kTypes[] = {SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP};
};

struct RunRecord {
  std::vector<Json> snapshots;
  std::vector<std::string> problems;  // warnings and errors, in order
};

class WindowedRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    RegisterAllComponents(ComponentRegistry::Global());
  }
  void SetUp() override {
    if (!HaveDisplay()) GTEST_SKIP() << "no DISPLAY; run under xvfb-run";
  }

  LaunchOptions Options(bool headless, const std::filesystem::path& content,
                        const std::string& scene) const {
    LaunchOptions options;
    options.headless = headless;
    options.contentDir = content;
    options.scene = scene;
    options.inMemoryPrefs = true;
    options.offline = true;
    options.frameTime = kFrameTime;
    return options;
  }

  // Plays `frames` frames as the game does, keeping a snapshot every `every` frames.
  RunRecord Play(bool headless, const std::filesystem::path& content, const std::string& scene,
                 int frames, int every) {
    RunRecord run;
    LogCapture log;
    GameApp game(Options(headless, content, scene), ComponentRegistry::Global());
    // Downloads (the feeds are file addresses, which answer even offline) finish on worker
    // threads in whatever frame they finish; answered by game time instead, both runs see the
    // same answers at the same frames.
    game.world().GetService<WebClient>().UseCannedAnswers({});
    EXPECT_TRUE(game.Start());
    EXPECT_EQ(game.windowed(), !headless);
    const NoPointer noPointer;
    for (int i = 1; i <= frames; ++i) {
      EXPECT_TRUE(game.Frame(kFrameTime));
      if (i % every == 0 || i == frames) {
        run.snapshots.push_back(Snapshot(game.world(), ComponentRegistry::Global()));
      }
    }
    for (const LogRecord& r : log.Records()) {
      if (r.level < LogLevel::Warning) continue;
      // What only a window or a sound device can say.
      if (r.message.starts_with("No sound device")) continue;
      run.problems.push_back(r.message);
    }
    return run;
  }

  void ExpectSameRuns(const std::filesystem::path& content, const std::string& scene, int frames) {
    SCOPED_TRACE(scene);
    const RunRecord headless = Play(true, content, scene, frames, 10);
    const RunRecord windowed = Play(false, content, scene, frames, 10);
    ASSERT_EQ(headless.snapshots.size(), windowed.snapshots.size());
    for (std::size_t i = 0; i < headless.snapshots.size(); ++i) {
      const std::string d = FirstDifference(headless.snapshots[i], windowed.snapshots[i]);
      ASSERT_EQ(d, "") << "snapshot " << i << " (frame "
                       << headless.snapshots[i]["frame"].get<std::uint64_t>() << ")";
    }
    EXPECT_EQ(headless.problems, windowed.problems);
  }
};

TEST_F(WindowedRun, AFilmSceneRunsTheSameWithAndWithoutAWindow) {
  ExpectSameRuns(CinemaContent(), "Cinema", 150);
  // And it did something worth comparing: the film reached its end at 1.5 s (the sound's end,
  // past the last picture) and its event played the chime once.
  const RunRecord run = Play(true, CinemaContent(), "Cinema", 150, 150);
  const Json& sounds = run.snapshots.back()["sounds"];
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_EQ(sounds[0][0], "chime");
  EXPECT_NEAR(sounds[0][3].get<double>(), 1.5, 1.0 / 60.0 + 1e-6);
}

TEST_F(WindowedRun, TheGamesScenesRunTheSameWithAndWithoutAWindow) {
  for (const char* scene : {"MainMenu", "Training", "Outpost"}) {
    ExpectSameRuns(DefaultContentDirectory(), scene, 300);
  }
}

TEST_F(WindowedRun, TheFilmIsOnScreenWithItsSound) {
  GameApp game(Options(false, CinemaContent(), "Cinema"), ComponentRegistry::Global());
  ASSERT_TRUE(game.Start());
  // 0.55 s in: the sixth picture, magenta, on the middle half of the screen.
  const auto shot = std::filesystem::path(LW_TEST_OUTPUT_DIR) / "cinema_film.png";
  for (int i = 1; i < 33; ++i) ASSERT_TRUE(game.Frame(kFrameTime));
  ASSERT_TRUE(game.Frame(kFrameTime, shot));
  VideoPlayer* player = nullptr;
  for (SceneObject* o : game.world().AllObjects(true)) {
    if (o->name() == "Projector") player = o->GetComponent<VideoPlayer>();
  }
  ASSERT_TRUE(player);
  EXPECT_NEAR(player->timeSeconds(), 33.0 / 60.0, 1e-4);
  // The track is heard well before the film ends at 1.5 s.
  const SoundOutput& sound = game.world().GetService<SoundOutput>();
  for (int i = 0; i < 50 && sound.channelOf(*player) < 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(game.Frame(kFrameTime));
  }
  EXPECT_GE(sound.channelOf(*player), 0) << "the film's sound plays";

  const auto png = test::ReadPng(shot, 4);
  ASSERT_TRUE(png) << "no screenshot";
  ASSERT_EQ(png->width, 1280);
  ASSERT_EQ(png->height, 720);
  auto at = [&](int x, int y) {  // y down, as the PNG has it
    const unsigned char* p = png->bytes.data() + (static_cast<std::size_t>(y) * 1280 + x) * 4;
    return test::Rgb{p[0], p[1], p[2]};
  };
  const test::Rgb want = test::kFrameColours[5];
  for (auto [x, y] : {std::pair{640, 360}, {400, 250}, {880, 470}}) {
    const test::Rgb got = at(x, y);
    EXPECT_NEAR(got.r, want.r, 24) << x << ", " << y;
    EXPECT_NEAR(got.g, want.g, 24) << x << ", " << y;
    EXPECT_NEAR(got.b, want.b, 24) << x << ", " << y;
  }
  // Outside the screen the 3D view shows: not the film's colour.
  const test::Rgb corner = at(100, 100);
  EXPECT_GT(std::abs(corner.r - want.r) + std::abs(corner.g - want.g) + std::abs(corner.b - want.b),
            100);
}

TEST_F(WindowedRun, TheFullScreenPreferenceDrivesTheWindowAndF11WritesIt) {
  struct Mode {
    const char* name;
    bool headless;
    bool worldSteps;  // frames stepped on the world alone, as scenarios step them
  };
  for (const Mode& mode :
       {Mode{"windowed", false, false}, {"headless", true, false}, {"scenario", true, true}}) {
    SCOPED_TRACE(mode.name);
    GameApp game(Options(mode.headless, CinemaContent(), "Cinema"), ComponentRegistry::Global());
    auto frame = [&] {
      if (mode.worldSteps) {
        game.world().Step(kFrameTime);
      } else {
        ASSERT_TRUE(game.Frame(kFrameTime));
      }
    };
    game.prefs().SetInt("toggleFullscreenDorvy", 1);
    ASSERT_TRUE(game.Start());
    EXPECT_TRUE(game.fullscreen()) << "the stored value applies at start";

    game.prefs().SetInt("toggleFullscreenDorvy", 0);  // as the graphics options write it
    frame();
    EXPECT_FALSE(game.fullscreen());

    game.world().GetService<Input>().InjectKeyTap("F11");
    frame();
    EXPECT_TRUE(game.fullscreen());
    EXPECT_EQ(game.prefs().GetInt("toggleFullscreenDorvy"), 1);
    frame();
    EXPECT_TRUE(game.fullscreen()) << "one press, one switch";

    game.world().GetService<Input>().InjectKeyTap("F11");
    frame();
    EXPECT_FALSE(game.fullscreen());
    EXPECT_EQ(game.prefs().GetInt("toggleFullscreenDorvy"), 0);

    game.prefs().SetInt("toggleFullscreenDorvy", 7);  // only 1 means full screen
    frame();
    EXPECT_FALSE(game.fullscreen());
  }
}

}  // namespace
}  // namespace lw
