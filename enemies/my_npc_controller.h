#pragma once

// Makes a walking enemy stop and go at random moments: it walks for one random interval, stands
// for the next, and so on for as long as its object lives. Only the navigation agent is switched;
// the enemy's AI and attack are left as they are. The waits run on game time, so a paused game
// holds the enemy where it is.
//
// Main thread only.

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/routine.h"
#include "platform/data/designer_check.h"

namespace lw {

class EnemyAI;
class NavMeshAgent;

class MyNPCController : public Component {
 public:
  // Found on the same object when it wakes. The kit's EnemyAI carries the attack as well, so it
  // is both the AI and the attack component.
  Ref<EnemyAI> myAIComponent;
  Ref<NavMeshAgent> myAgent;
  Ref<EnemyAI> myAttackComponent;
  // True while this component has the agent switched off.
  bool isStopped = false;
  // Designer data: the shortest and longest interval between two toggles, in seconds.
  float minOffset = 0.0f;
  float maxOffset = 0.0f;

  // Waits `t` seconds of game time, switches the agent, then starts the next wait.
  Routine WaitBeforeStop(float t);

  void Awake() override;
  void Start() override;

 private:
  float NextDelay();

  DesignerCheck check_;
};

}  // namespace lw
