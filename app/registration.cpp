/*
 * Hands one component registry to the registration function of each engine and game folder in
 * turn; main does this before the schema dump, the content check, the scenarios, the autoplay and
 * the game itself, which all receive that same registry.
 */
#include "app/registration.h"

#include "ads/registration.h"
#include "enemies/registration.h"
#include "foundation/registration.h"
#include "frontend/registration.h"
#include "heli_mission/registration.h"
#include "mission/registration.h"
#include "mission_ui/registration.h"
#include "platform/anim/registration.h"
#include "platform/data/registry.h"
#include "platform/input/registration.h"
#include "platform/kits/fps/registration.h"
#include "platform/kits/menu/registration.h"
#include "platform/kits/minimap/registration.h"
#include "platform/kits/saveslots/registration.h"
#include "platform/media/registration.h"
#include "platform/nav/registration.h"
#include "platform/physics/registration.h"
#include "platform/render/registration.h"
#include "platform/services/overlay_registration.h"
#include "platform/ui/registration.h"

namespace lw {

// The registry is borrowed and filled in place, and nothing here guards against a second run. A
// new folder needs its header included above and its call added below, or its component types stay
// out.
void RegisterAllComponents(ComponentRegistry& registry) {
  // One call per folder of the engine and the game.
  RegisterInput(registry);
  RegisterPhysics(registry);
  RegisterUi(registry);
  RegisterNavigation(registry);
  RegisterAnimation(registry);
  RegisterMedia(registry);
  RegisterRender(registry);
  RegisterFps(registry);
  RegisterSaveSlots(registry);
  RegisterMenu(registry);
  RegisterMinimap(registry);
  services::RegisterAdOverlay(registry);
  RegisterFoundation(registry);
  RegisterAds(registry);
  RegisterMissionUi(registry);
  RegisterEnemies(registry);
  RegisterMission(registry);
  RegisterHeliMission(registry);
  RegisterFrontend(registry);
}

}  // namespace lw
