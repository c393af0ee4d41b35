// The volumes that wake and switch things when something touches them, and the enemy that stops
// and goes at random moments.

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "enemies/activation_controller.h"
#include "enemies/ai_name_setter.h"
#include "enemies/edge_climb_trigger_activate.h"
#include "enemies/my_npc_controller.h"
#include "enemies/on_trigger_npc_activator.h"
#include "enemies/player_activator.h"
#include "enemies/registration.h"
#include "enemies/zone_changer.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/data/registry.h"
#include "platform/kits/fps/enemy_ai.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/physics/colliders.h"

namespace lw {
namespace {

// The bodies have a radius of 0.5 m and the volume reaches 2 m from the origin, so they touch once
// a body's centre is within 2.5 m along x. At x = -50 nothing overlaps until a test moves a body.
constexpr glm::vec3 kFarAway{-50.0f, 0.0f, 0.0f};

// A 4 m trigger volume at the origin and bodies placed far outside it; delayed calls by name
// reach the enemies' operations.
class VolumeTest : public ::testing::Test {
 protected:
  // Run divides seconds by this to get a number of steps, so the timings in these tests hold only
  // while one world step advances the clock by 1/60 s.
  static constexpr float kFrame = 1.0f / 60.0f;

  VolumeTest() {
    RegisterEnemies(registry);
    registry.InstallDispatcher(world);
    world.scenes().SetBuildList({"Main"});
    world.scenes().LoadSceneNow("Main");
  }

  // The box is a trigger of its final size before T is added beside it. Its object stays at the
  // origin, so the volume covers -2 to 2 on each axis.
  template <class T>
  T* Volume() {
    SceneObject* o = world.CreateObject("Volume");
    auto* box = o->AddComponent<BoxCollider>();
    box->isTrigger = true;
    box->size = glm::vec3(4.0f);
    return o->AddComponent<T>();
  }

  // The body starts outside the volume, so a test's first move to the origin counts as an entry
  // and not as an overlap that was there from the start.
  SceneObject* Body(const std::string& name, const std::string& tag) {
    SceneObject* o = world.CreateObject(name);
    o->SetTag(tag);
    o->transform().SetPosition(kFarAway);
    o->AddComponent<SphereCollider>()->radius = 0.5f;
    return o;
  }

  // Children are numbered in the order they are attached, so the first call for a parent makes
  // child 0, the one that the activator and the name setter act on.
  SceneObject* Child(SceneObject* parent, bool active) {
    SceneObject* child = world.CreateObject("Child");
    child->transform().SetParent(&parent->transform(), false);
    child->SetActive(active);
    return child;
  }

  // The body jumps straight to the new place, and a single step then lets the physics raise the
  // enter or exit call before the next expectation reads its effect.
  void MoveTo(SceneObject* body, glm::vec3 where) {
    body->transform().SetPosition(where);
    world.Step();
  }
  void Run(float seconds) {
    // Rounding matters because the float division can land just under a whole number; cutting off
    // the fraction would then lose a frame. Half a second gives 30 steps.
    for (int i = 0; i < static_cast<int>(std::lround(seconds / kFrame)); ++i) world.Step();
  }

  // Members are destroyed in reverse order, so the registry outlives the world whose dispatcher
  // was installed from it. Keep it declared first.
  ComponentRegistry registry;
  World world;
};

// ---------------------------------------------------------------------------------------------

TEST_F(VolumeTest, NpcActivatorSwitchesTheFirstChildOfNpcSpawnObjectsOnly) {
  // The player's child starts off, so it would show a switch made for the wrong tag. The second
  // child of the spawn object shows the same for a switch that reached past child 0.
  Volume<OnTriggerNpcActivator>();
  SceneObject* spawn = Body("Spawn", "npcSpawn");
  SceneObject* first = Child(spawn, false);
  SceneObject* second = Child(spawn, false);
  SceneObject* player = Body("Player", "Player");
  SceneObject* playerChild = Child(player, false);
  SceneObject* bare = Body("Bare", "npcSpawn");
  // This step runs with all the bodies outside, so each later move to the origin is a change the
  // volume can notice.
  world.Step();

  MoveTo(player, glm::vec3(0.0f));
  EXPECT_FALSE(playerChild->activeSelf()) << "other tags are ignored";
  MoveTo(bare, glm::vec3(0.0f));  // no children: left alone

  MoveTo(spawn, glm::vec3(0.0f));
  EXPECT_TRUE(first->activeSelf());
  EXPECT_FALSE(second->activeSelf()) << "only child 0";
  MoveTo(spawn, kFarAway);
  EXPECT_FALSE(first->activeSelf());
}

TEST_F(VolumeTest, NpcActivatorTheFirstOfTwoCollidersLeavingSwitchesTheChildOff) {
  Volume<OnTriggerNpcActivator>();
  // Two colliders of one object, 6 m apart along x: the volume (4 m) holds one or both.
  SceneObject* spawn = Body("Spawn", "npcSpawn");
  auto* far = spawn->AddComponent<SphereCollider>();
  far->radius = 0.5f;
  far->center = glm::vec3(3.0f, 0.0f, 0.0f);
  SceneObject* child = Child(spawn, false);
  world.Step();

  // The near collider is centred on the object and the far one 3 m further along x. At x = -3 the
  // near one spans -3.5 to -2.5, outside the volume, while the far one sits at 0, inside.
  MoveTo(spawn, glm::vec3(-3.0f, 0.0f, 0.0f));  // the far collider enters first
  EXPECT_TRUE(child->activeSelf());
  // Here the near collider is at -1.5 and the far one at 1.5, both inside. The second entry finds
  // the child already on.
  MoveTo(spawn, glm::vec3(-1.5f, 0.0f, 0.0f));  // then the near one too: no change
  EXPECT_TRUE(child->activeSelf());
  // The far collider is now at 4, beyond the edge at 2, and the near one at 1 is still inside. One
  // exit is enough to switch the child off, whatever colliders of the same object remain.
  MoveTo(spawn, glm::vec3(1.0f, 0.0f, 0.0f));  // the far one leaves, the near one stays
  EXPECT_FALSE(child->activeSelf());
}

TEST_F(VolumeTest, PlayerActivatorChangesNothingWithOrWithoutAnActivationController) {
  LogCapture log;
  Volume<PlayerActivator>();
  SceneObject* plain = Body("Crate", "Untagged");
  SceneObject* enemy = Body("Enemy", "Enemy");
  SceneObject* target = world.CreateObject("Target");
  // The controller points at a live target, so if entering or leaving switched that target off,
  // the check after the loop would show it.
  enemy->AddComponent<ActivationController>()->Enemy = target;
  world.Step();
  // Both the body without a controller and the one with it go in and out, which covers the enter
  // and exit calls for each.
  for (SceneObject* body : {plain, enemy}) {
    MoveTo(body, glm::vec3(0.0f));
    MoveTo(body, kFarAway);
  }
  EXPECT_TRUE(target->activeSelf());
  EXPECT_EQ(log.Count(LogLevel::Error), 0u);
  EXPECT_EQ(log.Count(LogLevel::Warning), 0u);
}

TEST_F(VolumeTest, ZoneChangerRaisesItsListsForThePlayerOnly) {
  auto* zone = Volume<ZoneChanger>();
  int entered = 0;
  int left = 0;
  zone->OnEnter.AddListener([&] { ++entered; });
  zone->OnExit.AddListener([&] { ++left; });
  SceneObject* enemy = Body("Enemy", "Enemy");
  SceneObject* player = Body("Player", "Player");
  world.Step();

  MoveTo(enemy, glm::vec3(0.0f));
  MoveTo(enemy, kFarAway);
  // One sum checks both counters, since neither can go below zero.
  EXPECT_EQ(entered + left, 0);
  MoveTo(player, glm::vec3(0.0f));
  // Thirty more steps with the player inside must leave the count at one: the list is raised on
  // entry, not on each frame of contact.
  Run(0.5f);  // staying raises nothing more
  EXPECT_EQ(entered, 1);
  EXPECT_EQ(left, 0);
  MoveTo(player, kFarAway);
  EXPECT_EQ(left, 1);
}

TEST_F(VolumeTest, ZoneChangerWithEmptyListsDoesNothing) {
  LogCapture log;
  Volume<ZoneChanger>();
  SceneObject* player = Body("Player", "Player");
  world.Step();
  MoveTo(player, glm::vec3(0.0f));
  MoveTo(player, kFarAway);
  EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

TEST_F(VolumeTest, EdgeClimbSwitchesItsTriggerOnForAnyColliderAndNeverOff) {
  auto* edge = Volume<EdgeClimbTriggerActivate>();
  SceneObject* ledge = world.CreateObject("Ledge");
  // At 30 m up, the ledge's own trigger is out of the crate's reach, so only the volume at the
  // origin can take part.
  ledge->transform().SetPosition({0, 30, 0});
  auto* box = ledge->AddComponent<BoxCollider>();
  box->isTrigger = true;
  // It starts off, so the first entry has a visible effect.
  box->SetEnabled(false);
  edge->triggerToActivate = box;
  SceneObject* crate = Body("Crate", "Untagged");
  world.Step();

  MoveTo(crate, glm::vec3(0.0f));
  EXPECT_TRUE(box->enabled());
  MoveTo(crate, kFarAway);
  EXPECT_TRUE(box->enabled()) << "leaving switches nothing off";
  // A second entry must leave the trigger on; a version that toggled it would switch it off here.
  MoveTo(crate, glm::vec3(0.0f));
  EXPECT_TRUE(box->enabled());
}

TEST_F(VolumeTest, EdgeClimbWithoutItsTriggerLogsOnceAndGoesOn) {
  LogCapture log;
  Volume<EdgeClimbTriggerActivate>();
  SceneObject* crate = Body("Crate", "Untagged");
  world.Step();
  // Two entries meet the same unset field, yet the log must hold a single message, so the report
  // is made once per component rather than once per contact.
  for (int i = 0; i < 2; ++i) {
    MoveTo(crate, glm::vec3(0.0f));
    MoveTo(crate, kFarAway);
  }
  EXPECT_EQ(log.CountContaining("EdgeClimbTriggerActivate.triggerToActivate"), 1u);
}

// ---------------------------------------------------------------------------------------------

TEST_F(VolumeTest, AiNameSetterHidesTheFirstChildTwoGameSecondsAfterWaking) {
  SceneObject* enemy = world.CreateObject("Enemy");
  SceneObject* name = Child(enemy, true);
  SceneObject* other = Child(enemy, true);
  // The setter is added after both children, so child 0 is already there whenever it looks for it.
  enemy->AddComponent<AiNameSetter>();

  Run(1.0f);
  world.clock().SetSpeed(0.0f);  // paused: the delay stands still
  // These five seconds of steps would outlast the delay if it ran on real time or on a count of
  // frames. At speed 0 they add nothing to it.
  Run(5.0f);
  EXPECT_TRUE(name->activeSelf());
  world.clock().SetSpeed(1.0f);
  // Only running time counts: 1.0 + 0.9 = 1.9 s is still short of two seconds, and the next 0.2 s
  // takes it to 2.1 s, past the end.
  Run(0.9f);
  EXPECT_TRUE(name->activeSelf());
  Run(0.2f);
  EXPECT_FALSE(name->activeSelf());
  EXPECT_TRUE(other->activeSelf());
}

// An enemy with its navigation agent, made inactive so the fields are set before it wakes.
class StopAndGoTest : public VolumeTest {
 protected:
  // Without an agent the `agent` member stays null, so such a test must not call Timeline, which
  // reads it. The EnemyAI is switched off so that it does not act on the enemy itself.
  MyNPCController* Enemy(float minOffset, float maxOffset, bool withAgent = true) {
    object = world.CreateObject("Enemy");
    object->SetActive(false);
    object->AddComponent<EnemyAI>()->SetEnabled(false);
    if (withAgent) agent = object->AddComponent<NavMeshAgent>();
    auto* npc = object->AddComponent<MyNPCController>();
    npc->minOffset = minOffset;
    npc->maxOffset = maxOffset;
    object->SetActive(true);
    return npc;
  }

  // "1" while the agent is on, "0" while off, one letter per `step` seconds.
  std::string Timeline(float seconds, float step) {
    std::string out;
    for (int i = 0; i < static_cast<int>(std::lround(seconds / step)); ++i) {
      // The sample follows the run, so the first letter shows the state one whole `step` after the
      // call, not at the call.
      Run(step);
      out += agent->enabled() ? '1' : '0';
    }
    return out;
  }

  SceneObject* object = nullptr;
  NavMeshAgent* agent = nullptr;
};

TEST_F(StopAndGoTest, EqualOffsetsAlternateWalkingAndStandingAtAFixedPeriod) {
  MyNPCController* npc = Enemy(1.0f, 1.0f);
  EXPECT_EQ(npc->myAgent.get(), agent);
  // Both fields end up holding the same EnemyAI, as the enemy has one component that serves for
  // moving and attacking.
  EXPECT_EQ(npc->myAIComponent.get(), object->GetComponent<EnemyAI>());
  EXPECT_EQ(npc->myAttackComponent.get(), object->GetComponent<EnemyAI>());
  // Sampled at the middle of each second: walking first, then standing, and so on.
  Run(0.5f);
  // With toggles at 1, 2, 3 s and so on, the samples fall at 1.5, 2.5 up to 6.5 s. The agent is
  // off from 1 to 2 s and on from 2 to 3 s, hence the zero first.
  EXPECT_EQ(Timeline(6.0f, 1.0f), "010101");
  EXPECT_TRUE(object->GetComponent<EnemyAI>()->enabled() == false) << "the AI is left alone";
}

TEST_F(StopAndGoTest, EachIntervalIsDrawnBetweenTheOffsets) {
  MyNPCController* npc = Enemy(0.5f, 1.5f);
  world.Step();
  int toggles = 0;
  bool last = agent->enabled();
  float sinceToggle = 0.0f;
  // 1800 frames make 30 s, long enough for many draws, so a single lucky interval cannot pass the
  // test.
  for (int i = 0; i < 60 * 30; ++i) {
    world.Step();
    sinceToggle += kFrame;
    if (agent->enabled() != last) {
      // A toggle is seen only on a frame boundary, so two frames of slack on either side absorb
      // the rounding of the wait and of the running sum.
      EXPECT_GE(sinceToggle, 0.5f - 2 * kFrame);
      EXPECT_LE(sinceToggle, 1.5f + 2 * kFrame);
      EXPECT_EQ(npc->isStopped, !agent->enabled());
      last = agent->enabled();
      sinceToggle = 0.0f;
      ++toggles;
    }
  }
  // Waits close to the 1.5 s limit would give about 30 / 1.5 = 20 toggles, so shorter draws leave
  // room above this floor.
  EXPECT_GE(toggles, 20);
}

TEST_F(StopAndGoTest, APausedClockHoldsTheWait) {
  Enemy(1.0f, 1.0f);
  Run(0.5f);
  world.clock().SetSpeed(0.0f);
  // The pause falls half a second into the walking interval, so the agent stays on for as long as
  // the clock stands still.
  EXPECT_EQ(Timeline(5.0f, 1.0f), "11111");
  world.clock().SetSpeed(1.0f);
  // The half second left of the wait runs out first, so one second after resuming the agent is off
  // and a second later it is on again.
  EXPECT_EQ(Timeline(2.0f, 1.0f), "01");
}

TEST_F(StopAndGoTest, SwitchedOffTheCycleEndsAndDoesNotResume) {
  MyNPCController* npc = Enemy(1.0f, 1.0f);
  Run(1.5f);
  // The object is switched off in the middle of a standing interval, which makes the frozen state
  // easy to tell from a running cycle.
  ASSERT_TRUE(npc->isStopped);
  object->SetActive(false);
  Run(1.0f);
  object->SetActive(true);
  // Turning the object off ended the routine and turning it on starts no new one, so the agent
  // keeps the off state it had.
  EXPECT_EQ(Timeline(4.0f, 1.0f), "0000");
}

TEST_F(StopAndGoTest, WithoutAnAgentItLogsOnceAndKeepsTime) {
  LogCapture log;
  MyNPCController* npc = Enemy(1.0f, 1.0f, false);
  // The wait still toggles at 1, 2, 3 and 4 s without an agent. An even number of toggles brings
  // isStopped back to false, while stopping at the first failure would leave it true.
  Run(4.5f);
  EXPECT_EQ(log.CountContaining("MyNPCController's NavMeshAgent"), 1u);
  EXPECT_FALSE(npc->isStopped);  // four toggles
}

}  // namespace
}  // namespace lw
