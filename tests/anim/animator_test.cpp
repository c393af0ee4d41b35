/*
 * Checks keyframe sampling and the playing of animator states on scene objects. The first test
 * calls SampleTrack directly with a table of tracks and times. The others put an Animator on a
 * panel and move it on either by whole frames of the world, which also covers clocks and enabling,
 * or by calling Advance with an exact time. Results are read back from transforms, active flags,
 * component fields and the log. Small builders for keys, tracks and states keep each test down to
 * the values that matter to it.
 */
#include "platform/anim/animator.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/anim/registration.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/data/registry.h"

namespace lw {
namespace {

// Taking the value as Json lets one helper serve every kind of key: a number, a bool, text or a
// braced list, where {0, 2, 0} becomes an array of three.
AnimatorKey Key(float time, Json value) {
  return {time, AnimatorValue{std::move(value)}};
}

AnimatorTrack Track(std::string property, std::vector<AnimatorKey> keys,
                    AnimatorEasing easing = AnimatorEasing::Linear, std::string path = "") {
  // The path comes first in the track itself but last in this helper's parameters, so that calls
  // which do not need one can leave it out.
  return {std::move(path), std::move(property), std::move(keys), easing};
}

// Numbers compare loosely, since blends go through float and double.
void ExpectSameValue(const Json& actual, const Json& expected) {
  // Both sides are read as double, so an expected 10 matches a blended 10.0. Bool, text and null
  // values reach the exact comparison at the end.
  if (expected.is_number()) {
    ASSERT_TRUE(actual.is_number()) << actual;
    EXPECT_NEAR(actual.get<double>(), expected.get<double>(), 1e-5);
  } else if (expected.is_array()) {
    ASSERT_TRUE(actual.is_array()) << actual;
    // The sizes must agree before the loop, since it indexes both arrays by the expected length.
    // Elements are compared by the same rules, so arrays of numbers get the tolerance too.
    ASSERT_EQ(actual.size(), expected.size()) << actual;
    for (std::size_t i = 0; i < expected.size(); ++i) ExpectSameValue(actual[i], expected[i]);
  } else {
    EXPECT_EQ(actual, expected);
  }
}

TEST(SampleTrack, BlendsNumbersAndStepsEverythingElse) {
  struct Case {
    const char* name;
    AnimatorTrack track;
    float time;
    Json expected;
  };
  using E = AnimatorEasing;
  // A rise from 0 to 10 over one second makes the easing easy to read. At 0.5, ease in gives 0.5 *
  // 0.5 = 0.25, so 2.5, and ease out gives the mirror image, 7.5. At 0.25, ease in-out gives 2 *
  // 0.25 * 0.25 = 0.125, so 1.25.
  const std::vector<AnimatorKey> ramp = {Key(0, 0), Key(1, 10)};
  // Times outside the keys hold the nearest end, and the order in which keys are written must not
  // matter. Values that cannot be blended keep the earlier key until the next one's time; an empty
  // track yields null.
  const std::vector<Case> cases = {
      {"linear", Track("x", ramp), 0.25f, 2.5},
      {"ease in starts slow", Track("x", ramp, E::EaseIn), 0.5f, 2.5},
      {"ease out starts fast", Track("x", ramp, E::EaseOut), 0.5f, 7.5},
      {"ease in-out first half", Track("x", ramp, E::EaseInOut), 0.25f, 1.25},
      {"ease in-out second half", Track("x", ramp, E::EaseInOut), 0.75f, 8.75},
      {"step holds until the next key", Track("x", ramp, E::Step), 0.99f, 0},
      {"step takes the key on its time", Track("x", ramp, E::Step), 1.0f, 10},
      {"before the first key", Track("x", {Key(0.5f, 3), Key(1, 5)}), 0.1f, 3},
      {"before the first key written last", Track("x", {Key(1, 5), Key(0.5f, 3)}), 0.1f, 3},
      {"after the last key", Track("x", {Key(0.5f, 3), Key(1, 5)}), 2.0f, 5},
      {"middle segment of three", Track("x", {Key(0, 0), Key(1, 10), Key(2, 0)}), 1.5f, 5},
      {"keys out of order", Track("x", {Key(1, 10), Key(0, 0)}), 0.5f, 5},
      {"vec3", Track("p", {Key(0, {0, 0, 0}), Key(2, {2, 4, -6})}), 1.0f, {1, 2, -3}},
      {"colour",
       Track("c", {Key(0, {1, 0, 0, 1}), Key(1, {0, 0, 1, 0})}),
       0.25f,
       {0.75, 0, 0.25, 0.75}},
      {"bool before its switch", Track("b", {Key(0, false), Key(0.5f, true)}), 0.4f, false},
      {"bool at its switch", Track("b", {Key(0, false), Key(0.5f, true)}), 0.5f, true},
      {"text steps", Track("t", {Key(0, "Paused"), Key(1, "Resume?")}), 0.9f, "Paused"},
      {"mismatched shapes step", Track("m", {Key(0, 1), Key(1, {1, 2})}), 0.9f, 1},
      {"no keys", Track("x", {}), 0.5f, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectSameValue(SampleTrack(c.track, c.time), c.expected);
  }
}

// A stand-in for the UI components the animator drives by field name.
class Gauge : public Component {
 public:
  float level = 0.0f;
  // A whole-number field, so a blended value has to be rounded when a track writes it.
  int notches = 0;
  Color tint = Color::White();
};

class AnimatorTest : public ::testing::Test {
 protected:
  AnimatorTest() {
    RegisterAnimation(registry);
    // The names given here are the ones tracks use, as in "Gauge.level".
    registry.Register<Gauge>("Gauge")
        .Field("level", &Gauge::level)
        .Field("notches", &Gauge::notches)
        .Field("tint", &Gauge::tint);
    // The system is handed the registry so that animators can reach component fields by name.
    world.GetService<AnimationSystem>().SetRegistry(&registry);
  }

  Animator* AddAnimator(SceneObject& object, std::vector<AnimatorState> states,
                        std::string defaultState = "") {
    auto* animator = object.AddComponent<Animator>();
    // The component is already on its object when these are filled in, so the default state has to
    // be entered later, by the first frame or the first Advance.
    animator->states = std::move(states);
    animator->defaultState = std::move(defaultState);
    return animator;
  }

  void Frames(int count) {
    // Each step is a sixtieth of a second, so 6 frames are 0.1 s and 30 are 0.5 s.
    for (int i = 0; i < count; ++i) world.Step();
  }

  ComponentRegistry registry;  // outlives the world
  World world;
  // Made by a member initialiser that uses `world`, so it must stay declared after it. The world
  // owns the object.
  SceneObject* panel = world.CreateObject("PausePanel");
};

AnimatorState State(std::string name, float duration, std::vector<AnimatorTrack> tracks = {},
                    std::string next = "", bool loop = false) {
  // Filled in by field name, which leaves anything not listed, such as speedParameter, at its
  // default for the test to set.
  AnimatorState state;
  state.name = std::move(name);
  state.duration = duration;
  state.tracks = std::move(tracks);
  state.next = std::move(next);
  state.loop = loop;
  return state;
}

// Moves x from 0 at one unit a second.
AnimatorState Slide(std::string name, float duration) {
  return State(std::move(name), duration,
               {Track("localPosition", {Key(0, {0, 0, 0}), Key(duration, {duration, 0, 0})})});
}

TEST_F(AnimatorTest, UnscaledTimeRunsWhileTheGameIsPausedAndNormalTimeAlmostStops) {
  SceneObject* menu = world.CreateObject("Menu");
  AddAnimator(*panel, {Slide("Move", 10)}, "Move");
  AddAnimator(*menu, {Slide("Move", 10)}, "Move")->updateMode = AnimatorUpdateMode::UnscaledTime;
  // The paused speed is a small factor and not zero, so the panel on normal time still creeps
  // forward while the menu covers the full 0.5 s.
  world.clock().SetSpeed(GameClock::kPausedSpeed);
  Frames(30);
  EXPECT_NEAR(menu->transform().localPosition().x, 0.5f, 1e-4f);
  EXPECT_NEAR(panel->transform().localPosition().x, 0.5f * GameClock::kPausedSpeed, 1e-6f);

  world.clock().SetSpeed(1.0f);
  Frames(30);
  // The tolerance is wider here because the panel also keeps the little distance it covered during
  // the pause. The menu has now run 60 frames in all, hence 1.0.
  EXPECT_NEAR(panel->transform().localPosition().x, 0.5f, 1e-3f);
  EXPECT_NEAR(menu->transform().localPosition().x, 1.0f, 1e-4f);
}

TEST_F(AnimatorTest, PlaySwitchesAtOnceAndRefusesUnknownStates) {
  Animator* a =
      AddAnimator(*panel, {Slide("Idle", 1), Slide("Open", 1), State("Empty", 0)}, "Idle");
  Frames(6);
  ASSERT_EQ(a->currentState(), "Idle");
  EXPECT_NEAR(a->stateTime(), 0.1f, 1e-5f);

  // Through the registered operation, as a button binding would.
  const Json open = "Open";
  // The operation is looked up by name and takes its argument as Json, so this also checks that
  // Play is registered.
  ASSERT_TRUE(registry.Call(*a, "Play", &open));
  EXPECT_EQ(a->currentState(), "Open");
  EXPECT_EQ(a->stateTime(), 0.0f);
  // Three frames bring the state to 0.05 s. The failed Play below must leave both the state and
  // this time as they are.
  Frames(3);

  {
    LogCapture log;
    // The misspelling is intended. The error has to name both the object and the unknown state so
    // that a designer can find the mistake.
    a->Play("Opne");
    EXPECT_TRUE(log.Contains(LogLevel::Error, "\"PausePanel\""));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "\"Opne\""));
    EXPECT_EQ(a->currentState(), "Open");
    EXPECT_NEAR(a->stateTime(), 0.05f, 1e-5f);
  }
  a->Play("Open");  // playing it again starts it over
  EXPECT_EQ(a->stateTime(), 0.0f);

  a->Play("Empty");  // no tracks: still a state to be in
  Frames(1);
  EXPECT_EQ(a->currentState(), "Empty");
  // The current state can also be read as a registered field, not only through the C++ getter.
  EXPECT_EQ(registry.GetField(*a, "currentState"), Json("Empty"));
}

// A screen controller plays one state per panel on a single animator. Two plays in one frame
// (the game-over screen opens, then another panel closes) must both take effect.
TEST_F(AnimatorTest, PlayWritesTheFirstPoseAtOnce) {
  SceneObject* gameOver = world.CreateObject("GameOver", &panel->transform());
  SceneObject* briefing = world.CreateObject("Briefing", &panel->transform());
  gameOver->SetActive(false);
  // Builds a state of zero length whose single key sets an object's active flag, so the whole
  // effect of the state is its first pose.
  auto show = [](std::string name, std::string path, bool active) {
    AnimatorTrack track = Track("active", {Key(0, active)});
    track.path = std::move(path);
    return State(std::move(name), 0, {track});
  };
  Animator* a = AddAnimator(
      *panel, {show("GameOverOpen", "GameOver", true), show("CloseBriefing", "Briefing", false)});
  // No frame is stepped before the check, so the pose has to be written inside Play itself.
  a->Play("GameOverOpen");
  EXPECT_TRUE(gameOver->activeSelf()) << "shown before the frame ends";
  // Replaces the first state before any frame has run. GameOver stays visible because its pose was
  // already written and the new state only touches Briefing.
  a->Play("CloseBriefing");
  Frames(2);
  EXPECT_TRUE(gameOver->activeSelf());
  EXPECT_FALSE(briefing->activeSelf());
}

TEST_F(AnimatorTest, ClipsChainToTheirNextStateAndLoopsWrap) {
  AnimatorState show = State(
      "Show", 0.25f, {Track("localScale", {Key(0, {0, 0, 0}), Key(0.25f, {1, 1, 1})})}, "Idle");
  AnimatorState idle = State(
      "Idle", 1.0f, {Track("localPosition", {Key(0, {0, 0, 0}), Key(1, {0, 2, 0})})}, "", true);
  Animator* a = AddAnimator(*panel, {show, idle}, "Show");
  Transform& t = panel->transform();

  // 0.2 s of a 0.25 s clip is 0.8 of the way, and the scale rises from 0 to 1, so it reads 0.8.
  a->Advance(0.2f);
  EXPECT_EQ(a->currentState(), "Show");
  EXPECT_NEAR(t.localScale().x, 0.8f, 1e-5f);

  // The frame that crosses the end finishes Show's pose and carries the rest into Idle.
  a->Advance(0.1f);
  EXPECT_EQ(a->currentState(), "Idle");
  // 0.2 + 0.1 is 0.3 s, which is 0.05 s past the end of Show. Idle moves two units a second, so y
  // is 0.1, while the scale must land on exactly 1.
  EXPECT_NEAR(a->stateTime(), 0.05f, 1e-5f);
  EXPECT_EQ(t.localScale(), glm::vec3(1.0f));
  EXPECT_NEAR(t.localPosition().y, 0.1f, 1e-5f);

  a->Advance(1.0f);
  EXPECT_EQ(a->currentState(), "Idle");
  // In a looping state the normalized time keeps counting past 1, here 0.05 + 1.0, while the pose
  // wraps round to 0.05 s and gives y = 0.1 again.
  EXPECT_NEAR(a->normalizedTime(), 1.05f, 1e-5f);
  EXPECT_NEAR(t.localPosition().y, 0.1f, 1e-4f);
}

TEST_F(AnimatorTest, ClipsWithoutNextHoldTheirEndAndBrokenChainsAreReportedOnce) {
  AnimatorState flash = State("Flash", 0.0f, {}, "Fade");
  AnimatorState fade =
      State("Fade", 0.5f, {Track("localScale", {Key(0, {1, 1, 1}), Key(0.5f, {2, 2, 2})})});
  AnimatorState lost = State("Lost", 0.1f, {}, "Nowhere");
  AnimatorState ping = State("Ping", 0.0f, {}, "Pong");
  AnimatorState pong = State("Pong", 0.0f, {}, "Ping");
  Animator* a = AddAnimator(*panel, {flash, fade, lost, ping, pong}, "Flash");

  a->Advance(0.0f);  // zero duration ends at once
  EXPECT_EQ(a->currentState(), "Fade");
  // Far beyond the 0.5 s clip. With no next state the time stops at the end and the last pose
  // stays, so the scale is exactly 2.
  a->Advance(2.0f);
  EXPECT_EQ(a->currentState(), "Fade");
  EXPECT_EQ(a->normalizedTime(), 1.0f);
  EXPECT_EQ(panel->transform().localScale(), glm::vec3(2.0f));

  LogCapture log;
  a->Play("Lost");
  // The state ends within these advances and its next state does not exist. It must stay in Lost
  // and report the missing name once, not on every advance.
  for (int i = 0; i < 5; ++i) a->Advance(0.1f);
  EXPECT_EQ(a->currentState(), "Lost");
  EXPECT_EQ(log.CountContaining("\"Nowhere\""), 1u);

  // Two states of zero length that lead to each other use up no time, so following them within one
  // Advance would never finish by itself. The circle must be noticed, and logged only once.
  a->Play("Ping");
  for (int i = 0; i < 5; ++i) a->Advance(0.1f);  // must return, not spin
  EXPECT_EQ(log.CountContaining("circle"), 1u);
}

TEST_F(AnimatorTest, SpeedParameterScalesPlayback) {
  AnimatorState spin = Slide("Spin", 10);
  spin.speedParameter = "rate";
  Animator* a = AddAnimator(*panel, {spin}, "Spin");
  a->floats = {{"rate", 2.0f}};

  a->Advance(0.25f);
  // The time passed in is multiplied by the parameter: 0.25 s at a rate of 2 moves the state 0.5
  // s.
  EXPECT_NEAR(a->stateTime(), 0.5f, 1e-6f);
  EXPECT_EQ(a->GetFloat("rate"), 2.0f);

  // Zero is a real value that freezes playback, and it must not be mistaken for a parameter that
  // is missing.
  a->SetFloat("rate", 0.0f);
  a->Advance(1.0f);
  EXPECT_NEAR(a->stateTime(), 0.5f, 1e-6f);
  EXPECT_EQ(a->GetFloat("rate"), 0.0f);

  // A parameter nobody declared or set plays at 1.
  a->floats.clear();
  a->states[0].speedParameter = "unset";
  a->Advance(1.0f);
  // Playback goes on at normal speed from the frozen 0.5 s, giving 1.5. GetFloat still answers 0
  // for the unknown name, so the speed lookup has to tell missing from zero.
  EXPECT_NEAR(a->stateTime(), 1.5f, 1e-6f);
  EXPECT_EQ(a->GetFloat("unset"), 0.0f);
}

TEST_F(AnimatorTest, SwitchingTheObjectBackOnReplaysTheDefaultState) {
  AnimatorState fadeIn = State(
      "In", 0.25f, {Track("localScale", {Key(0, {0, 0, 0}), Key(0.25f, {1, 1, 1})})}, "Shown");
  Animator* a = AddAnimator(*panel, {fadeIn, State("Shown", 0)}, "In");
  // Half a second is twice the length of In, so the animator has moved on to Shown before the
  // object is switched off.
  Frames(30);
  EXPECT_EQ(a->currentState(), "Shown");

  panel->SetActive(false);
  // An inactive object's animator leaves the system's list, so the frames that follow do not
  // advance it.
  EXPECT_EQ(world.GetService<AnimationSystem>().animatorCount(), 0u);
  Frames(3);
  panel->SetActive(true);
  Frames(6);
  EXPECT_EQ(a->currentState(), "In");
  // Six frames are 0.1 s of the 0.25 s clip, so 0.4. This shows that In started again from its
  // beginning instead of staying in Shown.
  EXPECT_NEAR(panel->transform().localScale().x, 0.4f, 1e-4f);

  // Disabling only the component stops it in the same way, and the object keeps the pose it had.
  a->SetEnabled(false);
  Frames(3);
  EXPECT_NEAR(panel->transform().localScale().x, 0.4f, 1e-4f);
  a->SetEnabled(true);
  EXPECT_EQ(world.GetService<AnimationSystem>().animatorCount(), 1u);
  // A destroyed animator must leave the list too. The frame stepped afterwards checks that the
  // system can still run without it.
  world.DestroyImmediate(a);
  EXPECT_EQ(world.GetService<AnimationSystem>().animatorCount(), 0u);
  Frames(1);
}

TEST_F(AnimatorTest, TracksWriteComponentFieldsByName) {
  SceneObject* bar =
      world.CreateObject("Bar", &world.CreateObject("Hud", &panel->transform())->transform());
  // Added by type name through the registry, which returns the base type; the cast relies on
  // "Gauge" being registered for Gauge in the fixture.
  auto* gauge = static_cast<Gauge*>(registry.AddComponent(*bar, "Gauge"));
  ASSERT_NE(gauge, nullptr);
  AnimatorState fill =
      State("Fill", 1.0f,
            {Track("Gauge.level", {Key(0, 0), Key(1, 1)}, AnimatorEasing::Linear, "Hud/Bar"),
             Track("Gauge.notches", {Key(0, 0), Key(1, 10)}, AnimatorEasing::Linear, "Hud/Bar"),
             Track("Gauge.tint", {Key(0, {1, 1, 1, 1}), Key(1, {1, 0, 0, 0})},
                   AnimatorEasing::Linear, "Hud/Bar"),
             Track("active", {Key(0, true), Key(0.5f, false)}, AnimatorEasing::Step, "Hud")});
  Animator* a = AddAnimator(*panel, {fill}, "Fill");

  LogCapture log;
  a->Advance(0.26f);
  EXPECT_NEAR(gauge->level, 0.26f, 1e-5f);
  // 0.26 of the way to 10 is 2.6, and the nearest whole number is 3; cutting off the fraction
  // would give 2.
  EXPECT_EQ(gauge->notches, 3);  // whole-number fields take the nearest
  EXPECT_NEAR(gauge->tint.g, 0.74f, 1e-5f);
  EXPECT_NEAR(gauge->tint.a, 0.74f, 1e-5f);
  EXPECT_TRUE(bar->activeInHierarchy());

  // The total is now 0.76 s, past the switch at 0.5 s. The track turns off Hud, so Bar is checked
  // through the hierarchy and not by its own flag.
  a->Advance(0.5f);
  EXPECT_FALSE(bar->activeInHierarchy());
  EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

TEST_F(AnimatorTest, BadTracksAreLoggedOnceEachAndTheRestStillPlay) {
  world.CreateObject("Plain", &panel->transform());
  struct Bad {
    const char* path;
    const char* property;
    Json value;
    const char* reason;  // a part of the logged message
  };
  // Each row breaks one track in a different way. A row's position here is also its track number
  // in the state, which the log check below relies on.
  const std::vector<Bad> bad = {
      {"", "Dial.level", 1, "unknown component type \"Dial\""},
      {"Plain", "Gauge.level", 1, "\"Plain\" has no Gauge"},
      {"", "Gauge.needle", 1, "no field \"needle\""},
      {"", "Gauge.level", "full", "expected float"},
      {"", "wobble", 1, "unknown property \"wobble\""},
      {"Missing/Child", "localScale", {1, 1, 1}, "no object \"Missing/Child\""},
      {"", "localScale", true, "expected vec3"},
      {"", "active", 1, "expected bool"},
      {"", "Animator.defaultState", "Other", "own fields"},
  };
  // With a Gauge on the panel, the rows for the unknown field and the wrong value type fail for
  // those reasons and not because the component is missing.
  panel->AddComponent<Gauge>();
  AnimatorState state = State("Broken", 1.0f);
  for (const Bad& b : bad) {
    state.tracks.push_back(Track(b.property, {Key(0, b.value)}, AnimatorEasing::Step, b.path));
  }
  // The only valid track comes after all the bad ones, so its movement shows that a failing track
  // does not stop those behind it.
  state.tracks.push_back(Track("localPosition", {Key(0, {0, 0, 0}), Key(1, {4, 0, 0})}));
  Animator* a = AddAnimator(*panel, {state}, "Broken");

  LogCapture log;
  // Four advances play the state to its end, and every bad track is met each time. One error per
  // row therefore means that repeats are held back.
  for (int i = 0; i < 4; ++i) a->Advance(0.25f);
  EXPECT_EQ(log.Count(LogLevel::Error), bad.size());
  for (std::size_t i = 0; i < bad.size(); ++i) {
    SCOPED_TRACE(bad[i].reason);
    // Ties each message to its own track number, so one track reported twice cannot make up for
    // another that was never reported.
    EXPECT_EQ(log.CountContaining("track " + std::to_string(i) + " ("), 1u);
    EXPECT_TRUE(log.Contains(LogLevel::Error, bad[i].reason));
  }
  EXPECT_TRUE(log.Contains(LogLevel::Error, "Animator on \"PausePanel\", state \"Broken\""));
  EXPECT_EQ(panel->transform().localPosition().x, 4.0f);
  // The last bad row tries to overwrite the animator's own default state, which must be refused
  // and leave the value alone.
  EXPECT_EQ(a->defaultState, "Broken");
}

TEST_F(AnimatorTest, ReadsTheStatesDesignersWrite) {
  auto* a = static_cast<Animator*>(registry.AddComponent(*panel, "Animator"));
  ASSERT_NE(a, nullptr);
  // Leaves out several fields on purpose, such as the loop flag of Show and the easing of its
  // second track, since designers may omit them.
  const Json fields = Json::parse(R"({
    "defaultState": "Show",
    "updateMode": "UnscaledTime",
    "floats": [ { "name": "rate", "value": 1.5 } ],
    "states": [
      { "name": "Show", "duration": 0.25, "next": "Shown", "speedParameter": "rate",
        "tracks": [
          { "property": "localScale", "easing": "EaseOut",
            "keys": [ { "time": 0, "value": [0.8, 0.8, 1] }, { "time": 0.25, "value": [1, 1, 1] } ] },
          { "path": "Title", "property": "active", "keys": [ { "time": 0, "value": true } ] }
        ] },
      { "name": "Shown", "loop": true, "duration": 2 }
    ] })");
  std::vector<FieldError> errors;
  ASSERT_TRUE(registry.SetFields(*a, fields, FieldContext{}, errors));
  ASSERT_EQ(a->states.size(), 2u);
  const AnimatorTrack& scale = a->states[0].tracks[0];
  EXPECT_EQ(scale.easing, AnimatorEasing::EaseOut);
  // Key values are kept as the Json that was written, and are not converted to the target field's
  // type on reading.
  EXPECT_EQ(scale.keys[0].value.json, Json({0.8, 0.8, 1}));
  EXPECT_EQ(a->states[0].tracks[1].path, "Title");
  EXPECT_EQ(a->updateMode, AnimatorUpdateMode::UnscaledTime);
  EXPECT_EQ(a->GetFloat("rate"), 1.5f);

  // A key value must be something a field can take; the states stay as they were.
  const Json badKeys = Json::parse(R"([ { "name": "X", "tracks": [ { "property": "a",
      "keys": [ { "time": 0, "value": null }, { "time": 1, "value": [1, 2, 3, 4, 5] } ] } ] } ])");
  errors.clear();
  EXPECT_FALSE(registry.SetField(*a, "states", badKeys, FieldContext{}, errors));
  // Both keys are reported in one pass, each with its full index path, so reading does not stop at
  // the first mistake. One value is null and the other has five numbers.
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0].path, "states[0].tracks[0].keys[0].value");
  EXPECT_EQ(errors[1].path, "states[0].tracks[0].keys[1].value");
  EXPECT_EQ(a->states.size(), 2u);

  std::vector<FieldError> readOnly;
  // The field can be read through the registry, but writing it is refused; changing state goes
  // through Play.
  EXPECT_FALSE(registry.SetField(*a, "currentState", "Shown", FieldContext{}, readOnly));
}

}  // namespace
}  // namespace lw
