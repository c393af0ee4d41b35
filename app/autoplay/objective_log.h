#pragma once

// Notices objectives being done, from what the screen says, and prints one line for each:
// "objective 2 done: Take the blueprint from the hut in the west. (41.3 s)". The banner of the
// heads-up display moving on to the next objective means the one before is done; a mission
// without a banner is read from its objective screen's rows when the bot opens it.

#include <map>
#include <optional>
#include <ostream>
#include <string>

#include "app/autoplay/screen_reader.h"

namespace lw::autoplay {

class ObjectiveLog {
 public:
  explicit ObjectiveLog(std::ostream& out) : out_(out) {}

  // `seconds` is the mission's time so far.
  void Observe(const ScreenReader& screen, double seconds);
  // The mission was won: whatever objective was still open is done too.
  void MissionWon(double seconds);
  int doneCount() const { return static_cast<int>(printed_.size()); }
  // Objectives known from a screen and not yet done, by number.
  bool anyOpen() const;

 private:
  void Done(int number, const std::string& description, double seconds);

  std::ostream& out_;
  std::optional<ObjectiveLine> banner_;
  std::map<int, ObjectiveLine> known_;
  std::map<int, bool> printed_;
};

}  // namespace lw::autoplay
