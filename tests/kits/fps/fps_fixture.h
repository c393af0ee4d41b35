/*
 * Builds a shooter scene in code and steps it at 60 frames a second for the kit's tests. The
 * constructor stores the preferences and hooks the game link before a player or enemy exists, so
 * that their first step finds the keys and their reports land in the lists at the end of the
 * class. The Add helpers only place objects; components start in the next step, which leaves the
 * test time to change fields first. The world owns what they return.
 */
#pragma once

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/world.h"
#include "platform/input/onscreen_joystick.h"
#include "platform/kits/fps/enemy_ai.h"
#include "platform/kits/fps/enemy_damage.h"
#include "platform/kits/fps/fps_game_link.h"
#include "platform/kits/fps/joystick_pad.h"
#include "platform/kits/fps/player_health.h"
#include "platform/kits/fps/player_movement.h"
#include "platform/kits/fps/player_pickup.h"
#include "platform/kits/fps/weapon_manager.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/nav/waypoint_group.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/colliders.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/widgets.h"

namespace lw::test {

// Plain pointers that stay as they are when a component is destroyed; a test that needs to notice
// that keeps a Ref.
struct Player {
  SceneObject* object = nullptr;
  SceneObject* camera = nullptr;
  PlayerHealth* health = nullptr;
  PlayerMovement* movement = nullptr;
  WeaponManager* weapons = nullptr;
  PlayerPickup* pickup = nullptr;
};

struct Enemy {
  SceneObject* object = nullptr;
  EnemyAI* ai = nullptr;
  EnemyDamage* damage = nullptr;
  NavMeshAgent* agent = nullptr;
};

// A walled-off 60 m floor with the game's hooks recorded and normal difficulty keys stored.
class FpsScene : public ::testing::Test {
 protected:
  // Run counts on one world step lasting this long.
  static constexpr float kFrame = 1.0f / 60.0f;

  FpsScene() {
    world.scenes().SetBuildList({"Main"});
    world.scenes().LoadSceneNow("Main");
    std::shared_ptr<PreferenceStore> store(PreferenceStore::OpenInMemory());
    // A bare pointer for the tests; the world's service keeps the store alive once the local
    // shared pointer is gone.
    prefs = store.get();
    world.AddService(store);
    prefs->SetFloat("enemySoldierHealth", 100.0f);
    prefs->SetFloat("enemySoldierAttackRange", 20.0f);
    prefs->SetFloat("enemySoldierListenRange", 20.0f);
    prefs->SetFloat("enemySoldierDamage", 10.0f);
    auto& link = world.GetService<FpsGameLink>();
    // Kind 0 is a spawn, and whatever else comes is recorded as a kill.
    link.onEnemyEvent.Add([this](int kind, SceneObject& enemy) {
      events.push_back((kind == 0 ? "spawned " : "killed ") + enemy.name());
    });
    link.onHeadShotKill.Add([this] { ++headShots; });
    link.onPickUpButtonVisible.Add([this](bool visible) { buttonCalls.push_back(visible); });
    link.onHitObject.Add([this](SceneObject& hit) {
      hitObjects.push_back(hit.name());
      // Claims the hit as handled, so listeners added after this one are not asked.
      return true;
    });
    // One metre thick and centred at -0.5, so its top is at y = 0; it reaches 30 m each way from
    // the middle.
    AddBox("Floor", {0, -0.5f, 0}, {60, 1, 60});
  }

  // Takes the centre of the box and its full edge lengths.
  BoxCollider* AddBox(const std::string& name, const glm::vec3& at, const glm::vec3& size) {
    SceneObject* o = world.CreateObject(name);
    o->transform().SetPosition(at);
    auto* box = o->AddComponent<BoxCollider>();
    box->size = size;
    return box;
  }

  Player AddPlayer(const glm::vec3& at) {
    Player p;
    p.object = world.CreateObject("Player");
    p.object->SetTag("Player");
    p.object->transform().SetPosition(at);
    p.object->AddComponent<CharacterController>()->radius = 0.4f;
    p.camera = world.CreateObject("Camera", &p.object->transform());
    p.camera->transform().SetLocalPosition({0, 1.6f, 0});
    p.health = p.object->AddComponent<PlayerHealth>();
    p.movement = p.object->AddComponent<PlayerMovement>();
    // Enemies look for this camera; without it they fall back to head height.
    p.movement->cameraRoot = p.camera;
    p.weapons = p.object->AddComponent<WeaponManager>();
    for (Weapon& w : p.weapons->weapons) w.spread = 0.0f;  // shots go where the test aims
    p.pickup = p.object->AddComponent<PlayerPickup>();
    return p;
  }

  // A capsule body up to 1.5 m with a "Head" sphere above it; the eye is inside the head.
  Enemy AddEnemy(const std::string& name, const glm::vec3& at, float yawDegrees = 0.0f,
                 EnemyKind kind = EnemyKind::Soldier) {
    Enemy e;
    e.object = world.CreateObject(name);
    e.object->transform().SetPosition(at);
    e.object->transform().SetEulerAngles({0, yawDegrees, 0});
    auto* body = e.object->AddComponent<CapsuleCollider>();
    body->radius = 0.35f;
    body->height = 1.5f;
    // Half the height, so the capsule stands on the object's origin and spans 0 to 1.5 m. The head
    // covers 1.45 to 1.95 m, so a level shot at 1 m meets the body and one at 1.7 m the head.
    body->center = {0, 0.75f, 0};
    SceneObject* head = world.CreateObject("Head", &e.object->transform());
    head->transform().SetLocalPosition({0, 1.7f, 0});
    head->AddComponent<SphereCollider>()->radius = 0.25f;
    e.agent = e.object->AddComponent<NavMeshAgent>();
    e.damage = e.object->AddComponent<EnemyDamage>();
    e.ai = e.object->AddComponent<EnemyAI>();
    // Has to be set before the first step, when the kind decides whether the soldier keys apply.
    e.ai->kind = kind;
    return e;
  }

  WaypointGroup* AddRoute(const std::vector<glm::vec3>& points) {
    SceneObject* route = world.CreateObject("Route");
    for (const glm::vec3& p : points) {
      // Points become children in the order given, which is the order they are walked in, and the
      // group is added once they are in place.
      world.CreateObject("Point", &route->transform())->transform().SetPosition(p);
    }
    return route->AddComponent<WaypointGroup>();
  }

  // An on-screen movement stick, 240 pixels across, centred at `at` on a canvas of its own.
  OnScreenJoystick* AddStickAt(glm::vec2 at) {
    SceneObject* canvas = world.CreateObject("HUD");
    canvas->AddComponent<Canvas>();
    SceneObject* pad = world.CreateObject("Stick", &canvas->transform());
    auto* rect = pad->AddComponent<RectTransform>();
    // Both anchors sit in one corner of the canvas, so the position counts in pixels from there
    // and the size is taken as it is.
    rect->anchorMin = rect->anchorMax = {0, 0};
    rect->anchoredPosition = at;
    rect->sizeDelta = {240, 240};
    pad->AddComponent<Image>();
    auto* stick = pad->AddComponent<OnScreenJoystick>();
    pad->AddComponent<JoystickPad>();
    return stick;
  }

  // Turns the body and tilts the camera so the view looks at `target`.
  static void AimAt(Player& p, const glm::vec3& target) {
    // The camera is straight above the body's origin, so the turn below does not move the eye and
    // one reading is enough.
    const glm::vec3 eye = p.camera->transform().position();
    const glm::vec3 d = target - eye;
    // Yaw 0 looks along +Z and 90 along +X, hence x before z.
    const float yaw = glm::degrees(std::atan2(d.x, d.z));
    // Camera pitch grows downwards, so a target 1 m ahead and 1 m up gives -45.
    const float pitch = -glm::degrees(std::atan2(d.y, glm::length(glm::vec2(d.x, d.z))));
    p.object->transform().SetEulerAngles({0, yaw, 0});
    p.camera->transform().SetLocalEulerAngles({pitch, 0, 0});
  }

  // Draws gun `number` and waits until it is in hand.
  void Draw(Player& p, int number) {
    p.weapons->SelectWeaponNumber(number);
    Run(0.7f);
    // A failed ASSERT leaves only this helper; the calling test runs on.
    ASSERT_EQ(p.weapons->currentWeaponNumber(), number);
    ASSERT_FALSE(p.weapons->isSwitching());
  }

  void Run(float seconds) {
    // Rounds, because 0.7 s is 42 frames and a quotient a hair below that would lose one if cut
    // off.
    for (int i = 0; i < static_cast<int>(std::lround(seconds / kFrame)); ++i) world.Step();
  }

  World world;
  PreferenceStore* prefs = nullptr;
  std::vector<std::string> events;
  int headShots = 0;
  std::vector<bool> buttonCalls;
  std::vector<std::string> hitObjects;
};

}  // namespace lw::test
