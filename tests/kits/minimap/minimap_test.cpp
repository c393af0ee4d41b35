/*
 * Drives a minimap through whole world steps and reads the result off the scene: where icons land,
 * which are switched on, and their colour and drawing order. A test changes the player, the
 * markers or the map, calls `world.Step()` to let the map catch up, and then asks `Where` or
 * `VisibleIcons`, which look at the real icon objects; `shownCount` is the map's own tally to
 * compare with them. The world owns the objects and components, so the raw pointers held here last
 * until something destroys what they point to.
 */
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/world.h"
#include "platform/data/registry.h"
#include "platform/kits/minimap/minimap.h"
#include "platform/kits/minimap/minimap_marker.h"
#include "platform/kits/minimap/registration.h"
#include "platform/prefs/preference_store.h"
#include "platform/render/colour_cue.h"
#include "platform/ui/canvas.h"
#include "platform/ui/registration.h"
#include "platform/ui/widgets.h"

namespace lw::test {
namespace {

// A 200x200 map (100 px from centre to rim, so 2.5 px per metre at the default 40 m) off the
// screen's centre, and a player at the origin facing +Z. Screen and reference are both 1280x720.
class MinimapTest : public ::testing::Test {
 public:
  // The types are registered and the dispatcher installed before the first object exists. The
  // player carries no marker of its own, so the counts take in just the markers a test adds.
  MinimapTest() {
    RegisterUi(registry);
    RegisterMinimap(registry);
    registry.InstallDispatcher(world);
    world.MakeCurrent();
    SceneObject* canvas = world.CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    mapObject = world.CreateObject("Map", &canvas->transform());
    auto* rect = mapObject->AddComponent<RectTransform>();
    rect->anchoredPosition = {400.0f, 200.0f};
    rect->sizeDelta = {200.0f, 200.0f};
    mapObject->AddComponent<Image>();
    map = mapObject->AddComponent<Minimap>();
    player = world.CreateObject("Player");
    player->SetTag("Player");
  }

  MinimapMarker* AddMarker(const std::string& name, glm::vec3 at) {
    SceneObject* o = world.CreateObject(name);
    o->transform().SetPosition(at);
    return o->AddComponent<MinimapMarker>();
  }
  // The icon's centre relative to the map's, in screen pixels; nothing when not shown.
  std::optional<glm::vec2> Where(const MinimapMarker& marker) const {
    // `activeInHierarchy` also counts an icon as hidden when one of its ancestors is off. Taking
    // the difference of two screen centres cancels the map's own offset, so (0, 0) is the map's
    // centre wherever the map sits.
    Image* icon = map->IconFor(marker);
    if (!icon || !icon->gameObject().activeInHierarchy()) return std::nullopt;
    return icon->ScreenRect().center() -
           mapObject->GetComponent<RectTransform>()->ScreenRect().center();
  }
  // Icons switched on under the map, whatever the minimap says about itself.
  int VisibleIcons() const {
    int n = 0;
    // Looks at the child's own switch and wants an `Image` on it, so a mark made of a bare
    // `RectTransform` is not counted.
    for (Transform* child : mapObject->transform().children()) {
      if (child->gameObject().activeSelf() && child->gameObject().GetComponent<Image>()) ++n;
    }
    return n;
  }

  ComponentRegistry registry;
  World world;
  SceneObject* mapObject = nullptr;
  Minimap* map = nullptr;
  SceneObject* player = nullptr;
};

void ExpectNear(glm::vec2 actual, glm::vec2 expected, const std::string& why) {
  EXPECT_NEAR(actual.x, expected.x, 0.01f) << why;
  EXPECT_NEAR(actual.y, expected.y, 0.01f) << why;
}

TEST_F(MinimapTest, PlacesMarkersAroundThePlayer) {
  struct Case {
    const char* name;
    glm::vec3 playerAt;
    glm::vec3 playerEuler;
    bool rotate;
    bool clamp;
    glm::vec3 markerAt;
    std::optional<glm::vec2> expected;  // nothing: not shown
  };
  // A marker at (60, 80) metres is 100 m away, 250 px unclamped, and is pulled in to 100 px along
  // the same line, giving (60, 80) px. The 45 degree case is 14.142 m straight ahead, so 35.355
  // px. Pitch must not shorten the distance: looking 60 degrees down still puts 10 m at 25 px. A
  // marker at exactly 40 m counts as inside, one at 41 m does not.
  const Case cases[] = {
      {"ahead is above the centre", {}, {}, true, true, {0, 0, 10}, glm::vec2(0, 25)},
      {"to the right is right", {}, {}, true, true, {10, 0, 0}, glm::vec2(25, 0)},
      {"behind is below", {}, {}, true, true, {0, 0, -10}, glm::vec2(0, -25)},
      {"height does not matter", {}, {}, true, true, {0, 30, 10}, glm::vec2(0, 25)},
      {"measured from the player, not the origin",
       {100, 0, -50},
       {},
       true,
       true,
       {90, 0, -50},
       glm::vec2(-25, 0)},
      {"facing +X, +X is ahead", {}, {0, 90, 0}, true, true, {10, 0, 0}, glm::vec2(0, 25)},
      {"facing +X, +Z is to the left", {}, {0, 90, 0}, true, true, {0, 0, 10}, glm::vec2(-25, 0)},
      {"a turn of 45 degrees", {}, {0, 45, 0}, true, true, {10, 0, 10}, glm::vec2(0, 35.355f)},
      {"looking down the scope keeps the heading",
       {},
       {60, 90, 0},
       true,
       true,
       {10, 0, 0},
       glm::vec2(0, 25)},
      {"north up ignores the turn", {}, {0, 90, 0}, false, true, {0, 0, 10}, glm::vec2(0, 25)},
      {"on the rim is shown unclamped", {}, {}, true, false, {0, 0, 40}, glm::vec2(0, 100)},
      {"beyond the rim is clamped to it", {}, {}, true, true, {0, 0, 400}, glm::vec2(0, 100)},
      {"clamping keeps the direction", {}, {}, true, true, {60, 0, 80}, glm::vec2(60, 80)},
      {"clamped after the turn", {}, {0, 90, 0}, true, true, {0, 0, -90}, glm::vec2(100, 0)},
      {"beyond the rim is hidden without clamping", {}, {}, true, false, {0, 0, 41}, std::nullopt},
  };
  for (const Case& c : cases) {
    // Player and map carry over from case to case, so each case sets all four inputs, and its
    // marker is destroyed at the end to keep the next count at one or zero.
    player->transform().SetPosition(c.playerAt);
    player->transform().SetEulerAngles(c.playerEuler);
    map->rotateWithPlayer = c.rotate;
    map->clampToEdge = c.clamp;
    MinimapMarker* marker = AddMarker("Marker", c.markerAt);
    world.Step();
    const auto where = Where(*marker);
    ASSERT_EQ(where.has_value(), c.expected.has_value()) << c.name;
    if (where) ExpectNear(*where, *c.expected, c.name);
    EXPECT_EQ(map->shownCount, c.expected ? 1 : 0) << c.name;
    world.DestroyImmediate(&marker->gameObject());
  }
}

TEST_F(MinimapTest, ScalesWithTheRadiusAndTheMapSize) {
  MinimapMarker* marker = AddMarker("Gate", {0, 0, 10});
  // Half the short side is 100 px over 20 m, so 5 px per metre and 50 px for 10 m. Taking the 300
  // px side would give 75.
  map->worldRadius = 20.0f;
  mapObject->GetComponent<RectTransform>()->sizeDelta = {300.0f, 200.0f};  // the short side counts
  world.Step();
  ExpectNear(Where(*marker).value(), {0, 50}, "10 m of 20 m on a 100 px radius");
}

TEST_F(MinimapTest, ClearingTheFlagHidesTheMarkerAndSettingItShowsItAgain) {
  MinimapMarker* gate = AddMarker("Gate", {0, 0, 10});
  MinimapMarker* camera = AddMarker("Camera", {10, 0, 0});
  world.Step();
  ASSERT_EQ(map->shownCount, 2);

  gate->isActive = false;
  world.Step();
  EXPECT_EQ(map->shownCount, 1);
  // Counted from the scene, so an icon left on by mistake is noticed even when `shownCount` is
  // right.
  EXPECT_EQ(VisibleIcons(), 1);
  EXPECT_FALSE(Where(*gate));
  // The icon left over must not keep showing the hidden one's place.
  ExpectNear(Where(*camera).value(), {25, 0}, "the other marker stays put");

  gate->isActive = true;
  world.Step();
  EXPECT_EQ(map->shownCount, 2);
  ExpectNear(Where(*gate).value(), {0, 25}, "shown again where it stands");
  // Hiding and showing reuses the same icons.
  EXPECT_EQ(mapObject->transform().childCount(), 2u);
}

TEST_F(MinimapTest, MarkersThatGoAwayAreDroppedWithoutACrash) {
  struct Case {
    const char* name;
    std::function<void(World&, MinimapMarker&)> remove;
    int framesStillShown;  // frames after the removal in which it is still on the map
  };
  // Thirty frames for 0.5 s and sixty for 1 s rest on a step of a sixtieth of a second.
  const Case cases[] = {
      {"component destroyed", [](World& w, MinimapMarker& m) { w.Destroy(&m); }, 0},
      {"object destroyed", [](World& w, MinimapMarker& m) { w.Destroy(&m.gameObject()); }, 0},
      {"object destroyed now",
       [](World& w, MinimapMarker& m) { w.DestroyImmediate(&m.gameObject()); }, 0},
      {"object destroyed after a delay",
       [](World& w, MinimapMarker& m) { w.Destroy(&m.gameObject(), 0.5f); }, 30},
      {"RemoveAfter", [](World&, MinimapMarker& m) { m.RemoveAfter(1.0f); }, 60},
      {"object switched off", [](World&, MinimapMarker& m) { m.gameObject().SetActive(false); }, 0},
      {"component disabled", [](World&, MinimapMarker& m) { m.SetEnabled(false); }, 0},
  };
  for (const Case& c : cases) {
    // The marker that goes is created between two that stay, so a removal that skips or shifts a
    // neighbour shows up as a wrong place for `Before` or `After`.
    MinimapMarker* before = AddMarker("Before", {0, 0, 10});
    // Three of the cases destroy the object itself, so it is held by a `Ref` for the clean-up at
    // the end, and the raw `going` is not used after `remove` has run.
    Ref<SceneObject> goingObject = &AddMarker("Going", {10, 0, 0})->gameObject();
    MinimapMarker* going = goingObject->GetComponent<MinimapMarker>();
    MinimapMarker* after = AddMarker("After", {-10, 0, 0});
    world.Step();
    ASSERT_EQ(map->shownCount, 3) << c.name;

    c.remove(world, *going);
    // With no frames expected this loop does not run. For 30 it checks 29 frames, and the two
    // steps after it leave one frame of slack for rounding where the delay ends.
    for (int frame = 0; frame < c.framesStillShown - 1; ++frame) {
      world.Step();
      ASSERT_EQ(map->shownCount, 3) << c.name << " frame " << frame;
    }
    world.Step();
    world.Step();
    EXPECT_EQ(map->shownCount, 2) << c.name;
    EXPECT_EQ(VisibleIcons(), 2) << c.name;
    ExpectNear(Where(*before).value(), {0, 25}, c.name);
    ExpectNear(Where(*after).value(), {-25, 0}, c.name);

    world.DestroyImmediate(&before->gameObject());
    world.DestroyImmediate(&after->gameObject());
    world.DestroyImmediate(goingObject.get());
    world.Step();
    EXPECT_EQ(VisibleIcons(), 0) << c.name;
  }
}

TEST_F(MinimapTest, AnIconDestroyedFromOutsideIsMadeAgain) {
  MinimapMarker* marker = AddMarker("Gate", {0, 0, 10});
  world.Step();
  // `IconFor` has just handed out this icon, so the next step has to find it gone instead of
  // moving a destroyed object.
  world.DestroyImmediate(&map->IconFor(*marker)->gameObject());
  world.Step();
  ExpectNear(Where(*marker).value(), {0, 25}, "a fresh icon");
  EXPECT_EQ(mapObject->transform().childCount(), 1u);
}

TEST_F(MinimapTest, FollowsTheTaggedPlayerUnlessOneIsGiven) {
  MinimapMarker* marker = AddMarker("Gate", {0, 0, 10});
  player->SetTag("Untagged");
  world.Step();
  EXPECT_EQ(map->shownCount, 0) << "no player, no map";

  player->SetTag("Player");
  world.Step();
  ExpectNear(Where(*marker).value(), {0, 25}, "the tagged player");

  SceneObject* sniper = world.CreateObject("Sniper");
  // The marker at z = 10 is now 10 m behind the followed object at z = 20, hence 25 px below the
  // centre.
  sniper->transform().SetPosition({0, 0, 20});
  map->player = sniper;
  world.Step();
  ExpectNear(Where(*marker).value(), {0, -25}, "the given player");

  // The test does not clear `map->player`; the map has to treat a destroyed object as no given
  // player and look for the tag again.
  world.DestroyImmediate(sniper);
  world.Step();
  ExpectNear(Where(*marker).value(), {0, 25}, "back to the tagged player once it is gone");
}

TEST_F(MinimapTest, SwitchingTheMapOffHidesItsIcons) {
  AddMarker("Gate", {0, 0, 10});
  world.Step();
  map->SetEnabled(false);
  world.Step();
  EXPECT_EQ(VisibleIcons(), 0);
  EXPECT_EQ(map->shownCount, 0);

  // Destroys the component alone, so the icons do not go with the map object; the map has to
  // remove them itself.
  world.DestroyImmediate(map);
  world.Step();
  EXPECT_EQ(mapObject->transform().childCount(), 0u) << "no icons left behind";
}

TEST_F(MinimapTest, DesignerDataAndOperationsGoThroughTheRegistry) {
  MinimapMarker* marker = AddMarker("Gate", {0, 0, 10});
  SceneObject* gate = &marker->gameObject();
  std::vector<FieldError> errors;
  // The fields arrive as data: a six-digit colour gets alpha 1, and the single `size` becomes both
  // sides of the icon.
  ASSERT_TRUE(registry.SetFields(
      *marker, Json{{"icon", "#FF0000"}, {"size", 20}, {"label", "Gate"}}, FieldContext{}, errors))
      << (errors.empty() ? "" : errors.front().ToString());
  world.Step();
  Image* icon = map->IconFor(*marker);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->color, (Color{1, 0, 0, 1}));
  EXPECT_EQ(icon->GetComponent<RectTransform>()->sizeDelta, glm::vec2(20.0f));
  auto* label = icon->GetComponentInChildren<Text>();
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text, "Gate");
  EXPECT_EQ(registry.GetField(*map, "shownCount"), Json(1));

  ASSERT_TRUE(registry.Call(*marker, "Hide", nullptr));
  world.Step();
  EXPECT_EQ(registry.GetField(*map, "shownCount"), Json(0));

  registry.Call(*marker, "Show", nullptr);
  // `Call` takes its argument by address, so the value needs a named variable; the calls without
  // an argument pass null.
  const Json delay = 0.5;
  ASSERT_TRUE(registry.Call(*marker, "RemoveAfter", &delay));
  world.Step();
  EXPECT_EQ(map->shownCount, 1);
  // Forty steps are about 0.67 s, past the 0.5 s delay. `marker` points to a destroyed component
  // from then on, so the last check goes through `gate`.
  for (int i = 0; i < 40; ++i) world.Step();
  EXPECT_EQ(map->shownCount, 0);
  EXPECT_EQ(gate->GetComponent<MinimapMarker>(), nullptr) << "the component went, not the object";
}

TEST_F(MinimapTest, LabelsOfMarkersOnOneSpotDoNotOverlapAndIconsAreDrawnByKind) {
  // The player's own marker came on first, so without ordering it would be drawn under the rest.
  MinimapMarker* self = player->AddComponent<MinimapMarker>();
  self->kind = MarkerKind::Player;
  MinimapMarker* intel = AddMarker("Intel", {0, 0, 10});
  intel->label = "intel";
  intel->kind = MarkerKind::Intel;
  MinimapMarker* objective = AddMarker("Objective", {0, 0, 10});
  objective->label = "1";
  objective->kind = MarkerKind::Objective;
  world.Step();
  ASSERT_EQ(map->shownCount, 3);
  EXPECT_EQ(map->labelsShown, 2);
  auto labelRect = [this](const MinimapMarker& m) {
    return map->IconFor(m)->GetComponentInChildren<Text>()->ScreenRect();
  };
  const UiRect a = labelRect(*intel);
  const UiRect b = labelRect(*objective);
  const bool overlap =
      a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
  EXPECT_FALSE(overlap);
  // The label starts at or past the icon's right edge, with 0.01 px for rounding. The objective
  // was created after the intel, so it wins this place by its kind and not by order of creation.
  EXPECT_GT(b.min.x, map->IconFor(*objective)->ScreenRect().max.x - 0.01f)
      << "the objective keeps its place on the right";
  // Drawn by kind: intel, then the objective over it, then the player over everything.
  std::vector<const SceneObject*> order;
  // Later children are drawn over earlier ones, so the child order is the drawing order.
  for (const Transform* child : mapObject->transform().children()) {
    if (child->gameObject().activeSelf()) order.push_back(&child->gameObject());
  }
  const std::vector<const SceneObject*> expected = {&map->IconFor(*intel)->gameObject(),
                                                    &map->IconFor(*objective)->gameObject(),
                                                    &map->IconFor(*self)->gameObject()};
  EXPECT_EQ(order, expected);
}

// Counts how often its object is switched on.
class Activations : public Component {
 public:
  int count = 0;
  void OnEnable() override { ++count; }
};

// A label crowded out stays hidden from frame to frame, never switched on in between (which
// would redo the UI's lists every frame), and comes back once there is room for it.
TEST_F(MinimapTest, ACrowdedOutLabelStaysOffUntilThereIsRoom) {
  // Six labels on one spot are more than the four sides can hold, so some have to be dropped.
  std::vector<MinimapMarker*> markers;
  for (int i = 0; i < 6; ++i) {
    markers.push_back(AddMarker("Crowd" + std::to_string(i), {0, 0, 10}));
    markers.back()->label = "label " + std::to_string(i);
  }
  world.Step();
  ASSERT_EQ(map->shownCount, 6);
  ASSERT_LT(map->labelsShown, 6);
  std::vector<Activations*> probes;
  std::vector<bool> shown;
  for (MinimapMarker* m : markers) {
    // `true` includes inactive objects; without it the crowded-out labels would not be found.
    Text* label = map->IconFor(*m)->GetComponentInChildren<Text>(true);
    ASSERT_NE(label, nullptr);
    probes.push_back(label->gameObject().AddComponent<Activations>());
    shown.push_back(label->gameObject().activeSelf());
  }
  // Adding a probe to a label that is on can itself call `OnEnable`, so later counts are compared
  // with this snapshot and not with zero.
  const std::vector<int> before = [&] {
    std::vector<int> counts;
    for (const Activations* p : probes) counts.push_back(p->count);
    return counts;
  }();
  for (int frame = 0; frame < 5; ++frame) world.Step();
  for (std::size_t i = 0; i < probes.size(); ++i) {
    EXPECT_EQ(probes[i]->count, before[i]) << "label " << i << " switched on again";
    EXPECT_EQ(probes[i]->gameObject().activeSelf(), shown[i]) << "label " << i;
  }

  // The crowd thins out to one: its label has room again.
  const auto hidden = std::find(shown.begin(), shown.end(), false) - shown.begin();
  // `hidden` is the index of the first crowded-out label; the check that fewer than six were shown
  // guarantees there is one. The other five markers are hidden, so nothing competes for its place.
  for (std::size_t i = 0; i < markers.size(); ++i) {
    if (static_cast<std::ptrdiff_t>(i) != hidden) markers[i]->Hide();
  }
  world.Step();
  EXPECT_EQ(map->labelsShown, 1);
  // This search leaves out inactive objects, so finding the label shows that it is switched on
  // again.
  Text* back =
      map->IconFor(*markers[static_cast<std::size_t>(hidden)])->GetComponentInChildren<Text>();
  ASSERT_NE(back, nullptr) << "shown again";
  EXPECT_EQ(back->text, markers[static_cast<std::size_t>(hidden)]->label);
}

// For players who cannot tell red from green, the colour-safe option gives each marker with a
// stand-in its `safeIcon` (the designer's alpha kept), at once and back again; a marker without
// one keeps its colour, and no option at all is the designer's colours.
TEST_F(MinimapTest, TheColourSafeOptionShowsEachMarkersStandInAndGoesBack) {
  MinimapMarker* enemy = AddMarker("Enemy", {0, 0, 10});
  enemy->icon = {1.0f, 0.2f, 0.15f, 0.8f};
  enemy->safeIcon = {1.0f, 0.6f, 0.05f, 1.0f};
  MinimapMarker* self = player->AddComponent<MinimapMarker>();
  self->icon = {0.55f, 1.0f, 0.6f, 1.0f};
  self->safeIcon = {0.25f, 0.6f, 1.0f, 1.0f};
  MinimapMarker* intel = AddMarker("Intel", {5, 0, 0});
  intel->icon = {0.45f, 0.8f, 1.0f, 1.0f};  // no stand-in: not a red or green cue
  auto colours = [&] {
    return std::vector<Color>{map->IconFor(*enemy)->color, map->IconFor(*self)->color,
                              map->IconFor(*intel)->color};
  };
  world.Step();
  EXPECT_EQ(colours(), (std::vector<Color>{enemy->icon, self->icon, intel->icon}))
      << "without a preference store";

  std::shared_ptr<PreferenceStore> prefs = PreferenceStore::OpenInMemory();
  world.AddService(prefs);
  struct Case {
    int option;
    std::vector<Color> expected;
  };
  const std::vector<Case> cases = {
      {1, {{1.0f, 0.6f, 0.05f, 0.8f}, self->safeIcon, intel->icon}},
      {0, {enemy->icon, self->icon, intel->icon}},
      {1, {{1.0f, 0.6f, 0.05f, 0.8f}, self->safeIcon, intel->icon}},
  };
  for (const Case& c : cases) {
    prefs->SetInt(ColourCue::kPreference, c.option);
    world.Step();
    EXPECT_EQ(colours(), c.expected) << "colourBlindSafe " << c.option;
  }
}

TEST_F(MinimapTest, TheFacingAndNorthMarksFollowThePlayer) {
  auto addMark = [this](const char* name) {
    SceneObject* o = world.CreateObject(name, &mapObject->transform());
    auto* rect = o->AddComponent<RectTransform>();
    rect->sizeDelta = {10, 10};
    return rect;
  };
  map->facingMark = addMark("Facing");
  map->northMark = addMark("North");
  player->transform().SetEulerAngles({0, 90, 0});  // facing +X (east)
  struct Case {
    bool rotate;
    glm::vec2 facing, north;
  };
  // Facing east on a turning map, ahead is up and north is to the left, so the marks sit at (0,
  // 16) and (-95, 0). With north up, the facing mark swings right to (16, 0) and north stays at
  // the top. The 95 is 5 px inside the 100 px rim.
  for (const Case& c : {Case{true, {0, 16}, {-95, 0}}, Case{false, {16, 0}, {0, 95}}}) {
    SCOPED_TRACE(c.rotate ? "turning map" : "north-up map");
    map->rotateWithPlayer = c.rotate;
    world.Step();
    EXPECT_NEAR(map->facingMark->anchoredPosition.x, c.facing.x, 0.01f);
    EXPECT_NEAR(map->facingMark->anchoredPosition.y, c.facing.y, 0.01f);
    EXPECT_NEAR(map->northMark->anchoredPosition.x, c.north.x, 0.01f);
    EXPECT_NEAR(map->northMark->anchoredPosition.y, c.north.y, 0.01f);
  }
}

}  // namespace
}  // namespace lw::test
