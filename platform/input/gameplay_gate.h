#pragma once

// Whether the game's own controls listen: firing, grenades, moving, looking and picking up. A
// panel that takes the screen (a pause menu, the objectives, a dialog) holds the gate shut while
// it is up, so a key meant for the panel never reaches the player.
//
// The gate opens again only once the pointer is up: the click that closed a panel is still held
// (or just let go) when the panel has gone, and must not become a shot in that frame or the next.
//
// One per world (`world.GetService<GameplayGate>()`); the player's components only look for it
// (`FindService`), so a game without panels runs as before. Main thread only.

#include <string>
#include <string_view>
#include <vector>

namespace lw {

class World;

class GameplayGate {
 public:
  explicit GameplayGate(World& world) : world_(world) {}

  // `reason` names who holds the gate (a panel); holding the same reason twice counts once.
  void Hold(std::string_view reason, bool held);
  bool held(std::string_view reason) const;

  // True while any reason holds it, and after the last one let go until the pointer is up.
  bool shut() const;

 private:
  World& world_;
  std::vector<std::string> reasons_;
  mutable bool untilPointerUp_ = false;
};

// The gate of the world, if anyone made one, read as "may the player act": true without a gate.
bool GameplayAllowed(const World& world);

}  // namespace lw
