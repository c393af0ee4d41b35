#pragma once

#include <string>

#include "platform/core/component.h"
#include "platform/data/action_event.h"

namespace lw {

// Turns a trigger volume's enter and exit into scene-bound calls, so a designer can wire a volume
// to doors, panels or sounds without code. `tagFilter` limits it to colliders of one tag
// (empty = every collider).
class TriggerEvents : public Component {
 public:
  std::string tagFilter = "Player";
  bool once = false;  // fire onEnter only the first time
  ActionEvent onEnter;
  ActionEvent onExit;

  int enterCount() const { return enterCount_; }
  int inside() const { return inside_; }

  void OnTriggerEnter(Collider& other) override;
  void OnTriggerExit(Collider& other) override;

 private:
  bool Accepts(const Collider& other) const;
  int enterCount_ = 0;
  int inside_ = 0;
};

}  // namespace lw
