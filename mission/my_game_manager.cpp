/*
 * Keeps the state of a mission's objectives and acts on each completion. Awake settles which
 * manager is `Instance`, Start builds the objective rows and restores what a loaded slot holds,
 * and CompleteObjective then marks an objective, starts its enemies and checks for the win. Rows,
 * markers and spawners are matched to `objectives` by position, so their order must agree. Rows
 * and markers are brought up to date by RefreshObjectiveStatus, at the start and whenever the
 * objective screen opens, not at the moment of completion.
 */
#include "mission/my_game_manager.h"

#include <string>
#include <utility>

#include "ads/ads_manager.h"
#include "enemies/enemy_spawners_controller.h"
#include "mission/interaction_panel.h"
#include "mission/mission_save_link.h"
#include "mission_ui/status_bar.h"
#include "mission_ui/ui_controller.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/data/strings.h"
#include "platform/kits/fps/weapon_manager.h"
#include "platform/kits/minimap/minimap_marker.h"
#include "platform/media/audio.h"
#include "platform/prefs/preference_store.h"
#include "platform/render/subtitles.h"

namespace lw {
namespace {

constexpr Color kIncompleteColour{1.0f, 0.0f, 0.0f, 1.0f};
constexpr Color kCompletedColour{0.0f, 0.0f, 1.0f, 1.0f};

// Reads 0 when there is no store, so LoadingSavedGame is then false and the slot is "0".
int StoredInt(const World& world, std::string_view key) {
  const auto* store = world.FindService<PreferenceStore>();
  return store ? store->GetInt(key, 0) : 0;
}

bool LoadingSavedGame(const World& world) {
  return StoredInt(world, "playloadedGame") == 1;
}

std::string CurrentSlot(const World& world) {
  return std::to_string(StoredInt(world, "saveSlot"));
}

}  // namespace

void myGameManager::Awake() {
  check_.RequireFields(*this);
  // A manager left behind by an earlier scene (or world) does not count.
  myGameManager* live = Instance.get();
  // Only a live manager of the same world and scene makes this one the duplicate. The duplicate
  // does not connect the save link, so a save event is not handled twice.
  const bool otherIsLive = live && live != this && &live->world() == &world() &&
                           live->gameObject().scene() == gameObject().scene();
  if (otherIsLive) {
    world().Destroy(this);
  } else {
    Instance = Ref<myGameManager>(this);
    saveLink_.Connect(world());
  }

  if (btn_Objective) {
    btn_Objective->onClick.AddListener(*this, [self = Ref<myGameManager>(this)] {
      if (self) self->OnObjectiveScreen();
    });
  }

  world().GetService<AudioSystem>().SetMasterVolume(StoredInt(world(), "gameSound") == 1 ? 1.0f
                                                                                         : 0.0f);
}

void myGameManager::Start() {
  // A second manager removes itself at the end of the frame it woke in; it does nothing more.
  if (Instance.get() != this) return;
  if (AdsManager::Instance) AdsManager::Instance->ShowBanner();

  if (itemObjective && pnl_Objectives) {
    // The rows must exist before RefreshObjectiveStatus below, which writes their status labels
    // through RowLabel.
    for (std::size_t i = 0; i < objectives.size(); ++i) {
      SceneObject* row = Instantiate(itemObjective, world(), &pnl_Objectives->transform(), false);
      // An empty entry keeps the rows aligned with the objectives if one fails to build.
      ref_Objectives.emplace_back(row);
      if (Text* heading = RowLabel(i, 0)) {
        heading->text = world().GetService<Strings>().Format(
            "mission.objective.heading", {{"number", std::to_string(objectives[i].index)}});
      }
      if (Text* text = RowLabel(i, 1)) text->text = objectives[i].description;
    }
  }

  RefreshObjectiveStatus();

  if (LoadingSavedGame(world())) {
    // The count goes on from the save: with 3 of 5 cameras recorded, two more complete the
    // objective.
    camerasDestroyed = StoredInt(world(), "totalcamerasdestroyed" + CurrentSlot(world()));
  }

  if (StoredInt(world(), "playloadedGame") == 0 && playerWeapon) {
    StartRoutine(DrawStoredGun(playerWeapon, StoredInt(world(), "playerWeapon") + 1));
  }
}

void myGameManager::OnDestroy() {
  saveLink_.Disconnect(world());
  // A duplicate, or a manager whose successor has already woken, must not clear the other's entry.
  if (Instance.get() == this) Instance = {};
}

Routine myGameManager::DrawStoredGun(Ref<WeaponManager> weapons, int number) {
  // The kit's routine belongs to the weapon manager; run here, it must not outlive a weapon
  // manager destroyed mid-switch.
  co_await WhileAlive(weapons, weapons->SelectWeapon(number, false, false));
}

// Gives null for a row that was not built, silently, and for a child without a Text, with a
// report; callers must test the result.
Text* myGameManager::RowLabel(std::size_t position, std::size_t child) {
  if (position >= ref_Objectives.size() || !ref_Objectives[position]) return nullptr;
  Transform* label = ref_Objectives[position]->transform().GetChild(child);
  Text* text = label ? label->gameObject().GetComponent<Text>() : nullptr;
  check_.Require(text != nullptr, *this, {"myGameManager.itemObjective child ", child, " (Text)"},
                 "that label of the objective rows is left as it is");
  return text;
}

bool myGameManager::HasObjective(int position, std::string_view skipped) {
  const bool valid = position >= 0 && position < static_cast<int>(objectives.size());
  return check_.Require(valid, *this, {"myGameManager.objectives", position}, skipped);
}

void myGameManager::RefreshObjectiveStatus() {
  const bool loading = LoadingSavedGame(world());
  const std::string slot = CurrentSlot(world());
  for (std::size_t i = 0; i < objectives.size(); ++i) {
    GameObjective& objective = objectives[i];
    // A fresh game ignores the slot, so records left there by an earlier game complete nothing.
    const int stored =
        loading
            ? StoredInt(world(), "game_objective_" + std::to_string(objective.index) + "_" + slot)
            : 0;
    Text* status = RowLabel(i, 2);
    // Either source is enough: the slot's record or a completion in this play. A completed
    // objective does not go back to incomplete here.
    if (stored != 1 && !objective.status) {
      if (status) {
        status->color = kIncompleteColour;
        status->text = world().GetService<Strings>().Get("mission.objective.incomplete");
      }
      continue;
    }
    objective.status = true;
    if (i < objectiveMarkers.size() &&
        check_.Require(objectiveMarkers[i], *this, {"myGameManager.objectiveMarkers", i},
                       "that objective stays on the map")) {
      objectiveMarkers[i]->isActive = false;
    }
    if (status) {
      status->color = kCompletedColour;
      status->text = world().GetService<Strings>().Get("mission.objective.completed");
    }
  }
}

void myGameManager::OnObjectiveScreen() {
  RefreshObjectiveStatus();
  if (scrn_Objectives) {
    scrn_Objectives->SetActive(true);
  }
}

void myGameManager::CompleteObjective(int index) {
  // Numbers 0 and 1 both give position 0, and 3 gives position 2. A negative number stays negative
  // and is refused below.
  const int k = index == 0 ? 0 : index - 1;
  if (!HasObjective(k, "the objective is not completed")) return;
  GameObjective& objective = objectives[static_cast<std::size_t>(k)];
  // Set before the count below, so the objective being completed is included: with three
  // objectives, the third gives 3 of 3 and ends the mission.
  objective.status = true;
  if (objective.spawnEnemy) InitializeSpawnerController(k);
  if (objective.isShowAD && AdsManager::Instance) AdsManager::Instance->ShowInterstitial();

  // Number 0 completes the first objective without ever ending the mission.
  if (index != 0 && ClearedObjectives() == static_cast<int>(objectives.size())) {
    if (check_.Require(StatusBar::instance, *this, "StatusBar.instance",
                       "the results may not show the mission as won")) {
      StatusBar::instance->GameFailed = false;
    }
    UIController* screens = world().FindFirst<UIController>();
    if (check_.Require(screens != nullptr, *this, "UIController (scene)",
                       "the game-over screen is not opened")) {
      screens->openGameOver();
    }
  }

  if (objectivePanel) {
    objectivePanel->InitPanel(index);
    // Read out as a caption too, for players who have subtitles on.
    Captions::In(world()).Show(objectivePanel->message);
  }
}

// Takes a position from 0, not a number from 1, and only marks the objective: no enemies, win
// check or panel follow.
void myGameManager::SetObjectStatus(int position) {
  if (!HasObjective(position, "its status is not set")) return;
  objectives[static_cast<std::size_t>(position)].status = true;
}

// Number 2 reads position 1. Unlike in CompleteObjective, 0 does not mean the first objective; it
// reads as not completed, as do numbers past the end, without a report.
bool myGameManager::GetStatusOfObjective(int number) const {
  const int k = number - 1;
  if (k < 0 || k >= static_cast<int>(objectives.size())) return false;
  return objectives[static_cast<std::size_t>(k)].status;
}

// An empty list gives 0, which equals its size, so a caller comparing the two must rule that out,
// as MissionClock does.
int myGameManager::ClearedObjectives() const {
  int cleared = 0;
  for (const GameObjective& objective : objectives) {
    if (objective.status) ++cleared;
  }
  return cleared;
}

void myGameManager::InitializeSpawnerController(int position) {
  const bool present = position >= 0 && position < static_cast<int>(spawners.size()) &&
                       spawners[static_cast<std::size_t>(position)];
  if (!check_.Require(present, *this, {"myGameManager.spawners", position},
                      "no enemy group is started")) {
    return;
  }
  spawners[static_cast<std::size_t>(position)]->InitEnemies();
}

void myGameManager::ObjectiveButtonAction(bool enable, ObjectiveAction toPerform) {
  if (!objectiveButton) return;
  if (enable) {
    // One listener of ours runs whichever action is current, so a trigger left behind never
    // stays attached to the button.
    if (clickButton_ != objectiveButton) {
      objectiveButton->onClick.AddListener(*this, [self = Ref<myGameManager>(this)] {
        if (self) self->RunClickAction();
      });
      clickButton_ = objectiveButton;
    }
    // The latest trigger to enable the button takes it over, owner and action together. If A and
    // then B enable it, A's later disabling finds B as owner and leaves B's action in place.
    clickActionOwner_ = toPerform.owner;
    clickAction_ = std::move(toPerform.run);
    objectiveButton->gameObject().SetActive(true);
    return;
  }
  objectiveButton->gameObject().SetActive(false);
  // Leaving one trigger must not take the action of the one the player has just entered.
  if (clickActionOwner_ == toPerform.owner) {
    clickActionOwner_ = {};
    clickAction_ = nullptr;
  }
}

void myGameManager::RunClickAction() {
  // The action usually detaches itself; keep it alive while it runs.
  std::function<void()> action = clickAction_;
  // Empty once the owner has detached its action; calling an empty std::function would throw.
  if (action) action();
}

Routine myGameManager::TypeText(Ref<Text> label, std::string message, float delay) {
  // Runs on the panel and may outlive this manager: nothing below touches `this` after a wait.
  Ref<InteractionPanel> panel = objectivePanel;
  // Characters are appended, so the label has to be empty at the start; the clearing below and the
  // panel's ResetPanel see to that. At 0.05 seconds each, 40 characters take about 2 seconds.
  for (char c : message) {
    if (label) label->text += c;
    co_await Wait(delay);
  }
  co_await Wait(1.0);
  if (label) label->text.clear();
  if (panel) {
    // The scale-in starts from the panel's current scale, so without this reset the next showing
    // would begin at full size.
    panel->transform().SetLocalScale(glm::vec3(0.0f));
    panel->gameObject().SetActive(false);
  }
}

void myGameManager::DestroyCamera() {
  ++camerasDestroyed;
  Log::Info("gm");
  // Equality completes the objective when the count reaches the total, and not again for cameras
  // beyond it. Objective 6 is position 5, so HasObjective refuses it when the list holds fewer
  // than six.
  if (camerasDestroyed == totalCameras) CompleteObjective(kCameraObjective);
}

}  // namespace lw
