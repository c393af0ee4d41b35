#include "mission/mission_clock.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "mission/my_game_manager.h"
#include "mission_ui/status_bar.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"

namespace lw {

std::string MissionClock::Format(float seconds) {
  const long whole = std::isfinite(seconds) ? std::lround(std::ceil(std::max(seconds, 0.0f))) : 0;
  char text[32];
  std::snprintf(text, sizeof text, "%02ld:%02ld", whole / 60, whole % 60);
  return text;
}

void MissionClock::Awake() {
  check_.RequireFields(*this);
  if (!std::isfinite(seconds) || seconds < 0.0f) {
    Log::Error("Designer error: \"" + gameObject().name() +
               "\": MissionClock.seconds must be 0 or more; the clock starts at 0");
    seconds = 0.0f;
  }
  remaining = seconds;
  ShowTime();
}

void MissionClock::Stop() {
  running = false;
}

bool MissionClock::MissionWon() const {
  const myGameManager* manager = myGameManager::Instance.get();
  if (manager && !manager->objectives.empty() &&
      manager->ClearedObjectives() == static_cast<int>(manager->objectives.size()))
    return true;
  // The status bar's own win (all its tasks counted) also ends the mission.
  const StatusBar* bar = StatusBar::instance.get();
  return bar && bar->totalTask > 0 && bar->taskCompleted >= bar->totalTask;
}

void MissionClock::Update() {
  if (!running) return;
  if (MissionWon()) {
    running = false;
    return;
  }
  remaining = std::max(0.0f, remaining - world().clock().deltaTime());
  ShowTime();
  if (remaining > 0.0f) return;

  running = false;
  expired = true;
  if (check_.Require(StatusBar::instance, *this, "StatusBar.instance",
                     "the mission is not failed when the time runs out"))
    StatusBar::instance->FailMission();
}

void MissionClock::ShowTime() {
  if (label) label->text = Format(remaining);
}

}  // namespace lw
