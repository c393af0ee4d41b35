#include "mission/registration.h"

namespace lw {

void RegisterMissionSecurity(ComponentRegistry& /*registry*/) {}

}  // namespace lw
