#include "mission/registration.h"

namespace lw {

void RegisterMissionSave(ComponentRegistry& /*registry*/) {}

}  // namespace lw
