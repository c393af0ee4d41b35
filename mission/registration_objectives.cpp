#include "mission/registration.h"

namespace lw {

void RegisterMissionObjectives(ComponentRegistry& /*registry*/) {}

}  // namespace lw
