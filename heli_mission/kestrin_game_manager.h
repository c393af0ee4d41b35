#pragma once

// Runs a mission that begins with the player in a helicopter. The first-person player is off
// until the landing; the manager keeps its own objectives and objective screen, pause and
// game-over screens, the health bar, a sniper-scope view with a focus button that slows the
// game, a security machine with its hold-to-fill bar and third-person view, and a save progress
// screen that saves the mission into save slot 1.
//
// Nothing reaches it through `Instance`: its own Awake replaces the Singleton base's, so it is
// neither recorded nor kept across scene loads. Buttons it binds itself, designer-wired actions
// of the scene, its timed routines and its delayed calls drive it. Every wait and delayed call
// runs on game time, so a paused clock holds them all.
//
// The operations are split over three files: kestrin_game_manager.cpp (set-up, objectives,
// screens, game over), kestrin_game_manager_play.cpp (landing, scope, security machine),
// kestrin_game_manager_save.cpp (save progress screen, save and load).
//
// Main thread only.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/singleton.h"
#include "mission/mission_records.h"
#include "platform/core/ref.h"
#include "platform/core/routine.h"
#include "platform/data/designer_check.h"
#include "platform/data/scene_loader.h"
#include "platform/ui/widgets.h"

namespace lw {

class AudioListener;
class EnemySpawnersController;
class ObjectiveMachine;
class PlayerHealth;
class SceneObject;
class UnlockSecurityButton;
class WeaponManager;

class KestrinGameManager : public Singleton<KestrinGameManager> {
 public:
  static constexpr int kPlayerControlsEntry = 8;  // mainFPS entry of the on-screen controls
  static constexpr int kSaveSlot = 1;
  // The texts the manager writes, by their keys in the string table.
  static constexpr std::string_view kGameOverKey = "heli.gameOver";
  static constexpr std::string_view kSavingKey = "heli.save.saving";
  static constexpr std::string_view kSavedKey = "heli.save.saved";
  static constexpr std::string_view kSaveFailedKey = "heli.save.failed";

  // Designer data (the run-time fields are marked). Transforms are given by their objects.
  std::vector<GameObjective> objectives;
  std::vector<Ref<EnemySpawnersController>> spawners;  // group k belongs to objective position k
  TemplateRef itemObjective;  // one row: children 0, 1 and 2 carry a Text each
  Ref<SceneObject> pnl_Objectives;
  std::vector<Ref<SceneObject>> ref_Objectives;  // run-time: the rows, in objective order
  Ref<SceneObject> scrn_Objectives;
  Ref<Button> btn_Objectve;
  std::vector<Ref<SceneObject>> mapObjects;
  std::vector<Ref<SceneObject>> mainFPS;  // entry 8 is the player's on-screen controls
  Ref<SceneObject> player;                // replaced at creation by the entry with the player
  Ref<PlayerHealth> fpsComponent;         // run-time
  Ref<SceneObject> playerControls;        // run-time
  Ref<SceneObject> thirdPersonUI;
  Ref<AudioListener> listener;
  Ref<SceneObject> obj_crossHair;
  Ref<SceneObject> obj_HeliMission;
  Ref<SceneObject> obj_Interior;
  Ref<SceneObject> obj_InnerLap;
  std::vector<Ref<SceneObject>> helmets;
  Ref<SceneObject> scrn_Pause;
  Ref<Button> btn_Pause;
  Ref<Button> btn_Resume;
  Ref<Button> btn_Replay;
  Ref<Button> btn_MainMenu;
  Ref<SceneObject> scrn_GameOver;
  Ref<Text> txt_GameOver;
  bool isGameOver = false;  // run-time
  Ref<Image> img_HealthBar;
  Ref<SceneObject> obj_useButton;
  std::vector<Ref<SceneObject>> waters;
  int totalLookOutEnemies = 3;
  int counterKilledLookOutEnemies = 0;  // run-time
  Ref<CanvasGroup> scrn_SaveGame;
  Ref<Slider> sldr_SaveGame;                // run-time: found at creation
  Ref<Text> txt_DescriptionSaveGameScreen;  // run-time: found at creation
  Ref<Button> btn_OKSaveGameScreen;         // run-time: found at creation
  Ref<Button> btn_SaveGame;

  // The landing, the scope and the security machine.
  Ref<SceneObject> obj_CutScene;
  std::vector<Ref<SceneObject>> skyDiverObjects;
  Ref<SceneObject> scrn_scope;
  Ref<Slider> sldr_Zoom;
  Ref<Button> btn_Focus;
  Ref<Button> btn_Switch;
  Ref<WeaponManager> curr_Weapon;  // its gun in hand is hidden in the scope view
  bool isZoomed = false;           // run-time
  Ref<Button> btn_UnlockSecurity;
  Ref<Slider> sldr_ObjectiveBar;
  Ref<ObjectiveMachine> currentMachine;  // run-time
  Ref<SceneObject> thirdPersonModel;
  Ref<SceneObject> thirdPersonCam;
  float increasingOffset = 0.05f;
  bool isSecurityMachineInit = false;  // run-time
  bool avein = false;                  // run-time: a press found the prerequisite incomplete

  // First frame, in order: InitUIScreens, InitGame, CreateObjectiveScreen, InitPlayerHelmet.
  void InitUIScreens();
  void InitGame();
  void CreateObjectiveScreen();
  void InitPlayerHelmet();

  // Objectives. CompleteObjective takes a number from 1 (0 also names the first);
  // GetStatusOfObjective a number from 1; InitializeSpawnerController a position from 0.
  void CompleteObjective(int index);
  void DelayObjective();
  bool GetStatusOfObjective(int index) const;
  std::string GetStatus(bool status, Text& textComp);
  void InitObjectiveStatus();
  void OnObjective();
  void OnBackObjective();
  void InitializeSpawnerController(int index);
  void OnLookOutEnemyKilled();

  // Pause and game over. OnReplay and OnMainMenu load nothing: the scene wires the scene change
  // to the same buttons.
  void OnPause();
  void OnResume();
  void OnReplay();
  void OnMainMenu();
  void LoadScene(const std::string& str);
  void GameOver();

  // The start from the helicopter and the switches.
  Routine StartGameFromHeliMission();
  void EnableObj();
  void DelayMap();
  void EnableMap(bool val);
  void SetFPSPlayer(bool val);
  void SwitchUI(bool fval, bool sval);
  void SetObject(SceneObject& obj, bool val);
  // One-argument forms of SetObject for scene bindings.
  void ShowObject(SceneObject& obj) { SetObject(obj, true); }
  void HideObject(SceneObject& obj) { SetObject(obj, false); }
  void SetUseButton(bool val);
  void AddPlayerObject(SceneObject& obj);
  void PlayerUnderWater(bool val);

  // Landing (kestrin_game_manager_play.cpp).
  void PlayerLand(bool val);
  Routine SwitchController();

  // Scope.
  void ZoomToggle();
  void EnableMesh();
  void DisableMesh();
  void InitSliderValue();
  void SetCurrentWeapon(WeaponManager& weapon);
  void OnFocus();
  Routine WaitBeforeSetTimeScale(float sec);
  void OnSwitch() {}

  // Security machine.
  void RegisterThisMachine(ObjectiveMachine& machine);
  void UnRegisterThisMachine(ObjectiveMachine& machine);
  void PlayUnlockingSound(bool val);
  void SetSecurityBarStats(bool status, float value);
  void UpdateUnlockSecurityBar(UnlockSecurityButton& btn);
  void EnableSecondaryCamAndPlayer();
  void UnLockTheSecurity();
  void EnableFirstPerson();
  void AveinDelay();

  // Save progress screen and slot 1 (kestrin_game_manager_save.cpp).
  void OnSaveGame();
  Routine SaveGame();
  void OnOKSaveGame();
  void ResetSaveGameScreen();
  void LoadGame();

  void Awake() override;
  void Start() override;
  void Update() override;
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  // Reports a missing designer value once per field; false means: skip the step.
  template <class T>
  bool Need(const Ref<T>& ref, const FieldPath& field, std::string_view skipped) {
    return Need(static_cast<bool>(ref), field, skipped);
  }
  bool Need(bool present, const FieldPath& field, std::string_view skipped);
  // Switches an optional object; a missing one is skipped without a word (many are decoration).
  static void Switch(const Ref<SceneObject>& object, bool on);
  static void SwitchAll(const std::vector<Ref<SceneObject>>& objects, bool on);
  void Bind(const Ref<Button>& button, void (KestrinGameManager::*operation)());
  void FindSaveScreenParts();
  Text* RowStatusLabel(std::size_t position);
  void ShowInterstitial();
  void SetClockSpeed(float speed);
  SceneObject* CurrentWeaponModel() const;

  DesignerCheck check_;
  // The scope view hid the crosshair, so leaving it shows the crosshair again.
  bool crossHairHiddenByScope_ = false;
  // Our click listeners on the buttons, removed when this manager goes.
  std::vector<std::pair<Ref<Button>, std::uint64_t>> bindings_;
};

}  // namespace lw
