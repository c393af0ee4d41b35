#pragma once

// What the bot does in a mission, decided afresh every frame from what the screen shows:
// 1. the buttons that move a mission on (skip the film, decline the offer, close the map, land);
// 2. a held unlock button until its bar is full, the "E: …" prompt of a pick-up;
// 3. soldiers in sight are shot first (the sniper's scope at range), then security cameras;
// 4. then the way to the objective: the waypoint marker's place, else a security machine or a
//    marked place it has seen, else it looks round and wanders until it sees one.
// Nothing here names a mission or a place in one.

#include <memory>
#include <optional>
#include <random>
#include <vector>

#include <glm/glm.hpp>

#include "app/autoplay/path_follower.h"
#include "app/autoplay/screen_reader.h"
#include "platform/core/ref.h"

namespace lw {
class Navigation;
class World;
}  // namespace lw

namespace lw::autoplay {

class BotControls;

class MissionPlan {
 public:
  struct Options {
    // Never shoots, and stands still once under fire: the loss path.
    bool standStill = false;
    std::uint32_t seed = 5489u;
  };

  MissionPlan(World& world, Options options);
  ~MissionPlan();

  // One frame: `dt` game seconds since the last, `now` the mission's time.
  void Tick(const ScreenReader& screen, BotControls& controls, float dt, double now);
  // The bot wants the objective screen's rows (a mission without a banner).
  bool wantsObjectiveRows() const { return wantRows_; }

 private:
  struct Remembered {
    Ref<SceneObject> object;
    glm::vec3 place{0.0f};
    double notBefore = 0.0;  // tried and nothing happened: left alone until then
  };

  bool PressGoAheadButtons(const ScreenReader& screen, BotControls& controls);
  bool HoldUnlock(const ScreenReader& screen, BotControls& controls, double now);
  void Engage(const Sighting& target, const ScreenReader& screen, BotControls& controls);
  void AimAt(const glm::vec3& point, const ScreenReader& screen, BotControls& controls,
             float maxDegrees);
  std::optional<glm::vec3> ChooseGoal(const ScreenReader& screen, double now);
  void WalkTo(const glm::vec3& goal, const ScreenReader& screen, BotControls& controls, float dt,
              double now);
  void Explore(const ScreenReader& screen, BotControls& controls, float dt, double now);
  // Bakes the bot's mesh the first time, and again while a bake gave nothing.
  void EnsureMesh(double now);
  bool Plan(const glm::vec3& from, const glm::vec3& goal, double now);
  void StopWalking(BotControls& controls);
  void Remember(std::vector<Remembered>& list, const std::vector<Sighting>& seen);
  void CheckObjectiveRows(const ScreenReader& screen, BotControls& controls, double now);

  World& world_;
  Options options_;
  std::mt19937 random_;
  // The bot's own copy of the level's walkable surface, baked again when a path is cut off
  // (a door opened since): the soldiers' mesh is theirs.
  std::unique_ptr<Navigation> navigation_;
  double lastBuild_ = -1e9;

  PathFollower follower_;
  std::optional<glm::vec3> goal_;
  double planned_ = -1e9;
  float atGoal_ = 0.0f;  // seconds spent at the goal with nothing happening
  glm::vec3 nudge_{0.0f};
  float unstick_ = 0.0f;  // seconds left of side-stepping round an obstacle

  std::vector<Remembered> machines_;
  std::vector<Remembered> places_;
  std::optional<glm::vec3> wander_;
  float scanned_ = 0.0f;  // degrees turned while looking round

  double unlockSince_ = -1.0;
  double unlockBlockedUntil_ = -1e9;
  float cooldown_ = 0.0f;  // after a click or a key tap for a widget
  float fireCooldown_ = 0.0f;
  float weaponCooldown_ = 0.0f;
  bool sniperEmpty_ = false;
  int lastWeapon_ = 0;
  int lastBullets_ = 0;
  bool wantRows_ = false;
  double rowsCheckedAt_ = -1e9;
  bool rowsOpen_ = false;
  bool rowsDue_ = true;
  float startHealth_ = -1.0f;
  bool underFire_ = false;
  bool standingLogged_ = false;
  int lastBanner_ = -1;
};

}  // namespace lw::autoplay
