/*
 * Registers the savers by name: saveKey is declared once on SlotSaver, and both concrete savers
 * name it as their base.
 */
#include "platform/kits/saveslots/registration.h"

#include "platform/data/registry.h"
#include "platform/kits/saveslots/player_state_saver.h"
#include "platform/kits/saveslots/save_slots.h"

namespace lw {

void RegisterSaveSlots(ComponentRegistry& registry) {
  registry.Register<SlotSaver>("SlotSaver").Field("saveKey", &SlotSaver::saveKey);
  registry.Register<TransformSaver>("TransformSaver").Base<SlotSaver>();
  registry.Register<PlayerStateSaver>("PlayerStateSaver").Base<SlotSaver>();
}

}  // namespace lw
