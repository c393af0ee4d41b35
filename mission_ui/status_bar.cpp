/*
 * Keeps the mission's counters and shows them, with the player's health, stamina and ammunition,
 * on the heads-up display. Labels and the player's own bars are refreshed on each frame until the
 * mission fails; the progress bars change only in UpdateGameStats, which runs after each counted
 * event. Awake subscribes to the kit's events and OnDestroy undoes it. Both losing all health and
 * finishing the tasks lead to the game-over screen, with GameFailed telling them apart. Saving
 * writes the same counters under keys that end in the slot number.
 */
#include "mission_ui/status_bar.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <glm/gtc/quaternion.hpp>

#include "ads/ads_manager.h"
#include "mission_ui/ui_controller.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/input/gameplay_gate.h"
#include "platform/input/input.h"
#include "platform/kits/fps/fps_game_link.h"
#include "platform/kits/fps/player_health.h"
#include "platform/kits/fps/player_movement.h"
#include "platform/kits/fps/weapon_manager.h"
#include "platform/prefs/preference_store.h"
#include "platform/render/camera.h"
#include "platform/render/effects.h"

namespace lw {
namespace {

constexpr const char* kPlayLoadedGameKey = "playloadedGame";
constexpr const char* kSaveSlotKey = "saveSlot";

// done / total kept inside 0..1: a total of 0 (or fewer) is a designer slip that must not
// push a bar or a stored percentage out of range.
float Fraction(int done, int total) {
  // Dividing floats by zero does not trap: 3 / 0 gives infinity, which clamps to 1, but 0 / 0
  // gives NaN, which clamp would let through, hence the test below. In the ordinary case 3 of 12
  // gives 0.25, and 15 of 12 is held at 1.
  const float f = static_cast<float>(done) / static_cast<float>(total);
  if (std::isnan(f)) return 0.0f;
  return std::clamp(f, 0.0f, 1.0f);
}

}  // namespace

PreferenceStore* StatusBar::prefs() const {
  return world().FindService<PreferenceStore>();
}

void StatusBar::Awake() {
  check_.RequireFields(*this);
  GameFailed = false;
  instance = Ref<StatusBar>(this);

  killedEnemy = 0;
  // A flag of 1 means a saved game is being continued, so the kill count starts from that slot:
  // for slot 2 it is read from "totalenemieskilled2". Otherwise it starts at 0.
  if (const PreferenceStore* store = prefs(); store && store->GetInt(kPlayLoadedGameKey) == 1) {
    const int slot = store->GetInt(kSaveSlotKey);
    killedEnemy = store->GetInt("totalenemieskilled" + std::to_string(slot));
  }
  Invoke("UpdateGameStats", 1.0f);
  ConnectKit();
}

void StatusBar::Start() {
  if (btn_autoShoot) {
    Ref<StatusBar> self(this);
    // Remembers which button received the listener, so OnDestroy removes it from that one even if
    // btn_autoShoot has been pointed elsewhere since.
    autoShootButton_ = btn_autoShoot;
    autoShootListener_ = btn_autoShoot->onClick.AddListener([self] {
      if (self) self->OnAutoShootPress();
    });
  }
  InitAutoShootStatus();
}

void StatusBar::OnDestroy() {
  if (autoShootButton_) autoShootButton_->onClick.RemoveListener(autoShootListener_);
  DisconnectKit();
  // A newer StatusBar may have put itself here in its own Awake; clearing without the test would
  // drop that one.
  if (instance.get() == this) instance = {};
}

void StatusBar::ConnectKit() {
  auto& link = world().GetService<FpsGameLink>();
  Ref<StatusBar> self(this);
  // The callbacks hold a Ref and test it before use, so an event that arrives after this component
  // has gone does nothing.
  enemyListener_ = link.onEnemyEvent.Add([self](int eventKind, SceneObject&) {
    if (!self) return;
    if (eventKind == FpsGameLink::kEnemySpawned) self->GameEvent(EventNamee::EnemySpawned);
    if (eventKind == FpsGameLink::kEnemyKilled) self->GameEvent(EventNamee::EnemyKilled);
  });
  headShotListener_ = link.onHeadShotKill.Add([self] {
    if (self) ++self->headShoot;
  });
  pickUpListener_ = link.onPickUpButtonVisible.Add([self](bool visible) {
    if (self) self->ShowPickUpButton(visible);
  });
}

void StatusBar::DisconnectKit() {
  // FindService can come back empty, for instance while the world is being torn down; then there
  // is nothing left to remove.
  if (auto* link = world().FindService<FpsGameLink>()) {
    link->onEnemyEvent.Remove(enemyListener_);
    link->onHeadShotKill.Remove(headShotListener_);
    link->onPickUpButtonVisible.Remove(pickUpListener_);
  }
}

void StatusBar::ShowPickUpButton(bool visible) {
  if (!check_.Require(pickUpButton, *this, "StatusBar.pickUpButton",
                      "the pick-up button is not shown"))
    return;
  pickUpButton->SetActive(visible);
}

WeaponManager* StatusBar::weaponManager() {
  // The result is kept while it stays valid. The player's own object is tried first, then its
  // children; while neither has one, the search is repeated on each call.
  if (!weapons_ && Player) {
    weapons_ = Player->GetComponent<WeaponManager>();
    if (!weapons_) weapons_ = Player->GetComponentInChildren<WeaponManager>(true);
  }
  return weapons_.get();
}

PlayerMovement* StatusBar::movement() {
  if (!movement_ && Player) {
    movement_ = Player->GetComponent<PlayerMovement>();
    if (!movement_) movement_ = Player->GetComponentInChildren<PlayerMovement>(true);
  }
  return movement_.get();
}

// An unset label or bar was reported at Awake.
void StatusBar::SetLabel(const Ref<Text>& label, int value) {
  if (label) label->text = std::to_string(value);
}

void StatusBar::SetFill(const Ref<Image>& bar, float fill) {
  if (bar) bar->SetFillAmount(fill);
}

void StatusBar::Update() {
  // Once GameFailed is set the display keeps its last values. This also stops RefreshHud from
  // calling FailMission again on each frame that health stays at zero.
  if (Player && !GameFailed) RefreshHud();
  // Under a panel the key is the panel's, as every game key is.
  if (const Input* input = world().FindService<Input>();
      input && input->GetActionDown("NightVision") && GameplayAllowed(world()))
    Night();
}

void StatusBar::RefreshHud() {
  // Bullets.
  if (const WeaponManager* weapons = weaponManager();
      check_.Require(weapons != nullptr, *this, "StatusBar.Player's WeaponManager",
                     "ammunition is not shown")) {
    SetLabel(remainingBullet_txt, weapons->bulletsLeft());
    SetLabel(totalBullet_txt, weapons->bulletsPerMagazine());
    // The kit keeps one grenade count, whichever grenade type is selected.
    SetLabel(remainingGrenades_txt, weapons->grenades);
    SetLabel(Bullets, weapons->spareAmmo());
    const Weapon* weapon = weapons->currentWeapon();
    if (weapon && weapon->picture && GunImage) GunImage->sprite = weapon->picture;
  }

  // Enemies.
  SetLabel(totalEnemy_txt, totalEnemy);
  SetLabel(killedEnemy_txt, killedEnemy);

  // Health. A maximum of 0 reads as full while any hit points are left.
  float health = Player->hitPoints / Player->maxHitPoints;
  if (!std::isfinite(health)) health = Player->hitPoints > 0.0f ? 1.0f : 0.0f;
  // 120 points of a maximum of 100 fill the bar at 1, and a negative value becomes 0, which the
  // test below treats as a lost mission.
  health = std::clamp(health, 0.0f, 1.0f);
  SetFill(hp_bar, health);
  if (health <= 0.0f) FailMission();

  // Stamina.
  if (const PlayerMovement* moving = movement(); check_.Require(
          moving != nullptr, *this, "StatusBar.Player's PlayerMovement", "stamina is not shown")) {
    SetFill(energy_bar, moving->stamina);
  }
}

void StatusBar::GameEvent(EventNamee event) {
  switch (event) {
    case EventNamee::TaskCompleted:
      ++taskCompleted;
      break;
    case EventNamee::EnemyKilled:
      ++killedEnemy;
      break;
    case EventNamee::EnemySpawned:
      // A spawn changes no counter, because the enemy total is designer data; only the percentages
      // and bars are worked out again.
      break;
  }
  UpdateGameStats();
}

void StatusBar::UpdateGameStats() {
  if (totalTask == taskCompleted) {
    GameFailed = false;
    Invoke("GameOver", 2.0f);
  }
  enemyPercent = killedEnemy != 0 ? Fraction(killedEnemy, totalEnemy) : 0.0f;
  if (taskCompleted != 0) taskPercent = Fraction(taskCompleted, totalTask);
  // Kills and tasks weigh half each: 10 of 20 enemies and 1 of 4 tasks give 0.5 * 0.5 + 0.5 * 0.25
  // = 0.375.
  gamePercent = 0.5f * enemyPercent + 0.5f * taskPercent;
  SetFill(killedEnemy_bar, enemyPercent);
  SetFill(remainingGame_bar, gamePercent);
}

// Counts a task as the TaskCompleted event does, but also schedules the pop-up. popup reads
// taskCompleted when it runs, so a task finished during the delay is already in the number shown.
void StatusBar::taskcompelete() {
  ++taskCompleted;
  UpdateGameStats();
  Invoke("popup", 3.0f);
}

void StatusBar::popup() {
  if (check_.Require(uIController, *this, "StatusBar.uIController", "the pop-up does not open"))
    uIController->ShowPopUp(taskCompleted);
}

void StatusBar::FailMission() {
  GameFailed = true;
  if (check_.Require(uIController, *this, "StatusBar.uIController",
                     "the game-over screen does not open"))
    uIController->openGameOver();
}

// Opens the same screen as FailMission but leaves GameFailed as it is, so the results still report
// how the mission ended.
void StatusBar::GameOver() {
  if (check_.Require(uIController, *this, "StatusBar.uIController",
                     "the game-over screen does not open"))
    uIController->openGameOver();
}

// Besides filling in the results, each call asks the ads manager, when there is one, for an
// interstitial. Call it once per results screen, not repeatedly to poll the counters.
void StatusBar::GetGameOverStats(int& enemyKilled, int& headShoots, int& remainingHealth,
                                 bool& gameFailStatus) {
  enemyKilled = killedEnemy;
  headShoots = headShoot;
  remainingHealth = 0;
  gameFailStatus = GameFailed;
  if (AdsManager::Instance) AdsManager::Instance->ShowInterstitial();
}

// More than a getter: it first writes the player's position and rotation under the slot's keys.
// Without a store or a player that part is skipped and the percentage is still returned, on a
// scale of 0 to 100, so a gamePercent of 0.375 comes back as 37.5.
float StatusBar::GetGamePercent(int slotId) {
  PreferenceStore* store = prefs();
  if (store && Player) {
    const std::string prefix = "saveTriggerId_" + std::to_string(slotId);
    const glm::vec3 at = Player->transform().position();
    // Only x, y and z are stored and the loader rebuilds w as positive, so store the form of the
    // rotation whose w is not negative (q and -q are the same rotation).
    glm::quat facing = Player->transform().rotation();
    // For example, (0, 0.6, 0) with w = -0.8 is stored as (0, -0.6, 0), which goes with w = 0.8.
    if (facing.w < 0.0f) facing = -facing;
    store->SetFloat(prefix + "_posX", at.x);
    store->SetFloat(prefix + "_posY", at.y);
    store->SetFloat(prefix + "_posZ", at.z);
    store->SetFloat(prefix + "_rotX", facing.x);
    store->SetFloat(prefix + "_rotY", facing.y);
    store->SetFloat(prefix + "_rotZ", facing.z);
  }
  return gamePercent * 100.0f;
}

// The percentages are stored as fractions from 0 to 1, unlike the value GetGamePercent returns,
// and are those of the last UpdateGameStats. The player's position is not written here;
// GetGamePercent does that.
void StatusBar::saveGame(int slot) {
  PreferenceStore* store = prefs();
  if (!store) return;
  const std::string n = std::to_string(slot);
  store->SetInt("slot_killedEnemy_" + n, killedEnemy);
  store->SetInt("slot_totalEnemy_" + n, totalEnemy);
  store->SetInt("slot_totalTask_" + n, totalTask);
  store->SetInt("slot_taskCompleted_" + n, taskCompleted);
  store->SetInt("slot_headShoot_" + n, headShoot);
  store->SetFloat("slot_enemyPercent_" + n, enemyPercent);
  store->SetFloat("slot_taskPercent_" + n, taskPercent);
  store->SetFloat("slot_gamePercent_" + n, gamePercent);
}

// Sets both effects in one call, so switching one on switches the other off, and two false values
// give the plain view. Each effect is checked on its own: a camera with just one of them can still
// use it.
void StatusBar::SetVisionEffects(bool night, bool thermal) {
  Camera* camera = FindMainCamera(world());
  if (!check_.Require(camera != nullptr, *this, "StatusBar: main camera",
                      "vision effects are not switched"))
    return;
  auto* nightEffect = camera->GetComponent<NightVisionEffect>();
  auto* thermalEffect = camera->GetComponent<ThermalVisionEffect>();
  if (check_.Require(nightEffect != nullptr, *this, "StatusBar: main camera's NightVisionEffect"))
    nightEffect->SetEnabled(night);
  if (check_.Require(thermalEffect != nullptr, *this,
                     "StatusBar: main camera's ThermalVisionEffect"))
    thermalEffect->SetEnabled(thermal);
}

void StatusBar::Night() {
  if (NightView) {
    SetVisionEffects(false, false);
    NightView = false;
  } else {
    SetVisionEffects(true, false);
    NightView = true;
  }
}

void StatusBar::Thermal() {
  if (ThermalView) {
    SetVisionEffects(false, false);
    ThermalView = false;
  } else {
    SetVisionEffects(false, true);
    ThermalView = true;
  }
}

// Flips the stored setting and lets InitAutoShootStatus read it back, so the flag and the buttons
// follow what was stored. Without a store the tap changes nothing and automatic fire stays off.
void StatusBar::OnAutoShootPress() {
  PreferenceStore* store = prefs();
  if (store) {
    store->SetInt(kAutoShootKey, store->GetInt(kAutoShootKey) == 1 ? 0 : 1);
    // Written at once: the setting must survive the app being killed right after the tap.
    store->Save();
  }
  InitAutoShootStatus();
}

// Derives the flag, the button's picture and the fire button from the stored setting. A missing
// store or key value other than 1 means off, and the manual fire button is hidden while automatic
// fire is on.
void StatusBar::InitAutoShootStatus() {
  const PreferenceStore* store = prefs();
  isAutoShoot = store && store->GetInt(kAutoShootKey) == 1;
  if (btn_autoShoot) {
    Image* face = btn_autoShoot->targetGraphic.get();
    if (!face) face = btn_autoShoot->GetComponent<Image>();
    if (check_.Require(face != nullptr, *this, "StatusBar.btn_autoShoot's Image",
                       "the automatic-fire button keeps its picture"))
      face->sprite = isAutoShoot ? spr_AutoShootOff : spr_AutoShootOn;
  }
  if (btn_Fire) btn_Fire->SetActive(!isAutoShoot);
}

}  // namespace lw
