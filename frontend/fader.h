#pragma once

// Fades the screen out and switches scene: the front end's way to the loading screen. The scene
// is read in the background as the fade starts, and shown one second later. Its object carries an
// animator with the state "Fader In"; its canvas is named "Fader", which the in-mission screens
// leave visible when they hide the others. An active fader also takes the menu kit's scene
// changes (MenuGameLink::onFadeToScene), so a slot loaded from the load screen fades too.
//
// Main thread only.

#include <memory>
#include <string>
#include <string_view>

#include "platform/core/component.h"
#include "platform/core/link_event.h"

namespace lw {

class SceneLoadOperation;

class Fader : public Component {
 public:
  static constexpr float kFadeSeconds = 1.0f;

  // The scene being switched to.
  std::string sceneToLoad;

  void FadeIntoLevel(std::string sceneName);
  // Switches to `sceneToLoad`; runs kFadeSeconds after FadeIntoLevel.
  void load();

  // The first active Fader of the loaded scenes, or null.
  static Fader* FindFirst(World& world);

  void Awake() override;
  void OnDestroy() override;

 private:
  LinkEvent<bool(std::string_view)>::ListenerId fadeListener_ =
      LinkEvent<bool(std::string_view)>::kNoListener;
  std::shared_ptr<SceneLoadOperation> preload_;
};

}  // namespace lw
