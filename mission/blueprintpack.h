#pragma once

// A pickup that completes a numbered objective when the player walks into it, or when `Take` is
// called (a prompt's key, for a pickup without a trigger volume). A loaded game in which
// objective 2 is done starts without it.
//
// Main thread only.

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/data/designer_check.h"

namespace lw {

class Collider;
class MinimapMarker;

class blueprintpack : public Component {
 public:
  // The pickups of the shipped missions all stand for objective 2, so the saved state of that
  // objective decides whether they are still there, whatever `objectiveNum` says.
  static constexpr int kSavedObjective = 2;

  // Designer data.
  Ref<MinimapMarker> map2;  // the pickup's map marker
  int objectiveNum = 0;     // the objective number it completes

  void Awake() override { check_.RequireFields(*this); }
  // Completes the objective, hides the marker and the pickup.
  void Take();

  void Start() override;
  void OnTriggerEnter(Collider& other) override;

 private:
  DesignerCheck check_;
};

}  // namespace lw
