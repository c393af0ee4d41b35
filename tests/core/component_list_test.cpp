/*
 * Tests ComponentList, a list of components that stays in creation order or in hierarchy order
 * while its members come and go. Probe enters both lists of the Roster service when it is enabled
 * and leaves them when it is disabled. The tests switch, destroy and move probes and compare the
 * lists with the expected names. One kind of probe never leaves by itself, to show that the list
 * drops destroyed members without help. The last test makes random changes and compares the lists
 * with a plain model after each step.
 */
#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/component_list.h"
#include "platform/core/world.h"

namespace lw {
namespace {

// Roster names Probe before it is defined, and Probe's methods need the full Roster.
class Probe;

// A service keeping the same members in both orders.
struct Roster {
  // The first GetService<Roster>() call makes it and passes in the world. Until then FindService
  // returns null.
  explicit Roster(World& world)
      : byCreation(world, ComponentOrder::Creation),
        byHierarchy(world, ComponentOrder::Hierarchy) {}
  ComponentList<Probe> byCreation;
  ComponentList<Probe> byHierarchy;
};

class Probe : public Component {
 public:
  void OnEnable() override {
    Roster& r = world().GetService<Roster>();
    r.byCreation.Add(*this);
    r.byHierarchy.Add(*this);
  }
  void OnDisable() override {
    // Uses FindService so that leaving never creates a roster just to be removed from it.
    if (Roster* r = world().FindService<Roster>()) {
      r->byCreation.Remove(*this);
      r->byHierarchy.Remove(*this);
    }
  }
};

// Leaves itself in the lists when switched off.
class ForgetfulProbe : public Probe {
 public:
  void OnEnable() override {
    Probe::OnEnable();
    joined = true;
  }
  // Skips the removal that Probe does, so only the list itself can drop this member once it is
  // destroyed.
  void OnDisable() override {}
  bool joined = false;  // in the lists from its first OnEnable until it is destroyed
};

// Reads through each pointer, so a member freed but still listed would be touched here.
std::vector<std::string> Names(const ComponentList<Probe>& list) {
  std::vector<std::string> out;
  for (Probe* p : list.items()) out.push_back(p->gameObject().name());
  return out;
}

class ComponentListTest : public ::testing::Test {
 protected:
  // The probe is enabled as soon as it is added to an active object, so it is already in both
  // lists when this returns.
  Probe* Make(const std::string& name, SceneObject* parent = nullptr) {
    SceneObject* o =
        parent ? world.CreateObject(name, &parent->transform()) : world.CreateObject(name);
    return o->AddComponent<Probe>();
  }
  Roster& roster() { return world.GetService<Roster>(); }
  World world;
};

TEST_F(ComponentListTest, SwitchingOffDropsAMemberAndSwitchingOnPutsItBackInOrder) {
  struct Case {
    const char* name;
    std::function<void(Probe&)> off;
    std::function<void(Probe&)> on;  // null: gone for good
  };
  const Case cases[] = {
      {"component disabled", [](Probe& p) { p.SetEnabled(false); },
       [](Probe& p) { p.SetEnabled(true); }},
      {"object switched off", [](Probe& p) { p.gameObject().SetActive(false); },
       [](Probe& p) { p.gameObject().SetActive(true); }},
      {"parent switched off",
       [](Probe& p) { p.transform().parent()->gameObject().SetActive(false); },
       [](Probe& p) { p.transform().parent()->gameObject().SetActive(true); }},
      {"destroyed now", [](Probe& p) { p.world().DestroyImmediate(&p); }, nullptr},
      {"object destroyed at the frame's end",
       [](Probe& p) {
         // Destroy waits for the end of the frame, so a step is needed before the lists are read.
         // DestroyImmediate above needs none.
         p.world().Destroy(&p.gameObject());
         p.world().Step();
       },
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has a world of its own, so probes left by the case before cannot show up in the
    // lists.
    World w;
    // Each probe sits under its own holder, so switching off B's parent leaves A and C alone.
    auto make = [&](const std::string& name) {
      SceneObject* holder = w.CreateObject(name + "Holder");
      return w.CreateObject(name, &holder->transform())->AddComponent<Probe>();
    };
    make("A");
    Probe* b = make("B");
    make("C");
    Roster& r = w.GetService<Roster>();
    c.off(*b);
    EXPECT_EQ(Names(r.byCreation), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(Names(r.byHierarchy), (std::vector<std::string>{"A", "C"}));
    // Without a way back the probe has been destroyed, and `b` must not be used again.
    if (!c.on) continue;
    c.on(*b);
    EXPECT_EQ(Names(r.byCreation), (std::vector<std::string>{"A", "B", "C"}))
        << "back in its creation place, not at the end";
    EXPECT_EQ(Names(r.byHierarchy), (std::vector<std::string>{"A", "B", "C"}));
  }
}

TEST_F(ComponentListTest, HierarchyOrderFollowsReparentingAndSiblingMoves) {
  SceneObject* p = world.CreateObject("P");
  SceneObject* q = world.CreateObject("Q");
  // Made in the reverse of their hierarchy order.
  Probe* z = Make("Z", q);
  Make("Y", p);
  Probe* x = Make("X", p);
  // X was made last but moves to the front of P's children, so the tree reads P with X and Y, then
  // Q with Z.
  x->transform().SetSiblingIndex(0);
  EXPECT_EQ(Names(roster().byHierarchy), (std::vector<std::string>{"X", "Y", "Z"}));

  // A new child goes to the end, so X comes after Z under Q.
  x->transform().SetParent(&q->transform());
  EXPECT_EQ(Names(roster().byHierarchy), (std::vector<std::string>{"Y", "Z", "X"}));

  // Moving Q ahead of P carries its children Z and X along, though neither was touched itself.
  q->transform().SetSiblingIndex(0);
  EXPECT_EQ(Names(roster().byHierarchy), (std::vector<std::string>{"Z", "X", "Y"}));

  // The roots are now Q, P and Z. Q still holds X and P holds Y, which gives X, Y, Z.
  z->transform().SetParent(nullptr);  // a root after P
  EXPECT_EQ(Names(roster().byHierarchy), (std::vector<std::string>{"X", "Y", "Z"}));

  EXPECT_EQ(Names(roster().byCreation), (std::vector<std::string>{"Z", "Y", "X"}))
      << "creation order ignores the hierarchy";
}

TEST_F(ComponentListTest, AMemberDestroyedWithoutLeavingIsNeverHandedOut) {
  Make("Kept");
  auto* forgetful = world.CreateObject("Forgetful")->AddComponent<ForgetfulProbe>();
  ASSERT_EQ(Names(roster().byCreation), (std::vector<std::string>{"Kept", "Forgetful"}));
  // Nothing calls Remove for this probe, so the list has to notice the destruction by itself.
  world.Destroy(&forgetful->gameObject());
  world.Step();  // freed at the frame's end; reading its name now would show under ASan
  EXPECT_EQ(Names(roster().byCreation), (std::vector<std::string>{"Kept"}));
  EXPECT_EQ(Names(roster().byHierarchy), (std::vector<std::string>{"Kept"}));
}

TEST_F(ComponentListTest, AddingTwiceKeepsOneAndRemovingAStrangerDoesNothing) {
  Probe* a = Make("A");
  // The probe joined when it was enabled, so this is its second entry.
  roster().byCreation.Add(*a);
  // This one has no object and was never listed, so removing it must change nothing.
  Probe stranger;
  roster().byCreation.Remove(stranger);
  EXPECT_EQ(Names(roster().byCreation), (std::vector<std::string>{"A"}));
}

TEST_F(ComponentListTest, AMemberSwitchedOffAndOnWhileACopyIsWalkedComesBackOnce) {
  Probe* a = Make("A");
  Probe* b = Make("B");
  Make("C");
  // A caller that switches members while walking keeps its own copy of the list.
  const std::vector<Probe*> walked = roster().byCreation.items();
  for (Probe* p : walked) {
    if (p == a) {
      // B leaves and returns before the walk reaches it, and A leaves for the rest of the walk.
      // Each must end up listed once and in its old place.
      b->SetEnabled(false);
      b->SetEnabled(true);
      a->SetEnabled(false);
    }
  }
  a->SetEnabled(true);
  a->SetEnabled(true);  // already back: a second time changes nothing
  EXPECT_EQ(Names(roster().byCreation), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_TRUE(roster().byCreation.Contains(*a));
  EXPECT_EQ(Names(roster().byHierarchy), (std::vector<std::string>{"A", "B", "C"}));
}

TEST_F(ComponentListTest, MembershipVersionRisesOnlyWhenTheMembersChange) {
  Probe* a = Make("A");
  Make("B");
  ComponentList<Probe>& list = roster().byCreation;
  // Only the direction of change is checked, since the version's actual number carries no promise
  // here.
  const auto start = list.membershipVersion();
  EXPECT_EQ(list.membershipVersion(), start) << "reading changes nothing";
  world.Step();
  EXPECT_EQ(list.membershipVersion(), start) << "nor does a frame";
  a->SetEnabled(false);
  const auto afterLeaving = list.membershipVersion();
  EXPECT_GT(afterLeaving, start);
  // The members are the same as at the start, yet the version rises again: it counts changes and
  // does not describe the contents.
  a->SetEnabled(true);
  EXPECT_GT(list.membershipVersion(), afterLeaving);
  // Another component destroyed elsewhere is no change to this list.
  const auto before = list.membershipVersion();
  world.DestroyImmediate(world.CreateObject("Other"));
  EXPECT_EQ(list.membershipVersion(), before);
}

// Random switching, destroying and reparenting, checked after every step against the plain
// answer: the live, switched-on members in creation (or hierarchy) order.
TEST(ComponentListModel, RandomChangesMatchTheMembersThatAreSwitchedOn) {
  // A fixed seed repeats the same steps on the same standard library, so a failing step number can
  // be looked into.
  std::mt19937 rng(20261225);
  World world;
  std::vector<SceneObject*> holders;
  // A Ref turns null once its probe is destroyed. New probes are added at the end, so skipping the
  // null ones gives the live probes in creation order.
  std::vector<Ref<Probe>> made;
  for (int i = 0; i < 4; ++i) holders.push_back(world.CreateObject("H" + std::to_string(i)));
  // Gives 0 to n - 1. `n` must not be 0, as the subtraction would wrap round; picking from `alive`
  // is therefore done only when it has members.
  auto pick = [&](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
  };
  for (int step = 0; step < 600; ++step) {
    // Of the eight values, 0 and 1 create a probe, 2 and 3 switch a component, 4 an object and 5 a
    // holder, 6 moves a probe and 7 destroys one. With no live probe, each of them creates one.
    const std::size_t what = pick(8);
    std::vector<Probe*> alive;
    for (const Ref<Probe>& r : made) {
      if (r) alive.push_back(r.get());
    }
    if (what <= 1 || alive.empty()) {
      SceneObject* o =
          world.CreateObject("P" + std::to_string(step), &holders[pick(4)]->transform());
      // Now and then one that forgets to leave, to be dropped once destroyed.
      made.emplace_back(pick(5) == 0 ? o->AddComponent<ForgetfulProbe>()
                                     : o->AddComponent<Probe>());
    } else {
      Probe* p = alive[pick(alive.size())];
      switch (what) {
        case 2:
        case 3:
          p->SetEnabled(!p->enabled());
          break;
        case 4:
          p->gameObject().SetActive(!p->gameObject().activeSelf());
          break;
        case 5:
          // The holder is left on two times out of three, so that the lists do not stay empty for
          // long.
          holders[pick(4)]->SetActive(pick(3) != 0);
          break;
        case 6:
          p->transform().SetParent(&holders[pick(4)]->transform());
          break;
        default:
          // Covers both ways of destroying; the delayed one needs the step before the lists are
          // compared.
          if (pick(2) == 0) {
            world.DestroyImmediate(&p->gameObject());
          } else {
            world.Destroy(&p->gameObject());
            world.Step();
          }
          break;
      }
    }
    // Expected: the switched-on members, and forgetful ones that ever joined and still live.
    std::vector<Probe*> expected;
    for (const Ref<Probe>& r : made) {
      Probe* p = r.get();
      if (!p) continue;
      auto* forgetful = dynamic_cast<ForgetfulProbe*>(p);
      // A forgetful probe made under a switched-off holder has not joined yet, so being alive is
      // not enough. Once it has joined, it counts even while switched off.
      if (forgetful ? forgetful->joined : p->isActiveAndEnabled()) expected.push_back(p);
    }
    Roster* roster = world.FindService<Roster>();
    // No probe has been enabled so far, so there is no roster to compare.
    if (!roster) continue;
    SCOPED_TRACE("step " + std::to_string(step));
    const std::vector<Probe*> listed = roster->byCreation.items();
    // Compares order as well as members.
    ASSERT_EQ(listed, expected);
    for (Probe* p : expected) ASSERT_TRUE(roster->byCreation.Contains(*p));
    // The hierarchy list holds the same members, sorted by their objects' depth-first places.
    std::vector<Probe*> inHierarchy = roster->byHierarchy.items();
    std::vector<Probe*> sortedCreation = listed;
    std::vector<Probe*> sortedHierarchy = inHierarchy;
    // Sorting both copies by address takes the order out of the comparison, leaving only who is in
    // each list.
    std::sort(sortedCreation.begin(), sortedCreation.end());
    std::sort(sortedHierarchy.begin(), sortedHierarchy.end());
    ASSERT_EQ(sortedCreation, sortedHierarchy);
    const std::vector<SceneObject*> all = world.AllObjects(true);
    // A member's rank is the index of its object in the world's listing. From one neighbour to the
    // next it must not fall.
    auto rank = [&](Probe* p) {
      return std::find(all.begin(), all.end(), &p->gameObject()) - all.begin();
    };
    for (std::size_t i = 1; i < inHierarchy.size(); ++i) {
      ASSERT_LE(rank(inHierarchy[i - 1]), rank(inHierarchy[i]));
    }
  }
}

}  // namespace
}  // namespace lw
