#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/component_list.h"
#include "platform/core/world.h"

namespace lw {
namespace {

class Probe;

// A service keeping the same members in both orders.
struct Roster {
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
    if (Roster* r = world().FindService<Roster>()) {
      r->byCreation.Remove(*this);
      r->byHierarchy.Remove(*this);
    }
  }
};

// Leaves itself in the lists when switched off.
class ForgetfulProbe : public Probe {
 public:
  void OnDisable() override {}
};

std::vector<std::string> Names(const ComponentList<Probe>& list) {
  std::vector<std::string> out;
  for (Probe* p : list.items()) out.push_back(p->gameObject().name());
  return out;
}

class ComponentListTest : public ::testing::Test {
 protected:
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
         p.world().Destroy(&p.gameObject());
         p.world().Step();
       },
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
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
  x->transform().SetSiblingIndex(0);
  EXPECT_EQ(Names(roster().byHierarchy), (std::vector<std::string>{"X", "Y", "Z"}));

  x->transform().SetParent(&q->transform());
  EXPECT_EQ(Names(roster().byHierarchy), (std::vector<std::string>{"Y", "Z", "X"}));

  q->transform().SetSiblingIndex(0);
  EXPECT_EQ(Names(roster().byHierarchy), (std::vector<std::string>{"Z", "X", "Y"}));

  z->transform().SetParent(nullptr);  // a root after P
  EXPECT_EQ(Names(roster().byHierarchy), (std::vector<std::string>{"X", "Y", "Z"}));

  EXPECT_EQ(Names(roster().byCreation), (std::vector<std::string>{"Z", "Y", "X"}))
      << "creation order ignores the hierarchy";
}

TEST_F(ComponentListTest, AMemberDestroyedWithoutLeavingIsNeverHandedOut) {
  Make("Kept");
  auto* forgetful = world.CreateObject("Forgetful")->AddComponent<ForgetfulProbe>();
  ASSERT_EQ(Names(roster().byCreation), (std::vector<std::string>{"Kept", "Forgetful"}));
  world.Destroy(&forgetful->gameObject());
  world.Step();  // freed at the frame's end; reading its name now would show under ASan
  EXPECT_EQ(Names(roster().byCreation), (std::vector<std::string>{"Kept"}));
  EXPECT_EQ(Names(roster().byHierarchy), (std::vector<std::string>{"Kept"}));
}

TEST_F(ComponentListTest, AddingTwiceKeepsOneAndRemovingAStrangerDoesNothing) {
  Probe* a = Make("A");
  roster().byCreation.Add(*a);
  Probe stranger;
  roster().byCreation.Remove(stranger);
  EXPECT_EQ(Names(roster().byCreation), (std::vector<std::string>{"A"}));
}

}  // namespace
}  // namespace lw
