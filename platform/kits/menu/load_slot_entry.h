#pragma once

// One row of the load screen: shows its slot's save name, scene and percentage, or the empty-slot
// label, and loads the slot when chosen (LoadSlot, bound to the row's button).
//
// Loading: when the save-slot kit holds a saved game in the slot, the clock runs again, the
// loading screen opens and "slotLoaded_" = slot, "sceneToLoad" = the row's scene,
// "playloadedGame" = 1 and "saveSlot" = slot, so the mission restores itself from the slot.
// When the kit holds nothing but the row names a scene, that scene opens fresh: the player
// object goes, "slotLoaded_" and "sceneToLoad" are stored, "playloadedGame" and "saveSlot" stay.
// The loading screen opens through the game's scene fade (MenuGameLink::SwitchScene), like every
// other scene change.
//
// Main thread only.

#include <string>
#include <string_view>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/data/designer_check.h"
#include "platform/ui/widgets.h"

namespace lw {

class LoadSlotEntry : public Component {
 public:
  static constexpr std::string_view kLoadingScene = "LoadingScreen";

  // Designer data. Each label is optional; `emptySlotText` goes on `txt_saveName` when the slot
  // holds no saved game. `sceneName` is the scene the row opens when the slot names none.
  int slot = 0;
  Ref<Text> txt_saveName;
  Ref<Text> txt_sceneName;
  Ref<Text> txt_percentage;
  std::string emptySlotText;  // left empty: the string table's menu.load.emptySlot
  std::string sceneName;

  // Fills in the row from the slot's labels. Also runs each time the row is shown, so a menu
  // that opens its load screen always lists what the slots hold now.
  void Init();
  // Loads the slot (the row's button).
  void LoadSlot();

  // The scene the row opens: the save-slot kit's scene for the slot, else the slot's scene label,
  // else `sceneName`.
  std::string SceneToOpen() const;
  bool HasSavedGame() const;

  void OnEnable() override;

 private:
  DesignerCheck check_;
};

}  // namespace lw
