#include "mission_ui/status_bar.h"

namespace lw {

// Placeholder bodies; the heads-up display is being written.
void StatusBar::GameEvent(EventNamee) {}
void StatusBar::UpdateGameStats() {}
void StatusBar::taskcompelete() {}
void StatusBar::popup() {}
void StatusBar::GameOver() {}
void StatusBar::GetGameOverStats(int& enemyKilled, int& headShoots, int& remainingHealth,
                                 bool& gameFailStatus) {
  enemyKilled = killedEnemy;
  headShoots = headShoot;
  remainingHealth = 0;
  gameFailStatus = GameFailed;
}
float StatusBar::GetGamePercent(int) {
  return gamePercent * 100.0f;
}
void StatusBar::saveGame(int) {}
void StatusBar::Night() {}
void StatusBar::Thermal() {}
void StatusBar::OnAutoShootPress() {}
void StatusBar::InitAutoShootStatus() {}
void StatusBar::Awake() {
  instance = Ref<StatusBar>(this);
}
void StatusBar::Start() {}
void StatusBar::Update() {}
void StatusBar::OnDestroy() {
  if (instance.get() == this) instance = {};
}

}  // namespace lw
