/*
 * Keeps a list of named holds and reports play as shut while it has entries, then through a
 * pointer wait that ends in shut() itself.
 */
#include "platform/input/gameplay_gate.h"

#include <algorithm>

#include "platform/core/world.h"
#include "platform/input/input.h"

namespace lw {

void GameplayGate::Hold(std::string_view reason, bool held) {
  const auto it = std::find(reasons_.begin(), reasons_.end(), reason);
  if (held) {
    if (it == reasons_.end()) reasons_.emplace_back(reason);
    return;
  }
  if (it == reasons_.end()) return;
  reasons_.erase(it);
  // Reached only when a reason was really removed, so releasing an unknown one starts no wait.
  if (reasons_.empty()) untilPointerUp_ = true;
}

bool GameplayGate::held(std::string_view reason) const {
  return std::find(reasons_.begin(), reasons_.end(), reason) != reasons_.end();
}

bool GameplayGate::shut() const {
  if (!reasons_.empty()) return true;
  if (!untilPointerUp_) return false;
  const Input* input = world_.FindService<Input>();
  // GetPointerUp covers the release frame, when GetPointer already reads false.
  if (input && (input->GetPointer() || input->GetPointerUp())) return true;
  untilPointerUp_ = false;
  return false;
}

bool GameplayAllowed(const World& world) {
  const GameplayGate* gate = world.FindService<GameplayGate>();
  return !gate || !gate->shut();
}

}  // namespace lw
