/*
 * Checks the base class that gives a component type one shared instance: found or made on request,
 * kept across scene loads, and withheld once the application quits. Small types derive from it,
 * each with its own static state. That state outlives a world, so the tests rely on a new world
 * starting it afresh. Scenes are built by code in a fixed order, which decides which copy wakes
 * first and is kept. Destruction is put off to the end of a frame, so many checks come in pairs,
 * before and after a step.
 */
#include "foundation/singleton.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/data/registry.h"
#include "tests/foundation/scripted_scenes.h"

namespace lw {
namespace fixture {

// Kept in a named namespace because the type's name appears in the expected log lines as
// "fixture::Watchtower".
class Watchtower : public Singleton<Watchtower> {};
class Beacon : public Singleton<Beacon> {};
// Has a test to itself, since it is registered under another name and the other types are checked
// under their own.
class Outpost : public Singleton<Outpost> {};
// Replaces the base's creation step, as the helicopter mission manager does.
class OwnAwake : public Singleton<OwnAwake> {
 public:
  // Does not call the base's Awake, so waking neither records the instance nor keeps its object
  // across loads.
  void Awake() override { woke = true; }
  bool woke = false;
};

}  // namespace fixture

namespace {

using fixture::Beacon;
using fixture::OwnAwake;
using fixture::Watchtower;
using testing::ScriptedScenes;

// A companion on the tower's object, which shows that a kept object keeps its other components
// too.
class Lamp : public Component {};

// Asks for the tower in its Awake, before a tower placed after it in the scene has woken.
class Asker : public Component {
 public:
  void Awake() override { got = Watchtower::Instance(); }
  Watchtower* got = nullptr;
};

// Asks for the tower while the scene is torn down at shutdown.
class Witness : public Component {
 public:
  // HasInstance is asked first because it logs nothing, while the request after it adds a line the
  // test counts.
  void OnDestroy() override {
    hadInstance = Watchtower::HasInstance();
    got = Watchtower::Instance();
  }
  // Static because the component is gone by the time the test looks. It starts as true, so finding
  // false proves that OnDestroy ran.
  static inline bool hadInstance = true;
  static inline Watchtower* got = nullptr;
};

// Both texts follow the type's name in a log line, so the tests put the name in front of them.
const std::string kGone =
    " [Tarvo.Singleton] is already destroyed. Returning null. Please check HasInstance first "
    "before accessing instance in destructor.";
const std::string kQuit = " [Tarvo.Singleton] instance destroyed with the OnApplicationQuit event";

// Keeps the order of logging and leaves out other levels, so whole lists can be compared.
std::vector<std::string> InfoLines(const LogCapture& log) {
  std::vector<std::string> lines;
  for (const LogRecord& r : log.Records()) {
    if (r.level == LogLevel::Info) lines.push_back(r.message);
  }
  return lines;
}

SceneObject* PlaceTower(World& world, Scene& scene, const std::string& name) {
  SceneObject* object = world.CreateObject(name, scene);
  object->AddComponent<Watchtower>();
  object->AddComponent<Lamp>();
  return object;
}

class SingletonTest : public ::testing::Test {
 protected:
  SingletonTest() {
    ScriptedScenes::Install(
        world, {{"Town",
                 [](World& w, Scene& s) {
                   PlaceTower(w, s, "TowerA");
                   PlaceTower(w, s, "TowerB");
                 }},
                {"Hill", [](World& w, Scene& s) { PlaceTower(w, s, "TowerC"); }},
                {"Empty", nullptr},
                {"Asking",
                 [](World& w, Scene& s) {
                   // Placed before the tower so that its Awake comes first. Both objects exist by
                   // then, since the scene is built as one batch.
                   w.CreateObject("Asker", s)->AddComponent<Asker>();
                   PlaceTower(w, s, "TowerA");
                 }},
                {"Field",
                 [](World& w, Scene& s) { w.CreateObject("Camp", s)->AddComponent<OwnAwake>(); }}});
  }
  void Load(const std::string& scene) {
    world.scenes().LoadScene(scene);
    world.Step();
  }

  World world;
};

TEST_F(SingletonTest, MadeOnDemandNamedAfterTheTypeAndKeptAcrossLoads) {
  Load("Empty");
  EXPECT_FALSE(Watchtower::HasInstance());
  // True for a tower that was never made as well, not just for one that has gone.
  EXPECT_TRUE(Watchtower::IsDestroyed());
  EXPECT_EQ(world.FindFirst<Watchtower>(true), nullptr);  // HasInstance made nothing

  Watchtower* made = Watchtower::Instance();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->gameObject().name(), "Watchtower");  // the short name, no namespace
  EXPECT_EQ(made->gameObject().GetComponents<Watchtower>().size(), 1u);
  EXPECT_TRUE(Watchtower::HasInstance());
  EXPECT_FALSE(Watchtower::IsDestroyed());

  // A Ref would turn empty if the load destroyed the tower, where the plain pointer would dangle.
  Ref<Watchtower> kept = made;
  Load("Hill");  // brings a copy of its own
  ASSERT_TRUE(kept);
  EXPECT_EQ(world.scenes().activeSceneName(), "Hill");
  EXPECT_TRUE(made->gameObject().scene()->persistent());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Watchtower::Instance(), made);
  EXPECT_EQ(world.FindAll<Watchtower>(true).size(), 1u);
}

TEST_F(SingletonTest, LaterCopiesDestroyTheirWholeObjectAtTheEndOfTheFrame) {
  // Loaded without a step, so the second tower can be seen between waking as a copy and being
  // destroyed.
  ASSERT_TRUE(world.scenes().LoadSceneNow("Town"));
  Ref<SceneObject> a = world.FindByName("TowerA");
  Ref<SceneObject> b = world.FindByName("TowerB");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(Watchtower::Instance(), a->GetComponent<Watchtower>());
  EXPECT_TRUE(b);  // deferred, as the engine destroys
  world.Step();
  EXPECT_FALSE(b);
  ASSERT_TRUE(a);
  EXPECT_NE(a->GetComponent<Lamp>(), nullptr);

  Load("Hill");
  EXPECT_EQ(world.FindByName("TowerC"), nullptr);
  ASSERT_TRUE(a);
  EXPECT_EQ(Watchtower::Instance(), a->GetComponent<Watchtower>());
  EXPECT_EQ(world.FindAll<Watchtower>(true).size(), 1u);
}

// The request finds and records the tower before it has woken. Its own Awake then meets a recorded
// instance, which is itself, and must not take itself for a later copy.
TEST_F(SingletonTest, TowerFoundBeforeItsOwnAwakeKeepsItself) {
  Load("Asking");
  Ref<SceneObject> tower = world.FindByName("TowerA");
  ASSERT_TRUE(tower);
  EXPECT_EQ(world.FindByName("Asker")->GetComponent<Asker>()->got,
            tower->GetComponent<Watchtower>());
  // One more step, so a destruction wrongly put off to the end of a frame would show.
  world.Step();
  ASSERT_TRUE(tower);
  EXPECT_TRUE(tower->scene()->persistent());
  EXPECT_EQ(Watchtower::Instance(), tower->GetComponent<Watchtower>());
}

TEST_F(SingletonTest, InactiveObjectIsNotFoundAndDestroysItselfWhenSwitchedOn) {
  Load("Empty");
  SceneObject* parked = world.CreateObject("Parked");
  parked->SetActive(false);
  Watchtower* hidden = parked->AddComponent<Watchtower>();

  // The lookup passes over the switched-off object, so a new tower is made and recorded although
  // one already exists.
  Watchtower* got = Watchtower::Instance();
  ASSERT_NE(got, nullptr);
  EXPECT_NE(got, hidden);
  EXPECT_EQ(got->gameObject().name(), "Watchtower");

  Ref<SceneObject> parkedRef = parked;
  parked->SetActive(true);  // its first Awake meets the recorded tower
  world.Step();
  EXPECT_FALSE(parkedRef);
  EXPECT_EQ(Watchtower::Instance(), got);
}

TEST_F(SingletonTest, OwnCreationStepIsFoundByLookupButNotKeptAcrossLoads) {
  Load("Field");
  OwnAwake* placed = world.FindByName("Camp")->GetComponent<OwnAwake>();
  ASSERT_TRUE(placed->woke);
  EXPECT_FALSE(OwnAwake::HasInstance());  // its Awake recorded nothing

  // With nothing recorded, the request searches the scene and finds the placed object, which
  // therefore stays an ordinary part of "Field".
  EXPECT_EQ(OwnAwake::Instance(), placed);  // found, not made
  EXPECT_EQ(world.FindByName("OwnAwake"), nullptr);
  EXPECT_FALSE(placed->gameObject().scene()->persistent());

  // The placed object goes with its scene, so the next request has to make a new one.
  Load("Empty");
  EXPECT_FALSE(OwnAwake::HasInstance());
  OwnAwake* made = OwnAwake::Instance();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->gameObject().name(), "OwnAwake");
  EXPECT_TRUE(made->woke);
  EXPECT_TRUE(OwnAwake::HasInstance());
}

TEST_F(SingletonTest, AfterQuitNothingIsHandedOutAndEveryRequestSaysSo) {
  Load("Empty");
  ASSERT_NE(Watchtower::Instance(), nullptr);
  world.CreateObject("Witness")->AddComponent<Witness>();
  // Reset because static values last from one test to the next.
  Witness::hadInstance = true;
  Witness::got = nullptr;

  LogCapture log;
  world.Shutdown();
  EXPECT_FALSE(Witness::hadInstance);
  EXPECT_EQ(Witness::got, nullptr);
  // The quit event reaches the tower before the teardown. The first line is its own, and the
  // second comes from the witness asking during its destruction.
  EXPECT_EQ(InfoLines(log), (std::vector<std::string>{"fixture::Watchtower" + kQuit,
                                                      "fixture::Watchtower" + kGone}));

  log.Clear();
  // Each refused request logs its line again, unlike a warning given once.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Watchtower::Instance(), nullptr);
  EXPECT_EQ(InfoLines(log), std::vector<std::string>(3, "fixture::Watchtower" + kGone));
  EXPECT_FALSE(Watchtower::HasInstance());
  EXPECT_TRUE(Watchtower::IsDestroyed());
  EXPECT_TRUE(world.AllObjects().empty());  // nothing made during or after the teardown
}

TEST_F(SingletonTest, EachTypeKeepsItsOwnInstanceAndQuitState) {
  Load("Empty");
  Watchtower* tower = Watchtower::Instance();
  Beacon* beacon = Beacon::Instance();
  ASSERT_NE(tower, nullptr);
  ASSERT_NE(beacon, nullptr);
  EXPECT_NE(&tower->gameObject(), &beacon->gameObject());

  // Called directly on one tower, so the world keeps running and only that type is marked as
  // having quit.
  tower->OnApplicationQuit();
  EXPECT_EQ(Watchtower::Instance(), nullptr);
  EXPECT_EQ(Beacon::Instance(), beacon);
  EXPECT_TRUE(Beacon::HasInstance());
}

TEST_F(SingletonTest, ANewWorldAfterAShutdownStartsAfresh) {
  ASSERT_NE(Watchtower::Instance(), nullptr);
  world.Shutdown();
  ASSERT_EQ(Watchtower::Instance(), nullptr);

  // Made while the old world object still exists, so the instance must belong to the newer world
  // and the earlier quit must no longer count.
  World next;  // the next scenario of a run, or the next test
  Watchtower* fresh = Watchtower::Instance();
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(&fresh->world(), &next);
  EXPECT_TRUE(Watchtower::HasInstance());
}

TEST(SingletonWithoutWorld, HandsOutNothingAndMakesNothing) {
  ASSERT_EQ(World::Current(), nullptr);
  LogCapture log;
  EXPECT_EQ(Watchtower::Instance(), nullptr);
  EXPECT_FALSE(Watchtower::HasInstance());
  // A request with no world gives the same line as one after a quit, though nothing was made or
  // destroyed here. HasInstance adds no line.
  EXPECT_EQ(InfoLines(log), std::vector<std::string>{"fixture::Watchtower" + kGone});
}

TEST(SingletonNames, RegisteredNameNamesTheObjectAndTheLogLines) {
  ComponentRegistry registry;
  // The registered name takes the place of the type's own, both for the object made on demand and
  // in the log.
  registry.Register<fixture::Outpost>("RadioOutpost");
  World world;
  fixture::Outpost* made = fixture::Outpost::Instance();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->gameObject().name(), "RadioOutpost");
  LogCapture log;
  world.Shutdown();
  EXPECT_EQ(InfoLines(log), std::vector<std::string>{"RadioOutpost" + kQuit});
}

// The name starts after the last "::" that lies outside angle brackets. In
// "a::Outer<c::Guard>::Inner" the brackets have closed before the last one, which leaves "Inner".
// In the "Post" case every "::" is inside them, nested ones included, so the name stays whole.
TEST(SingletonNames, ShortNameDropsNamespacesOutsideTemplateArguments) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Watchtower", "Watchtower"},
      {"fixture::Watchtower", "Watchtower"},
      {"a::b::Tower<c::Guard>", "Tower<c::Guard>"},
      {"a::Outer<c::Guard>::Inner", "Inner"},
      {"Post<a::B, std::map<c::D, e::F>>", "Post<a::B, std::map<c::D, e::F>>"},
  };
  for (const auto& [full, shortName] : cases) {
    EXPECT_EQ(detail::ShortTypeName(full), shortName) << full;
  }
}

}  // namespace
}  // namespace lw
