/*
 * Counts a mission's time down and fails the mission at zero. Awake settles the starting value,
 * from the designer or the loaded slot, and listens for the menu kit's save event; Update then
 * spends frame time until the mission is won, the time is gone or Stop is called. All three ends
 * clear `running`, and nothing here sets it again.
 */
#include "mission/mission_clock.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "mission/my_game_manager.h"
#include "mission_ui/status_bar.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/kits/menu/menu_game_link.h"
#include "platform/prefs/preference_store.h"

namespace lw {

std::string MissionClock::Format(float seconds) {
  // Rounding up makes 59.2 into 60, shown as "01:00", while -3 is raised to 0 first. NaN and
  // infinity read as 0 because lround has no whole number to give for them.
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
  // A game loaded from a slot goes on with the time that slot kept (never more than the mission
  // gives: a slot from an older, longer version of the mission does not add time).
  if (const auto* store = world().FindService<PreferenceStore>();
      store && store->GetInt("playloadedGame") == 1) {
    const std::string key = SlotKey(store->GetInt("saveSlot"));
    if (store->HasKey(key)) {
      const float kept = store->GetFloat(key, seconds);
      // clamp needs an upper bound of at least 0, which the check of `seconds` above ensures. With
      // 300 given, a kept 400 becomes 300.
      if (std::isfinite(kept)) remaining = std::clamp(kept, 0.0f, seconds);
    }
  }
  ShowTime();
  saveListener_ = world().GetService<MenuGameLink>().onSaveMissionCounters.Add(
      [self = Ref<MissionClock>(this)](int slot) {
        if (self) self->SaveTo(slot);
      });
}

void MissionClock::OnDestroy() {
  if (auto* link = world().FindService<MenuGameLink>())
    link->onSaveMissionCounters.Remove(saveListener_);
}

void MissionClock::SaveTo(int slot) {
  if (auto* store = world().FindService<PreferenceStore>())
    store->SetFloat(SlotKey(slot), remaining);
}

void MissionClock::Stop() {
  running = false;
}

bool MissionClock::MissionWon() const {
  const myGameManager* manager = myGameManager::Instance.get();
  // Without the empty test, a mission with no objectives would match 0 with 0 and stop the clock
  // at once.
  if (manager && !manager->objectives.empty() &&
      manager->ClearedObjectives() == static_cast<int>(manager->objectives.size()))
    return true;
  // The status bar's own win (all its tasks counted) also ends the mission.
  const StatusBar* bar = StatusBar::instance.get();
  return bar && bar->totalTask > 0 && bar->taskCompleted >= bar->totalTask;
}

void MissionClock::Update() {
  if (!running) return;
  // Tested before the time is spent, so a win in the frame that would use up the last of it still
  // counts.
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
