/*
 * Works out the player's next goal afresh on each Update from the manager's objectives, so it
 * keeps no progress of its own beyond the number shown. The first objective with a false status
 * supplies the label text, and its marker supplies the waypoint target. NearestCamera stands in
 * when the camera objective has no marker. When nothing is left to do, or there is no manager, the
 * label and waypoint are cleared and the panel is hidden.
 */
#include "mission/objective_guide.h"

#include <limits>

#include <glm/glm.hpp>

#include "mission/my_game_manager.h"
#include "mission_ui/waypoint_marker.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/kits/minimap/minimap_marker.h"
#include "platform/ui/widgets.h"

namespace lw {
namespace {

// The nearest camera still on the map, for the objective that has no place of its own.
const MinimapMarker* NearestCamera(World& world, const glm::vec3& from) {
  const auto* markers = world.FindService<MinimapMarkers>();
  if (!markers) return nullptr;
  const MinimapMarker* best = nullptr;
  // Starting at infinity lets the first shown camera at a finite distance win; on a tie the
  // earlier one in the list stays.
  float bestDistance = std::numeric_limits<float>::infinity();
  for (const Ref<MinimapMarker>& marker : markers->all()) {
    if (!marker || !marker->IsShown() || marker->kind != MarkerKind::Camera) continue;
    const float d = glm::length(marker->transform().position() - from);
    if (d < bestDistance) {
      bestDistance = d;
      best = marker.get();
    }
  }
  return best;
}

}  // namespace

void ObjectiveGuide::Update() {
  myGameManager* manager = myGameManager::Instance.get();
  int position = -1;
  if (manager) {
    for (std::size_t k = 0; k < manager->objectives.size(); ++k) {
      if (!manager->objectives[k].status) {
        position = static_cast<int>(k);
        break;
      }
    }
  }
  if (position < 0) {
    currentObjective = 0;
    if (objectiveText) objectiveText->text.clear();
    if (objectivePanel && objectivePanel->activeSelf()) objectivePanel->SetActive(false);
    if (waypoint) waypoint->ClearTarget();
    return;
  }
  const GameObjective& objective = manager->objectives[static_cast<std::size_t>(position)];
  currentObjective = objective.index;
  if (objectiveText) {
    objectiveText->text =
        "Objective " + std::to_string(objective.index) + ": " + objective.description;
  }
  if (objectivePanel && !objectivePanel->activeSelf()) objectivePanel->SetActive(true);
  if (!waypoint) return;

  const MinimapMarker* place = nullptr;
  // The marker list may be shorter than the objectives, and an entry may be empty; both leave
  // place null.
  if (static_cast<std::size_t>(position) < manager->objectiveMarkers.size()) {
    place = manager->objectiveMarkers[static_cast<std::size_t>(position)].get();
  }
  if (!place && objective.index == myGameManager::kCameraObjective) {
    const SceneObject* player = world().FindWithTag("Player");
    // Without a player object the distance is measured from the guide's own position.
    const glm::vec3 from = player ? player->transform().position() : transform().position();
    place = NearestCamera(world(), from);
  }
  if (place && place->isActiveAndEnabled()) {
    waypoint->SetTarget(place->transform().position());
  } else {
    waypoint->ClearTarget();
  }
}

}  // namespace lw
