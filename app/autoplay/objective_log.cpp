/*
 * Turns successive looks at the screen into one printed line per objective number. Observe gathers
 * lines into known_ from the banner and the rows, and Done drops a number already printed, so both
 * sources may report the same objective.
 */
#include "app/autoplay/objective_log.h"

#include <cstdio>

namespace lw::autoplay {

void ObjectiveLog::Done(int number, const std::string& description, double seconds) {
  if (printed_.count(number)) return;
  printed_[number] = true;
  char time[32];
  std::snprintf(time, sizeof time, "%.1f", seconds);
  out_ << "objective " << number << " done: " << description << " (" << time << " s)" << std::endl;
}

void ObjectiveLog::Observe(const ScreenReader& screen, double seconds) {
  const std::optional<ObjectiveLine> now = screen.BannerObjective();
  if (now) known_[now->number] = *now;
  if (banner_ && (!now || now->number != banner_->number) && screen.hasObjectiveBanner()) {
    // The banner shows the first objective not done, so every one before the new one is done.
    for (const auto& [number, line] : known_) {
      // Banner 2 to 4 finishes 2 and a known 3; 3 back to 1 still finishes 3; an emptied banner
      // finishes every known line.
      if (!now || number < now->number || number == banner_->number)
        Done(number, line.description, seconds);
    }
  }
  // A hidden banner leaves the last one in place, so a change made meanwhile is still noticed.
  if (now || screen.hasObjectiveBanner()) banner_ = now;
  for (const ObjectiveLine& row : screen.ObjectiveRows()) {
    known_[row.number] = row;
    if (row.done) Done(row.number, row.description, seconds);
  }
}

void ObjectiveLog::MissionWon(double seconds) {
  for (const auto& [number, line] : known_) Done(number, line.description, seconds);
}

bool ObjectiveLog::anyOpen() const {
  for (const auto& [number, line] : known_) {
    if (!printed_.count(number)) return true;
  }
  return false;
}

}  // namespace lw::autoplay
