/*
 * Plays the shooter kit as a whole, in two ways. One test puts a player against three patrolling
 * soldiers and shoots until the game's event stream reports them dead. The other writes templates
 * to a temporary folder, loads them through the component registry and checks that the fields,
 * references and callable methods of the built objects work. The first builds its actors through
 * the shared fixture, the second entirely from data.
 */
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/data/registry.h"
#include "platform/data/scene_loader.h"
#include "platform/kits/fps/registration.h"
#include "platform/nav/registration.h"
#include "platform/physics/registration.h"
#include "tests/kits/fps/fps_fixture.h"

namespace lw {
namespace {

using ArenaTest = test::FpsScene;

TEST_F(ArenaTest, PlayerClearsThreePatrollingSoldiers) {
  test::Player player = AddPlayer({0, 0, -12});
  // The soldiers may shoot back for as long as the fight lasts, and the player's death would end
  // the test early.
  player.health->invulnerable = true;
  int kills = 0;
  world.GetService<FpsGameLink>().onEnemyEvent.Add([&](int kind, SceneObject&) {
    // The same event carries other kinds as well, so they are filtered out before counting.
    if (kind == FpsGameLink::kEnemyKilled) ++kills;
  });
  // A Ref reads as null once its object is gone, so the loop below can tell the dead from the
  // living without a list of its own.
  std::vector<Ref<EnemyAI>> soldiers;
  for (int i = 0; i < 3; ++i) {
    // Gives x = -8, 0 and 8, side by side in front of the player.
    const float x = -8.0f + 8.0f * static_cast<float>(i);
    test::Enemy e = AddEnemy("Soldier" + std::to_string(i), {x, 0, 8});
    e.ai->walkOnPatrol = true;
    e.ai->route = AddRoute({{x, 0, 12}, {x + 3, 0, 8}});
    soldiers.push_back(e.ai);
  }
  Draw(player, 2);
  // Stops at the third kill, or after 3600 steps so that a fight which never ends fails instead of
  // hanging.
  for (int frame = 0; frame < 60 * 60 && kills < 3; ++frame) {
    for (const Ref<EnemyAI>& s : soldiers) {
      if (!s) continue;
      // Aims again on each frame because the target walks, and one unit above its feet to hit the
      // body.
      AimAt(player, s->transform().position() + glm::vec3(0, 1.0f, 0));
      // The result is ignored: Fire is called every frame, and a call that gives no shot is simply
      // tried again on the next.
      player.weapons->Fire();
      // One target per frame, the first still alive, so the fire stays on one soldier until it
      // falls.
      break;
    }
    world.Step();
  }
  EXPECT_EQ(kills, 3);
  for (const Ref<EnemyAI>& s : soldiers) EXPECT_EQ(s, nullptr);
}

// Designers build the player and enemies from templates; every kit field reads from scene data.
TEST(FpsTemplates, PlayerAndEnemyBuildFromTemplates) {
  // The process id in the name keeps test runs going on at the same time out of each other's
  // files.
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("lw_fps_templates_" + std::to_string(::getpid()));
  std::filesystem::create_directories(root / "templates");
  // The stream is a temporary, closed at the end of the statement, so the file is complete before
  // the loader reads it.
  std::ofstream(root / "templates/dog.json") << R"({"objects": [{
    "name": "Dog",
    "components": [
      {"type": "CapsuleCollider", "fields": {"radius": 0.3, "height": 0.8, "center": [0, 0.4, 0]}},
      {"type": "NavMeshAgent", "fields": {"speed": 5}},
      {"type": "EnemyDamage", "fields": {"hitPoints": 40, "bodyTemplate": {"template": "templates/body.json"}}},
      {"type": "EnemyAI", "fields": {"kind": "Dog", "biteRange": 1.5, "huntPlayer": true}}
    ],
    "children": [{"name": "Head", "position": [0, 0.7, 0.3],
                  "components": [{"type": "SphereCollider", "fields": {"radius": 0.15}}]}]
  }]})";
  // Named by the dog's bodyTemplate field, which is how one template refers to another.
  std::ofstream(root / "templates/body.json") << R"({"objects": [{"name": "DeadDog"}]})";
  // cameraRoot refers to the child by its id "cam", not by its name. The reference has to end up
  // at the child of the built copy.
  std::ofstream(root / "templates/player.json") << R"({"objects": [{
    "id": "player", "name": "Player", "tag": "Player",
    "components": [
      {"type": "CharacterController"},
      {"type": "PlayerHealth", "fields": {"maxHitPoints": 150, "hitPoints": 150}},
      {"type": "PlayerMovement", "fields": {"cameraRoot": {"ref": "cam"}, "walkSpeed": 5}},
      {"type": "BulletTime"},
      {"type": "PlayerPickup", "fields": {"reach": 2.5}},
      {"type": "WeaponManager", "fields": {"grenades": 5, "weapons": [
        {"name": "m1911", "bulletsPerMagazine": 9, "bulletsLeft": 9, "spareAmmo": 18,
         "fireRate": 4, "damage": 30, "range": 60, "pictureName": "pistol_icon"}]}}
    ],
    "children": [{"id": "cam", "name": "Camera", "position": [0, 1.6, 0]}]
  }]})";

  // The templates mix colliders, a navigation agent and the kit's own components, so all three
  // sets are registered before anything is loaded.
  ComponentRegistry registry;
  RegisterPhysics(registry);
  RegisterNavigation(registry);
  RegisterFps(registry);
  auto loader = ContentLoader::Create(root, registry);
  World world;
  world.scenes().SetBuildList({"Main"});
  world.scenes().LoadSceneNow("Main");
  std::vector<ContentError> errors;
  TemplateRef dogTemplate{loader->LoadTemplate("templates/dog.json", errors)};
  TemplateRef playerTemplate{loader->LoadTemplate("templates/player.json", errors)};
  // The message is evaluated only on failure, when the list has a front to read.
  ASSERT_TRUE(errors.empty()) << errors.front().ToString();

  // The quaternion takes w first, so this is no rotation.
  SceneObject* dog = Instantiate(dogTemplate, world, {2, 0, 0}, glm::quat(1, 0, 0, 0));
  SceneObject* player = Instantiate(playerTemplate, world, {0, 0, 0}, glm::quat(1, 0, 0, 0));
  ASSERT_NE(dog, nullptr);
  ASSERT_NE(player, nullptr);

  auto* ai = dog->GetComponent<EnemyAI>();
  // The data says "Dog" as text, and the registry turns it into the enum value.
  EXPECT_EQ(ai->kind, EnemyKind::Dog);
  EXPECT_EQ(ai->biteRange, 1.5f);
  EXPECT_TRUE(dog->GetComponent<EnemyDamage>()->bodyTemplate);
  auto* weapons = player->GetComponent<WeaponManager>();
  ASSERT_EQ(weapons->weapons.size(), 1u);
  EXPECT_EQ(weapons->weapons[0].pictureName, "pistol_icon");
  EXPECT_EQ(weapons->grenades, 5);
  EXPECT_EQ(player->GetComponent<PlayerMovement>()->cameraRoot.get()->name(), "Camera");
  // Reads 0 until a weapon is selected.
  EXPECT_EQ(registry.GetField(*weapons, "currentWeaponNumber"), Json(0));
  // A method that takes a number refuses a call without an argument and returns false.
  ASSERT_TRUE(registry.Call(*weapons, "SelectWeaponNumber", nullptr) == false)
      << "needs its number";
  // Weapon numbers start at 1, so this selects weapons[0].
  const Json one = 1;
  ASSERT_TRUE(registry.Call(*weapons, "SelectWeaponNumber", &one));
  // The switch takes time, so the new number is read after 40 steps.
  for (int i = 0; i < 40; ++i) world.Step();
  EXPECT_EQ(registry.GetField(*weapons, "currentWeaponNumber"), Json(1));
  // Read from the manager, this is the value of the weapon in hand, the 9 given in the template.
  EXPECT_EQ(registry.GetField(*weapons, "bulletsPerMagazine"), Json(9));
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace lw
