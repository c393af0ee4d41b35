#pragma once

namespace lw {

class ComponentRegistry;

// OnScreenJoystick and InputLayer.
void RegisterInput(ComponentRegistry& registry);

}  // namespace lw
