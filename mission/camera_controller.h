#pragma once

// A security camera. Its view cone (a CameraEventHandler volume) turns the halo red, sounds the
// alarm and sets the assigned enemies hunting when the player walks in. The player's shots
// destroy it; a destroyed camera shows its wreck and smoke, stops watching, leaves the minimap
// and counts towards the mission manager's camera objective.
//
// Main thread only.

#include <vector>

#include "platform/core/component.h"
#include "platform/core/link_event.h"
#include "platform/core/ref.h"
#include "platform/data/designer_check.h"

namespace lw {

class Animator;
class CameraEventHandler;
class ObjectsSaver;
class SceneObject;
class World;

enum class CameraType { none = 0, simple = 1, moving = 2 };

class CameraController : public Component {
 public:
  // Designer data (the run-time fields are marked).
  std::vector<Ref<SceneObject>> enemies;
  CameraType cameraType = CameraType::none;  // not read
  Ref<SceneObject> obj_Camera;               // the intact model
  // Any component of each halo light's object: the object is what is switched.
  Ref<Component> haloRed;
  Ref<Component> haloGreen;
  Ref<CameraEventHandler> eventHandler;
  Ref<SceneObject> particleEffect;
  Ref<SceneObject> destroyedCamera;
  bool isMoving = false;     // not read
  bool isAlerted = false;    // not read
  Ref<Animator> anim;        // run-time: the sweep, found on the first frame
  bool isDestroyed = false;  // run-time
  int hitPoints = 0;  // a camera starting at 0 falls to the second hit, at 1 or more to the first
  int camNum = 0;     // not read

  // One hit by the player's weapon.
  void DestroyCamera();
  // A saved game says this camera was destroyed: the wreck without smoke, record or count.
  void DestroyCamera(ObjectsSaver& saver);
  void AlertEnemies();
  void SwitchHalo(bool rVal, bool gVal);

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void ShowWreck();

  DesignerCheck check_;
  // The weapon's hits on this camera's object or anything below it (but another camera) count
  // as hits on it.
  LinkEvent<bool(SceneObject&)>::ListenerId hitListener_ =
      LinkEvent<bool(SceneObject&)>::kNoListener;
};

}  // namespace lw
