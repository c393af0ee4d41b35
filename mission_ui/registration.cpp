#include "mission_ui/registration.h"

#include "mission_ui/status_bar.h"
#include "mission_ui/ui_controller.h"
#include "platform/data/registry.h"

namespace lw {

void RegisterMissionUi(ComponentRegistry& registry) {
  registry.Register<StatusBar>("StatusBar");
  registry.Register<UIController>("UIController");
}

}  // namespace lw
