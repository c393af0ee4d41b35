#pragma once

// Runs one mission. It owns the ordered objectives and the objective screen that lists them,
// completes objectives when other components report them done, declares the mission won when all
// are complete, and drives the panel that announces each completion with typewriter text.
//
// It is also the hub the mission's other components reach through `myGameManager::Instance`:
// security machines register with it and fill its security bar, objective triggers drive its
// objective button, cameras report their destruction to it, and the enemy and object save
// components keep their records in its registries.
//
// The operations are split over three files: my_game_manager.cpp (objectives, screens, panel,
// cameras), my_game_manager_security.cpp (security bar and the unlock view),
// my_game_manager_save.cpp (save registries and the slot writer).
//
// Main thread only.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "mission/mission_records.h"
#include "mission/mission_save_link.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/routine.h"
#include "platform/data/designer_check.h"
#include "platform/data/scene_loader.h"
#include "platform/ui/widgets.h"

namespace lw {

class EnemySpawnersController;
class InteractionPanel;
class MinimapMarker;
class ObjectiveMachine;
class PlayerHealth;
class SceneObject;
class UIController;
class UnlockSecurityButton;
class WeaponManager;

// The click action an objective trigger gives the objective button: `owner` tells whose it is,
// so hiding the button detaches exactly that trigger's action.
struct ObjectiveAction {
  Ref<Component> owner;
  std::function<void()> run;
};

class myGameManager : public Component {
 public:
  // The objective whose completion the security cameras bring, whatever the designer's list.
  static constexpr int kCameraObjective = 6;

  // The live manager; a manager left over from an earlier scene counts as not live.
  static inline Ref<myGameManager> Instance;

  // Designer data (the run-time fields are marked).
  std::vector<Ref<MinimapMarker>> objectiveMarkers;
  Ref<PlayerHealth> player;
  Ref<WeaponManager> playerWeapon;
  Ref<Button> objectiveButton;
  Ref<UIController> uIController;
  Ref<InteractionPanel> objectivePanel;
  std::vector<MyAIData> aiData;     // run-time save registry
  std::vector<ObjectData> objData;  // run-time save registry
  int camerasDestroyed = 0;         // run-time
  int totalCameras = 0;
  std::vector<Ref<SceneObject>> ref_Objectives;  // run-time: the objective screen's rows
  Ref<ObjectiveMachine> currentMachine;          // run-time
  bool avein = false;                            // run-time: the blocked latch
  float increasingOffset = 0.05f;                // security bar step per frame
  Ref<SceneObject> thirdPersonModel;
  Ref<SceneObject> thirdPersonCam;
  Ref<Slider> sldr_ObjectiveBar;
  Ref<Button> btn_UnlockSecurity;
  bool isSecurityMachineInit = false;  // run-time
  Ref<SceneObject> scrn_Objectives;
  TemplateRef itemObjective;  // one row: children 0 heading, 1 description, 2 status (Text each)
  Ref<SceneObject> pnl_Objectives;
  Ref<Button> btn_Objective;
  std::vector<GameObjective> objectives;
  std::vector<Ref<SceneObject>> mainFPS;
  std::vector<Ref<EnemySpawnersController>> spawners;

  // Objectives (my_game_manager.cpp). Numbers count from 1 (0 also names the first objective in
  // CompleteObjective); positions count from 0.
  void CompleteObjective(int index);
  void SetObjectStatus(int position);
  bool GetStatusOfObjective(int number) const;
  int ClearedObjectives() const;
  void InitializeSpawnerController(int position);
  void ObjectiveButtonAction(bool enable, ObjectiveAction toPerform);
  void OnObjectiveScreen();
  Routine TypeText(Ref<Text> label, std::string message, float delay);
  void DestroyCamera();

  // Security machines and the view switch (my_game_manager_security.cpp).
  void RegisterThisMachine(ObjectiveMachine& machine);
  void UnRegisterThisMachine(ObjectiveMachine& machine);
  void PlayUnlockingSound(bool val);
  void SetSecurityBarStats(bool status, float value);
  void UpdateUnlockSecurityBar(UnlockSecurityButton& button);
  void EnableSecondaryCamAndPlayer();
  void UnLockTheSecurity();
  void EnableFirstPerson();
  void SetFPSPlayer(bool val);

  // Save registries and the slot writer (my_game_manager_save.cpp).
  void RegisterAIData(const MyAIData& item);
  void RegisterObjectsData(const ObjectData& item);
  void UpdateAIData(const MyAIData& item);
  void UpdateObjData(const ObjectData& item);
  void SaveMyAIDataToPrefs();

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void RefreshObjectiveStatus();
  // The label `child` (0 heading, 1 description, 2 status) of objective row `position`.
  Text* RowLabel(std::size_t position, std::size_t child);
  // Whether objective `position` exists; logs once what is `skipped` when not.
  bool HasObjective(int position, std::string_view skipped);
  void RunClickAction();
  // The kit's weapon switch, stopped before it touches a weapon manager that has gone.
  Routine DrawStoredGun(Ref<WeaponManager> weapons, int number);

  DesignerCheck check_;
  MissionSaveLink saveLink_;
  Ref<Component> clickActionOwner_;  // whose action the objective button runs now
  std::function<void()> clickAction_;
  Ref<Button> clickButton_;  // the objective button our click listener is on
  // The machine whose unlock switched to the third-person view; it may have unregistered since.
  Ref<ObjectiveMachine> unlockViewMachine_;
};

}  // namespace lw
