#pragma once

// The receiving end of a PlayerActivator volume: whatever touches the volume and carries one of
// these is told it entered (true) or left (false). It takes no action yet; `Enemy` is the object
// a designer means it to wake.
//
// Main thread only.

#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace lw {

class SceneObject;

class ActivationController : public Component {
 public:
  Ref<SceneObject> Enemy;

  void ActiveEnemy(bool _val) { (void)_val; }
};

}  // namespace lw
