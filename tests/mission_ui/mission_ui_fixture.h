#pragma once

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mission_ui/registration.h"
#include "mission_ui/status_bar.h"
#include "mission_ui/ui_controller.h"
#include "platform/anim/animator.h"
#include "platform/core/world.h"
#include "platform/data/registry.h"
#include "platform/kits/fps/player_health.h"
#include "platform/kits/fps/player_movement.h"
#include "platform/kits/fps/weapon_manager.h"
#include "platform/prefs/preference_store.h"
#include "platform/render/camera.h"
#include "platform/render/effects.h"
#include "platform/ui/canvas.h"
#include "platform/ui/widgets.h"

namespace lw::test {

// Every state the in-mission screens play, plus the camera's blur.
inline const std::vector<std::string> kPanelStates = {
    "OpenPauseMenu",   "ClosePauseMenu", "GameOverOpen",    "GameOverClose",
    "OpenObjective",   "CloseObjective", "InGamePopUpOpen", "InGamePopUpClose",
    "saveGameUI_open", "loadGameOpen",   "loadGameClose",   "BlurOff"};

// A mission scene with an in-memory preference store, the mission UI registered (delayed calls
// by name need it) and helpers to build the pieces the tests need.
class MissionUiScene : public ::testing::Test {
 protected:
  static constexpr float kFrame = 1.0f / 60.0f;

  MissionUiScene() {
    RegisterMissionUi(registry);
    registry.InstallDispatcher(world);
    std::shared_ptr<PreferenceStore> shared(PreferenceStore::OpenInMemory());
    store = shared.get();
    world.AddService(shared);
    world.scenes().SetBuildList({"Mission", "MainMenu"});
    world.scenes().LoadSceneNow("Mission");
  }

  static void AddStates(Animator& animator) {
    for (const std::string& name : kPanelStates) {
      AnimatorState state;
      state.name = name;
      animator.states.push_back(state);
    }
  }

  SceneObject* AddCanvas(const std::string& name, bool active = true) {
    SceneObject* object = world.CreateObject(name);
    object->AddComponent<Canvas>();
    object->SetActive(active);
    return object;
  }

  // The controller with an animator that knows every panel state.
  UIController* AddController() {
    SceneObject* object = world.CreateObject("InGameUI");
    animator = object->AddComponent<Animator>();
    AddStates(*animator);
    return object->AddComponent<UIController>();
  }

  // A "MainCamera" with both vision effects switched off and a blur animator.
  Camera* AddMainCamera() {
    SceneObject* object = world.CreateObject("Main Camera");
    object->SetTag("MainCamera");
    auto* camera = object->AddComponent<Camera>();
    night = object->AddComponent<NightVisionEffect>();
    thermal = object->AddComponent<ThermalVisionEffect>();
    night->SetEnabled(false);
    thermal->SetEnabled(false);
    cameraAnimator = object->AddComponent<Animator>();
    AddStates(*cameraAnimator);
    return camera;
  }

  void Run(float seconds) {
    for (int i = 0; i < static_cast<int>(std::lround(seconds / kFrame)); ++i) world.Step();
  }

  ComponentRegistry registry;
  World world;
  PreferenceStore* store = nullptr;
  Animator* animator = nullptr;
  Animator* cameraAnimator = nullptr;
  NightVisionEffect* night = nullptr;
  ThermalVisionEffect* thermal = nullptr;
};

}  // namespace lw::test
