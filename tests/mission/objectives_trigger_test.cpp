/*
 * Walks a tagged player body in and out of trigger volumes and checks what objective places and
 * blueprint pickups do. Entering a place offers the shared objective button; pressing it opens the
 * screen and shows the place's object for about five seconds, after which one task counts. A
 * last-objective place counts on entry instead. A pickup needs no press: contact completes its
 * objective, and at the start of a loaded game it may hide itself. Movement takes effect only when
 * the world is stepped, which WalkTo and Run do.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mission/blueprintpack.h"
#include "mission/objective_trigger.h"
#include "tests/mission/objectives_fixture.h"

namespace lw {
namespace {

const glm::vec3 kAway{-50, 0, 0};

// The mission scene with a player body that walks in and out of volumes.
class Places : public test::ObjectivesScene {
 protected:
  struct Place {
    ObjectiveTrigger* trigger = nullptr;
    BoxCollider* volume = nullptr;
    SceneObject* intel = nullptr;  // the trigger's `objective`
    glm::vec3 at{0.0f};
  };

  // The body is placed and stepped before any volume exists, so no place starts with the player
  // inside.
  void BuildWithPlayer() {
    Build({});
    body = world.CreateObject("PlayerBody");
    body->SetTag("Player");
    body->AddComponent<BoxCollider>()->size = glm::vec3(0.5f);
    body->transform().SetPosition(kAway);
    world.Step();
  }

  Place AddPlace(const std::string& name, const glm::vec3& at, bool lastObjective = false) {
    Place p;
    p.at = at;
    SceneObject* o = world.CreateObject(name);
    o->transform().SetPosition(at);
    p.volume = o->AddComponent<BoxCollider>();
    p.volume->isTrigger = true;
    p.volume->size = glm::vec3(2.0f);
    o->AddComponent<MinimapMarker>();
    p.intel = world.CreateObject(name + "Intel");
    p.intel->SetActive(false);
    // The world is not stepped here, so objective and lastObjective are set before the trigger's
    // first frame.
    p.trigger = o->AddComponent<ObjectiveTrigger>();
    p.trigger->objective = p.intel;
    p.trigger->lastObjective = lastObjective;
    return p;
  }

  // The body jumps straight to the point, and one step lets the volumes notice entry or exit.
  // Points in between are not touched.
  void WalkTo(const glm::vec3& at) {
    body->transform().SetPosition(at);
    world.Step();
  }

  bool ButtonShown() const { return objectiveButton->gameObject().activeSelf(); }
  // The marker is removed as a component while its object stays, so this asks the trigger's object
  // for it.
  bool MarkerLeft(const Place& p) const {
    return p.trigger->gameObject().GetComponent<MinimapMarker>() != nullptr;
  }

  SceneObject* body = nullptr;
};

struct PressCase {
  const char* name;
  bool leaveAtOnce;  // walks out right after pressing
};

class Pressing : public Places, public ::testing::WithParamInterface<PressCase> {};

TEST_P(Pressing, ShowsTheObjectiveForFiveSecondsThenCountsOneTask) {
  BuildWithPlayer();
  Place place = AddPlace("Tower", {0, 0, 0});
  WalkTo(place.at);
  ASSERT_TRUE(ButtonShown());
  ASSERT_TRUE(objectiveButton->Click());

  EXPECT_TRUE(screens->isOpen) << "the objective screen is open";
  EXPECT_TRUE(place.intel->activeSelf());
  EXPECT_FALSE(ButtonShown());
  EXPECT_FALSE(place.volume->enabled());
  EXPECT_EQ(world.clock().speed(), 1.0f) << "the mission runs on behind the screen";
  // Walking out must not cut the five seconds short or lose the task, so both cases share the
  // checks below.
  if (GetParam().leaveAtOnce) WalkTo(kAway);

  // The checks sit on both sides of five seconds: at 4.9 s still showing, at 5.1 s closed. The run
  // to 6.2 s then passes the marker's extra second.
  Run(4.9f);
  EXPECT_TRUE(place.intel->activeSelf());
  EXPECT_EQ(bar->taskCompleted, 0);
  Run(0.2f);
  EXPECT_FALSE(place.intel->activeSelf());
  EXPECT_FALSE(screens->isOpen);
  EXPECT_EQ(bar->taskCompleted, 1);
  EXPECT_TRUE(place.trigger->once);
  EXPECT_EQ(world.clock().speed(), 1.0f);
  EXPECT_TRUE(MarkerLeft(place)) << "the marker lingers for a second";
  Run(1.1f);
  EXPECT_FALSE(MarkerLeft(place));
  EXPECT_EQ(bar->taskCompleted, 1);
}

INSTANTIATE_TEST_SUITE_P(Objectives, Pressing,
                         ::testing::Values(PressCase{"StayingInside", false},
                                           PressCase{"LeavingAtOnce", true}),
                         [](const auto& c) { return std::string(c.param.name); });

TEST_F(Places, APlaceThatWasShownCannotBeEnteredAgain) {
  BuildWithPlayer();
  Place place = AddPlace("Tower", {0, 0, 0});
  WalkTo(place.at);
  objectiveButton->Click();
  WalkTo(kAway);
  // Six seconds covers the five of showing and the one the marker lingers, so the place is
  // finished before the player returns.
  Run(6.0f);
  WalkTo(place.at);
  Run(0.5f);
  EXPECT_FALSE(ButtonShown());
  EXPECT_FALSE(place.intel->activeSelf());
  EXPECT_EQ(bar->taskCompleted, 1);
}

TEST_F(Places, LastObjectiveCountsOnEntryAndNeverAgain) {
  BuildWithPlayer();
  Place place = AddPlace("Exfil", {0, 0, 0}, true);
  WalkTo(place.at);
  EXPECT_EQ(bar->taskCompleted, 1);
  EXPECT_TRUE(place.trigger->once);
  EXPECT_TRUE(ButtonShown()) << "the place can still be pressed";

  objectiveButton->Click();
  EXPECT_TRUE(place.intel->activeSelf());
  Run(5.2f);
  EXPECT_FALSE(place.intel->activeSelf());
  // Still 1: entry already counted this place, so the end of the showing must not count it again.
  EXPECT_EQ(bar->taskCompleted, 1);
  EXPECT_FALSE(MarkerLeft(place));
}

TEST_F(Places, OnlyThePlayerCounts) {
  BuildWithPlayer();
  Place last = AddPlace("Exfil", {0, 0, 0}, true);
  auto* pack = world.CreateObject("Blueprints")->AddComponent<blueprintpack>();
  pack->transform().SetPosition({10, 0, 0});
  auto* packVolume = pack->gameObject().AddComponent<BoxCollider>();
  packVolume->isTrigger = true;
  pack->objectiveNum = 1;

  SceneObject* guard = world.CreateObject("Guard");
  guard->SetTag("Enemy");
  guard->AddComponent<BoxCollider>()->size = glm::vec3(0.5f);
  // The guard enters and leaves both volumes, so exits are covered as well as entries.
  for (const glm::vec3& at : {last.at, glm::vec3(10, 0, 0), kAway}) {
    guard->transform().SetPosition(at);
    world.Step();
  }
  EXPECT_FALSE(ButtonShown());
  EXPECT_EQ(bar->taskCompleted, 0);
  EXPECT_TRUE(pack->gameObject().activeSelf());
  EXPECT_FALSE(gm->GetStatusOfObjective(1));
}

TEST_F(Places, TheButtonRunsThePlaceThePlayerStandsIn) {
  BuildWithPlayer();
  Place a = AddPlace("A", {0, 0, 0});
  Place b = AddPlace("B", {10, 0, 0});
  WalkTo(a.at);
  // Leaving A must drop its claim on the shared button; otherwise the press at B could run A.
  WalkTo(kAway);
  EXPECT_FALSE(ButtonShown());
  WalkTo(b.at);
  ASSERT_TRUE(objectiveButton->Click());
  EXPECT_TRUE(b.intel->activeSelf());
  EXPECT_FALSE(a.intel->activeSelf());
  EXPECT_TRUE(a.volume->enabled());
  EXPECT_FALSE(b.volume->enabled());
}

TEST_F(Places, WithoutAManagerTheTaskStillCounts) {
  BuildWithPlayer();
  Place place = AddPlace("Exfil", {0, 0, 0}, true);
  world.DestroyImmediate(&gm->gameObject());
  WalkTo(place.at);
  EXPECT_EQ(bar->taskCompleted, 1);
  EXPECT_EQ(log.CountContaining("myGameManager.Instance"), 1u);
}

// ---------------------------------------------------------------------------------------------
// Pickups

struct StartCase {
  const char* name;
  int playloadedGame;
  int slot;
  std::string storedKey;  // stored as 1
  int objectiveNum;
  bool hidden;
};

class PickupAtStart : public Places, public ::testing::WithParamInterface<StartCase> {};

TEST_P(PickupAtStart, IsSkippedWhenTheLoadedSlotHasObjectiveTwo) {
  const StartCase& c = GetParam();
  // The preferences are set before the pickup exists, because it decides from them by the end of
  // the step below.
  prefs->SetInt("playloadedGame", c.playloadedGame);
  prefs->SetInt("saveSlot", c.slot);
  prefs->SetInt(c.storedKey, 1);
  BuildWithPlayer();
  auto* pack = world.CreateObject("Blueprints")->AddComponent<blueprintpack>();
  pack->objectiveNum = c.objectiveNum;
  world.Step();
  EXPECT_EQ(pack->gameObject().activeSelf(), !c.hidden);
}

// Keys give the objective number, then the slot: game_objective_2_2 is objective 2 in slot 2. With
// slot 1 selected that key does not apply, so the pickup stays. The second case hides a pickup for
// objective 4 because of objective 2.
const StartCase kStartCases[] = {
    {"LoadedWithObjectiveTwo", 1, 2, "game_objective_2_2", 2, true},
    {"AnyNumberFollowsObjectiveTwo", 1, 2, "game_objective_2_2", 4, true},
    {"OwnObjectiveDoesNotCount", 1, 2, "game_objective_4_2", 4, false},
    {"OtherSlot", 1, 1, "game_objective_2_2", 2, false},
    {"NewGame", 0, 2, "game_objective_2_2", 2, false},
};
INSTANTIATE_TEST_SUITE_P(Objectives, PickupAtStart, ::testing::ValuesIn(kStartCases),
                         [](const auto& c) { return std::string(c.param.name); });

TEST_F(Places, WalkingIntoAPickupCompletesItsObjective) {
  BuildWithPlayer();
  SceneObject* o = world.CreateObject("Blueprints");
  o->transform().SetPosition({5, 0, 0});
  auto* volume = o->AddComponent<BoxCollider>();
  volume->isTrigger = true;
  auto* pack = o->AddComponent<blueprintpack>();
  pack->objectiveNum = 2;
  pack->map2 = markers[1];
  // A frame with the player still away lets the pickup start before it is touched.
  world.Step();

  WalkTo({5, 0, 0});
  EXPECT_TRUE(gm->GetStatusOfObjective(2));
  EXPECT_EQ(gm->ClearedObjectives(), 1);
  EXPECT_FALSE(markers[1]->isActive);
  EXPECT_FALSE(o->activeSelf());
  EXPECT_EQ(panel->message, "Congratulation Soldier! \nYour Objective 2 is completed.");
}

TEST_F(Places, APickupWithoutItsMarkerStillCompletes) {
  BuildWithPlayer();
  SceneObject* o = world.CreateObject("Blueprints");
  o->transform().SetPosition({5, 0, 0});
  o->AddComponent<BoxCollider>()->isTrigger = true;
  // map2 is left unset, which costs one log line but does not stop the completion or the hiding.
  o->AddComponent<blueprintpack>()->objectiveNum = 3;
  world.Step();
  WalkTo({5, 0, 0});
  EXPECT_TRUE(gm->GetStatusOfObjective(3));
  EXPECT_FALSE(o->activeSelf());
  EXPECT_EQ(log.CountContaining("blueprintpack.map2"), 1u);
}

}  // namespace
}  // namespace lw
