/*
 * Drives a player's weapon handling frame by frame and checks what the player would see and hear:
 * the scope zoom, look speed, recoil, muzzle flash, gun kick and sounds. The first fixture gives
 * the weapon manager a real camera and plain scene objects, so a test can call the manager,
 * advance the world and read the result from the camera or an object's active flag. The second
 * fixture compares the audio system's list of played sounds instead. Timing matters throughout: a
 * weapon has to be drawn before it can fire or scope, and effects are read either right after a
 * call or after enough simulated time to finish.
 */
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/kits/fps/grenade.h"
#include "platform/kits/fps/pickup.h"
#include "platform/media/audio.h"
#include "platform/render/camera.h"
#include "tests/kits/fps/fps_fixture.h"

namespace lw {
namespace {

// Turns the camera's local pitch into a signed angle, so that looking up reads as a negative
// number. A stored pitch of 356 becomes -4, while 10 stays 10; without this a small upward kick
// would look like a huge downward one.
float SignedPitch(const SceneObject& camera) {
  const float x = camera.transform().localEulerAngles().x;
  return x > 180.0f ? x - 360.0f : x;
}

// A player whose view is a real camera, with a model for the sniper and the rifle, a muzzle
// flash in the rifle, a scope overlay and a crosshair.
class WeaponFeelTest : public test::FpsScene {
 protected:
  // The player is made in the initializer list because the body hangs the camera, models and
  // overlay on it. All of this happens before the first world step, so the weapon manager finds
  // its references already set when it starts.
  WeaponFeelTest() : player(AddPlayer({0, 0, 0})) {
    camera = player.camera->AddComponent<Camera>();
    camera->fieldOfView = 60.0f;
    overlay = world.CreateObject("ScopeOverlay");
    player.weapons->scopeOverlay = overlay;
    crosshair = world.CreateObject("Crosshair");
    player.weapons->crosshair = crosshair;
    // Both models are children of the camera object and so move with the view. The flash sits
    // under the rifle, which is why tests read its own active flag and not just the rifle's.
    sniperModel = world.CreateObject("SniperModel", &player.camera->transform());
    rifleModel = world.CreateObject("RifleModel", &player.camera->transform());
    flash = world.CreateObject("Flash", &rifleModel->transform());
    // The array counts from zero while weapon numbers count from one: index 5 is weapon 6, the
    // sniper, and index 1 is weapon 2, the rifle.
    player.weapons->weapons[5].model = sniperModel;
    player.weapons->weapons[1].model = rifleModel;
    player.weapons->weapons[1].muzzleFlash = flash;
    // A zoom of 0.15 seconds is over within the Run(0.2f) used below, yet is still under way after
    // a single step.
    player.weapons->scopeSeconds = 0.15f;
  }

  test::Player player;
  Camera* camera = nullptr;
  SceneObject* overlay = nullptr;
  SceneObject* crosshair = nullptr;
  SceneObject* sniperModel = nullptr;
  SceneObject* rifleModel = nullptr;
  SceneObject* flash = nullptr;
};

// The objects are created switched on, and the first step has to switch them off. Drawing weapon 6
// then shows only the sniper, and number 0 stands for empty hands.
TEST_F(WeaponFeelTest, StartHidesEveryModelFlashAndOverlayTheSceneLeftOn) {
  world.Step();
  EXPECT_FALSE(sniperModel->activeSelf());
  EXPECT_FALSE(rifleModel->activeSelf());
  EXPECT_FALSE(flash->activeSelf());
  EXPECT_FALSE(overlay->activeSelf());
  EXPECT_EQ(player.weapons->currentWeaponNumber(), 0);
  Draw(player, 6);
  EXPECT_TRUE(sniperModel->activeSelf());
  EXPECT_FALSE(rifleModel->activeSelf());
}

// The start weapon is set before the step in which the new player first runs, and no draw time
// passes: the switch is already over after that step. A number with no weapon behind it, such as
// 9, leaves the hands empty, so 0 is expected.
TEST_F(WeaponFeelTest, AStartWeaponIsInHandAndReadyOnTheFirstFrame) {
  struct Case {
    int startWeapon;
    int inHand;
  };
  for (const Case& c : {Case{2, 2}, Case{6, 6}, Case{9, 0}}) {
    SCOPED_TRACE(c.startWeapon);
    test::Player p = AddPlayer({3, 0, 0});
    p.weapons->startWeapon = c.startWeapon;
    world.Step();
    EXPECT_EQ(p.weapons->currentWeaponNumber(), c.inHand);
    EXPECT_FALSE(p.weapons->isSwitching());
    // Removes this case's player at once, so that it takes no part in the next case's step.
    world.DestroyImmediate(p.object);
  }
}

TEST_F(WeaponFeelTest, ScopeEasesTheViewInHidesTheGunAndSlowsLookThenBackOut) {
  Draw(player, 6);
  player.weapons->ToggleScope();
  world.Step();
  EXPECT_GT(camera->fieldOfView, 15.0f);
  EXPECT_LT(camera->fieldOfView, 60.0f) << "eases, does not jump";
  // Being scoped means the zoom has finished, not that it was asked for. The gun, overlay and
  // crosshair change over at that same moment on the way in.
  EXPECT_FALSE(player.weapons->isScoped());
  EXPECT_TRUE(sniperModel->activeSelf()) << "the gun stays until the zoom is done";
  Run(0.2f);
  EXPECT_FLOAT_EQ(camera->fieldOfView, 15.0f);
  EXPECT_TRUE(player.weapons->isScoped());
  EXPECT_FALSE(sniperModel->activeSelf());
  EXPECT_TRUE(overlay->activeSelf());
  EXPECT_FALSE(crosshair->activeSelf()) << "the scope's reticle replaces the crosshair";
  // Look speed follows the ratio of the tangents of the half angles, not the ratio of the angles.
  // For 15 against 60 degrees that is tan(7.5) / tan(30), about 0.132 / 0.577 = 0.228, where the
  // plain ratio would give 0.25.
  const float expected = std::tan(glm::radians(7.5f)) / std::tan(glm::radians(30.0f));
  EXPECT_NEAR(player.movement->lookScale, expected, 1e-4f);

  player.weapons->ToggleScope();
  // The way out is not a mirror of the way in: one step is enough to drop the overlay and bring
  // back the gun and crosshair, while the field of view still needs its easing time to return to
  // 60.
  world.Step();
  EXPECT_FALSE(player.weapons->isScoped());
  EXPECT_FALSE(overlay->activeSelf()) << "the overlay goes at once";
  EXPECT_TRUE(crosshair->activeSelf());
  EXPECT_TRUE(sniperModel->activeSelf());
  Run(0.2f);
  EXPECT_FLOAT_EQ(camera->fieldOfView, 60.0f);
  EXPECT_FLOAT_EQ(player.movement->lookScale, 1.0f);
}

// The stored preference is picked up while the game runs, within a step of being set. The sniper's
// 15 degrees are meant for a 60 degree view, so at 90 the zoom becomes 15 * 90 / 60 = 22.5.
TEST_F(WeaponFeelTest, AChosenFieldOfViewIsTheViewAndTheScopeNarrowsItByTheSameShare) {
  prefs->SetInt("fieldOfView", 90);
  Draw(player, 6);
  world.Step();
  EXPECT_FLOAT_EQ(camera->fieldOfView, 90.0f);
  player.weapons->ToggleScope();
  Run(0.3f);
  ASSERT_TRUE(player.weapons->isScoped());
  EXPECT_FLOAT_EQ(camera->fieldOfView, 15.0f * 90.0f / 60.0f) << "the gun's zoom is for 60";
  player.weapons->ToggleScope();
  Run(0.3f);
  EXPECT_FLOAT_EQ(camera->fieldOfView, 90.0f);
  prefs->SetInt("fieldOfView", 500);  // kept in range
  world.Step();
  EXPECT_FLOAT_EQ(camera->fieldOfView, 90.0f);
  // With the key gone the manager must stop writing the preferred view, or the 70 set by hand here
  // would be overwritten in the next step.
  prefs->DeleteKey("fieldOfView");
  camera->fieldOfView = 70.0f;
  world.Step();
  EXPECT_FLOAT_EQ(camera->fieldOfView, 70.0f) << "no choice leaves the camera's own";
}

TEST_F(WeaponFeelTest, ScopedLookTurnsLessForTheSameMouseMove) {
  Input& input = world.GetService<Input>();
  Draw(player, 6);
  // Measures the turn caused by one step of mouse movement. The axis goes back to 0 before the
  // second step, so only the first one turns the player; both steps fall inside the measured span.
  auto yawFor = [&] {
    const float before = player.object->transform().eulerAngles().y;
    input.InjectAxis("Mouse X", 1.0f);
    world.Step();
    input.InjectAxis("Mouse X", 0.0f);
    world.Step();
    return player.object->transform().eulerAngles().y - before;
  };
  const float normal = yawFor();
  // Uses the held form of the scope, with ScopeDown and ScopeUp as the button's press and release,
  // where other tests use the toggle. At a look scale of about 0.228 the 2 degree turn shrinks to
  // about 0.46.
  player.weapons->ScopeDown();
  Run(0.2f);
  const float scoped = yawFor();
  EXPECT_NEAR(normal, 2.0f, 1e-3f);
  EXPECT_NEAR(scoped, normal * player.movement->lookScale, 1e-3f);
  EXPECT_LT(scoped, normal * 0.5f);
  player.weapons->ScopeUp();
  Run(0.2f);
  EXPECT_FALSE(player.weapons->isScoped());
}

// Tries both ways of scoping on a gun without a scope, then lowers a real scope first by switching
// weapons and then by reloading.
TEST_F(WeaponFeelTest, OnlyScopedGunsZoomAndSwitchingOrReloadingLowersTheScope) {
  Draw(player, 2);
  player.weapons->ToggleScope();
  player.weapons->ScopeDown();
  Run(0.3f);
  EXPECT_FLOAT_EQ(camera->fieldOfView, 60.0f) << "a rifle has no scope";
  EXPECT_FALSE(player.weapons->isScoped());
  // Lets go of the held button, so that only the toggle is at work once the sniper is out.
  player.weapons->ScopeUp();

  Draw(player, 6);
  player.weapons->ToggleScope();
  Run(0.2f);
  ASSERT_TRUE(player.weapons->isScoped());
  // The scope drops as soon as the switch is asked for, while the sniper is still being put away.
  // The 0.2 seconds cover the zoom back to 60, and the further 0.5 cover the rest of the switch.
  player.weapons->SelectWeaponNumber(2);
  world.Step();
  EXPECT_FALSE(overlay->activeSelf());
  Run(0.2f);
  EXPECT_FLOAT_EQ(camera->fieldOfView, 60.0f);
  Run(0.5f);
  EXPECT_TRUE(rifleModel->activeSelf());
  EXPECT_FALSE(sniperModel->activeSelf());
  Draw(player, 6);
  Run(0.2f);
  EXPECT_FALSE(player.weapons->isScoped()) << "the toggle does not carry over a switch";

  // A held scope comes back once the reload is done; a toggled one would not.
  player.weapons->currentWeapon()->bulletsLeft = 1;
  player.weapons->ScopeDown();
  Run(0.2f);
  player.weapons->Reload();
  Run(0.2f);
  EXPECT_FALSE(player.weapons->isScoped());
  EXPECT_FLOAT_EQ(camera->fieldOfView, 60.0f);
  // Long enough for the reload to end and for the zoom to run again, since the button was never
  // released.
  Run(2.0f);
  EXPECT_TRUE(player.weapons->isScoped());
}

// Disabling the component has to undo its temporary changes inside the call, as no step runs
// before the checks. That covers the zoom, the look scale, the overlay and the part of the recoil
// that has not settled yet.
TEST_F(WeaponFeelTest, SwitchingThePlayerOffPutsTheViewBackAtOnce) {
  Draw(player, 6);
  // The aim point is level with the eye, so the pitch before the shot is 0 and any kick left
  // behind would show up directly.
  AimAt(player, {0, 1.6f, 20});
  player.weapons->ToggleScope();
  Run(0.2f);
  ASSERT_TRUE(player.weapons->Fire());
  ASSERT_GT(player.weapons->recoilKick(), 0.0f);
  player.weapons->SetEnabled(false);
  EXPECT_FLOAT_EQ(camera->fieldOfView, 60.0f);
  EXPECT_FLOAT_EQ(player.movement->lookScale, 1.0f);
  EXPECT_FALSE(overlay->activeSelf());
  EXPECT_NEAR(SignedPitch(*player.camera), 0.0f, 1e-3f) << "the kick is taken back";
  player.weapons->SetEnabled(true);
  Run(0.3f);
  EXPECT_FALSE(player.weapons->isScoped()) << "the toggle was dropped";
}

// Here the whole player object goes inactive instead of just the weapon component. The sniper
// model was hidden by the scope at that moment, so it must be shown again or the player would
// return holding an invisible gun.
TEST_F(WeaponFeelTest, PlayerSwitchedOffWhileScopedHasItsGunBackOnReturn) {
  Draw(player, 6);
  player.weapons->ToggleScope();
  Run(0.2f);
  ASSERT_FALSE(sniperModel->activeSelf());
  player.object->SetActive(false);
  EXPECT_FALSE(overlay->activeSelf());
  EXPECT_FLOAT_EQ(camera->fieldOfView, 60.0f);
  player.weapons->FireDown();  // buttons pressed meanwhile do nothing later
  player.weapons->ScopeDown();
  player.object->SetActive(true);
  Run(0.3f);
  EXPECT_TRUE(sniperModel->activeSelf());
  EXPECT_FALSE(player.weapons->isScoped());
  EXPECT_EQ(player.weapons->shotsFired(), 0);
}

// The scene may end in the middle of anything: zoomed in, kicked, the flash showing.
TEST_F(WeaponFeelTest, SceneEndsWhileScopedKickedAndFlashing) {
  player.weapons->weapons[5].muzzleFlash = flash;
  Draw(player, 6);
  player.weapons->ToggleScope();
  Run(0.2f);
  AimAt(player, {0, 1.6f, 20});
  // The zoom is complete and both the kick and the flash have just begun, with no step in between
  // to let them fade. Loading the scene then tears down the player, so nothing after this line may
  // use the fixture's object pointers.
  ASSERT_TRUE(player.weapons->Fire());
  world.scenes().LoadSceneNow("Main");
  EXPECT_EQ(world.FindFirst<WeaponManager>(), nullptr);
}

TEST_F(WeaponFeelTest, RecoilKicksTheViewUpAndSettlesBackKeepingThePlayersOwnAim) {
  struct Case {
    const char* what;
    int gun;
    float startPitch;   // negative is up
    float kickedPitch;  // right after the shot
  };
  // Pitches are in degrees. The pistol kicks by 2, so 0 becomes -2, and the sniper by 6, so 10
  // becomes 4. From -86 the sniper would reach -92 but is held at -89, a kick of just 3; settling
  // must give back those 3 and not the full 6, or the view would end below where it began.
  const Case cases[] = {
      {"pistol", 1, 0.0f, -2.0f},
      {"sniper", 6, 10.0f, 4.0f},
      {"near straight up: stops short of the top", 6, -86.0f, -89.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Draw(player, c.gun);
    player.camera->transform().SetLocalEulerAngles({c.startPitch, 0, 0});
    ASSERT_TRUE(player.weapons->Fire());
    EXPECT_NEAR(SignedPitch(*player.camera), c.kickedPitch, 1e-3f);
    Run(1.0f);
    EXPECT_NEAR(SignedPitch(*player.camera), c.startPitch, 1e-3f);
    // Compared exactly: the kick has to end at zero and not merely come close to it.
    EXPECT_EQ(player.weapons->recoilKick(), 0.0f);
  }

  // The player aims 3 degrees lower while the kick settles: that aim stays.
  Draw(player, 6);
  player.camera->transform().SetLocalEulerAngles({0, 0, 0});
  Run(1.5f);  // ready to fire again
  ASSERT_TRUE(player.weapons->Fire());
  world.Step();
  // Turns the camera by hand while part of the kick remains. Settling has to take away only its
  // own share, so the view ends at 3 and does not snap back to the pitch it had before the shot.
  player.camera->transform().Rotate({3.0f, 0, 0}, true);
  Run(1.0f);
  EXPECT_NEAR(SignedPitch(*player.camera), 3.0f, 1e-3f);
}

TEST_F(WeaponFeelTest, MuzzleFlashShowsBrieflyWithEachShot) {
  Draw(player, 2);
  AimAt(player, {0, 1.6f, 20});
  ASSERT_TRUE(player.weapons->Fire());
  EXPECT_TRUE(flash->activeSelf());
  world.Step();
  EXPECT_TRUE(flash->activeSelf()) << "seen for at least a frame";
  Run(0.1f);
  EXPECT_FALSE(flash->activeSelf());

  // Fires and switches straight away, so the flash has to go out even though its gun is being put
  // away.
  ASSERT_TRUE(player.weapons->Fire());
  player.weapons->SelectWeaponNumber(1);
  Run(0.4f);
  EXPECT_FALSE(flash->activeSelf());
  EXPECT_FALSE(rifleModel->activeSelf());
}

TEST_F(WeaponFeelTest, TheGunInViewKicksBackWithEachShotAndComesBackToRest) {
  // The model gets its own offset before the gun is drawn, so that a kick returning to the origin
  // instead of to this resting place would be caught.
  rifleModel->transform().SetLocalPosition({0.25f, -0.2f, 0.5f});
  Draw(player, 2);
  AimAt(player, {0, 1.6f, 20});
  const glm::vec3 rest = rifleModel->transform().localPosition();
  ASSERT_TRUE(player.weapons->Fire());
  // The kick is at its full value of 1 as soon as Fire returns, and the model has already moved
  // without a step.
  EXPECT_EQ(player.weapons->gunKick(), 1.0f);
  EXPECT_LT(rifleModel->transform().localPosition().z, rest.z - 0.02f) << "back towards the eye";
  EXPECT_GT(SignedPitch(*rifleModel), -10.0f);
  EXPECT_LT(SignedPitch(*rifleModel), -1.0f) << "muzzle tipped up";
  Run(0.5f);
  EXPECT_EQ(player.weapons->gunKick(), 0.0f);
  EXPECT_LT(glm::length(rifleModel->transform().localPosition() - rest), 1e-5f);
  EXPECT_NEAR(SignedPitch(*rifleModel), 0.0f, 1e-3f);

  // Put away mid-kick: it rests where it was placed for the next draw.
  ASSERT_TRUE(player.weapons->Fire());
  // Putting the gun away must restore the resting place inside the call; otherwise the kicked
  // position could be taken for the resting one later.
  player.weapons->SetEnabled(false);
  EXPECT_LT(glm::length(rifleModel->transform().localPosition() - rest), 1e-5f);
}

// Sounds go through the player's (or enemy's) AudioSource as one-shots.
class FpsSoundTest : public test::FpsScene {
 protected:
  static AudioClipPtr Clip(const char* name) { return AudioClip::Make(name, 0.3); }

  // Lists the sounds in the order played, each as clip@source, so that one comparison covers which
  // sound, from whom, how often and in what order. Without an audio system the list is empty.
  std::vector<std::string> Played() const {
    std::vector<std::string> out;
    if (const auto* audio = world.FindService<AudioSystem>()) {
      for (const PlayedSound& s : audio->played()) out.push_back(s.clip + "@" + s.source);
    }
    return out;
  }
};

TEST_F(FpsSoundTest, EachActionPlaysItsSoundFromTheRightSource) {
  struct Case {
    const char* what;
    std::function<void(test::Player&, test::Enemy&)> act;
    std::vector<std::string> expected;
  };
  // Some actions capture the fixture because they need Run to let time pass. The enemy case makes
  // the player invulnerable, so a hit adds no hurt sound and only the guard's shot is listed.
  const std::vector<Case> cases = {
      {"fire", [](test::Player& p, test::Enemy&) { p.weapons->Fire(); }, {"bang@Player"}},
      {"empty: a dry click, then the reload",
       [](test::Player& p, test::Enemy&) {
         p.weapons->currentWeapon()->bulletsLeft = 0;
         p.weapons->Fire();
       },
       {"click@Player", "reload@Player"}},
      {"empty, nothing spare, trigger held: one click per pull",
       [this](test::Player& p, test::Enemy&) {
         p.weapons->currentWeapon()->bulletsLeft = 0;
         p.weapons->currentWeapon()->spareAmmo = 0;
         p.weapons->FireDown();
         Run(0.2f);
       },
       {"click@Player"}},
      {"hurt", [](test::Player& p, test::Enemy&) { p.health->ApplyDamage(5.0f); }, {"ouch@Player"}},
      {"invulnerable: no hurt",
       [](test::Player& p, test::Enemy&) {
         p.health->invulnerable = true;
         p.health->ApplyDamage(5.0f);
       },
       {}},
      {"enemy shot: one every fireInterval, heard whether it hits or not",
       [this](test::Player& p, test::Enemy& e) {
         p.health->invulnerable = true;
         e.ai->SetEnabled(true);
         e.ai->Alert();
         Run(e.ai->aimSeconds + 0.5f);  // the rifle comes up first
       },
       {"pop@Guard"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::Player p = AddPlayer({0, 0, 0});
    p.object->AddComponent<AudioSource>()->playOnAwake = false;
    Weapon& pistol = p.weapons->weapons[0];
    pistol.fireSound = Clip("bang");
    pistol.emptySound = Clip("click");
    pistol.reloadSound = Clip("reload");
    p.health->hurtSound = Clip("ouch");
    test::Enemy e = AddEnemy("Guard", {0, 0, 5}, 180.0f);
    e.object->AddComponent<AudioSource>()->playOnAwake = false;
    e.ai->shotSound = Clip("pop");
    // The guard stays passive unless a case enables it, so its shots cannot mix with the sounds of
    // the other cases.
    e.ai->SetEnabled(false);
    // The player faces away from the guard, so its shots do not hit him.
    AimAt(p, {0, 1.6f, -20});
    Draw(p, 1);
    // Cleared after the draw, so that the comparison sees only what the action itself causes.
    world.GetService<AudioSystem>().ClearPlayed();
    c.act(p, e);
    EXPECT_EQ(Played(), c.expected);
    world.DestroyImmediate(p.object);
    if (e.object && !e.object->IsDestroyed()) world.DestroyImmediate(e.object);
  }
}

// Checks two sounds with different sources: the pickup is heard from the player, the explosion
// from the grenade object. The ammo lies at eye height two units ahead, straight in the line of
// aim.
TEST_F(FpsSoundTest, PickupAndGrenadeSounds) {
  test::Player p = AddPlayer({0, 0, 0});
  p.object->AddComponent<AudioSource>()->playOnAwake = false;
  p.pickup->pickUpSound = Clip("pickup");
  p.weapons->grenadeSound = Clip("boom");
  SceneObject* ammo = world.CreateObject("Ammo");
  ammo->transform().SetPosition({0, 1.6f, 2.0f});
  ammo->AddComponent<SphereCollider>()->isTrigger = true;
  ammo->AddComponent<Pickup>();
  Draw(p, 1);
  AimAt(p, {0, 1.6f, 10});
  world.Step();
  p.pickup->PickUp();
  p.pickup->PickUp();  // nothing left to take: no second sound
  world.Step();
  ASSERT_TRUE(p.weapons->ThrowGrenade());
  Run(3.5f);
  EXPECT_EQ(Played(), (std::vector<std::string>{"pickup@Player", "boom@Grenade"}));
}

TEST_F(FpsSoundTest, ASoundWithoutASourceIsADesignerErrorLoggedOnce) {
  LogCapture log;
  test::Player p = AddPlayer({0, 0, 0});
  p.weapons->weapons[0].fireSound = Clip("bang");
  Draw(p, 1);
  AimAt(p, {0, 1.6f, 20});
  // The pistol fires three times a second, one shot per 0.33 seconds, so a wait of 0.4 lets each
  // of the three shots go off. Three shots with a missing source must still leave just one log
  // line.
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(p.weapons->Fire()) << "the shot still goes off";
    Run(0.4f);
  }
  EXPECT_EQ(log.CountContaining("WeaponManager.audioSource is not set"), 1u);
  EXPECT_TRUE(Played().empty());
}

}  // namespace
}  // namespace lw
