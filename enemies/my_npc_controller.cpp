#include "enemies/my_npc_controller.h"

#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/kits/fps/enemy_ai.h"
#include "platform/nav/nav_mesh_agent.h"

namespace lw {

void MyNPCController::Awake() {
  myAIComponent = GetComponent<EnemyAI>();
  myAgent = GetComponent<NavMeshAgent>();
  myAttackComponent = GetComponent<EnemyAI>();
}

void MyNPCController::Start() {
  StartRoutine(WaitBeforeStop(NextDelay()));
}

float MyNPCController::NextDelay() {
  return world().random().Range(minOffset, maxOffset);
}

Routine MyNPCController::WaitBeforeStop(float t) {
  co_await Wait(t);
  if (check_.Require(myAgent, *this, "MyNPCController's NavMeshAgent",
                     "the enemy never stops or goes"))
    myAgent->SetEnabled(isStopped);
  isStopped = !isStopped;
  // Each wait hands over to a fresh one with its own random length; this one ends here.
  StartRoutine(WaitBeforeStop(NextDelay()));
}

}  // namespace lw
