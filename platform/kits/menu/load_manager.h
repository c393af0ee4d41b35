#pragma once

// Sits in each mission scene. When the scene starts it has the game hide its in-mission menus
// (MenuGameLink::onMissionSceneStarted). When it starts as a loaded game ("playloadedGame" 1 and
// "slotLoaded_" naming a slot, not -1), it also puts the player (the object tagged "Player") where
// the slot's "saveTriggerId_" + N + "_posX/_posY/_posZ" say, facing as "_rotX/_rotY/_rotZ" say (the
// x, y, z of its rotation; w is rebuilt as the non-negative root). A slot without those keys
// leaves the player where the scene and the save-slot kit put it.
//
// Main thread only.

#include <optional>
#include <string>
#include <string_view>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/component.h"
#include "platform/data/designer_check.h"

namespace lw {

class LoadManager : public Component {
 public:
  static constexpr std::string_view kPlayLoadedKey = "playloadedGame";
  static constexpr std::string_view kPlayerTag = "Player";

  // Run-time: the slot this scene was loaded from, when it was.
  int loadedSlot = -1;

  // The slot a loaded game is playing, or none for a fresh start.
  std::optional<int> LoadedSlot() const;
  // Places the player from slot `slot`'s keys; false when the slot holds no position.
  bool PlacePlayer(int slot);

  // A rotation from its stored x, y, z: w = sqrt(max(0, 1 - x² - y² - z²)).
  static glm::quat RotationFromXyz(const glm::vec3& xyz);

  void Start() override;

 private:
  DesignerCheck check_;
};

}  // namespace lw
