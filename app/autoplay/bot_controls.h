#pragma once

// The bot's hands: keys held and let go, mouse motion, and presses on on-screen buttons, all
// through the input the window and the scenario runner feed. What is injected now is seen by
// the next frame.

#include <set>
#include <string>
#include <string_view>

#include <glm/glm.hpp>

#include "platform/core/ref.h"

namespace lw {
class SceneObject;
class World;
}  // namespace lw

namespace lw::autoplay {

class BotControls {
 public:
  explicit BotControls(World& world);

  // Holds the key down, or lets it go; nothing is injected when it already is that way.
  void Hold(std::string_view key, bool down);
  bool held(std::string_view key) const;
  void ReleaseAllKeys();
  // Down in the next frame, up in the one after.
  void Tap(std::string_view key);
  // Mouse motion in pixels, +Y up.
  void Turn(glm::vec2 pixels);

  // A pointer down and up on the widget through the hit test; `why` says what stopped it.
  bool Click(SceneObject& widget, std::string& why);
  // Pointer down on the widget, kept down until Release.
  bool Press(SceneObject& widget, std::string& why);
  void Release();
  bool pressing() const { return static_cast<bool>(pressed_); }
  SceneObject* pressedWidget() const { return pressed_.get(); }

  // A click on the open view, which takes the mouse for looking round.
  void ClickView();

 private:
  World& world_;
  std::set<std::string, std::less<>> held_;
  Ref<SceneObject> pressed_;
};

}  // namespace lw::autoplay
