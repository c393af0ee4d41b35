/*
 * Hands one registry to the objective, security and save registrations in turn.
 */
#include "mission/registration.h"

namespace lw {

void RegisterMission(ComponentRegistry& registry) {
  RegisterMissionObjectives(registry);
  RegisterMissionSecurity(registry);
  RegisterMissionSave(registry);
}

}  // namespace lw
