#pragma once

// The view cone of a security camera: a trigger volume that alerts its camera when the player
// walks in. The alarm is the volume's own audio source, kept off until then.
//
// Main thread only.

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/data/designer_check.h"

namespace lw {

class AudioSource;
class CameraController;
class Collider;

class CameraEventHandler : public Component {
 public:
  Ref<AudioSource> alertFX;            // run-time: found at creation
  Ref<CameraController> myController;  // run-time: set by the camera

  void Init(CameraController& controller);

  void Awake() override;
  void OnTriggerEnter(Collider& other) override;

 private:
  DesignerCheck check_;
};

}  // namespace lw
