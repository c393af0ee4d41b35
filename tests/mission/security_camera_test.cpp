/*
 * Drives one security camera from watching in green, through spotting the player, to being shot
 * down or restored as already destroyed. CameraTest adds the camera, its view cone and its enemies
 * to the mission that SecurityScene has already built. Tests act by moving the player, calling
 * DestroyCamera or firing a gun, then read the controller's parts, the manager's counter and
 * records, and the captured log. Waking and volume overlap need world frames between the act and
 * the check, while a hit is counted inside the call itself.
 */
#include <string>

#include <gtest/gtest.h>

#include "mission/camera_controller.h"
#include "mission/camera_event_handler.h"
#include "mission/my_game_manager.h"
#include "mission/objects_saver.h"
#include "mission/registration.h"
#include "platform/data/registry.h"
#include "platform/kits/fps/enemy_ai.h"
#include "platform/kits/fps/fps_game_link.h"
#include "platform/kits/fps/weapon_manager.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "tests/mission/security_fixture.h"

namespace lw::test {
namespace {

// A camera at (0, 2, 10) with its view cone on the floor in front of it, two enemies with brains,
// one without and an empty entry in its list.
class CameraTest : public SecurityScene {
 protected:
  CameraTest() {
    gm->totalCameras = 10;  // out of reach: the camera objective is not under test
    // The batch holds back waking until it closes at the end of the constructor, so the controller
    // first runs with its parts already assigned.
    World::LifecycleBatch batch(world);
    SceneObject* object = world.CreateObject("SecurityCamera");
    object->transform().SetPosition({0, 2, 10});
    object->AddComponent<BoxCollider>()->size = glm::vec3(0.5f);  // what the shots hit
    sweep = object->AddComponent<Animator>();
    marker = object->AddComponent<MinimapMarker>();
    saver = object->AddComponent<ObjectsSaver>();
    // Record() finds the saved entry by this same key.
    saver->key = "cam1";
    saver->isCamera = true;
    camera = object->AddComponent<CameraController>();

    SceneObject* intact = world.CreateObject("Model", &object->transform());
    intactRenderer = intact->AddComponent<MeshRenderer>();
    camera->obj_Camera = intact;
    camera->haloRed = world.CreateObject("HaloRed", &object->transform())->AddComponent<Light>();
    camera->haloRed->gameObject().SetActive(false);
    camera->haloGreen =
        world.CreateObject("HaloGreen", &object->transform())->AddComponent<Light>();
    camera->particleEffect = world.CreateObject("Smoke");
    // Starts off, like the red halo and the wreck, so a test that finds it on knows the camera
    // switched it.
    camera->particleEffect->SetActive(false);
    camera->destroyedCamera = world.CreateObject("Wreck");
    camera->destroyedCamera->SetActive(false);

    cone = world.CreateObject("ViewCone");
    // With a size of 4 the cone reaches 2 units around this point and covers z from 18 to 22; the
    // player's start at x = -50 is far outside.
    cone->transform().SetPosition(kViewAt);
    auto* volume = cone->AddComponent<BoxCollider>();
    volume->isTrigger = true;
    volume->size = glm::vec3(4.0f);
    alarm = cone->AddComponent<AudioSource>();
    // Tests play little more than a second of this 30-second clip, so its position cannot wrap to
    // zero and two readings can be compared directly.
    alarm->clip = AudioClip::Make("alarm", 30.0);
    alarm->loop = true;
    // The handler's links to the controller and the alarm are left unset here; the first test
    // checks that they have been filled in after a frame.
    camera->eventHandler = cone->AddComponent<CameraEventHandler>();

    for (const char* name : {"Guard1", "Guard2"}) {
      SceneObject* guard = world.CreateObject(name);
      guard->SetActive(false);  // brains that do not think: only the flag matters here
      brains.push_back(guard->AddComponent<EnemyAI>());
      camera->enemies.emplace_back(guard);
    }
    // The gap sits before the last entry, so the log counts also show that an empty entry does not
    // end the loop over the enemies.
    camera->enemies.emplace_back(nullptr);
    camera->enemies.emplace_back(world.CreateObject("Dummy"));
  }

  void WalkIntoView() {
    player->transform().SetPosition(kViewAt);  // the cone itself may be gone
    // The overlap with the cone is noticed during a frame, not by the move itself.
    Step();
  }
  const ObjectData* Record() const {
    // Gives the first entry with the key, or null when there is none. The pointer leads into the
    // manager's own list, so use it at once rather than keeping it.
    for (const ObjectData& d : gm->objData) {
      if (d.key == "cam1") return &d;
    }
    return nullptr;
  }

  inline static const glm::vec3 kViewAt{0.0f, 0.0f, 20.0f};

  // The world owns what these point to. The view cone goes when the camera is destroyed, so cone
  // and alarm must not be used after that.
  CameraController* camera = nullptr;
  Animator* sweep = nullptr;
  MinimapMarker* marker = nullptr;
  ObjectsSaver* saver = nullptr;
  MeshRenderer* intactRenderer = nullptr;
  SceneObject* cone = nullptr;
  AudioSource* alarm = nullptr;
  std::vector<EnemyAI*> brains;
};

TEST_F(CameraTest, WatchesInGreenWithTheAlarmOff) {
  Step();
  EXPECT_EQ(camera->anim.get(), sweep);
  EXPECT_EQ(camera->eventHandler->myController.get(), camera);
  EXPECT_EQ(camera->eventHandler->alertFX.get(), alarm);
  // The fixture never switches the alarm off, so finding it disabled shows that the camera's
  // start-up does.
  EXPECT_FALSE(alarm->enabled());
  EXPECT_FALSE(alarm->isPlaying());
  EXPECT_TRUE(camera->haloGreen->gameObject().activeSelf());
}

TEST_F(CameraTest, PlayerInViewTurnsItRedSoundsTheAlarmAndSetsTheEnemiesHunting) {
  Step();
  // Started after the first frame, so only messages from the sighting onwards are counted.
  LogCapture log;
  WalkIntoView();
  EXPECT_TRUE(camera->haloRed->gameObject().activeSelf());
  EXPECT_FALSE(camera->haloGreen->gameObject().activeSelf());
  EXPECT_TRUE(alarm->enabled());
  EXPECT_TRUE(alarm->isPlaying());
  for (EnemyAI* brain : brains) EXPECT_TRUE(brain->huntPlayer);
  // Three of the four entries hold an object and two of those have a brain, hence 3 and 2.
  EXPECT_EQ(log.CountContaining("enemy"), 3u);
  EXPECT_EQ(log.CountContaining("hunt"), 2u);

  // Leaving and coming back changes nothing and does not restart the alarm.
  Step(60);
  const float playedFor = alarm->time();
  // Sixty frames are about one second. The half-second floor gives the later comparison its force,
  // because a restarted alarm would read near zero.
  ASSERT_GT(playedFor, 0.5f);
  player->transform().SetPosition(kAway);
  Step();
  EXPECT_TRUE(camera->haloRed->gameObject().activeSelf());
  EXPECT_TRUE(alarm->isPlaying());
  WalkIntoView();
  EXPECT_GE(alarm->time(), playedFor);
}

// hitPoints counts hits: a camera starting at 0 falls to the second hit, at 1 or more to the first.
TEST_F(CameraTest, FallsToTheHitThatFindsItsHitPointsAboveZero) {
  struct Case {
    int startingHitPoints;
    int hitsToDestroy;
  };
  // From 0, the first hit only raises the value to 1 and the second finds it above zero, so two
  // are needed. From 1 or 3 the first hit already finds it above zero.
  for (const Case c : {Case{0, 2}, Case{1, 1}, Case{3, 1}}) {
    SCOPED_TRACE(c.startingHitPoints);
    // One camera serves all three cases, so its flag is cleared and the counter is compared with
    // its value before the case instead of with a fixed number.
    camera->isDestroyed = false;
    camera->hitPoints = c.startingHitPoints;
    const int countBefore = gm->camerasDestroyed;
    // Runs hitsToDestroy - 1 times: once in the first case and not at all in the other two.
    for (int hit = 1; hit < c.hitsToDestroy; ++hit) camera->DestroyCamera();
    EXPECT_FALSE(camera->isDestroyed);
    EXPECT_EQ(gm->camerasDestroyed, countBefore);
    camera->DestroyCamera();
    EXPECT_TRUE(camera->isDestroyed);
    EXPECT_EQ(gm->camerasDestroyed, countBefore + 1);
  }
}

TEST_F(CameraTest, DestroyedCameraShowsItsWreckAndIsRecorded) {
  camera->hitPoints = 1;
  Step();
  LogCapture log;
  camera->DestroyCamera();
  Step();
  EXPECT_TRUE(log.Contains("cm"));
  EXPECT_FALSE(sweep->enabled());
  EXPECT_TRUE(camera->particleEffect->activeSelf());
  EXPECT_TRUE(camera->destroyedCamera->activeSelf());
  EXPECT_FALSE(camera->haloRed->gameObject().activeSelf());
  EXPECT_FALSE(camera->haloGreen->gameObject().activeSelf());
  EXPECT_FALSE(intactRenderer->enabled());
  EXPECT_FALSE(camera->eventHandler) << "the view cone is gone";
  EXPECT_FALSE(marker->isActive);
  EXPECT_EQ(gm->camerasDestroyed, 1);
  // Ends the test when there is no record, since the next line reads through the pointer.
  ASSERT_NE(Record(), nullptr);
  EXPECT_TRUE(Record()->destroy);

  // Further hits only raise hitPoints.
  camera->DestroyCamera();
  camera->DestroyCamera();
  // The destroying hit leaves the value at 1 and the two later hits add one each, which gives 3.
  EXPECT_EQ(camera->hitPoints, 3);
  EXPECT_EQ(gm->camerasDestroyed, 1);
  EXPECT_EQ(log.CountContaining("cm"), 1u);

  // No view cone, no alerts.
  WalkIntoView();
  for (EnemyAI* brain : brains) EXPECT_FALSE(brain->huntPlayer);
}

TEST_F(CameraTest, RestoredAsDestroyedItIsNotCountedAgain) {
  gm->camerasDestroyed = 1;       // what the slot said
  camera->DestroyCamera(*saver);  // before its first frame, as a loading saver may
  Step();
  EXPECT_TRUE(camera->isDestroyed);
  EXPECT_FALSE(sweep->enabled());
  EXPECT_TRUE(camera->destroyedCamera->activeSelf());
  // Unlike a camera shot down in play, a restored one shows its wreck without the particle effect.
  EXPECT_FALSE(camera->particleEffect->activeSelf());
  EXPECT_FALSE(intactRenderer->enabled());
  EXPECT_FALSE(marker->isActive);
  EXPECT_FALSE(camera->eventHandler);
  EXPECT_EQ(gm->camerasDestroyed, 1);
  ASSERT_NE(Record(), nullptr);
  EXPECT_FALSE(Record()->destroy);
}

TEST_F(CameraTest, ThePlayersShotsHitTheCamera) {
  camera->hitPoints = 1;
  // Without spread the shot follows the view exactly, so the hit does not depend on chance.
  for (Weapon& w : weapons->weapons) w.spread = 0.0f;
  weapons->fpsCamera = fpsView;
  // The player's 0.4 and the view's local 1.6 add up to a height of 2, the same as the camera's.
  player->transform().SetPosition({0, 0.4f, 0});
  fpsView->transform().SetLocalPosition({0, 1.6f, 0});  // level with the camera, facing it
  weapons->SelectWeaponNumber(1);
  // Gives the selected gun about three quarters of a second to be drawn before it has to fire.
  Step(45);
  ASSERT_TRUE(weapons->Fire());
  // No frame passes between the shot and this check, so the hit must reach the camera inside
  // Fire().
  EXPECT_TRUE(camera->isDestroyed);
  EXPECT_EQ(gm->camerasDestroyed, 1);

  // A hit on something that is no camera is left to the kit.
  SceneObject* crate = world.CreateObject("Crate");
  // False means that no listener claimed the object.
  EXPECT_FALSE(FpsGameLink::HitObject(world, *crate));
  EXPECT_TRUE(FpsGameLink::HitObject(world, *camera->obj_Camera));
  EXPECT_EQ(camera->hitPoints, 2) << "a hit on a part of the camera counts";
}

// Another listener on the weapon's hits neither replaces the cameras' nor is replaced by them,
// and a camera that goes stops listening.
TEST_F(CameraTest, CamerasShareTheHitLinkWithOtherListeners) {
  // A world of its own keeps the fixture's camera out of the listener count.
  World other;
  other.scenes().SetBuildList({"Mission"});
  other.scenes().LoadSceneNow("Mission");
  int otherAsked = 0;
  // Returning false leaves the hit unclaimed, so the true result below has to come from a camera.
  other.GetService<FpsGameLink>().onHitObject.Add([&otherAsked](SceneObject&) {
    ++otherAsked;
    return false;
  });
  SceneObject* first = other.CreateObject("SecurityCamera1");
  auto* firstCamera = first->AddComponent<CameraController>();
  // Any value above zero will do: the first hit then brings the camera down.
  firstCamera->hitPoints = 5;
  SceneObject* second = other.CreateObject("SecurityCamera2");
  auto* secondCamera = second->AddComponent<CameraController>();
  secondCamera->hitPoints = 5;

  EXPECT_TRUE(FpsGameLink::HitObject(other, *second));
  EXPECT_EQ(firstCamera->hitPoints, 5) << "only the camera hit counts the hit";
  EXPECT_TRUE(secondCamera->isDestroyed);
  EXPECT_EQ(otherAsked, 1);

  other.DestroyImmediate(second);
  // The two left are the counting listener and the first camera's.
  EXPECT_EQ(other.GetService<FpsGameLink>().onHitObject.listenerCount(), 2u);
  EXPECT_TRUE(FpsGameLink::HitObject(other, *first));
  EXPECT_TRUE(firstCamera->isDestroyed);
}

TEST_F(CameraTest, MissingPartsAreReportedOnceWhenItWakesAndSkipped) {
  // Checked against the registry the scene loader uses, as the game installs it.
  ComponentRegistry registry;
  // The dispatcher is installed before the bare camera is created, so it is in place when that
  // camera wakes.
  RegisterMissionSecurity(registry);
  registry.InstallDispatcher(world);
  // Must begin before the batch closes, because the missing parts are reported on waking.
  LogCapture log;
  CameraController* bare = nullptr;
  {
    World::LifecycleBatch batch(world);
    bare = world.CreateObject("BareCamera")->AddComponent<CameraController>();
    bare->haloGreen = world.CreateObject("Green")->AddComponent<Light>();
    bare->destroyedCamera = world.CreateObject("BareWreck");
    bare->destroyedCamera->SetActive(false);
    bare->hitPoints = 1;
  }
  Step();
  bare->DestroyCamera();
  bare->AlertEnemies();
  // Thirty more frames would repeat the reports if they were made per frame; the counts below must
  // stay at 1.
  for (int i = 0; i < 30; ++i) Step();
  EXPECT_TRUE(bare->isDestroyed);
  EXPECT_TRUE(bare->destroyedCamera->activeSelf()) << "what is there is still switched";
  EXPECT_EQ(gm->camerasDestroyed, 1);
  for (const char* field : {"CameraController.haloRed", "CameraController.obj_Camera",
                            "CameraController.particleEffect", "CameraController.eventHandler"}) {
    EXPECT_EQ(log.CountContaining(std::string("\"BareCamera\": ") + field + " is not set"), 1u)
        << field;
  }
  // The green halo was assigned before the batch closed, so it is not missing when the camera
  // wakes.
  EXPECT_EQ(log.CountContaining("haloGreen"), 0u);
}

}  // namespace
}  // namespace lw::test
