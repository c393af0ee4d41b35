/*
 * Registers the input components under text names, together with the members that can be reached
 * by name.
 */
#include "platform/input/registration.h"

#include "platform/data/registry.h"
#include "platform/input/cursor_lock.h"
#include "platform/input/input_layer.h"
#include "platform/input/key_shortcut.h"
#include "platform/input/onscreen_joystick.h"

namespace lw {

void RegisterInput(ComponentRegistry& registry) {
  // Press and Drag are not registered; only Release, which takes no position, is offered as an
  // operation.
  registry.Register<OnScreenJoystick>("OnScreenJoystick")
      .Field("axisX", &OnScreenJoystick::axisX)
      .Field("axisY", &OnScreenJoystick::axisY)
      .Field("radius", &OnScreenJoystick::radius)
      .ReadOnly("pressed", &OnScreenJoystick::pressed)
      .ReadOnly("value", &OnScreenJoystick::value)
      .Op("Release", &OnScreenJoystick::Release);
  registry.Register<InputLayer>("InputLayer");
  registry.Register<CursorLock>("CursorLock").Field("lockOnStart", &CursorLock::lockOnStart);
  // `held` is read-only because Update and OnDisable pair it with the events; setting it from
  // outside would break press and release apart.
  registry.Register<KeyShortcut>("KeyShortcut")
      .Field("key", &KeyShortcut::key)
      .Field("action", &KeyShortcut::action)
      .Field("whileShown", &KeyShortcut::whileShown)
      .Field("gameplayOnly", &KeyShortcut::gameplayOnly)
      .Field("onPress", &KeyShortcut::onPress)
      .Field("onRelease", &KeyShortcut::onRelease)
      .ReadOnly("held", &KeyShortcut::held);
}

}  // namespace lw
