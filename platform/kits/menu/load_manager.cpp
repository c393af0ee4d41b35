#include "platform/kits/menu/load_manager.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/kits/menu/loading_screen.h"
#include "platform/kits/menu/menu_game_link.h"
#include "platform/kits/menu/save_screen.h"
#include "platform/kits/saveslots/saved_values.h"
#include "platform/prefs/preference_store.h"

namespace lw {

glm::quat LoadManager::RotationFromXyz(const glm::vec3& xyz) {
  const float w = std::sqrt(std::max(0.0f, 1.0f - glm::dot(xyz, xyz)));
  return glm::normalize(glm::quat(w, xyz.x, xyz.y, xyz.z));
}

std::optional<int> LoadManager::LoadedSlot() const {
  const PreferenceStore* store = world().FindService<PreferenceStore>();
  if (!store || store->GetInt(kPlayLoadedKey) != 1) return std::nullopt;
  if (store->KindOf(LoadingScreen::kSlotKey) != PrefKind::Int) return std::nullopt;
  const int slot = store->GetInt(LoadingScreen::kSlotKey);
  if (slot == LoadingScreen::kNoSlot) return std::nullopt;
  return slot;
}

void LoadManager::Start() {
  // Fresh or loaded, a mission starts without the in-mission menus up.
  MenuGameLink::MissionSceneStarted(world());
  const std::optional<int> slot = LoadedSlot();
  if (!slot) return;
  loadedSlot = *slot;
  PlacePlayer(*slot);
}

bool LoadManager::PlacePlayer(int slot) {
  const PreferenceStore* store = world().FindService<PreferenceStore>();
  if (!store) return false;
  const std::string base = SaveScreen::TriggerIdKey(slot);
  // A slot saved without a position (or a row that opened its scene fresh) keeps the scene's and
  // the save-slot kit's placement rather than sending the player to the origin.
  if (store->KindOf(base + "_posX") != PrefKind::Float) return false;
  SceneObject* player = world().FindWithTag(kPlayerTag);
  if (!check_.Require(player != nullptr, *this, "object tagged \"Player\"",
                      "the loaded game keeps the scene's start position")) {
    return false;
  }
  // Checked: a damaged value must not send the player to NaN or to the far end of the world.
  auto coordinate = [&](const char* axis) {
    return store->GetFloatIn(base + axis, -kMaxSavedCoordinate, kMaxSavedCoordinate, 0.0f);
  };
  const glm::vec3 position{coordinate("_posX"), coordinate("_posY"), coordinate("_posZ")};
  // The player's CharacterController keeps no position of its own: its next Move starts from the
  // transform, so setting the transform is the whole teleport.
  player->transform().SetPosition(position);
  if (store->KindOf(base + "_rotX") == PrefKind::Float) {
    // The x, y and z of a unit quaternion.
    auto part = [&](const char* axis) { return store->GetFloatIn(base + axis, -1.0f, 1.0f, 0.0f); };
    const glm::vec3 xyz{part("_rotX"), part("_rotY"), part("_rotZ")};
    player->transform().SetRotation(RotationFromXyz(xyz));
  }
  Log::Info("LoadManager: player placed from slot " + std::to_string(slot));
  return true;
}

}  // namespace lw
