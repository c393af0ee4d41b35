#pragma once

// A line of control hints for the heads-up display: "W Move forward   Space Jump   ...", built
// from the binding table, so a rebind shows at once. It shows the keyboard and mouse while they
// were used last and the gamepad's buttons once the pad was; actions with nothing bound on that
// device are left out. Fingers on the screen hide it (touch controls are on screen already).
//
//   {"type": "ControlHints", "fields": {"actions": ["MoveForward", "Jump", "Fire", "Aim"]}}
//
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/ui/widgets.h"

namespace lw {

class ControlHints : public Component {
 public:
  std::vector<std::string> actions;
  Ref<Text> text;  // the Text on this object when empty
  std::string separator = "   ";

  // The line as it stands (also when there is no Text to show it).
  const std::string& line() const { return line_; }

  void Start() override;
  void Update() override;

 private:
  void Rebuild(bool gamepad);

  std::string line_;
  std::uint64_t revision_ = 0;
  int device_ = -1;  // -1 none yet, 0 keyboard and mouse, 1 gamepad, 2 touch
};

}  // namespace lw
