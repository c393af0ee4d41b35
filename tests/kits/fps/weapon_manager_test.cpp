/*
 * Checks the rules of the weapon manager itself: numbering, switching, fire rate, magazines,
 * pellets and automatic fire. Each test builds its own player in the shared scene fixture, draws a
 * weapon and lets simulated time pass before reading the manager's counters. Shots are judged by
 * those counters and, where an enemy is present, by the hit points it loses.
 */
#include "platform/kits/fps/weapon_manager.h"

#include <gtest/gtest.h>

#include "tests/kits/fps/fps_fixture.h"

namespace lw {
namespace {

using WeaponManagerTest = test::FpsScene;

TEST_F(WeaponManagerTest, WeaponsAreNumberedFromOneInTheirOrder) {
  test::Player player = AddPlayer({0, 0, 0});
  const char* names[] = {"m1911", "ak47", "m4", "mp5", "shotgun", "sniper"};
  for (int n = 1; n <= 6; ++n) {
    SCOPED_TRACE(n);
    Draw(player, n);
    EXPECT_EQ(player.weapons->pictureName(), names[n - 1]);
    EXPECT_EQ(player.weapons->currentWeapon()->name, names[n - 1]);
    EXPECT_EQ(player.weapons->hasScope(), n == 6);
  }
  EXPECT_EQ(player.weapons->currentWeapon()->scopeFov, 15.0f);
  EXPECT_EQ(player.weapons->weapons[4].pellets, 8);
}

// Follows one switch along its timeline: at 0.25 seconds the old gun is still current, at 0.35 the
// new one is, and by 0.65 it is ready. The current number therefore changes in the middle of the
// switch, so it does not tell whether the gun can fire; isSwitching does.
TEST_F(WeaponManagerTest, SwitchingHolstersThenDrawsAndCannotFireMeanwhile) {
  test::Player player = AddPlayer({0, 0, 0});
  Draw(player, 1);
  player.weapons->SelectWeaponNumber(6);
  Run(0.25f);
  EXPECT_EQ(player.weapons->currentWeaponNumber(), 1) << "still holstering";
  EXPECT_FALSE(player.weapons->Fire());
  Run(0.1f);
  EXPECT_EQ(player.weapons->currentWeaponNumber(), 6) << "drawing";
  EXPECT_TRUE(player.weapons->isSwitching());
  Run(0.3f);
  EXPECT_FALSE(player.weapons->isSwitching());
  EXPECT_TRUE(player.weapons->Fire());
}

TEST_F(WeaponManagerTest, UnknownWeaponNumberChangesNothing) {
  test::Player player = AddPlayer({0, 0, 0});
  Draw(player, 2);
  for (int n : {0, 7, -1}) {
    player.weapons->SelectWeaponNumber(n);
    // Longer than a full switch, so a change that had been started by mistake would be visible by
    // now.
    Run(0.7f);
    EXPECT_EQ(player.weapons->currentWeaponNumber(), 2);
    EXPECT_FALSE(player.weapons->isSwitching());
  }
}

TEST_F(WeaponManagerTest, FireRateLimitsShotsAndAnEmptyMagazineReloadsFromSpare) {
  test::Player player = AddPlayer({0, 0, 0});
  Draw(player, 1);  // 3 shots a second, 7 a magazine, 35 spare
  AimAt(player, {0, 1.6f, 20});
  // Asks for a shot in each of 60 steps, but at three a second only those at about 0, 0.33 and
  // 0.67 seconds go off. That leaves 7 - 3 = 4 in the magazine.
  for (int i = 0; i < 60; ++i) {
    player.weapons->Fire();
    world.Step();
  }
  EXPECT_EQ(player.weapons->shotsFired(), 3);
  EXPECT_EQ(player.weapons->bulletsLeft(), 4);

  player.weapons->Reload();
  EXPECT_TRUE(player.weapons->isReloading());
  EXPECT_FALSE(player.weapons->Fire());
  Run(1.9f);
  EXPECT_EQ(player.weapons->bulletsLeft(), 4) << "two seconds to reload";
  Run(0.2f);
  EXPECT_EQ(player.weapons->bulletsLeft(), 7);
  // A reload tops up the magazine and keeps the rounds still in it: 7 - 4 = 3 are taken, and 35 -
  // 3 = 32 remain.
  EXPECT_EQ(player.weapons->spareAmmo(), 32);

  Weapon& gun = *player.weapons->currentWeapon();
  gun.bulletsLeft = 0;
  gun.spareAmmo = 2;
  Run(0.5f);
  EXPECT_FALSE(player.weapons->Fire()) << "click: starts a reload";
  Run(2.1f);
  EXPECT_EQ(gun.bulletsLeft, 2) << "only what was spare";
  EXPECT_EQ(gun.spareAmmo, 0);
}

TEST_F(WeaponManagerTest, ShotgunFiresAllItsPelletsWithOneShell) {
  test::Player player = AddPlayer({0, 0, 0});
  test::Enemy e = AddEnemy("Guard", {0, 0, 4});
  e.ai->SetEnabled(false);
  // Eight pellets of 15 do 120 damage, more than the usual 100 hit points. The larger pool keeps
  // the guard alive so the full sum can be read, 1000 - 120 = 880, and at four units all pellets
  // are expected to hit.
  e.damage->hitPoints = 1000.0f;
  Draw(player, 5);
  AimAt(player, {0, 1.0f, 4});
  ASSERT_TRUE(player.weapons->Fire());
  EXPECT_EQ(player.weapons->bulletsLeft(), 7);
  EXPECT_NEAR(e.damage->hitPoints, 1000.0f - 8 * 15.0f, 0.01f);
}

TEST_F(WeaponManagerTest, AutoFireShootsOnlyWithAnEnemyUnderTheCrosshair) {
  struct Case {
    const char* what;
    int isAutoShoot;  // -1: key absent
    bool aimAtEnemy;
    bool fires;
  };
  // Only the value 1 turns automatic fire on; a missing key and any other number count as off.
  const Case cases[] = {
      {"on, enemy in sight", 1, true, true},
      {"on, looking away", 1, false, false},
      {"off", 0, true, false},
      {"absent", -1, true, false},
      {"other value", 2, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The preferences outlive a case, so the key is removed first; otherwise the absent case would
    // still see the 0 left by the one before it.
    prefs->DeleteKey("isAutoShoot");
    if (c.isAutoShoot >= 0) prefs->SetInt("isAutoShoot", c.isAutoShoot);
    test::Player player = AddPlayer({0, 0, 0});
    AddBox("Crate", {-8, 1, 5}, {1, 2, 1});
    test::Enemy e = AddEnemy("Guard", {0, 0, 12});
    e.ai->SetEnabled(false);
    // This reference turns empty when the enemy is destroyed, which the rifle may bring about
    // during the run. It is tested before the damage component is read, and again before the enemy
    // is removed.
    const Ref<SceneObject> enemy = e.object;
    AimAt(player, c.aimAtEnemy ? glm::vec3(0, 1, 12) : glm::vec3(-8, 1, 5));
    Draw(player, 2);
    Run(0.5f);
    EXPECT_EQ(player.weapons->shotsFired() > 0, c.fires);
    EXPECT_EQ(!enemy || e.damage->hitPoints < 100.0f, c.fires);
    world.DestroyImmediate(player.object);
    if (enemy) world.DestroyImmediate(enemy.get());
  }
}

}  // namespace
}  // namespace lw
