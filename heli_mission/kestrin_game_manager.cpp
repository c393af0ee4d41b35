/*
 * Drives a mission that starts in a helicopter: its set-up, objectives, pause, game over and the
 * switching of player, map and screens. Awake finds the player and binds the buttons, then Start
 * queues the timed steps and builds the objective rows. Completing an objective sets its status
 * and may start the enemy group at the same position and show an interstitial; the rows take up
 * the statuses when the objective screen opens. Update watches the player's hit points for the
 * game over, and LateUpdate copies them to the health bar.
 */
#include "heli_mission/kestrin_game_manager.h"

#include <string>

#include "ads/ads_manager.h"
#include "enemies/enemy_spawners_controller.h"
#include "platform/core/clock.h"
#include "platform/core/scene_manager.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/data/strings.h"
#include "platform/kits/fps/player_health.h"
#include "platform/media/audio.h"

namespace lw {
namespace {

constexpr Color kIncompleteColour{1.0f, 0.0f, 0.0f, 1.0f};
constexpr Color kCompletedColour{0.0f, 0.0f, 1.0f, 1.0f};
constexpr float kFullHitPoints = 100.0f;

}  // namespace

bool KestrinGameManager::Need(bool present, const FieldPath& field, std::string_view skipped) {
  return check_.Require(present, *this, field, skipped);
}

void KestrinGameManager::Switch(const Ref<SceneObject>& object, bool on) {
  if (object) object->SetActive(on);
}

void KestrinGameManager::SwitchAll(const std::vector<Ref<SceneObject>>& objects, bool on) {
  for (const Ref<SceneObject>& object : objects) Switch(object, on);
}

void KestrinGameManager::ShowInterstitial() {
  if (AdsManager::Instance) AdsManager::Instance->ShowInterstitial();
}

void KestrinGameManager::SetClockSpeed(float speed) {
  world().clock().SetSpeed(speed);
}

// Replaces the Singleton base's Awake: this manager is neither recorded nor kept across loads.
void KestrinGameManager::Awake() {
  check_.RequireFields(*this);
  // Must come before the Bind calls: btn_OKSaveGameScreen is found at creation, and Bind passes
  // over an empty button.
  FindSaveScreenParts();

  // The first entry with a PlayerHealth becomes the player. If none has one, the player set by the
  // designer stays and is asked for its own PlayerHealth below.
  for (const Ref<SceneObject>& entry : mainFPS) {
    if (entry && entry->GetComponent<PlayerHealth>()) {
      player = entry;
      break;
    }
  }
  fpsComponent = player ? player->GetComponent<PlayerHealth>() : nullptr;
  Need(fpsComponent, "KestrinGameManager.player (an entry of mainFPS with a PlayerHealth)",
       "the health bar and the game over do not follow the player");
  const bool hasControls = static_cast<int>(mainFPS.size()) > kPlayerControlsEntry;
  if (Need(hasControls, "KestrinGameManager.mainFPS[8]",
           "the player's controls are not switched")) {
    playerControls = mainFPS[kPlayerControlsEntry];
  }

  Bind(btn_Objectve, &KestrinGameManager::OnObjective);
  Bind(btn_Pause, &KestrinGameManager::OnPause);
  Bind(btn_Resume, &KestrinGameManager::OnResume);
  Bind(btn_Replay, &KestrinGameManager::OnReplay);
  Bind(btn_MainMenu, &KestrinGameManager::OnMainMenu);
  Bind(btn_Focus, &KestrinGameManager::OnFocus);
  Bind(btn_Switch, &KestrinGameManager::OnSwitch);
  Bind(btn_SaveGame, &KestrinGameManager::OnSaveGame);
  Bind(btn_OKSaveGameScreen, &KestrinGameManager::OnOKSaveGame);
}

// The listener holds a Ref and tests it, so a click after this manager has gone does nothing. The
// id is kept with the button because OnDestroy needs both to remove the listener.
void KestrinGameManager::Bind(const Ref<Button>& button, void (KestrinGameManager::*operation)()) {
  if (!button) return;
  const auto id = button->onClick.AddListener([self = Ref<KestrinGameManager>(this), operation] {
    if (self) (self.get()->*operation)();
  });
  bindings_.emplace_back(button, id);
}

void KestrinGameManager::OnDestroy() {
  for (auto& [button, id] : bindings_) {
    if (button) button->onClick.RemoveListener(id);
  }
  bindings_.clear();
}

void KestrinGameManager::Start() {
  InitUIScreens();
  InitGame();
  CreateObjectiveScreen();
  InitPlayerHelmet();
}

// The timed steps are only queued here and run after the rest of Start. At 1 second the routine
// switches off the mainFPS entries and shows the helicopter, the map goes on and the first
// objective is completed; the listener and the map are switched on again at 3 seconds.
void KestrinGameManager::InitGame() {
  Switch(obj_InnerLap, false);
  StartRoutine(StartGameFromHeliMission());
  Switch(obj_crossHair, true);
  Invoke("EnableObj", 1.0f);
  Invoke("DelayMap", 1.0f);
  Invoke("DelayObjective", 1.0f);
  Switch(obj_Interior, true);
  Invoke("EnableObj", 3.0f);
  Invoke("DelayMap", 3.0f);
}

Routine KestrinGameManager::StartGameFromHeliMission() {
  co_await Wait(1.0);
  // This also switches off the on-screen controls, as they are entry 8 of mainFPS.
  SetFPSPlayer(false);
  EnableObj();
  Switch(obj_HeliMission, true);
}

void KestrinGameManager::EnableObj() {
  if (listener) listener->SetEnabled(true);
  if (fpsComponent) fpsComponent->invulnerable = false;
}

void KestrinGameManager::DelayMap() {
  EnableMap(true);
}

void KestrinGameManager::DelayObjective() {
  CompleteObjective(0);
}

void KestrinGameManager::InitPlayerHelmet() {
  SwitchAll(helmets, false);
}

// ---------------------------------------------------------------------------------------------
// Objectives

void KestrinGameManager::CreateObjectiveScreen() {
  if (!itemObjective || !pnl_Objectives) {
    return;
  }
  for (std::size_t i = 0; i < objectives.size(); ++i) {
    SceneObject* row = Instantiate(itemObjective, world(), &pnl_Objectives->transform(), false);
    // An empty entry keeps the rows aligned with the objectives if one fails to build.
    ref_Objectives.emplace_back(row);
    if (!row) continue;
    // Answers null when the child or its Text is missing, so one faulty label leaves the others
    // filled in. Need reports each child once, not once per row.
    auto label = [&](std::size_t child) -> Text* {
      Transform* t = row->transform().GetChild(child);
      Text* text = t ? t->gameObject().GetComponent<Text>() : nullptr;
      Need(text != nullptr, {"KestrinGameManager.itemObjective child ", child, " (Text)"},
           "that label of the objective rows is left as it is");
      return text;
    };
    if (Text* heading = label(0)) {
      heading->text = world().GetService<Strings>().Format(
          "mission.objective.heading", {{"number", std::to_string(objectives[i].index)}});
    }
    if (Text* description = label(1)) description->text = objectives[i].description;
    if (Text* status = label(2)) status->text = GetStatus(objectives[i].status, *status);
  }
}

// Besides returning the text, this colours textComp, so a caller must still assign the returned
// text to the same label.
std::string KestrinGameManager::GetStatus(bool status, Text& textComp) {
  textComp.color = status ? kCompletedColour : kIncompleteColour;
  return world().GetService<Strings>().Get(status ? "mission.objective.completed"
                                                  : "mission.objective.incomplete");
}

Text* KestrinGameManager::RowStatusLabel(std::size_t position) {
  if (position >= ref_Objectives.size() || !ref_Objectives[position]) return nullptr;
  Transform* t = ref_Objectives[position]->transform().GetChild(2);
  return t ? t->gameObject().GetComponent<Text>() : nullptr;
}

void KestrinGameManager::InitObjectiveStatus() {
  for (std::size_t i = 0; i < objectives.size(); ++i) {
    if (Text* status = RowStatusLabel(i)) status->text = GetStatus(objectives[i].status, *status);
  }
}

void KestrinGameManager::OnObjective() {
  // CompleteObjective leaves the rows alone, so they are brought up to date here, before the
  // screen is shown.
  InitObjectiveStatus();
  EnableMap(false);
  if (scrn_Objectives) {
    scrn_Objectives->SetActive(true);
  }
}

void KestrinGameManager::OnBackObjective() {
  Switch(scrn_Objectives, false);
}

void KestrinGameManager::CompleteObjective(int index) {
  // Numbers count from 1 but 0 is taken as the first: 0 and 1 give position 0, 2 gives position 1.
  // A negative number or one past the end is reported and completes nothing.
  const int p = index == 0 ? 0 : index - 1;
  const bool valid = p >= 0 && p < static_cast<int>(objectives.size());
  if (!Need(valid, {"KestrinGameManager.objectives", p}, "the objective is not completed")) {
    return;
  }
  GameObjective& objective = objectives[static_cast<std::size_t>(p)];
  objective.status = true;
  if (objective.spawnEnemy) InitializeSpawnerController(p);
  if (objective.isShowAD) ShowInterstitial();
}

bool KestrinGameManager::GetStatusOfObjective(int index) const {
  // Unlike in CompleteObjective, 0 is not the first objective here: it gives position -1 and the
  // answer false.
  const int p = index - 1;
  if (p < 0 || p >= static_cast<int>(objectives.size())) return false;
  return objectives[static_cast<std::size_t>(p)].status;
}

void KestrinGameManager::InitializeSpawnerController(int index) {
  const bool present = index >= 0 && index < static_cast<int>(spawners.size()) &&
                       spawners[static_cast<std::size_t>(index)];
  if (!Need(present, {"KestrinGameManager.spawners", index}, "no enemy group is started")) {
    return;
  }
  spawners[static_cast<std::size_t>(index)]->InitEnemies();
}

void KestrinGameManager::OnLookOutEnemyKilled() {
  ++counterKilledLookOutEnemies;
  // The test is for equality, so kills beyond the total do not complete the objective again. With
  // the total at 3, the third kill completes number 2, at position 1.
  if (counterKilledLookOutEnemies == totalLookOutEnemies) CompleteObjective(2);
}

// ---------------------------------------------------------------------------------------------
// Pause and game over

void KestrinGameManager::OnPause() {
  SetClockSpeed(0.0f);
  Switch(obj_crossHair, false);
  Switch(scrn_Pause, true);
  ShowInterstitial();
}

void KestrinGameManager::OnResume() {
  SetClockSpeed(1.0f);
  Switch(scrn_Pause, false);
  Switch(obj_crossHair, true);
}

void KestrinGameManager::OnReplay() {
  SetClockSpeed(1.0f);
  Switch(scrn_Pause, false);
  ShowInterstitial();
  LoadScene(world().scenes().activeSceneName());
}

void KestrinGameManager::OnMainMenu() {
  SetClockSpeed(1.0f);
  Switch(scrn_Pause, false);
  ShowInterstitial();
}

void KestrinGameManager::LoadScene(const std::string& /*str*/) {}

void KestrinGameManager::Update() {
  if (fpsComponent && fpsComponent->hitPoints <= 0.0f && !isGameOver) {
    // Set before GameOver so that later frames, with the hit points still at zero or below, do not
    // run it again.
    isGameOver = true;
    if (txt_GameOver) txt_GameOver->text = world().GetService<Strings>().Get(kGameOverKey);
    GameOver();
  }
}

void KestrinGameManager::GameOver() {
  // Brings back the first-person controls and hides the third-person UI. The clock speed is not
  // touched here, unlike in OnPause.
  SwitchUI(true, false);
  if (listener) listener->SetEnabled(false);
  Switch(obj_crossHair, false);
  if (scrn_GameOver) {
    scrn_GameOver->SetActive(true);
  }
  ShowInterstitial();
}

void KestrinGameManager::LateUpdate() {
  if (img_HealthBar && fpsComponent) {
    // The bar takes a fraction: 45 hit points of 100 give 0.45.
    img_HealthBar->SetFillAmount(fpsComponent->hitPoints / kFullHitPoints);
  }
}

// ---------------------------------------------------------------------------------------------
// Switches

void KestrinGameManager::EnableMap(bool val) {
  SwitchAll(mapObjects, val);
}

void KestrinGameManager::SetFPSPlayer(bool val) {
  SwitchAll(mainFPS, val);
}

void KestrinGameManager::SwitchUI(bool fval, bool sval) {
  Switch(playerControls, fval);
  Switch(thirdPersonUI, sval);
}

void KestrinGameManager::SetObject(SceneObject& obj, bool val) {
  obj.SetActive(val);
}

void KestrinGameManager::SetUseButton(bool val) {
  if (obj_useButton) {
    obj_useButton->SetActive(val);
  }
}

void KestrinGameManager::AddPlayerObject(SceneObject& obj) {
  // Goes to the end, so the controls keep their entry 8. SetFPSPlayer will switch the object too,
  // but Awake's search for the player is not repeated.
  mainFPS.emplace_back(&obj);
}

void KestrinGameManager::PlayerUnderWater(bool val) {
  SwitchAll(waters, val);
}

}  // namespace lw
