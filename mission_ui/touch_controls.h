#pragma once

// Shows the on-screen touch controls (fire and automatic-fire buttons, the movement stick) only
// to a player who plays by touch: from the first touch seen on the screen, or always when the
// preference `alwaysShowKey` ("touchControls") reads 1. A desktop player with mouse and keys
// keeps the screen clear.
//
// `group` is the object holding the controls; it is switched as a whole, so components that show
// and hide single controls inside it (the fire button goes with automatic fire) keep working.
//
// Main thread only.

#include <string>

#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace lw {

class SceneObject;

class TouchControls : public Component {
 public:
  static constexpr const char* kAlwaysShowKey = "touchControls";

  // Designer data.
  Ref<SceneObject> group;
  std::string alwaysShowKey = kAlwaysShowKey;

  // Run-time.
  bool touchSeen = false;
  bool shown = false;

  void Start() override;
  void Update() override;

 private:
  void Refresh();
};

}  // namespace lw
