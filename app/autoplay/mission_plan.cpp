#include "app/autoplay/mission_plan.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/autoplay/bot_controls.h"
#include "app/autoplay/look_maths.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/nav/nav_mesh.h"

namespace lw::autoplay {
namespace {

// Buttons that move a mission on, as a player reads them: the film's skip, the extra-health
// offer's refusal, the map's start, the tutorial's and pop-ups' acknowledgements, the landing.
constexpr const char* kGoAheadLabels[] = {"SKIP >>", "NO THANKS", "START MISSION",
                                          "GOT IT",  "OK",        "LAND"};

constexpr float kSoldierSight = 150.0f;  // metres: farther soldiers are specks
constexpr float kCameraSight = 70.0f;
constexpr float kLandmarkSight = 90.0f;
constexpr float kDarkSight = 0.2f;   // share of those ranges seen at night without night vision
constexpr float kScopeFrom = 14.0f;  // closer than this the scope's narrow view only hinders
constexpr int kSniper = 6;
constexpr int kRifle = 3;
constexpr float kArriveRadius = 0.8f;
constexpr float kReplanSeconds = 4.0f;
constexpr float kRebuildSeconds = 3.0f;
constexpr float kGiveUpAtGoal = 4.0f;  // at the place, nothing happens: look about it
constexpr double kRetryLater = 20.0;
constexpr double kRowsEvery = 6.0;  // seconds between looks at the objective screen

}  // namespace

MissionPlan::MissionPlan(World& world, Options options)
    : world_(world),
      options_(options),
      random_(options.seed),
      navigation_(std::make_unique<Navigation>(world)) {}

MissionPlan::~MissionPlan() = default;

void MissionPlan::StopWalking(BotControls& controls) {
  for (const char* key : {"W", "A", "S", "D", "LeftShift"}) controls.Hold(key, false);
}

bool MissionPlan::PressGoAheadButtons(const ScreenReader& screen, BotControls& controls) {
  for (const char* label : kGoAheadLabels) {
    SceneObject* button = screen.ShownButton(label);
    if (!button) continue;
    std::string why;
    if (controls.Click(*button, why)) {
      cooldown_ = 0.3f;
      return true;
    }
  }
  return false;
}

bool MissionPlan::HoldUnlock(const ScreenReader& screen, BotControls& controls, double now) {
  SceneObject* unlock =
      now >= unlockBlockedUntil_ ? screen.ShownButtonContaining("UNLOCK") : nullptr;
  if (!unlock) {
    if (controls.pressing()) controls.Release();
    unlockSince_ = -1.0;
    return false;
  }
  if (!controls.pressing()) {
    StopWalking(controls);
    controls.Hold("Mouse1", false);
    std::string why;
    if (controls.Press(*unlock, why)) unlockSince_ = now;
    return true;
  }
  // A machine that waits for another objective fills nothing: let go and do that first.
  if (unlockSince_ >= 0.0 && now - unlockSince_ > 12.0) {
    controls.Release();
    unlockBlockedUntil_ = now + kRetryLater;
    for (Remembered& m : machines_) {
      if (FlatDistance(m.place, goal_.value_or(m.place)) < 3.0f) m.notBefore = now + kRetryLater;
    }
    return false;
  }
  return true;
}

void MissionPlan::AimAt(const glm::vec3& point, const ScreenReader& screen, BotControls& controls,
                        float maxDegrees) {
  Transform* view = screen.PlayerView();
  if (!view) return;
  const ViewAngles now = screen.ViewAnglesNow();
  ViewAngles wanted = AnglesTowards(view->position(), point);
  // A hand turns only so far in one frame.
  const float yaw = std::clamp(AngleBetween(now.yaw, wanted.yaw), -maxDegrees, maxDegrees);
  const float pitch = std::clamp(wanted.pitch - now.pitch, -maxDegrees, maxDegrees);
  wanted.yaw = now.yaw + yaw;
  wanted.pitch = now.pitch + pitch;
  controls.Turn(MouseMotionForTurn(now, wanted, screen.Look()));
}

void MissionPlan::Engage(const Sighting& target, const ScreenReader& screen,
                         BotControls& controls) {
  StopWalking(controls);
  const PlayerStatus status = screen.Status();
  if (status.weapon == kSniper && status.bulletsLeft == 0 && status.spareAmmo == 0)
    sniperEmpty_ = true;
  const int wantedGun = sniperEmpty_ ? kRifle : kSniper;
  if (status.weapon != wantedGun && !status.busy && weaponCooldown_ <= 0.0f) {
    controls.Hold("Mouse1", false);
    controls.Tap(std::to_string(wantedGun));
    weaponCooldown_ = 1.0f;
    return;
  }
  const bool scope = status.weapon == kSniper && target.distance > kScopeFrom;
  controls.Hold("Mouse1", scope);
  AimAt(target.aimPoint, screen, controls, 20.0f);
  if (status.bulletsLeft == 0 && status.spareAmmo > 0 && !status.busy) {
    controls.Tap("R");
    return;
  }
  const bool ready = !status.busy && status.bulletsLeft > 0 && (!scope || status.scoped);
  if (ready && fireCooldown_ <= 0.0f &&
      IsPartOf(screen.UnderCrosshair(300.0f), target.object.get())) {
    controls.Tap("Fire");
    fireCooldown_ = 0.3f;
  }
  // A round gone from the magazine is a shot (a tap between shots is held back by the gun).
  if (status.weapon == lastWeapon_ && status.bulletsLeft < lastBullets_) {
    Log::Info("autoplay: shot at " + target.object->name() + " " +
              std::to_string(static_cast<int>(target.distance)) + " m away");
  }
  lastWeapon_ = status.weapon;
  lastBullets_ = status.bulletsLeft;
}

void MissionPlan::Remember(std::vector<Remembered>& list, const std::vector<Sighting>& seen) {
  for (const Sighting& s : seen) {
    const bool known = std::any_of(list.begin(), list.end(), [&](const Remembered& r) {
      return r.object.get() == s.object.get();
    });
    if (!known) list.push_back({s.object, s.aimPoint, 0.0});
  }
  // What went away (a machine unlocked, a place used up) is forgotten.
  std::erase_if(list,
                [](const Remembered& r) { return !r.object || !r.object->activeInHierarchy(); });
}

std::optional<glm::vec3> MissionPlan::ChooseGoal(const ScreenReader& screen, double now) {
  if (auto waypoint = screen.WaypointTarget()) return waypoint;
  Remember(machines_, screen.MachinesInSight(kLandmarkSight));
  Remember(places_, screen.MarkedPlacesInSight(kLandmarkSight));
  Transform* view = screen.PlayerView();
  const glm::vec3 here = view ? view->position() : glm::vec3(0.0f);
  for (std::vector<Remembered>* list : {&machines_, &places_}) {
    const Remembered* best = nullptr;
    for (const Remembered& r : *list) {
      if (r.notBefore > now) continue;
      if (!best || FlatDistance(here, r.place) < FlatDistance(here, best->place)) best = &r;
    }
    if (best) return best->place;
  }
  return std::nullopt;
}

void MissionPlan::EnsureMesh(double now) {
  if (lastBuild_ < -1e8 || (!navigation_->hasMesh() && now - lastBuild_ > kRebuildSeconds)) {
    navigation_->Build();
    lastBuild_ = now;
  }
}

bool MissionPlan::Plan(const glm::vec3& from, const glm::vec3& goal, double now) {
  EnsureMesh(now);
  auto find = [&]() {
    NavPath path = navigation_->FindPath(from, goal);
    // A place up a wall (a camera) is reached from the ground below it.
    if (path.status == NavPathStatus::Invalid)
      path = navigation_->FindPath(from, glm::vec3(goal.x, from.y, goal.z));
    if (path.status == NavPathStatus::Invalid) {
      if (auto near = navigation_->SamplePosition(goal, 8.0f))
        path = navigation_->FindPath(from, *near);
    }
    return path;
  };
  NavPath path = find();
  if (path.status != NavPathStatus::Complete && now - lastBuild_ > kRebuildSeconds) {
    // A door may have opened since the last bake.
    navigation_->Build();
    lastBuild_ = now;
    path = find();
  }
  planned_ = now;
  if (path.status == NavPathStatus::Invalid) {
    follower_.Clear();
    return false;
  }
  follower_.Follow(path.corners, kArriveRadius);
  return true;
}

void MissionPlan::WalkTo(const glm::vec3& goal, const ScreenReader& screen, BotControls& controls,
                         float dt, double now) {
  SceneObject* player = screen.player();
  if (!player) return;
  const glm::vec3 feet = player->transform().position();
  const glm::vec3 target = goal + nudge_;
  const bool newGoal = !goal_ || FlatDistance(*goal_, goal) > 1.5f;
  if (newGoal) {
    goal_ = goal;
    atGoal_ = 0.0f;
    nudge_ = glm::vec3(0.0f);
  }
  if (newGoal || follower_.stuck() || now - planned_ > kReplanSeconds ||
      (!follower_.hasPath() && !follower_.arrived())) {
    if (follower_.stuck()) unstick_ = 0.6f;
    Plan(feet, target, now);
  }
  follower_.Advance(feet, dt);
  if (follower_.arrived() || !follower_.hasPath()) {
    StopWalking(controls);
    atGoal_ += dt;
    if (atGoal_ > kGiveUpAtGoal) {
      // Nothing happened here: step about the place, the trigger may lie a little aside.
      std::uniform_real_distribution<float> around(-3.0f, 3.0f);
      nudge_ = glm::vec3(around(random_), 0.0f, around(random_));
      atGoal_ = 0.0f;
      Plan(feet, goal + nudge_, now);
      // A marked place that took nothing in is left for a while; something else may be due.
      for (Remembered& r : places_) {
        if (FlatDistance(r.place, goal) < 2.0f) r.notBefore = now + kRetryLater;
      }
    }
    return;
  }
  Transform* view = screen.PlayerView();
  if (!view) return;
  const glm::vec3 corner = follower_.nextCorner();
  const ViewAngles now_angles = screen.ViewAnglesNow();
  ViewAngles wanted = AnglesTowards(view->position(), corner);
  wanted.pitch = 0.0f;  // eyes on the way ahead
  const float yawError = AngleBetween(now_angles.yaw, wanted.yaw);
  AimAt(view->position() +
            glm::vec3(std::sin(glm::radians(wanted.yaw)), 0.0f, std::cos(glm::radians(wanted.yaw))),
        screen, controls, 10.0f);
  controls.Hold("Mouse1", false);
  controls.Hold("W", std::abs(yawError) < 40.0f);
  controls.Hold("LeftShift", follower_.Remaining(feet) > 10.0f);
  if (unstick_ > 0.0f) {
    unstick_ -= dt;
    controls.Hold("D", unstick_ > 0.0f);
    if (unstick_ > 0.5f) controls.Tap("Space");
  } else {
    controls.Hold("D", false);
  }
}

void MissionPlan::Explore(const ScreenReader& screen, BotControls& controls, float dt, double now) {
  SceneObject* player = screen.player();
  if (!player) return;
  // First a full look round, standing still, then a walk to somewhere new.
  if (scanned_ < 360.0f) {
    StopWalking(controls);
    const ViewAngles a = screen.ViewAnglesNow();
    const float step = 120.0f * dt;
    ViewAngles wanted{a.yaw + step, 0.0f};
    controls.Turn(MouseMotionForTurn(a, wanted, screen.Look()));
    scanned_ += step;
    return;
  }
  const glm::vec3 feet = player->transform().position();
  EnsureMesh(now);
  if (!wander_ || FlatDistance(feet, *wander_) < 1.5f || follower_.stuck()) {
    std::uniform_real_distribution<float> around(-30.0f, 30.0f);
    wander_.reset();
    for (int tries = 0; tries < 10 && !wander_; ++tries) {
      const glm::vec3 pick = feet + glm::vec3(around(random_), 0.0f, around(random_));
      if (auto on = navigation_->SamplePosition(pick, 3.0f)) wander_ = *on;
    }
    if (wander_) scanned_ = 0.0f;
    if (!wander_) return;
  }
  WalkTo(*wander_, screen, controls, dt, now);
}

void MissionPlan::CheckObjectiveRows(const ScreenReader& screen, BotControls& controls,
                                     double now) {
  // Read, then close: the rows only needed a look.
  if (rowsOpen_) {
    SceneObject* back = screen.ShownButton("BACK");
    if (!back) back = screen.ShownButton("CLOSE");
    if (back) {
      std::string why;
      controls.Click(*back, why);
      cooldown_ = 0.2f;
    }
    rowsOpen_ = false;
    return;
  }
  rowsCheckedAt_ = now;
  rowsDue_ = false;
  SceneObject* open = screen.ShownButtonContaining("OBJECTIVES");
  std::string why;
  if (open && controls.Click(*open, why)) {
    rowsOpen_ = true;
    cooldown_ = 0.2f;
  }
}

void MissionPlan::Tick(const ScreenReader& screen, BotControls& controls, float dt, double now) {
  cooldown_ = std::max(0.0f, cooldown_ - dt);
  fireCooldown_ = std::max(0.0f, fireCooldown_ - dt);
  weaponCooldown_ = std::max(0.0f, weaponCooldown_ - dt);
  if (cooldown_ > 0.0f) return;
  if (rowsOpen_) {
    CheckObjectiveRows(screen, controls, now);
    return;
  }
  if (PressGoAheadButtons(screen, controls)) {
    StopWalking(controls);
    return;
  }
  if (!underFire_ && HoldUnlock(screen, controls, now)) return;

  Transform* view = screen.PlayerView();
  if (!view || !screen.gameplayOpen()) {
    StopWalking(controls);
    return;
  }
  if (!screen.cursorLocked()) {
    controls.ClickView();
    cooldown_ = 0.2f;
    return;
  }
  if (options_.standStill) {
    // Plays on without a shot until a soldier has it in his sights, then stands there.
    const PlayerStatus status = screen.Status();
    if (startHealth_ < 0.0f) startHealth_ = status.health;
    const std::vector<Sighting> seen = screen.SoldiersInSight(kSoldierSight);
    underFire_ = underFire_ || status.health < startHealth_ ||
                 std::any_of(seen.begin(), seen.end(), [](const Sighting& s) { return s.alerted; });
    if (underFire_) {
      if (!standingLogged_) Log::Info("autoplay: under fire, standing still");
      standingLogged_ = true;
      controls.ReleaseAllKeys();
      return;
    }
  }
  // In the dark the eyes reach only so far; night vision gives them their range back.
  const bool dark = screen.SceneIsDark() && !screen.NightVisionOn();
  if (dark && weaponCooldown_ <= 0.0f) {
    controls.Tap("J");
    weaponCooldown_ = 1.0f;
  }
  const float sightScale = dark ? kDarkSight : 1.0f;
  if (auto prompt = screen.ShownTextStartingWith("E: ")) {
    controls.Tap("E");
    cooldown_ = 0.3f;
    return;
  }
  const std::vector<Sighting> soldiers = options_.standStill
                                             ? std::vector<Sighting>{}
                                             : screen.SoldiersInSight(kSoldierSight * sightScale);
  if (!soldiers.empty()) {
    // The one who has seen us first, then the nearest.
    auto alerted =
        std::find_if(soldiers.begin(), soldiers.end(), [](const Sighting& s) { return s.alerted; });
    Engage(alerted != soldiers.end() ? *alerted : soldiers.front(), screen, controls);
    return;
  }
  const std::vector<Sighting> cameras = options_.standStill
                                            ? std::vector<Sighting>{}
                                            : screen.CamerasInSight(kCameraSight * sightScale);
  if (!cameras.empty()) {
    Engage(cameras.front(), screen, controls);
    return;
  }
  controls.Hold("Mouse1", false);

  // The objective screen is looked at when the mission starts and whenever the banner moves on
  // (an objective done out of turn shows there); without a banner, every few seconds.
  const std::optional<ObjectiveLine> banner = screen.BannerObjective();
  const int bannerNumber = banner ? banner->number : 0;
  if (bannerNumber != lastBanner_) {
    lastBanner_ = bannerNumber;
    rowsDue_ = true;
  }
  wantRows_ = !screen.hasObjectiveBanner();
  if (rowsDue_ || (wantRows_ && now - rowsCheckedAt_ >= kRowsEvery)) {
    StopWalking(controls);
    CheckObjectiveRows(screen, controls, now);
    return;
  }

  if (auto goal = ChooseGoal(screen, now)) {
    wander_.reset();
    scanned_ = 0.0f;
    WalkTo(*goal, screen, controls, dt, now);
    return;
  }
  Explore(screen, controls, dt, now);
}

}  // namespace lw::autoplay
