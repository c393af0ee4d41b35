#pragma once

// A mission against the clock: counts the designer's seconds down in game time and shows what is
// left as "mm:ss". It counts only while its object is active, so placed in the heads-up display
// (shown when the intro's map closes) it starts with the mission's play, and it stands still
// while the game is paused. It stops for good once every objective is done; at zero the mission
// is failed through the status bar, the same way the player's death fails it. A save keeps the
// time left with the slot; a game loaded from the slot carries on from it.
//
// Main thread only.

#include <cstdint>
#include <string>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/data/designer_check.h"
#include "platform/ui/widgets.h"

namespace lw {

class MissionClock : public Component {
 public:
  // Designer data.
  float seconds = 300.0f;  // the time the player has
  Ref<Text> label;         // shows the time left; may be empty

  // Run-time.
  float remaining = 0.0f;
  bool running = true;   // false once won, failed or stopped
  bool expired = false;  // the time ran out and the mission was failed

  // The preference a slot keeps the time left under.
  static std::string SlotKey(int slot) { return "missionClock_remaining_" + std::to_string(slot); }

  // Whole seconds, rounded up so "00:00" shows only when the time is out; negative reads 0.
  static std::string Format(float seconds);

  // Stops the count where it is (a designer's action list may call it).
  void Stop();

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  bool MissionWon() const;
  void ShowTime();
  void SaveTo(int slot);

  DesignerCheck check_;
  std::uint64_t saveListener_ = 0;
};

}  // namespace lw
