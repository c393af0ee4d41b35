/*
 * Registers GameConfiguration with the component registry by name, exposing ActiveBooster as a
 * read-only field.
 */
#include "foundation/registration.h"

#include "foundation/game_configuration.h"
#include "platform/data/registry.h"

namespace lw {

void RegisterFoundation(ComponentRegistry& registry) {
  registry.Register<GameConfiguration>("GameConfiguration")
      .ReadOnly("ActiveBooster", &GameConfiguration::ActiveBooster);
}

}  // namespace lw
