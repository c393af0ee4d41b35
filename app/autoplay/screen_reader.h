#pragma once

// What the bot knows of the game: only what a player sees. The heads-up display's texts and
// markers, the buttons on screen, the view through the player's camera, the soldiers, security
// cameras, machines and marked places it has a clear line of sight to, and the results screen.
// Nothing here changes the game.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "app/autoplay/look_maths.h"
#include "platform/core/ref.h"

namespace lw {
class SceneObject;
class Transform;
class World;
}  // namespace lw

namespace lw::autoplay {

// Something in the world the bot can see, and where it would aim at it.
struct Sighting {
  Ref<SceneObject> object;
  glm::vec3 aimPoint{0.0f};
  float distance = 0.0f;
  bool alerted = false;  // a soldier who has seen the player (his awareness marker shows it)
};

// The figures the heads-up display shows about the player.
struct PlayerStatus {
  float health = 0.0f;
  int weapon = 0;  // the gun in hand, by its number key; 0 while none
  int bulletsLeft = 0;
  int spareAmmo = 0;
  bool scoped = false;
  bool busy = false;  // switching guns or reloading: no shot
  bool crouching = false;
};

// One objective as a screen lists it.
struct ObjectiveLine {
  int number = 0;
  std::string description;
  bool done = false;
};

// The results screen: won or failed, and what it says.
struct MissionResult {
  bool won = false;
  std::string title;    // "Game Over"
  std::string message;  // what the screen says beside it
};

class ScreenReader {
 public:
  explicit ScreenReader(World& world);

  std::string activeScene() const;

  // --- widgets --------------------------------------------------------------------------------
  // A shown, usable button whose label reads `label` (case and spaces at the ends ignored).
  SceneObject* ShownButton(std::string_view label) const;
  // A shown, usable button whose label contains `part` (case ignored).
  SceneObject* ShownButtonContaining(std::string_view part) const;
  // The button the menu's keys have selected (drawn highlighted); null when none.
  SceneObject* SelectedButton() const;
  // The first shown text starting with `prefix` (case ignored).
  std::optional<std::string> ShownTextStartingWith(std::string_view prefix) const;

  // --- the heads-up display ---------------------------------------------------------------------
  // "Objective 2: Take the blueprint…" parsed from the objective banner; nothing while the
  // display has no banner or it is empty.
  std::optional<ObjectiveLine> BannerObjective() const;
  bool hasObjectiveBanner() const;
  // The objective screen's rows, while it is shown.
  std::vector<ObjectiveLine> ObjectiveRows() const;
  // The place the waypoint marker points at.
  std::optional<glm::vec3> WaypointTarget() const;
  // The results screen, once one shows.
  std::optional<MissionResult> Result() const;

  // --- the player -----------------------------------------------------------------------------
  SceneObject* player() const;
  // The camera the screen is drawn from, while it is the player's own (not a cut scene's).
  Transform* PlayerView() const;
  ViewAngles ViewAnglesNow() const;
  LookResponse Look() const;
  PlayerStatus Status() const;
  bool cursorLocked() const;
  // The level is lit like a night: little ambient light.
  bool SceneIsDark() const;
  // The view shows the night vision's green.
  bool NightVisionOn() const;
  // The game's controls answer (no panel has the keys).
  bool gameplayOpen() const;

  // --- the world, through the player's eyes ---------------------------------------------------
  std::vector<Sighting> SoldiersInSight(float range) const;
  std::vector<Sighting> CamerasInSight(float range) const;
  std::vector<Sighting> MachinesInSight(float range) const;
  // Marked places on the ground (a flare, a pad) that take the player in: seen trigger zones
  // with something drawn in them.
  std::vector<Sighting> MarkedPlacesInSight(float range) const;
  // Security cameras the minimap still shows, seen or not.
  std::vector<glm::vec3> CameraMarkers() const;
  // What the crosshair is on, within `range`: the object hit by a ray along the view.
  SceneObject* UnderCrosshair(float range) const;
  // A clear line from the eye to `point`, or the first thing hit belongs to `target`.
  bool CanSee(const glm::vec3& point, const SceneObject* target) const;

  // --- the menus ------------------------------------------------------------------------------
  // The main menu's difficulty row `index` (its button), when the options show it.
  SceneObject* DifficultyButton(int index) const;
  int DifficultyCount() const;
  // The row is shown as the one chosen: its button is up but no longer takes presses.
  bool DifficultyChosen(int index) const;
  // The level list's entry that starts `mission`, while the list shows.
  SceneObject* LevelEntry(std::string_view mission) const;

 private:
  World& world_;
};

// True when `object` is `root` or below it.
bool IsPartOf(const SceneObject* object, const SceneObject* root);
// Case-insensitive comparison with the ends trimmed.
bool SameLabel(std::string_view a, std::string_view b);

}  // namespace lw::autoplay
