#include "app/registration.h"

#include "platform/data/registry.h"

namespace lw {

void RegisterAllComponents(ComponentRegistry& registry) {
  // Each folder of the engine and the game adds its registration call here as it gains
  // components.
  (void)registry;
}

}  // namespace lw
