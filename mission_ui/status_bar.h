#pragma once

// The heads-up display of a mission and its score keeper. Each frame it copies the player's
// ammunition, health and stamina into bars and labels; it counts kills, head-shots and completed
// tasks and turns them into three progress fractions; it ends the mission lost when the health bar
// empties; it toggles night and thermal vision and automatic fire; and it writes its counters into
// a save slot.
//
// One per mission scene, reachable through `StatusBar::instance`.
//
// Main thread only.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/data/action_event.h"
#include "platform/data/designer_check.h"
#include "platform/ui/picture_ref.h"
#include "platform/ui/widgets.h"

namespace lw {

class PlayerHealth;
class PlayerMovement;
class PreferenceStore;
class SceneObject;
class UIController;
class WeaponManager;

// The events the status bar counts.
enum class EventNamee : int { EnemySpawned = 0, EnemyKilled = 1, TaskCompleted = 2 };

class StatusBar : public Component {
 public:
  static constexpr const char* kAutoShootKey = "isAutoShoot";

  // Designer data. `Player` is the first-person kit's player; its weapon manager and movement
  // component are found on the same object.
  Ref<PlayerHealth> Player;
  Ref<Image> energy_bar;
  Ref<Image> remainingGame_bar;
  Ref<Image> hp_bar;
  Ref<Image> killedEnemy_bar;
  Ref<Text> totalBullet_txt;
  Ref<Text> remainingBullet_txt;
  Ref<Text> remainingGrenades_txt;
  Ref<Text> killedEnemy_txt;
  Ref<Text> totalEnemy_txt;
  Ref<Image> GunImage;
  Ref<Text> Bullets;
  Ref<UIController> uIController;
  Ref<SceneObject> pickUpButton;

  // Run-time: true when the mission ended by the player's death.
  bool GameFailed = false;
  int killedEnemy = 0;
  int totalEnemy = 33;  // designer may override
  int totalTask = 5;    // designer may override
  int taskCompleted = 0;
  int headShoot = 0;
  float enemyPercent = 0.0f;
  float taskPercent = 0.0f;
  float gamePercent = 0.0f;

  static inline Ref<StatusBar> instance;

  PictureRef spr_AutoShootOn;
  PictureRef spr_AutoShootOff;
  Ref<Button> btn_autoShoot;
  Ref<SceneObject> btn_Fire;
  bool isAutoShoot = false;  // run-time copy of the stored setting
  bool ThermalView = false;  // run-time
  bool NightView = false;    // run-time

  // Counts the event, then recomputes the progress.
  void GameEvent(EventNamee event);
  void UpdateGameStats();
  // One more completed task; the pop-up follows 3 s later.
  void taskcompelete();
  void popup();
  void GameOver();
  // The mission is lost: the player's death, or anything else that ends it the same way.
  void FailMission();
  // For the results screen. The remaining health is always reported as 0.
  void GetGameOverStats(int& enemyKilled, int& headShoots, int& remainingHealth,
                        bool& gameFailStatus);
  // Records the player's position and facing under the slot's keys; returns the progress in %.
  float GetGamePercent(int slotId);
  // Writes the eight counters into the slot.
  void saveGame(int slot);
  void Night();
  void Thermal();
  void OnAutoShootPress();
  void InitAutoShootStatus();

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  PreferenceStore* prefs() const;
  WeaponManager* weaponManager();
  PlayerMovement* movement();
  void RefreshHud();
  void SetLabel(const Ref<Text>& label, int value);
  void SetFill(const Ref<Image>& bar, float fill);
  void SetVisionEffects(bool night, bool thermal);
  void ShowPickUpButton(bool visible);
  void ConnectKit();
  void DisconnectKit();

  DesignerCheck check_;
  Ref<WeaponManager> weapons_;
  Ref<PlayerMovement> movement_;
  Ref<Button> autoShootButton_;  // the button our click listener sits on
  ActionEvent::ListenerId autoShootListener_ = 0;
  // Our listeners on the first-person kit's link.
  std::uint64_t enemyListener_ = 0;
  std::uint64_t headShotListener_ = 0;
  std::uint64_t pickUpListener_ = 0;
};

}  // namespace lw
