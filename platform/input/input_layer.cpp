/*
 * Passes axis reads on to the Input service and keeps a single live instance: the first to wake.
 */
#include "platform/input/input_layer.h"

#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/input/input.h"

namespace lw {

float InputLayer::GetAxis(std::string_view axis) const {
  return world().GetService<Input>().GetAxis(axis);
}

void InputLayer::Awake() {
  if (instance != nullptr && instance != this) {
    Log::Info("InputLayer: one is already running; the copy on \"" + gameObject().name() +
              "\" removes itself");
    world().Destroy(this);
    return;
  }
  instance = this;
}

void InputLayer::OnDestroy() {
  // A rejected copy is destroyed as well and must not clear the reference to the running one.
  if (instance == this) instance.reset();
}

}  // namespace lw
