#pragma once

// A volume that wakes what an "npcSpawn" object carries: when a collider tagged "npcSpawn"
// enters, the first child of its object is switched on; when one leaves, that child is switched
// off, even if another collider of the same object still touches the volume. Other tags are
// ignored, and an "npcSpawn" object without children is left alone.
//
// Main thread only.

#include "platform/core/component.h"

namespace lw {

class OnTriggerNpcActivator : public Component {
 public:
  static constexpr const char* kSpawnTag = "npcSpawn";

  void OnTriggerEnter(Collider& other) override;
  void OnTriggerExit(Collider& other) override;
};

}  // namespace lw
