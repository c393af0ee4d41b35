/*
 * Runs a camera that can be shot to pieces and can set enemies hunting the player. Hits arrive
 * through the FpsGameLink listener, which Awake adds and OnDestroy removes, and lead to
 * DestroyCamera, which shows the wreck, records it and tells the manager. Restoring a saved wreck
 * takes the overload with an ObjectsSaver, which shares ShowWreck but neither records nor counts.
 */
#include "mission/camera_controller.h"

#include "mission/camera_event_handler.h"
#include "mission/my_game_manager.h"
#include "mission/objects_saver.h"
#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/kits/fps/enemy_ai.h"
#include "platform/kits/fps/fps_game_link.h"
#include "platform/kits/minimap/minimap_marker.h"
#include "platform/render/mesh_renderer.h"

namespace lw {

void CameraController::Awake() {
  check_.RequireFields(*this);
  Ref<CameraController> self(this);
  hitListener_ = world().GetService<FpsGameLink>().onHitObject.Add([self](SceneObject& hit) {
    // A hit on a child object counts as well, because the search goes up through the parents. The
    // Ref makes the listener ignore hits once its camera is gone.
    if (!self || hit.GetComponentInParent<CameraController>() != self.get()) return false;
    self->DestroyCamera();
    return true;
  });
}

void CameraController::OnDestroy() {
  // Uses FindService because the link may already be gone when the world is torn down.
  if (auto* link = world().FindService<FpsGameLink>()) link->onHitObject.Remove(hitListener_);
}

void CameraController::Start() {
  anim = GetComponent<Animator>();
  if (eventHandler) {
    eventHandler->Init(*this);
  }
}

void CameraController::DestroyCamera() {
  // Hits are counted upwards: from 0, the first only raises hitPoints to 1 and the second destroys
  // the camera. Later hits just add to the count, so the manager is told once.
  if (isDestroyed || hitPoints < 1) {
    ++hitPoints;
    return;
  }
  Log::Info("cm");
  isDestroyed = true;
  if (particleEffect) {
    particleEffect->SetActive(true);
  }
  ShowWreck();
  if (auto* saver = GetComponent<ObjectsSaver>()) saver->RecordDestroyed();
  if (auto* marker = GetComponent<MinimapMarker>()) marker->isActive = false;
  auto* manager = world().FindFirst<myGameManager>();
  if (check_.Require(manager != nullptr, *this, "myGameManager (scene)",
                     "the camera is not counted")) {
    manager->DestroyCamera();
  }
}

// The manager takes the camera count from the save slot, so a restored camera is not counted.
void CameraController::DestroyCamera(ObjectsSaver& /*saver*/) {
  isDestroyed = true;
  ShowWreck();
  if (auto* marker = GetComponent<MinimapMarker>()) marker->isActive = false;
}

void CameraController::ShowWreck() {
  // A restore may run before this camera's first frame found its animator.
  if (!anim) anim = GetComponent<Animator>();
  if (anim) anim->SetEnabled(false);
  SwitchHalo(false, false);
  if (obj_Camera) {
    if (auto* renderer = obj_Camera->GetComponent<MeshRenderer>()) {
      renderer->SetEnabled(false);
    } else {
      // Without a renderer of its own, the object's child renderers are switched off, inactive
      // ones included.
      for (MeshRenderer* part : obj_Camera->GetComponentsInChildren<MeshRenderer>(true)) {
        part->SetEnabled(false);
      }
    }
  }
  if (eventHandler) {
    SceneObject& cone = eventHandler->gameObject();
    // A view cone placed on the camera's own object (or above it) goes alone.
    if (transform().IsChildOf(cone.transform())) {
      // Removes the component alone, since destroying its object would take this camera with it.
      world().Destroy(eventHandler.get());
    } else {
      world().Destroy(&cone);
    }
  }
  if (destroyedCamera) {
    destroyedCamera->SetActive(true);
  }
}

void CameraController::AlertEnemies() {
  Log::Info("alert");
  for (const Ref<SceneObject>& enemy : enemies) {
    if (!enemy) continue;
    Log::Info("enemy");
    auto* brain = enemy->GetComponent<EnemyAI>();
    // The enemy's own brain comes first, then one on its children, even inactive; an enemy without
    // either is skipped.
    if (!brain) brain = enemy->GetComponentInChildren<EnemyAI>(true);
    if (!brain) continue;
    Log::Info("hunt");
    brain->huntPlayer = true;
  }
}

void CameraController::SwitchHalo(bool rVal, bool gVal) {
  if (haloRed) {
    haloRed->gameObject().SetActive(rVal);
  }
  if (haloGreen) {
    haloGreen->gameObject().SetActive(gVal);
  }
}

}  // namespace lw
