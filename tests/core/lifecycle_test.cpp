/*
 * Pins the order in which a world calls its components' steps, from Awake to OnDestroy, through
 * switching, destroying, batching, scene loads and shutdown. The larger tests let components write
 * the steps they get into a journal, drive the world by hand with Step, and compare the whole
 * list, so an extra call fails as surely as a missing one. Entries starting with two dashes are
 * marks put in by the test to show which calls came before a given action. A journal or stage is
 * declared ahead of its world, because components may write to it until the world has gone.
 */
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/core/recorder.h"

namespace lw {
namespace {

using test::Recorder;
using Journal = std::vector<std::string>;

// One row of the table: act drives a fresh world, and expected is the full journal once act has
// returned.
struct LifecycleCase {
  const char* name;
  std::function<void(World&, Journal&)> act;
  Journal expected;
};

class LifecycleOrder : public ::testing::TestWithParam<LifecycleCase> {};

TEST_P(LifecycleOrder, StepsRunInOrder) {
  Journal journal;  // outlives the world, which writes to it while shutting down
  World world;
  world.scenes().SetBuildList({"Main"});
  ASSERT_TRUE(world.scenes().LoadSceneNow("Main"));
  GetParam().act(world, journal);
  // Compared while the world still lives, so the OnDisable and OnDestroy calls caused by its
  // destructor do not appear in the expected lists.
  EXPECT_EQ(journal, GetParam().expected);
}

const LifecycleCase kLifecycleCases[] = {
    {"AddToActiveObjectWakesAtOnceAndStartsBeforeFirstUpdate",
     [](World& w, Journal& j) {
       SceneObject* o = w.CreateObject("A");
       // Awake and OnEnable run inside this call, before the mark; Start waits for the next step
       // and comes once, so the second step shows just the updates.
       o->AddComponent<Recorder>(&j, "a");
       j.push_back("--added");
       w.Step();
       w.Step();
     },
     {"a:Awake", "a:OnEnable", "--added", "a:Start", "a:Update", "a:LateUpdate", "a:Update",
      "a:LateUpdate"}},
    {"InactiveObjectWakesWhenFirstSwitchedOn",
     [](World& w, Journal& j) {
       SceneObject* o = w.CreateObject("A");
       o->SetActive(false);
       o->AddComponent<Recorder>(&j, "a");
       w.Step();
       j.push_back("--on");
       o->SetActive(true);
       w.Step();
     },
     {"--on", "a:Awake", "a:OnEnable", "a:Start", "a:Update", "a:LateUpdate"}},
    {"SwitchOffAndOnAgainDoesNotAwakeOrStartTwice",
     [](World& w, Journal& j) {
       SceneObject* o = w.CreateObject("A");
       o->AddComponent<Recorder>(&j, "a")->recordUpdates = false;
       w.Step();
       o->SetActive(false);
       w.Step();
       o->SetActive(true);
       w.Step();
     },
     {"a:Awake", "a:OnEnable", "a:Start", "a:OnDisable", "a:OnEnable"}},
    {"DisabledComponentAwakesButNeitherEnablesNorStarts",
     [](World& w, Journal& j) {
       SceneObject* o = w.CreateObject("A");
       w.Step();
       auto r = std::make_unique<Recorder>(&j, "a");
       // Disabled before the object gets it. Awake depends on the object being active, not on the
       // component being enabled, so it still comes at once, while OnEnable and Start wait.
       r->SetEnabled(false);
       o->AddComponent(std::move(r));
       w.Step();
       j.push_back("--enable");
       o->GetComponent<Recorder>()->SetEnabled(true);
       w.Step();
     },
     {"a:Awake", "--enable", "a:OnEnable", "a:Start", "a:Update", "a:LateUpdate"}},
    {"ChildOfInactiveParentWakesWithParent",
     [](World& w, Journal& j) {
       SceneObject* parent = w.CreateObject("P");
       parent->SetActive(false);
       SceneObject* child = w.CreateObject("C", &parent->transform());
       // The child's component is added first, yet the parent's wakes first: switching on goes
       // down the hierarchy, not by the order of adding.
       child->AddComponent<Recorder>(&j, "c")->recordUpdates = false;
       parent->AddComponent<Recorder>(&j, "p")->recordUpdates = false;
       j.push_back("--on");
       parent->SetActive(true);
     },
     {"--on", "p:Awake", "p:OnEnable", "c:Awake", "c:OnEnable"}},
    {"DeferredDestroyRunsAtEndOfFrame",
     [](World& w, Journal& j) {
       SceneObject* o = w.CreateObject("A");
       o->AddComponent<Recorder>(&j, "a");
       w.Step();
       w.Destroy(o);
       // Destroy without a delay leaves the object in place until the end of the next step, so it
       // still reads as present here and gets one more full Update and LateUpdate; the last step
       // adds nothing.
       j.push_back(o->IsDestroyed() ? "--gone" : "--still-there");
       w.Step();
       w.Step();
     },
     {"a:Awake", "a:OnEnable", "a:Start", "a:Update", "a:LateUpdate", "--still-there", "a:Update",
      "a:LateUpdate", "a:OnDisable", "a:OnDestroy"}},
    {"ImmediateDestroyRunsAtOnceAndChildrenGoToo",
     [](World& w, Journal& j) {
       SceneObject* o = w.CreateObject("A");
       o->AddComponent<Recorder>(&j, "a")->recordUpdates = false;
       SceneObject* c = w.CreateObject("C", &o->transform());
       c->AddComponent<Recorder>(&j, "c")->recordUpdates = false;
       // The whole subtree is disabled first and destroyed second: both OnDisable calls come
       // before the first OnDestroy. All of it is done before the call returns.
       w.DestroyImmediate(o);
       j.push_back("--after");
       w.Step();
     },
     {"a:Awake", "a:OnEnable", "c:Awake", "c:OnEnable", "a:OnDisable", "c:OnDisable", "a:OnDestroy",
      "c:OnDestroy", "--after"}},
    {"NeverAwokenComponentGetsNoOnDestroy",
     [](World& w, Journal& j) {
       SceneObject* o = w.CreateObject("A");
       // Switched off before it gets its component, the object never wakes it, and a component
       // without Awake gets no OnDestroy either, so the two stay paired.
       o->SetActive(false);
       o->AddComponent<Recorder>(&j, "a");
       w.DestroyImmediate(o);
       w.Step();
     },
     {}},
    {"DestroyAfterDelayUsesGameTime",
     [](World& w, Journal& j) {
       SceneObject* o = w.CreateObject("A");
       o->AddComponent<Recorder>(&j, "a")->recordUpdates = false;
       w.Destroy(o, 0.5f);
       // 0.5 s is 30 steps of 1/60 s: after 29 the object still stands, and the 30th takes it
       // down.
       for (int i = 0; i < 29; ++i) w.Step();
       j.push_back("--29 frames");
       w.Step();
     },
     {"a:Awake", "a:OnEnable", "a:Start", "--29 frames", "a:OnDisable", "a:OnDestroy"}},
    {"StartRunsForEveryNewComponentBeforeAnyUpdate",
     [](World& w, Journal& j) {
       w.CreateObject("A")->AddComponent<Recorder>(&j, "a");
       w.CreateObject("B")->AddComponent<Recorder>(&j, "b");
       j.clear();
       w.Step();
     },
     {"a:Start", "b:Start", "a:Update", "b:Update", "a:LateUpdate", "b:LateUpdate"}},
    {"BatchWakesWholeHierarchyOnceBuilt",
     [](World& w, Journal& j) {
       {
         // Holds waking back until its scope ends: --built comes first in the journal, and only
         // then do the parent and the child wake, in that order.
         World::LifecycleBatch batch(w);
         SceneObject* p = w.CreateObject("P");
         p->AddComponent<Recorder>(&j, "p")->recordUpdates = false;
         SceneObject* c = w.CreateObject("C", &p->transform());
         c->AddComponent<Recorder>(&j, "c")->recordUpdates = false;
         j.push_back("--built");
       }
     },
     {"--built", "p:Awake", "p:OnEnable", "c:Awake", "c:OnEnable"}},
    {"BatchWakesComponentsAddedToObjectsMadeBeforeIt",
     [](World& w, Journal& j) {
       SceneObject* old = w.CreateObject("Old");
       SceneObject* asleep = w.CreateObject("Asleep");
       asleep->SetActive(false);
       {
         // When this batch ends, components on objects made within it wake before those added to
         // older objects: new comes ahead of old, though old was added first. Start follows the
         // same order. The component on the inactive object is left until its object is switched
         // on.
         World::LifecycleBatch batch(w);
         old->AddComponent<Recorder>(&j, "old")->recordUpdates = false;
         asleep->AddComponent<Recorder>(&j, "asleep")->recordUpdates = false;
         w.CreateObject("New")->AddComponent<Recorder>(&j, "new")->recordUpdates = false;
         j.push_back("--built");
       }
       w.Step();
       j.push_back("--on");
       asleep->SetActive(true);
     },
     {"--built", "new:Awake", "new:OnEnable", "old:Awake", "old:OnEnable", "new:Start", "old:Start",
      "--on", "asleep:Awake", "asleep:OnEnable"}},
    {"QuitTellsEveryComponentThenTearsDown",
     [](World& w, Journal& j) {
       w.CreateObject("A")->AddComponent<Recorder>(&j, "a")->recordUpdates = false;
       w.Shutdown();
     },
     {"a:Awake", "a:OnEnable", "a:OnApplicationQuit", "a:OnDisable", "a:OnDestroy"}},
};

// The row names become part of the test names, where gtest accepts only letters, digits and
// underscores and wants each to be unique, so a new row has to keep to that.
INSTANTIATE_TEST_SUITE_P(Core, LifecycleOrder, ::testing::ValuesIn(kLifecycleCases),
                         [](const auto& p) { return std::string(p.param.name); });

// A component that switches its own object off from Awake must not be enabled.
class SwitchesOffInAwake : public Component {
 public:
  void Awake() override { gameObject().SetActive(false); }
  void OnEnable() override { enabledCalls++; }
  int enabledCalls = 0;
};

// Only components whose type has an Update or a LateUpdate are visited for it each frame; the
// type is read where the component is made, so a step inherited from a base counts too.
class CountsUpdates : public Component {
 public:
  void Update() override { ++updates; }
  int updates = 0;
};
class InheritsUpdate : public CountsUpdates {};
class CountsLateUpdates : public Component {
 public:
  void LateUpdate() override { ++lateUpdates; }
  int lateUpdates = 0;
};

TEST(Lifecycle, UpdateAndLateUpdateReachTypesThatHaveThem) {
  World world;
  SceneObject* o = world.CreateObject("A");
  auto* direct = o->AddComponent<CountsUpdates>();
  auto* inherited = o->AddComponent<InheritsUpdate>();
  auto* late = o->AddComponent<CountsLateUpdates>();
  o->AddComponent<Component>();
  // Made without its type known: it is visited for both steps.
  auto* untyped = static_cast<CountsUpdates*>(o->AddComponent(std::make_unique<InheritsUpdate>()));
  world.Step();
  world.Step();
  EXPECT_EQ(direct->updates, 2);
  EXPECT_EQ(inherited->updates, 2);
  EXPECT_EQ(untyped->updates, 2);
  EXPECT_EQ(late->lateUpdates, 2);
}

// Notes its label on each Update (and LateUpdate, as "label'"); in frame `actFrame` the one
// holding `act` runs it from its Update first. Kinds differ only in type.
struct Stage {
  Journal journal;
  // The test runs one step before it arranges the case, so the frame under test is number 2.
  std::uint64_t actFrame = 2;
};
template <int Kind>
class Noting : public Component {
 public:
  Noting(Stage* stage, std::string label) : stage_(stage), label_(std::move(label)) {}
  void Update() override {
    // Runs before the label is noted and in that one frame only, so a change takes effect while
    // later components still wait for their turn.
    if (act && world().clock().frameCount() == stage_->actFrame) act();
    stage_->journal.push_back(label_);
  }
  void LateUpdate() override {
    // Just kind 2, which is c in the test, notes its LateUpdate; this shows whether a change made
    // in Update reaches the later pass of the same frame.
    if (Kind == 2) stage_->journal.push_back(label_ + "'");
  }
  std::function<void()> act;

 private:
  Stage* stage_;
  std::string label_;
};

struct UpdateOrderCase {
  const char* name;
  // Gets the four components, made in the order a, b, c, d, of three kinds (b and c share an
  // object); may set one of them acting in the second frame, or change things before it.
  std::function<void(World&, std::vector<Component*>&, Stage&)> arrange;
  Journal secondFrame;
  Journal thirdFrame;
};

TEST(Lifecycle, UpdatesGoInCreationOrderAcrossKindsWhateverChangesMidFrame) {
  const UpdateOrderCase cases[] = {
      {"untouched",
       [](World&, std::vector<Component*>&, Stage&) {},
       {"a", "b", "c", "d", "c'"},
       {"a", "b", "c", "d", "c'"}},
      {"an earlier one disables a later one: skipped from that frame on",
       [](World&, std::vector<Component*>& c, Stage&) {
         // The cast has to match the kind the component was made with: a and d are kind 0. The
         // lambda refers to the vector of the running case itself, not to a copy, and that vector
         // outlives the steps taken below.
         static_cast<Noting<0>*>(c[0])->act = [&c] { c[2]->SetEnabled(false); };
       },
       {"a", "b", "d"},
       {"a", "b", "d"}},
      {"a later one disabled before the frame and enabled by an earlier one runs in its place",
       [](World&, std::vector<Component*>& c, Stage&) {
         c[3]->SetEnabled(false);
         static_cast<Noting<0>*>(c[0])->act = [&c] { c[3]->SetEnabled(true); };
       },
       {"a", "b", "c", "d", "c'"},
       {"a", "b", "c", "d", "c'"}},
      {"an earlier one switched back on by a later one waits for the next frame",
       [](World&, std::vector<Component*>& c, Stage&) {
         c[0]->SetEnabled(false);
         // The pass is already beyond a when d switches it on, and it does not go back.
         static_cast<Noting<0>*>(c[3])->act = [&c] { c[0]->SetEnabled(true); };
       },
       {"b", "c", "d", "c'"},
       {"a", "b", "c", "d", "c'"}},
      {"an object switched off and on again mid-frame keeps its turn",
       [](World&, std::vector<Component*>& c, Stage&) {
         static_cast<Noting<0>*>(c[0])->act = [&c] {
           // b and c share this object; the journal shows neither of them losing its place or
           // running twice.
           c[1]->gameObject().SetActive(false);
           c[1]->gameObject().SetActive(true);
         };
       },
       {"a", "b", "c", "d", "c'"},
       {"a", "b", "c", "d", "c'"}},
      {"a parent switched off takes its children's turns",
       [](World&, std::vector<Component*>& c, Stage&) {
         static_cast<Noting<0>*>(c[0])->act = [&c] {
           c[3]->transform().parent()->gameObject().SetActive(false);
         };
       },
       {"a", "b", "c", "c'"},
       {"a", "b", "c", "c'"}},
      {"a later one destroyed at the frame's end still updates in it",
       [](World& w, std::vector<Component*>& c, Stage&) {
         // Deferred destruction leaves c its Update and its LateUpdate in this frame; from the
         // next one on both are missing.
         static_cast<Noting<0>*>(c[0])->act = [&w, &c] { w.Destroy(c[2]); };
       },
       {"a", "b", "c", "d", "c'"},
       {"a", "b", "d"}},
      {"one added mid-frame starts and updates from the next frame, in creation order",
       [](World&, std::vector<Component*>& c, Stage& stage) {
         static_cast<Noting<0>*>(c[3])->act = [&c, &stage] {
           // e sits on a's object and has b's kind, yet runs after d: neither object nor kind
           // decides, just when it was made. It gets no Update in the frame that added it.
           c[0]->gameObject().AddComponent<Noting<1>>(&stage, "e");
         };
       },
       {"a", "b", "c", "d", "c'"},
       {"a", "b", "c", "d", "e", "c'"}},
  };
  for (const UpdateOrderCase& tc : cases) {
    SCOPED_TRACE(tc.name);
    Stage stage;
    World world;
    SceneObject* parent = world.CreateObject("Parent");
    SceneObject* shared = world.CreateObject("Shared");
    std::vector<Component*> made;
    // The kinds run 0, 1, 2, 0, so a pass that went kind by kind would give a, d, b, c and fail
    // even the untouched case.
    made.push_back(world.CreateObject("A")->AddComponent<Noting<0>>(&stage, "a"));
    made.push_back(shared->AddComponent<Noting<1>>(&stage, "b"));
    made.push_back(shared->AddComponent<Noting<2>>(&stage, "c"));
    made.push_back(
        world.CreateObject("D", &parent->transform())->AddComponent<Noting<0>>(&stage, "d"));
    // Gets the Start calls out of the way and brings the frame count to 1, so the next step is the
    // acting frame.
    world.Step();
    tc.arrange(world, made, stage);
    stage.journal.clear();
    world.Step();
    EXPECT_EQ(stage.journal, tc.secondFrame);
    stage.journal.clear();
    world.Step();
    EXPECT_EQ(stage.journal, tc.thirdFrame);
  }
}

// Notes what isActiveAndEnabled says in each step it gets.
class AsksIfOn : public Component {
 public:
  explicit AsksIfOn(Journal* journal) : journal_(journal) {}
  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }

 private:
  void Note(const char* step) {
    // Asks at the moment of the call, which pins that the state changes ahead of the step:
    // OnDisable already reads off, and Awake already reads on.
    journal_->push_back(std::string(step) + (isActiveAndEnabled() ? ":on" : ":off"));
  }
  Journal* journal_;
};

TEST(Lifecycle, IsActiveAndEnabledFollowsEveryWayOfSwitchingOnAndOff) {
  struct Case {
    const char* name;
    std::function<void(World&, AsksIfOn&)> act;
    Journal expected;  // after the component was added and its first frame ran
  };
  const Case cases[] = {
      {"disabled and enabled",
       [](World&, AsksIfOn& c) {
         c.SetEnabled(false);
         EXPECT_FALSE(c.isActiveAndEnabled());
         c.SetEnabled(true);
       },
       {"OnDisable:off", "OnEnable:on"}},
      {"its object switched off and on",
       [](World&, AsksIfOn& c) {
         c.gameObject().SetActive(false);
         EXPECT_FALSE(c.isActiveAndEnabled());
         c.gameObject().SetActive(true);
       },
       {"OnDisable:off", "OnEnable:on"}},
      {"its parent switched off",
       [](World&, AsksIfOn& c) { c.transform().parent()->gameObject().SetActive(false); },
       {"OnDisable:off"}},
      {"moved under a parent that is off",
       [](World& w, AsksIfOn& c) {
         SceneObject* off = w.CreateObject("Off");
         off->SetActive(false);
         // Reparenting alone switches the component off, though neither its own object nor its
         // enabled flag was touched.
         c.transform().SetParent(&off->transform());
       },
       {"OnDisable:off"}},
      {"destroyed now",
       [](World& w, AsksIfOn& c) { w.DestroyImmediate(&c); },
       {"OnDisable:off", "OnDestroy:off"}},
      {"its object destroyed now",
       [](World& w, AsksIfOn& c) { w.DestroyImmediate(&c.gameObject()); },
       {"OnDisable:off", "OnDestroy:off"}},
      {"destroyed at the frame's end, still on until then",
       [](World& w, AsksIfOn& c) {
         w.Destroy(&c);
         EXPECT_TRUE(c.isActiveAndEnabled());
         w.Step();
       },
       {"OnDisable:off", "OnDestroy:off"}},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    Journal journal;
    World world;
    SceneObject* parent = world.CreateObject("Parent");
    auto* c = world.CreateObject("C", &parent->transform())->AddComponent<AsksIfOn>(&journal);
    world.Step();
    EXPECT_EQ(journal, (Journal{"Awake:on", "OnEnable:on", "Start:on"}));
    EXPECT_TRUE(c->isActiveAndEnabled());
    journal.clear();
    tc.act(world, *c);
    EXPECT_EQ(journal, tc.expected);
  }
}

TEST(Lifecycle, AwakeThatSwitchesObjectOffSkipsOnEnable) {
  World world;
  auto* c = world.CreateObject("A")->AddComponent<SwitchesOffInAwake>();
  EXPECT_EQ(c->enabledCalls, 0);
  EXPECT_FALSE(c->gameObject().activeSelf());
}

// Destroying another object from Update in the middle of the pass must not crash or update it.
class DestroysOther : public Component {
 public:
  Ref<SceneObject> victim;
  void Update() override { world().DestroyImmediate(victim.get()); }
};

TEST(Lifecycle, ImmediateDestroyDuringUpdateSkipsTheVictim) {
  Journal journal;
  World world;
  // Made first, so its Update comes first. The victim still gets Start, because the Start calls
  // precede the first Update, but it is gone before its own turn.
  auto* killer = world.CreateObject("Killer")->AddComponent<DestroysOther>();
  SceneObject* victim = world.CreateObject("Victim");
  victim->AddComponent<Recorder>(&journal, "v");
  killer->victim = victim;
  world.Step();
  EXPECT_EQ(journal, (Journal{"v:Awake", "v:OnEnable", "v:Start", "v:OnDisable", "v:OnDestroy"}));
  EXPECT_EQ(world.FindByName("Victim"), nullptr);
}

TEST(Lifecycle, ReferencesReadEmptyOnceTargetIsDestroyed) {
  Journal journal;
  World world;
  SceneObject* o = world.CreateObject("A");
  Ref<Recorder> comp = o->AddComponent<Recorder>(&journal, "a");
  Ref<SceneObject> obj = o;
  // A reference to the base type follows the same component, so it has to read empty together with
  // comp.
  Ref<Component> base = comp;
  EXPECT_TRUE(obj);
  EXPECT_EQ(comp.As<Component>(), base);

  world.Destroy(o);
  EXPECT_TRUE(obj) << "deferred destroy keeps the object until the end of the frame";
  world.Step();
  EXPECT_FALSE(obj);
  EXPECT_FALSE(comp);
  EXPECT_FALSE(base);
  EXPECT_TRUE(obj == nullptr);
  EXPECT_EQ(obj.get(), nullptr);
}

TEST(Lifecycle, DestroyingOneComponentKeepsTheObject) {
  Journal journal;
  World world;
  SceneObject* o = world.CreateObject("A");
  Ref<Recorder> a = o->AddComponent<Recorder>(&journal, "a");
  Ref<Recorder> b = o->AddComponent<Recorder>(&journal, "b");
  world.DestroyImmediate(a.get());
  EXPECT_FALSE(a);
  // With two of one type, the lookup moves on to the remaining one instead of finding the
  // destroyed one.
  EXPECT_EQ(o->GetComponent<Recorder>(), b.get());
  world.Step();
  // The transform is not counted in this list: just b is left.
  EXPECT_EQ(o->components().size(), 1u);
}

TEST(Lifecycle, SurvivesSceneLoadWhenMarked) {
  World world;
  world.scenes().SetBuildList({"One", "Two"});
  ASSERT_TRUE(world.scenes().LoadSceneNow("One"));
  // Held as Refs, since a plain pointer to the dropped object could not be checked once the load
  // has destroyed it.
  Ref<SceneObject> kept = world.CreateObject("Kept");
  Ref<SceneObject> dropped = world.CreateObject("Dropped");
  world.DontDestroyOnLoad(kept.get());
  ASSERT_TRUE(world.scenes().LoadScene("Two"));
  world.Step();
  EXPECT_EQ(world.scenes().activeSceneName(), "Two");
  EXPECT_TRUE(kept);
  EXPECT_FALSE(dropped);
  EXPECT_EQ(world.FindByName("Kept"), kept.get());
}

}  // namespace
}  // namespace lw
