#pragma once

// Tells the player what to do next: the first objective of the mission not yet done, as
// "Objective 2: Take the blueprint from the hut in the west.", on a heads-up label, and its place
// for the waypoint marker. The place is the objective's minimap marker (the manager's
// `objectiveMarkers`, by position); the security cameras' objective, which has none, points at
// the nearest camera still on the map. With every objective done the label and the marker go.
//
// Main thread only.

#include <string>

#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace lw {

class SceneObject;
class Text;
class WaypointMarker;

class ObjectiveGuide : public Component {
 public:
  // Designer data.
  Ref<Text> objectiveText;
  Ref<SceneObject> objectivePanel;  // shown while there is an objective (the label's backing)
  Ref<WaypointMarker> waypoint;

  // Run-time: the number (`index`) of the objective shown, 0 when none.
  int currentObjective = 0;

  void Update() override;
};

}  // namespace lw
