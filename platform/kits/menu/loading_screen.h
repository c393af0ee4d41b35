#pragma once

// The scene "LoadingScreen": opens the scene the menus chose, in the background, with a progress
// bar, and has the save-slot kit restore the chosen slot once that scene is built.
//
// On Start it reads and deletes "sceneToLoad" (text). An empty value, or one that names no scene
// of the build list, opens "MainMenu" instead. When "slotLoaded_" (integer) is present and not -1
// that slot is restored after the load, before any Start of the new scene. "slotLoaded_" is left
// as it is: the mission's load manager reads it again, and the menus reset it.
//
// Main thread only.

#include <memory>
#include <string>
#include <string_view>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/ui/widgets.h"

namespace lw {

class SceneLoadOperation;
class SceneManager;

class LoadingScreen : public Component {
 public:
  static constexpr std::string_view kSceneKey = "sceneToLoad";
  static constexpr std::string_view kSlotKey = "slotLoaded_";
  static constexpr std::string_view kFallbackScene = "MainMenu";
  static constexpr int kNoSlot = -1;

  // Designer fields, both optional: the bar's fillAmount goes 0..1, the text reads "Loading 45%".
  Ref<Image> progressBar;
  Ref<Text> progressText;

  // Run-time: the scene being opened, and the slot to restore in it (kNoSlot for none).
  std::string targetScene;
  int slotToRestore = kNoSlot;

  // 0..1: how far the load has come; 1 once the scene is ready to show.
  float progress() const;

  // The scene to open for a requested name: the name itself when it is in the build list, else
  // "MainMenu". Logs which.
  static std::string ChooseScene(std::string_view requested, const SceneManager& scenes);

  void Start() override;
  void Update() override;

 private:
  void Show(float amount);
  void RestoreAfterLoad(int slot);

  std::shared_ptr<SceneLoadOperation> load_;
};

}  // namespace lw
