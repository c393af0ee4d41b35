/*
 * Answers the bot's questions about the running game by searching the world afresh on each call;
 * the reader stores nothing but the reference to it. Widget and display queries walk the buttons,
 * texts and guides and return the first that passes their tests, or null or nothing. The sight
 * queries start from PlayerView, which gives the eye, and come back empty without it. They filter
 * candidates by kind and range, then let CanSee cast a ray that passes through the player's own
 * body.
 */
#include "app/autoplay/screen_reader.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "enemies/difficulty_settings.h"
#include "frontend/level_select_item.h"
#include "mission/objective_guide.h"
#include "mission/objective_machine.h"
#include "mission_ui/waypoint_marker.h"
#include "platform/core/scene.h"
#include "platform/core/world.h"
#include "platform/input/gameplay_gate.h"
#include "platform/input/input.h"
#include "platform/kits/fps/enemy_ai.h"
#include "platform/kits/fps/enemy_damage.h"
#include "platform/kits/fps/player_health.h"
#include "platform/kits/fps/player_movement.h"
#include "platform/kits/fps/weapon_manager.h"
#include "platform/kits/minimap/minimap_marker.h"
#include "platform/physics/colliders.h"
#include "platform/physics/physics_world.h"
#include "platform/prefs/preference_store.h"
#include "platform/render/camera.h"
#include "platform/render/effects.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/ui/event_system.h"
#include "platform/ui/ui_system.h"
#include "platform/ui/widgets.h"

namespace lw::autoplay {
namespace {

// The cast to unsigned char is needed because tolower is undefined for negative values, which
// bytes beyond ASCII have where char is signed.
std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Returns a view into the caller's text, so it is valid only as long as that text lives. Text made
// of spaces alone gives an empty view.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
    text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
    text.remove_suffix(1);
  return text;
}

// Accepts null, so callers can pass a link that may be unset without testing it first.
bool Shown(const Component* c) {
  return c && c->isActiveAndEnabled();
}

// The text a button shows: its own label or its first child's.
std::string LabelOf(const Button& button) {
  if (const Text* t = button.gameObject().GetComponentInChildren<Text>()) return t->text;
  return {};
}

// Results screens title themselves with one of these.
constexpr std::string_view kWinTitles[] = {"Game Finished", "MISSION COMPLETE"};
// Result compares these whole through SameLabel: "mission failed" matches, but a text with more
// words around the title does not.
constexpr std::string_view kLossTitles[] = {"Game Over", "MISSION FAILED"};

}  // namespace

// Both sides are trimmed and lowered, so " Play " and "PLAY" both become "play" and match. Spaces
// inside the text still count.
bool SameLabel(std::string_view a, std::string_view b) {
  return Lower(Trim(a)) == Lower(Trim(b));
}

// Climbs from the object through its parents until it meets the root, so an object is part of
// itself. Null on either side gives false.
bool IsPartOf(const SceneObject* object, const SceneObject* root) {
  if (!object || !root) return false;
  for (const Transform* t = &object->transform(); t; t = t->parent()) {
    if (&t->gameObject() == root) return true;
  }
  return false;
}

ScreenReader::ScreenReader(World& world) : world_(world) {}

std::string ScreenReader::activeScene() const {
  return world_.scenes().activeSceneName();
}

SceneObject* ScreenReader::ShownButton(std::string_view label) const {
  for (Button* b : world_.FindAll<Button>()) {
    if (b->IsInteractable() && SameLabel(LabelOf(*b), label)) return &b->gameObject();
  }
  return nullptr;
}

// The wanted part is not trimmed, so its spaces count. An empty part matches the first usable
// button.
SceneObject* ScreenReader::ShownButtonContaining(std::string_view part) const {
  const std::string wanted = Lower(part);
  for (Button* b : world_.FindAll<Button>()) {
    if (b->IsInteractable() && Lower(LabelOf(*b)).find(wanted) != std::string::npos)
      return &b->gameObject();
  }
  return nullptr;
}

// The service or its event system may be absent; both cases read as nothing selected.
SceneObject* ScreenReader::SelectedButton() const {
  const auto* ui = world_.FindService<UiSystem>();
  const EventSystem* events = ui ? ui->eventSystem() : nullptr;
  return events ? events->selected() : nullptr;
}

std::optional<std::string> ScreenReader::ShownTextStartingWith(std::string_view prefix) const {
  const std::string wanted = Lower(prefix);
  for (Text* t : world_.FindAll<Text>()) {
    // rfind with position 0 can match only at the start, so this is a prefix test. The text is
    // returned in its own case, not lowered.
    if (Shown(t) && Lower(t->text).rfind(wanted, 0) == 0) return t->text;
  }
  return std::nullopt;
}

// Asks only whether a guide has a text linked, not whether that text is shown, so this can be true
// while BannerObjective returns nothing.
bool ScreenReader::hasObjectiveBanner() const {
  for (ObjectiveGuide* g : world_.FindAll<ObjectiveGuide>()) {
    if (g->objectiveText) return true;
  }
  return false;
}

std::optional<ObjectiveLine> ScreenReader::BannerObjective() const {
  for (ObjectiveGuide* g : world_.FindAll<ObjectiveGuide>()) {
    const Text* t = g->objectiveText.get();
    if (!Shown(t)) continue;
    // "Objective 2: Take the blueprint from the hut in the west."
    const std::string& s = t->text;
    if (s.rfind("Objective ", 0) != 0) continue;
    const std::size_t colon = s.find(':');
    if (colon == std::string::npos) continue;
    ObjectiveLine line;
    // "Objective " is 10 characters long, so atoi starts at the number: "Objective 2: Take" gives
    // 2, stopping at the colon. If no digits stand there the number is 0.
    line.number = std::atoi(s.c_str() + 10);
    // Cut at the first colon only, so a later colon stays in the description.
    line.description = std::string(Trim(std::string_view(s).substr(colon + 1)));
    return line;
  }
  return std::nullopt;
}

std::vector<ObjectiveLine> ScreenReader::ObjectiveRows() const {
  // A row is three labels side by side: "Objective : 1", the description, "COMPLETED.".
  std::vector<ObjectiveLine> rows;
  for (Text* t : world_.FindAll<Text>()) {
    // The space before the colon sets a row's label apart from the banner's "Objective 2:" form.
    if (!Shown(t) || t->text.rfind("Objective : ", 0) != 0) continue;
    const Transform* row = t->transform().parent();
    // The labels are found by their position among the row's children, 1 for the description and 2
    // for the status, so a row with fewer than three must be skipped before indexing.
    if (!row || row->children().size() < 3) continue;
    const Text* description = row->children()[1]->gameObject().GetComponent<Text>();
    const Text* status = row->children()[2]->gameObject().GetComponent<Text>();
    if (!description || !status) continue;
    ObjectiveLine line;
    // The prefix "Objective : " is 12 characters long, so "Objective : 1" is read from the "1".
    line.number = std::atoi(t->text.c_str() + 12);
    line.description = description->text;
    line.done = SameLabel(status->text, "COMPLETED.");
    rows.push_back(line);
  }
  return rows;
}

std::optional<glm::vec3> ScreenReader::WaypointTarget() const {
  for (WaypointMarker* w : world_.FindAll<WaypointMarker>()) {
    if (w->hasTarget) return w->target();
  }
  return std::nullopt;
}

std::optional<MissionResult> ScreenReader::Result() const {
  for (Text* t : world_.FindAll<Text>()) {
    if (!Shown(t)) continue;
    bool won = false;
    bool matched = false;
    // The assignment sits behind the short circuit on purpose: once a title matches, later ones
    // are not compared and cannot reset won. "Game Finished" sets it on the first pass, and the
    // second pass leaves it true.
    for (std::string_view w : kWinTitles) matched = matched || (won = SameLabel(t->text, w));
    // Reaching a comparison here means that no win title matched, so won is still false for a
    // loss.
    for (std::string_view l : kLossTitles) matched = matched || SameLabel(t->text, l);
    if (!matched) continue;
    MissionResult result;
    result.won = won;
    result.title = t->text;
    // The screen's message: the longest other text beside the title that is not a button's.
    if (const Transform* screen = t->transform().parent()) {
      for (Text* other : screen->gameObject().GetComponentsInChildren<Text>()) {
        if (other == t || other->gameObject().GetComponentInParent<Button>()) continue;
        // Strictly longer is required, so the first of two equally long texts is kept: lengths 12,
        // 40, 40 give the second text.
        if (other->text.size() > result.message.size()) result.message = other->text;
      }
    }
    return result;
  }
  return std::nullopt;
}

SceneObject* ScreenReader::player() const {
  return world_.FindWithTag("Player");
}

// The main camera must be enabled and sit at or below the player in the object tree. With a camera
// elsewhere, as in a cut scene, this is null and the sight queries report nothing.
Transform* ScreenReader::PlayerView() const {
  SceneObject* p = player();
  Camera* camera = FindMainCamera(world_);
  if (!p || !camera || !camera->isActiveAndEnabled() || !IsPartOf(&camera->gameObject(), p))
    return nullptr;
  return &camera->transform();
}

// Without a view the result is a default ViewAngles, which looks like any other value; call
// PlayerView to tell the two apart.
ViewAngles ScreenReader::ViewAnglesNow() const {
  Transform* view = PlayerView();
  return view ? AnglesOf(view->forward()) : ViewAngles{};
}

// The settings are read even when there is no player; sensitivity and scale keep LookResponse's
// defaults unless the player has a PlayerMovement.
LookResponse ScreenReader::Look() const {
  LookResponse response;
  response.settings = LookSettings::Read(world_.FindService<PreferenceStore>());
  if (SceneObject* p = player()) {
    if (const auto* movement = p->GetComponent<PlayerMovement>()) {
      response.lookSensitivity = movement->lookSensitivity;
      response.lookScale = movement->lookScale;
    }
  }
  return response;
}

// Each component is optional, and the fields of an absent one keep their defaults. Health
// therefore reads 0 when there is no player, as well as when hit points are 0.
PlayerStatus ScreenReader::Status() const {
  PlayerStatus status;
  SceneObject* p = player();
  if (!p) return status;
  if (const auto* health = p->GetComponent<PlayerHealth>()) status.health = health->hitPoints;
  if (const auto* weapons = p->GetComponent<WeaponManager>()) {
    status.weapon = weapons->currentWeaponNumber();
    status.bulletsLeft = weapons->bulletsLeft();
    status.spareAmmo = weapons->spareAmmo();
    status.scoped = weapons->isScoped();
    status.busy = weapons->isSwitching() || weapons->isReloading();
  }
  if (const auto* movement = p->GetComponent<PlayerMovement>())
    status.crouching = movement->isCrouching;
  return status;
}

bool ScreenReader::cursorLocked() const {
  const Input* input = world_.FindService<Input>();
  return input && input->cursorLocked();
}

bool ScreenReader::SceneIsDark() const {
  const RenderSettings* settings = world_.FindFirst<RenderSettings>();
  if (!settings) return false;
  const Color& a = settings->ambientLight;
  // The brightest channel decides: (0.05, 0.10, 0.14) is dark, but (0.02, 0.02, 0.20) is not,
  // because of its blue.
  return std::max({a.r, a.g, a.b}) < 0.15f;
}

bool ScreenReader::NightVisionOn() const {
  const Camera* camera = FindMainCamera(world_);
  const auto* effect = camera ? camera->gameObject().GetComponent<NightVisionEffect>() : nullptr;
  return effect && effect->isActiveAndEnabled();
}

bool ScreenReader::gameplayOpen() const {
  return GameplayAllowed(world_);
}

// The first hit that is not the player settles the answer, so this relies on RaycastAll listing
// hits from near to far. With no such hit the point is in clear view.
bool ScreenReader::CanSee(const glm::vec3& point, const SceneObject* target) const {
  Transform* view = PlayerView();
  if (!view) return false;
  const glm::vec3 eye = view->position();
  const glm::vec3 to = point - eye;
  const float length = glm::length(to);
  // Dividing by a length near zero would give a useless direction, so a point at the eye itself
  // counts as seen.
  if (length < 1e-3f) return true;
  auto& physics = world_.GetService<PhysicsWorld>();
  // The ray runs 0.3 beyond the point, so a target whose surface lies slightly behind its aim
  // point is still met.
  for (const RaycastHit& hit : physics.RaycastAll(eye, to / length, length + 0.3f)) {
    // The player's own body is no wall.
    if (IsPartOf(hit.gameObject, player())) continue;
    return target && IsPartOf(hit.gameObject, target);
  }
  return true;
}

std::vector<Sighting> ScreenReader::SoldiersInSight(float range) const {
  std::vector<Sighting> seen;
  Transform* view = PlayerView();
  if (!view) return seen;
  for (EnemyAI* ai : world_.FindAll<EnemyAI>()) {
    const EnemyDamage* damage = ai->gameObject().GetComponent<EnemyDamage>();
    // A soldier without an EnemyDamage counts as alive.
    if (damage && damage->isDead) continue;
    SceneObject& body = ai->gameObject();
    // The head is the quickest kill; a soldier without one is aimed at chest height.
    glm::vec3 aim = body.transform().position() + glm::vec3(0.0f, 1.3f, 0.0f);
    for (Transform* child : body.transform().children()) {
      // Only direct children are looked at, so a "Head" deeper in the tree leaves the chest point
      // in use.
      if (child->gameObject().name() == "Head") aim = child->position();
    }
    const float distance = glm::length(aim - view->position());
    // The range test comes first because it is cheap and spares a ray for each distant soldier.
    if (distance > range || !CanSee(aim, &body)) continue;
    seen.push_back({Ref<SceneObject>(&body), aim, distance, ai->alerted});
  }
  // Nearest first, so callers can take the front entry as the closest.
  std::sort(seen.begin(), seen.end(),
            [](const Sighting& a, const Sighting& b) { return a.distance < b.distance; });
  return seen;
}

std::vector<glm::vec3> ScreenReader::CameraMarkers() const {
  std::vector<glm::vec3> out;
  if (auto* markers = world_.FindService<MinimapMarkers>()) {
    for (const Ref<MinimapMarker>& m : markers->all()) {
      // The reference is tested before use, since an entry in the list may be empty.
      if (m && m->IsShown() && m->kind == MarkerKind::Camera)
        out.push_back(m->transform().position());
    }
  }
  return out;
}

// Candidates come from the minimap's markers, so a camera whose marker is hidden is left out even
// when it is in plain view.
std::vector<Sighting> ScreenReader::CamerasInSight(float range) const {
  std::vector<Sighting> seen;
  Transform* view = PlayerView();
  auto* markers = world_.FindService<MinimapMarkers>();
  if (!view || !markers) return seen;
  for (const Ref<MinimapMarker>& m : markers->all()) {
    if (!m || !m->IsShown() || m->kind != MarkerKind::Camera) continue;
    SceneObject& camera = m->gameObject();
    glm::vec3 aim = camera.transform().position();
    // The box centre is in the camera's local space and must be turned into a world position.
    // Without a box the object's own position is the aim.
    if (const auto* box = camera.GetComponent<BoxCollider>())
      aim = camera.transform().TransformPoint(box->center);
    const float distance = glm::length(aim - view->position());
    if (distance > range || !CanSee(aim, &camera)) continue;
    seen.push_back({Ref<SceneObject>(&camera), aim, distance, false});
  }
  std::sort(seen.begin(), seen.end(),
            [](const Sighting& a, const Sighting& b) { return a.distance < b.distance; });
  return seen;
}

// Results keep the order in which the world lists the machines; unlike soldiers and cameras they
// are not sorted by distance.
std::vector<Sighting> ScreenReader::MachinesInSight(float range) const {
  std::vector<Sighting> seen;
  Transform* view = PlayerView();
  if (!view) return seen;
  for (ObjectiveMachine* machine : world_.FindAll<ObjectiveMachine>()) {
    SceneObject& body = machine->gameObject();
    // Only a machine that is drawn can be seen; a bare trigger is not.
    if (!body.GetComponentInChildren<MeshRenderer>()) continue;
    const glm::vec3 aim = body.transform().position();
    const float distance = glm::length(aim - view->position());
    if (distance > range || !CanSee(aim, &body)) continue;
    seen.push_back({Ref<SceneObject>(&body), aim, distance, false});
  }
  return seen;
}

std::vector<Sighting> ScreenReader::MarkedPlacesInSight(float range) const {
  std::vector<Sighting> seen;
  Transform* view = PlayerView();
  if (!view) return seen;
  for (BoxCollider* box : world_.FindAll<BoxCollider>()) {
    if (!box->isTrigger || !box->isActiveAndEnabled()) continue;
    SceneObject& zone = box->gameObject();
    // Machines are left to MachinesInSight, so one object is not reported by both. A trigger with
    // nothing drawn is invisible to a player.
    if (zone.GetComponent<ObjectiveMachine>() || !zone.GetComponentInChildren<MeshRenderer>())
      continue;
    // A soldier's or camera's own volumes are not places to go.
    if (zone.GetComponentInParent<EnemyAI>()) continue;
    const glm::vec3 centre = zone.transform().position();
    const float distance = glm::length(centre - view->position());
    if (distance > range) continue;
    // The marking lies on the ground: look at its top.
    const glm::vec3 top = centre + glm::vec3(0.0f, 0.15f, 0.0f);
    if (!CanSee(top, &zone)) continue;
    // The raised point serves the sight test only; the sighting carries the zone's own position, a
    // place to walk to.
    seen.push_back({Ref<SceneObject>(&zone), centre, distance, false});
  }
  return seen;
}

// Takes the first hit that is not the player, in the same way as CanSee. Null means no view, or
// nothing else within range.
SceneObject* ScreenReader::UnderCrosshair(float range) const {
  Transform* view = PlayerView();
  if (!view) return nullptr;
  auto& physics = world_.GetService<PhysicsWorld>();
  for (const RaycastHit& hit : physics.RaycastAll(view->position(), view->forward(), range)) {
    if (IsPartOf(hit.gameObject, player())) continue;
    return hit.gameObject;
  }
  return nullptr;
}

// An index outside the first list found ends the search at once, while a row whose button is
// missing or unusable lets it go on to the next settings object.
SceneObject* ScreenReader::DifficultyButton(int index) const {
  for (DifficultySettings* d : world_.FindAll<DifficultySettings>()) {
    if (index < 0 || index >= static_cast<int>(d->gameDifficulty.size())) return nullptr;
    Button* b = d->gameDifficulty[static_cast<std::size_t>(index)]._button.get();
    if (b && b->IsInteractable()) return &b->gameObject();
  }
  return nullptr;
}

// The first settings object found decides alone. A missing button counts as not chosen.
bool ScreenReader::DifficultyChosen(int index) const {
  for (DifficultySettings* d : world_.FindAll<DifficultySettings>()) {
    if (index < 0 || index >= static_cast<int>(d->gameDifficulty.size())) return false;
    const Button* b = d->gameDifficulty[static_cast<std::size_t>(index)]._button.get();
    return b && b->isActiveAndEnabled() && !b->interactable;
  }
  return false;
}

int ScreenReader::DifficultyCount() const {
  for (DifficultySettings* d : world_.FindAll<DifficultySettings>(true))
    return static_cast<int>(d->gameDifficulty.size());
  return 0;
}

// The scene name must match exactly, case included, unlike button labels. The usable button must
// be on the item's own object.
SceneObject* ScreenReader::LevelEntry(std::string_view mission) const {
  for (LevelSelectItem* item : world_.FindAll<LevelSelectItem>()) {
    if (item->levelToLoad != mission) continue;
    if (const Button* b = item->gameObject().GetComponent<Button>(); b && b->IsInteractable())
      return &item->gameObject();
  }
  return nullptr;
}

}  // namespace lw::autoplay
