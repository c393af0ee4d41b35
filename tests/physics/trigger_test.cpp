#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/physics/physics_test_util.h"

namespace lw {
namespace {

using test::Journal;
using test::PhysicsTest;

class TriggerEvents : public PhysicsTest {
 protected:
  // A 2 m trigger box at the origin and a ball, each with a log.
  void SetUpZoneAndMover(float moverX) {
    zone = Box("Zone", {0, 0, 0}, {2, 2, 2}, true);
    Log(zone);
    mover = Sphere("Mover", {moverX, 0, 0}, 0.5f);
    Log(mover);
  }
  void StepAndMark(int frames) {
    for (int i = 0; i < frames; ++i) {
      world.Step();
      journal.push_back("--frame");
    }
  }

  SceneObject* zone = nullptr;
  SceneObject* mover = nullptr;
};

TEST_F(TriggerEvents, MovingInAndOutGivesEnterStayExitToBothSides) {
  SetUpZoneAndMover(-5.0f);
  const Journal enter = {"Zone enter Mover", "Mover enter Zone"};
  const Journal stay = {"Zone stay Mover", "Mover stay Zone"};
  const Journal exit = {"Zone exit Mover", "Mover exit Zone"};
  const struct {
    float x;
    Journal events;
  } frames[] = {{-5.0f, {}},  {-1.2f, enter}, {0.0f, stay}, {1.4f, stay},
                {1.6f, exit}, {5.0f, {}},     {0.0f, enter}};
  for (const auto& frame : frames) {
    mover->transform().SetPosition({frame.x, 0, 0});
    journal.clear();
    world.Step();
    EXPECT_EQ(journal, frame.events) << "mover at x = " << frame.x;
  }
}

TEST_F(TriggerEvents, ArriveInThePhysicsPhaseBeforeUpdate) {
  SetUpZoneAndMover(0.0f);
  zone->GetComponent<test::TriggerLog>()->logUpdate = true;
  world.Step();
  EXPECT_EQ(journal, (Journal{"Zone enter Mover", "Mover enter Zone", "Zone update"}));
}

TEST_F(TriggerEvents, DisabledComponentsHearToo) {
  SetUpZoneAndMover(0.0f);
  zone->GetComponent<test::TriggerLog>()->SetEnabled(false);
  world.Step();
  EXPECT_EQ(journal, (Journal{"Zone enter Mover", "Mover enter Zone"}));
}

TEST_F(TriggerEvents, PairsInOneStepComeInColliderOrder) {
  SceneObject* zone2 = Box("Zone2", {0, 0, 0}, {2, 2, 2}, true);
  Log(zone2);
  SceneObject* first = Sphere("First", {0, 0, 0}, 0.5f);
  Log(first);
  SceneObject* second = Sphere("Second", {0, 0, 0}, 0.5f);
  Log(second);
  world.Step();
  EXPECT_EQ(journal, (Journal{"Zone2 enter First", "First enter Zone2", "Zone2 enter Second",
                              "Second enter Zone2"}));
}

// Pairs are looked for again only once a collider leaves a box a little larger than itself, so
// creeping moves well inside that box must still start and end pairs on the very frame the
// shapes overlap and part. A ball and a 2 m zone, 5.5 m apart at first, jump to 1.52 m, close
// in 4 mm a frame (overlapping past 1.499), then part the same way.
struct CreepCase {
  const char* name;
  bool ballIsTrigger;
  bool zoneMoves;     // else the ball does
  bool underAParent;  // the mover is moved through its parent
};

class TriggerCreep : public TriggerEvents, public ::testing::WithParamInterface<CreepCase> {};

TEST_P(TriggerCreep, PairsStartAndEndOnTheFrameTheyOverlap) {
  const CreepCase& c = GetParam();
  zone = Box("Zone", {0, 0, 0}, {2, 2, 2}, true);
  Log(zone);
  mover = Sphere("Ball", {-1.52f, 0, 0}, 0.5f, c.ballIsTrigger);
  Log(mover);
  SceneObject* moving = c.zoneMoves ? zone : mover;
  if (c.underAParent) {
    SceneObject* carrier = Object("Carrier", {0, 0, 0});
    moving->transform().SetParent(&carrier->transform());
    moving = carrier;
  }
  const glm::vec3 start = moving->transform().position();
  const glm::vec3 toward(c.zoneMoves ? -1.0f : 1.0f, 0.0f, 0.0f);
  std::vector<int> enters, exits;
  const int frames[] = {-1000, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 8, 7, 6, 5, 4, 3};
  for (int i = 0; i < static_cast<int>(std::size(frames)); ++i) {
    moving->transform().SetPosition(start + toward * (0.004f * static_cast<float>(frames[i])));
    journal.clear();
    world.Step();
    for (const std::string& event : journal) {
      if (event == "Zone enter Ball") enters.push_back(i);
      if (event == "Zone exit Ball") exits.push_back(i);
    }
  }
  EXPECT_EQ(enters, std::vector<int>{7});  // at 1.496 m
  EXPECT_EQ(exits, std::vector<int>{14});  // back at 1.5 m: touching only
}

const CreepCase kCreepCases[] = {
    {"BallCreepsIn", false, false, false},      {"ZoneCreepsOverTheBall", false, true, false},
    {"TwoTriggers", true, false, false},        {"ParentCarriesTheBall", false, false, true},
    {"ParentCarriesTheZone", true, true, true},
};
INSTANTIATE_TEST_SUITE_P(Creeping, TriggerCreep, ::testing::ValuesIn(kCreepCases),
                         [](const auto& param) { return std::string(param.param.name); });

struct LeaveCase {
  const char* name;
  std::function<void(World&, SceneObject* zone, SceneObject* mover)> leave;
  Journal expected;  // from the leaving on, with a mark after each of three frames
};

class TriggerLeave : public TriggerEvents, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(TriggerLeave, ExitOnceAndNothingAfter) {
  SetUpZoneAndMover(0.0f);
  world.Step();
  ASSERT_EQ(journal, (Journal{"Zone enter Mover", "Mover enter Zone"}));
  journal.clear();
  GetParam().leave(world, zone, mover);
  StepAndMark(3);
  EXPECT_EQ(journal, GetParam().expected);
}

const LeaveCase kLeaveCases[] = {
    {"ColliderDisabled",
     [](World&, SceneObject*, SceneObject* m) { m->GetComponent<Collider>()->SetEnabled(false); },
     {"Zone exit Mover", "Mover exit Zone", "--frame", "--frame", "--frame"}},
    {"ObjectSwitchedOff",
     [](World&, SceneObject*, SceneObject* m) { m->SetActive(false); },
     {"Zone exit Mover", "--frame", "--frame", "--frame"}},
    {"ParentSwitchedOff",
     [](World& w, SceneObject*, SceneObject* m) {
       SceneObject* parent = w.CreateObject("Parent");
       m->transform().SetParent(&parent->transform());
       parent->SetActive(false);
     },
     {"Zone exit Mover", "--frame", "--frame", "--frame"}},
    {"ZoneSwitchedOff",
     [](World&, SceneObject* z, SceneObject*) { z->SetActive(false); },
     {"Mover exit Zone", "--frame", "--frame", "--frame"}},
    {"DestroyedNow",
     [](World& w, SceneObject*, SceneObject* m) { w.DestroyImmediate(m); },
     {"Zone exit Mover", "--frame", "--frame", "--frame"}},
    {"ZoneDestroyedNow",
     [](World& w, SceneObject* z, SceneObject*) { w.DestroyImmediate(z); },
     {"Mover exit Zone", "--frame", "--frame", "--frame"}},
    // Still there for this frame's physics step; gone at its end.
    {"DestroyedAtEndOfFrame",
     [](World& w, SceneObject*, SceneObject* m) { w.Destroy(m); },
     {"Zone stay Mover", "Mover stay Zone", "Zone exit Mover", "--frame", "--frame", "--frame"}},
    {"ColliderComponentDestroyed",
     [](World& w, SceneObject*, SceneObject* m) {
       w.DestroyImmediate(m->GetComponent<Collider>());
     },
     {"Zone exit Mover", "Mover exit Zone", "--frame", "--frame", "--frame"}},
    // No longer a trigger pair: it ends in the next step like any other parting.
    {"ZoneMadeSolid",
     [](World&, SceneObject* z, SceneObject*) { z->GetComponent<Collider>()->isTrigger = false; },
     {"Zone exit Mover", "Mover exit Zone", "--frame", "--frame", "--frame"}},
};
INSTANTIATE_TEST_SUITE_P(Leaving, TriggerLeave, ::testing::ValuesIn(kLeaveCases),
                         [](const auto& param) { return std::string(param.param.name); });

// Handlers that destroy or switch things off while events are being delivered.
struct HandlerCase {
  const char* name;
  std::function<void(World&, SceneObject* zone, Collider& other)> onZoneEnter;
  Journal expected;             // over two frames
  bool secondListener = false;  // on the zone, after the one whose handler runs
};

class TriggerHandlers : public TriggerEvents, public ::testing::WithParamInterface<HandlerCase> {};

TEST_P(TriggerHandlers, DeliveryStopsCleanly) {
  SetUpZoneAndMover(0.0f);
  zone->GetComponent<test::TriggerLog>()->onEnter = [this](Collider& other) {
    GetParam().onZoneEnter(world, zone, other);
  };
  if (GetParam().secondListener) zone->AddComponent<test::TriggerLog>(&journal, "Listener");
  // A second ball behind the first, so a step is still going on when the first is handled.
  SceneObject* late = Sphere("Late", {0.5f, 0, 0}, 0.5f);
  Log(late);
  StepAndMark(2);
  EXPECT_EQ(journal, GetParam().expected);
}

const HandlerCase kHandlerCases[] = {
    // A pickup: the mover is gone before it hears anything, so it hears nothing.
    {"ZoneDestroysTheOther",
     [](World& w, SceneObject*, Collider& other) { w.DestroyImmediate(&other.gameObject()); },
     {"Zone enter Mover", "Zone exit Mover", "Zone enter Late", "Zone exit Late", "--frame",
      "--frame"}},
    {"ZoneDestroysItself",
     [](World& w, SceneObject* z, Collider&) { w.DestroyImmediate(z); },
     {"Zone enter Mover", "--frame", "--frame"}},
    {"ZoneDisablesItsCollider",
     [](World&, SceneObject* z, Collider&) { z->GetComponent<Collider>()->SetEnabled(false); },
     {"Zone enter Mover", "Zone exit Mover", "--frame", "--frame"}},
    // Only those that heard Enter hear Exit; the listener after the handler hears neither.
    {"PairEndsBeforeTheNextListener",
     [](World&, SceneObject* z, Collider&) { z->GetComponent<Collider>()->SetEnabled(false); },
     {"Zone enter Mover", "Zone exit Mover", "--frame", "--frame"},
     true},
    {"NextListenerHearsAPairThatLasts",
     [](World&, SceneObject*, Collider&) {},
     {"Zone enter Mover", "Listener enter Mover", "Mover enter Zone", "Zone enter Late",
      "Listener enter Late", "Late enter Zone", "--frame", "Zone stay Mover", "Listener stay Mover",
      "Mover stay Zone", "Zone stay Late", "Listener stay Late", "Late stay Zone", "--frame"},
     true},
    {"ZoneDestroysTheOtherAtEndOfFrame",
     [](World& w, SceneObject*, Collider& other) { w.Destroy(&other.gameObject()); },
     {"Zone enter Mover", "Mover enter Zone", "Zone enter Late", "Late enter Zone",
      "Zone exit Mover", "Zone exit Late", "--frame", "--frame"}},
};
INSTANTIATE_TEST_SUITE_P(Handlers, TriggerHandlers, ::testing::ValuesIn(kHandlerCases),
                         [](const auto& param) { return std::string(param.param.name); });

// Which placements make a pair: two objects "A" and "B", one step.
struct PairCase {
  const char* name;
  std::function<void(PhysicsTest&)> build;
  bool reports;
};

class TriggerPairing : public PhysicsTest, public ::testing::WithParamInterface<PairCase> {};

template <class C>
C* Add(SceneObject* o, bool trigger) {
  C* c = o->AddComponent<C>();
  c->isTrigger = trigger;
  return c;
}

TEST_P(TriggerPairing, ReportsWhenTheScaledPlacedShapesOverlap) {
  GetParam().build(*this);
  for (SceneObject* o : world.AllObjects()) Log(o);
  world.Step();
  const Journal expected = GetParam().reports ? Journal{"A enter B", "B enter A"} : Journal{};
  EXPECT_EQ(journal, expected);
}

const PairCase kPairCases[] = {
    {"TwoTriggers",
     [](PhysicsTest& t) {
       t.Sphere("A", {0, 0, 0}, 0.5f, true);
       t.Sphere("B", {0.8f, 0, 0}, 0.5f, true);
     },
     true},
    // Neither moves: the overlap is there from the first step and reports.
    {"TriggerAndStaticSolid",
     [](PhysicsTest& t) {
       t.Box("A", {0, 0, 0}, {2, 2, 2}, true);
       t.Box("B", {1.5f, 0, 0}, {2, 2, 2});
     },
     true},
    {"TwoSolids",
     [](PhysicsTest& t) {
       t.Sphere("A", {0, 0, 0}, 0.5f);
       t.Sphere("B", {0.8f, 0, 0}, 0.5f);
     },
     false},
    {"JustApart",
     [](PhysicsTest& t) {
       t.Sphere("A", {0, 0, 0}, 0.5f, true);
       t.Sphere("B", {1.05f, 0, 0}, 0.5f);
     },
     false},
    {"ScaleGrowsABox",
     [](PhysicsTest& t) {
       t.Box("A", {0, 0, 0}, {1, 1, 1}, true)->transform().SetLocalScale({4, 4, 4});
       t.Sphere("B", {2.3f, 0, 0}, 0.5f);
     },
     true},
    {"ParentScaleGrowsABox",
     [](PhysicsTest& t) {
       SceneObject* parent = t.Object("Parent", {0, 0, 0});
       parent->transform().SetLocalScale({4, 1, 1});
       SceneObject* a = t.Box("A", {0, 0, 0}, {1, 1, 1}, true);
       a->transform().SetParent(&parent->transform(), false);
       t.Sphere("B", {2.3f, 0, 0}, 0.5f);
     },
     true},
    {"CenterIsLocalAndScaled",
     [](PhysicsTest& t) {
       SceneObject* a = t.Box("A", {0, 0, 0}, {1, 1, 1}, true);
       a->GetComponent<Collider>()->center = {1, 0, 0};
       a->transform().SetLocalScale({3, 1, 1});
       t.Sphere("B", {4.2f, 0, 0}, 0.5f);
     },
     true},
    {"RotationTurnsABox",
     [](PhysicsTest& t) {
       SceneObject* a = t.Box("A", {0, 0, 0}, {4, 0.2f, 0.2f}, true);
       a->transform().SetEulerAngles({0, 90, 0});
       t.Sphere("B", {0, 0, 1.8f}, 0.2f);
     },
     true},
    {"CapsuleAlongX",
     [](PhysicsTest& t) {
       auto* capsule = Add<CapsuleCollider>(t.Object("A", {}), true);
       capsule->radius = 0.25f;
       capsule->height = 4;
       capsule->direction = 0;
       t.Sphere("B", {1.8f, 0, 0}, 0.2f);
     },
     true},
    {"CapsuleAlongY",
     [](PhysicsTest& t) {
       auto* capsule = Add<CapsuleCollider>(t.Object("A", {}), true);
       capsule->radius = 0.25f;
       capsule->height = 4;
       t.Sphere("B", {1.8f, 0, 0}, 0.2f);
     },
     false},
    // A sphere takes the largest axis of the scale.
    {"SphereUsesLargestScale",
     [](PhysicsTest& t) {
       t.Sphere("A", {0, 0, 0}, 0.5f, true)->transform().SetLocalScale({1, 3, 1});
       t.Sphere("B", {1.8f, 0, 0}, 0.5f);
     },
     true},
};
INSTANTIATE_TEST_SUITE_P(Placement, TriggerPairing, ::testing::ValuesIn(kPairCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(TriggerEvents, CollidersOfOneObjectNeverPair) {
  SceneObject* o = Box("Guard", {0, 0, 0}, {1, 2, 1});
  o->AddComponent<SphereCollider>()->isTrigger = true;
  Log(o);
  world.Step();
  EXPECT_TRUE(journal.empty());
}

TEST_F(TriggerEvents, ReEnabledColliderEntersAgain) {
  SetUpZoneAndMover(0.0f);
  world.Step();
  auto* collider = mover->GetComponent<Collider>();
  collider->SetEnabled(false);
  collider->SetEnabled(true);
  journal.clear();
  world.Step();
  EXPECT_EQ(journal, (Journal{"Zone enter Mover", "Mover enter Zone"}));
}

// A pair at rest is not tested again, so a change that reaches it only through an ancestor or
// the collider's own settings must still end it.
TEST_F(TriggerEvents, RestingPairsEndWhenAParentOrTheShapeChanges) {
  SetUpZoneAndMover(0.0f);
  SceneObject* carrier = Object("Carrier", {0, 0, 0});
  mover->transform().SetParent(&carrier->transform());
  StepAndMark(3);
  journal.clear();
  carrier->transform().SetPosition({5, 0, 0});
  StepAndMark(1);
  carrier->transform().SetPosition({0, 0, 0});
  StepAndMark(2);
  zone->GetComponent<Collider>()->center = {0, 3, 0};
  StepAndMark(1);
  EXPECT_EQ(journal, (Journal{"Zone exit Mover", "Mover exit Zone", "--frame", "Zone enter Mover",
                              "Mover enter Zone", "--frame", "Zone stay Mover", "Mover stay Zone",
                              "--frame", "Zone exit Mover", "Mover exit Zone", "--frame"}));
}

// A volume that cares for one tag pairs with nothing else, either way round; the filter and the
// tags are read as they change, including for pairs at rest.
TEST_F(TriggerEvents, TagFilteredVolumePairsOnlyWithThatTag) {
  SceneObject* view = Box("View", {0, 0, 0}, {4, 2, 4}, true);
  view->GetComponent<Collider>()->pairsWithTag = "Player";
  Log(view);
  SceneObject* crate = Box("Crate", {1, 0, 0}, {1, 1, 1});
  Log(crate);
  SceneObject* other = Box("Other", {-1, 0, 0}, {1, 1, 1}, true);
  Log(other);
  SceneObject* player = Sphere("Hero", {0, 0, 1}, 0.5f);
  player->SetTag("Player");
  Log(player);

  StepAndMark(2);
  EXPECT_EQ(journal, (Journal{"View enter Hero", "Hero enter View", "--frame", "View stay Hero",
                              "Hero stay View", "--frame"}))
      << "the crate and the other trigger are never reported";

  struct Change {
    const char* what;
    std::function<void()> apply;
    Journal events;
  };
  const Change changes[] = {
      {"the hero's tag changes",
       [&] { player->SetTag("Untagged"); },
       {"View exit Hero", "Hero exit View"}},
      {"the filter widens",
       [&] { view->GetComponent<Collider>()->pairsWithTag.clear(); },
       {"View enter Crate", "Crate enter View", "View enter Other", "Other enter View",
        "View enter Hero", "Hero enter View"}},
      {"the other side filters",
       [&] { other->GetComponent<Collider>()->pairsWithTag = "Player"; },
       {"View exit Other", "Other exit View", "View stay Crate", "Crate stay View",
        "View stay Hero", "Hero stay View"}},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    change.apply();
    journal.clear();
    world.Step();
    EXPECT_EQ(journal, change.events);
  }
}

// The tags filters want are kept for the world's life: a filtered volume of the next scene pairs
// with the player kept from the last one, and still with nothing else, however many other tags
// were filtered on meanwhile.
TEST_F(TriggerEvents, TagFiltersHoldAcrossSceneChanges) {
  world.scenes().SetBuildList({"Main", "Next"});
  auto filtered = [&](const std::string& name, const std::string& tag) {
    SceneObject* volume = Box(name, {0, 0, 0}, {4, 2, 4}, true);
    volume->GetComponent<Collider>()->pairsWithTag = tag;
    return volume;
  };
  Log(filtered("View", "Player"));
  SceneObject* player = Sphere("Hero", {0, 0, 1}, 0.5f);
  player->SetTag("Player");
  Log(player);
  world.DontDestroyOnLoad(player);
  Log(Box("Crate", {1, 0, 0}, {1, 1, 1}));
  StepAndMark(1);
  EXPECT_EQ(journal, (Journal{"View enter Hero", "Hero enter View", "--frame"}));

  journal.clear();
  ASSERT_TRUE(world.scenes().LoadSceneNow("Next"));
  for (int i = 0; i < 40; ++i) filtered("Other" + std::to_string(i), "Tag" + std::to_string(i));
  Log(filtered("View", "Player"));
  Log(Box("Crate", {-1, 0, 0}, {1, 1, 1}));
  StepAndMark(2);
  EXPECT_EQ(journal, (Journal{"Hero exit View", "Hero enter View", "View enter Hero", "--frame",
                              "Hero stay View", "View stay Hero", "--frame"}));
}

TEST_F(TriggerEvents, ShuttingDownTheWorldIsSafe) {
  SetUpZoneAndMover(0.0f);
  world.Step();
  journal.clear();
  world.Shutdown();
  // Objects go one by one, so the one left hears Exit; nothing reaches a destroyed one.
  EXPECT_EQ(journal, (Journal{"Mover exit Zone"}));
  EXPECT_EQ(world.GetService<PhysicsWorld>().colliderCount(), 0u);
}

}  // namespace
}  // namespace lw
