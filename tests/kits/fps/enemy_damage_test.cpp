/*
 * Checks how shots, head shots and blasts become lost hit points, kills, reports and bodies. The
 * tests draw and fire the player's weapons, drop a grenade or call the damage record directly,
 * then read the lists and counters that the fixture fills from the game link. A kill removes the
 * enemy's object, so a test that goes on stepping afterwards watches it through a Ref, which turns
 * null, and not through the plain pointer.
 */
#include "platform/kits/fps/enemy_damage.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/data/registry.h"
#include "platform/data/scene_loader.h"
#include "platform/kits/fps/grenade.h"
#include "tests/kits/fps/fps_fixture.h"

namespace lw {
namespace {

// Adds a content folder with a body template to the scene fixture.
class EnemyDamageTest : public test::FpsScene {
 protected:
  // The process id and the test name go into the folder name, so test runs side by side do not
  // share or delete each other's files.
  EnemyDamageTest()
      : root(std::filesystem::temp_directory_path() /
             ("lw_fps_" + std::to_string(::getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    std::filesystem::create_directories(root / "templates");
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before the loader reads it.
    std::ofstream(root / "templates/body.json") << R"({"objects": [{"name": "Body"}]})";
    loader = ContentLoader::Create(root, registry);
    body.value = loader->LoadTemplate("templates/body.json");
  }
  ~EnemyDamageTest() override { std::filesystem::remove_all(root); }

  std::filesystem::path root;
  ComponentRegistry registry;
  std::shared_ptr<ContentLoader> loader;
  TemplateRef body;
};

TEST_F(EnemyDamageTest, KillReportsSpawnAndDeathAndLeavesABodyWhereTheEnemyStood) {
  struct Case {
    const char* what;
    float aimHeight;
    bool headShot;
    // Four body shots of 25 use up the 100 hit points exactly; a head shot kills whatever is left,
    // so one is enough.
    int shotsToKill;
  };
  // The pistol does 25 a shot against 100 hit points.
  for (const Case& c : {Case{"body", 1.0f, false, 4}, Case{"head", 1.7f, true, 1}}) {
    SCOPED_TRACE(c.what);
    // Both cases run in one fixture, so the records of the first would be counted in the second.
    events.clear();
    headShots = 0;
    test::Player player = AddPlayer({0, 0, -10});
    player.health->invulnerable = true;
    test::Enemy e = AddEnemy("Guard", {1, 0, 0}, 90.0f);
    e.ai->SetEnabled(false);  // stands where it is shot
    e.damage->bodyTemplate = body;
    Draw(player, 1);
    ASSERT_EQ(events, std::vector<std::string>{"spawned Guard"});

    int shots = 0;
    // Turns null when the enemy's object goes, which the loop condition checks before reading
    // isDead.
    Ref<EnemyDamage> damage = e.damage;
    while (damage && !damage->isDead && shots < 10) {
      AimAt(player, {1, c.aimHeight, 0});
      // Fire returns false while the gun is not ready, so only real shots are counted and the loop
      // steps on until the next one.
      if (player.weapons->Fire()) ++shots;
      world.Step();
    }
    EXPECT_EQ(shots, c.shotsToKill);
    EXPECT_EQ(events, (std::vector<std::string>{"spawned Guard", "killed Guard"}));
    EXPECT_EQ(headShots, c.headShot ? 1 : 0);
    EXPECT_EQ(damage, nullptr) << "the enemy's object is gone";
    SceneObject* corpse = world.FindByName("Body");
    ASSERT_NE(corpse, nullptr);
    EXPECT_NEAR(glm::length(corpse->transform().position() - glm::vec3(1, 0, 0)), 0.0f, 1e-4f);
    EXPECT_NEAR(corpse->transform().eulerAngles().y, 90.0f, 0.01f);
    // A shot that lands on an enemy is not offered to the game's own hit hook.
    EXPECT_TRUE(hitObjects.empty());
    // The next case looks a body up by name and would find this one.
    world.DestroyImmediate(corpse);
    world.DestroyImmediate(player.object);
  }
}

TEST_F(EnemyDamageTest, ShotThatMissesEnemiesGoesToTheGame) {
  test::Player player = AddPlayer({0, 0, 0});
  AddBox("SecurityCamera", {0, 1.6f, 8}, {0.5f, 0.5f, 0.5f});
  Draw(player, 1);
  AimAt(player, {0, 1.6f, 8});
  ASSERT_TRUE(player.weapons->Fire());
  EXPECT_EQ(hitObjects, std::vector<std::string>{"SecurityCamera"});
}

TEST_F(EnemyDamageTest, HeadShotOnAnAlreadyDeadEnemyCountsOnce) {
  test::Enemy e = AddEnemy("Guard", {0, 0, 0});
  world.Step();
  // The three calls come without a step between them, so the dead enemy's object is still there to
  // be hit again and to be read at the end.
  e.damage->HeadShot();
  e.damage->HeadShot();  // a second pellet in the same frame
  e.damage->ApplyDamage(50.0f);
  EXPECT_EQ(headShots, 1);
  // Counts the kills alone, because the list also holds the spawn report from the first step.
  EXPECT_EQ(std::count(events.begin(), events.end(), "killed Guard"), 1);
  EXPECT_TRUE(e.damage->killedByHeadShot);
}

TEST_F(EnemyDamageTest, GrenadeHurtsWithinItsRadiusFallingOffWithDistance) {
  struct Case {
    float distance;
    // The loss is 120 * (1 - distance / 6): at 1.5 m it is 120 * 0.75 = 90, at 5.5 m it is 10, and
    // beyond 6 m nothing.
    float expectedLoss;  // of 100 hit points, from a 120 blast over 6 m
  };
  const Case cases[] = {{1.5f, 90.0f}, {3.0f, 60.0f}, {5.5f, 10.0f}, {6.5f, 0.0f}, {9.0f, 0.0f}};
  std::vector<test::Enemy> enemies;
  for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
    // Spread around the blast so nobody shelters behind anybody.
    const float angle = glm::radians(72.0f * static_cast<float>(i));
    const glm::vec3 at(std::sin(angle) * cases[i].distance, 0, std::cos(angle) * cases[i].distance);
    enemies.push_back(AddEnemy("Guard" + std::to_string(i), at));
    enemies.back().ai->SetEnabled(false);  // nobody shoots back
  }
  test::Player player = AddPlayer({0, 0, 4});
  SceneObject* thrown = world.CreateObject("Grenade");
  const Ref<Grenade> grenade = thrown->AddComponent<Grenade>();
  // The two runs end at 2.9 s and 3.1 s, so the blast has to fall between them.
  Run(2.9f);
  ASSERT_NE(grenade, nullptr);
  for (const test::Enemy& e : enemies) EXPECT_EQ(e.damage->hitPoints, 100.0f) << "fuse still lit";
  Run(0.2f);
  EXPECT_EQ(grenade, nullptr) << "gone with the blast";
  for (std::size_t i = 0; i < enemies.size(); ++i) {
    SCOPED_TRACE(cases[i].distance);
    EXPECT_NEAR(100.0f - enemies[i].damage->hitPoints, cases[i].expectedLoss, 0.01f);
  }
  // At 4 m a third of the blast is left, 40 points.
  EXPECT_NEAR(player.health->hitPoints, 100.0f - 120.0f / 3.0f, 0.01f) << "the thrower too";
}

TEST_F(EnemyDamageTest, ThrownGrenadeFliesLandsAndUsesUpOne) {
  test::Player player = AddPlayer({0, 0, 0});
  player.weapons->grenades = 1;
  AimAt(player, {0, 1.6f, 10});
  ASSERT_TRUE(player.weapons->ThrowGrenade());
  EXPECT_FALSE(player.weapons->ThrowGrenade()) << "none left";
  EXPECT_EQ(player.weapons->grenades, 0);
  auto* grenade = world.FindFirst<Grenade>();
  ASSERT_NE(grenade, nullptr);
  // Short enough that the fuse is still burning; after the blast the pointer would lead nowhere.
  Run(2.5f);
  const glm::vec3 at = grenade->transform().position();
  EXPECT_GT(at.z, 3.0f) << "thrown forward";
  EXPECT_NEAR(at.y, 0.05f, 0.05f) << "resting on the floor";
}

}  // namespace
}  // namespace lw
