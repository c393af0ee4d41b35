/*
 * Checks what the player sees of a fight: tracers, puffs, marks and flashes in the world, and hit
 * markers, damage arcs and a vignette on the HUD. The tests cause real shots, damage or
 * explosions, then count effect objects by name or read the HUD's state. Run lets time pass to
 * show that things go away again. Several effects live a fraction of a second, so they are counted
 * right after the event, and the loops that wait for one stop on the frame it happens.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/kits/fps/combat_effects.h"
#include "platform/kits/fps/combat_hud.h"
#include "platform/kits/fps/grenade.h"
#include "platform/render/mesh_renderer.h"
#include "tests/kits/fps/fps_fixture.h"

namespace lw {
namespace {

// The HUD's parts by hand: two markers, eight arcs and a vignette on a canvas.
class CombatFeedbackTest : public test::FpsScene {
 protected:
  CombatHud* AddHud() {
    SceneObject* canvas = world.CreateObject("CombatFeedback");
    canvas->AddComponent<Canvas>();
    auto* hud = canvas->AddComponent<CombatHud>();
    hud->hitMarker = world.CreateObject("HitMarker", &canvas->transform());
    hud->headShotMarker = world.CreateObject("HeadShotMarker", &canvas->transform());
    // The index is the direction: arc 0 is ahead and each next one is 45 degrees further
    // clockwise, so the order of adding matters.
    for (int i = 0; i < 8; ++i)
      hud->damageArcs.push_back(
          world.CreateObject("Arc" + std::to_string(i), &canvas->transform()));
    SceneObject* vignette = world.CreateObject("Vignette", &canvas->transform());
    hud->vignette = vignette->AddComponent<Image>();
    return hud;
  }

  int Count(const std::string& name) const {
    int n = 0;
    for (SceneObject* o : world.AllObjects()) {
      // Objects already destroyed can still be in the list, and counting them would make an
      // expired effect look alive.
      if (o->name() == name && !o->IsDestroyed()) ++n;
    }
    return n;
  }
};

TEST_F(CombatFeedbackTest, ShotsLeaveATracerAPuffAndAMarkEachGoneInItsTime) {
  test::Player player = AddPlayer({0, 0, 0});
  // Stands across the line of fire, so the shot has a surface to leave its puff and mark on.
  AddBox("Wall", {0, 1.5f, 10}, {10, 3, 0.5f});
  Draw(player, 2);
  AimAt(player, {0, 1.6f, 10});
  ASSERT_TRUE(player.weapons->Fire());
  // Counted without a step in between: the effects exist as soon as Fire returns.
  EXPECT_EQ(Count("Tracer"), 1);
  EXPECT_EQ(Count("ImpactPuff"), 1);
  EXPECT_EQ(Count("ImpactMark"), 1);
  EXPECT_EQ(Count("MuzzleFlash"), 0) << "the player's gun flashes its own";
  Run(0.1f);
  EXPECT_EQ(Count("Tracer"), 0);
  Run(0.5f);
  EXPECT_EQ(Count("ImpactPuff"), 0);
  EXPECT_EQ(Count("ImpactMark"), 1) << "marks stay a while";
  // 0.6 seconds have passed already, so a full mark time more is certain to outlast it.
  Run(CombatEffects::kMarkSeconds);
  EXPECT_EQ(Count("ImpactMark"), 0);

  // A soldier's shot: a flash at its muzzle and a tracer, hit or miss.
  test::Enemy soldier = AddEnemy("Soldier", {0, 0, 6}, 180.0f);
  soldier.ai->standWatch = true;
  soldier.ai->Alert();
  // Leaves at the first shot, while its flash and tracer are still there to count, and gives up
  // after 120 steps.
  for (int i = 0; i < 120 && soldier.ai->shotsFired == 0; ++i) world.Step();
  ASSERT_EQ(soldier.ai->shotsFired, 1);
  EXPECT_EQ(Count("MuzzleFlash"), 1);
  EXPECT_EQ(Count("Tracer"), 1);
  Run(0.1f);
  EXPECT_EQ(Count("MuzzleFlash"), 0);
}

TEST_F(CombatFeedbackTest, AHitShowsTheHitMarkerAHeadShotItsOwnAndAMissNeither) {
  struct Case {
    const char* what;
    float aimHeight;  // at the enemy 8 m ahead
    // Which marker is expected. A head shot shows its own marker in place of the usual one, so no
    // row has both set.
    bool hit, head;
  };
  const Case cases[] = {
      {"body", 1.0f, true, false},
      {"head", 1.7f, false, true},
      {"miss", 4.0f, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::Player player = AddPlayer({0, 0, 0});
    CombatHud* hud = AddHud();
    test::Enemy enemy = AddEnemy("Enemy", {0, 0, 8});
    // With its AI off the enemy neither walks out of the aim nor shoots back.
    enemy.ai->SetEnabled(false);
    Draw(player, 2);
    EXPECT_FALSE(hud->hitMarker->activeSelf());
    EXPECT_FALSE(hud->headShotMarker->activeSelf());
    AimAt(player, {0, c.aimHeight, 8});
    ASSERT_TRUE(player.weapons->Fire());
    // The markers react within the Fire call, before any step.
    EXPECT_EQ(hud->hitMarkerShown(), c.hit);
    EXPECT_EQ(hud->hitMarker->activeSelf(), c.hit);
    EXPECT_EQ(hud->headShotMarker->activeSelf(), c.head);
    Run(0.6f);
    EXPECT_FALSE(hud->hitMarker->activeSelf()) << "gone after a moment";
    EXPECT_FALSE(hud->headShotMarker->activeSelf());
    // Clears the case's objects so that the next one starts with one player, HUD and enemy. The
    // floor is kept, and children are passed over because they belong to a root that is destroyed.
    for (SceneObject* o : world.AllObjects()) {
      if (o->name() != "Floor" && !o->transform().parent()) world.DestroyImmediate(o);
    }
  }
}

TEST_F(CombatFeedbackTest, TheDamageArcPointsToTheShooterAndFollowsAsThePlayerTurns) {
  struct Case {
    const char* what;
    glm::vec3 from;  // the player stands at the origin facing +Z
    int arc;         // of 8, clockwise from ahead
  };
  // The arc is the clockwise angle over 45 degrees: right is 90 / 45 = 2, behind 180 / 45 = 4,
  // left 270 / 45 = 6, and (-7, 7) lies at 315 degrees, so 7.
  const Case cases[] = {
      {"ahead", {0, 1, 10}, 0}, {"right", {10, 1, 0}, 2},      {"behind", {0, 1, -10}, 4},
      {"left", {-10, 1, 0}, 6}, {"ahead-left", {-7, 1, 7}, 7},
  };
  test::Player player = AddPlayer({0, 0, 0});
  CombatHud* hud = AddHud();
  world.Step();
  EXPECT_EQ(hud->arcShown(), -1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    player.object->transform().SetEulerAngles({0, 0, 0});
    // Health is refilled so that the repeated hits do not add up over the cases.
    player.health->hitPoints = 100.0f;
    player.health->ApplyDamageFrom(5.0f, c.from);
    world.Step();
    EXPECT_EQ(hud->arcShown(), c.arc);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(hud->damageArcs[i]->activeSelf(), i == c.arc) << i;
    // Waits just past the arc's time, so the next case cannot pass on the arc of this one.
    Run(hud->arcSeconds + 0.1f);
    EXPECT_EQ(hud->arcShown(), -1) << "fades";
  }

  // Hit from the left, then the player turns to face the shooter: the arc comes round ahead.
  player.health->ApplyDamageFrom(5.0f, {-10, 1, 0});
  world.Step();
  EXPECT_EQ(hud->arcShown(), 6);
  // Facing -X now, with the shooter straight ahead. The HUD keeps the place the hit came from and
  // works out the angle again each frame; a stored angle would stay at 6.
  player.object->transform().SetEulerAngles({0, -90, 0});
  world.Step();
  EXPECT_EQ(hud->arcShown(), 0);

  // A soldier on the left shooting: the same arc, from the real shot.
  Run(hud->arcSeconds + 0.1f);
  player.object->transform().SetEulerAngles({0, 0, 0});
  test::Enemy soldier = AddEnemy("Soldier", {-6, 0, 0}, 90.0f);
  soldier.ai->standWatch = true;
  // Full accuracy keeps the wait for a hit short.
  soldier.ai->accuracy = 1.0f;
  soldier.ai->Alert();
  for (int i = 0; i < 600 && soldier.ai->hitsOnPlayer == 0; ++i) world.Step();
  ASSERT_GT(soldier.ai->hitsOnPlayer, 0);
  EXPECT_EQ(hud->arcShown(), 6);
}

TEST_F(CombatFeedbackTest, VignetteFlashesWithAHitAndStaysAtLowHealth) {
  test::Player player = AddPlayer({0, 0, 0});
  CombatHud* hud = AddHud();
  world.Step();
  // At full health and unhurt the image is switched off, not just transparent.
  EXPECT_EQ(hud->vignetteAlpha(), 0.0f);
  EXPECT_FALSE(hud->vignette->gameObject().activeSelf());
  player.health->ApplyDamage(10.0f);  // no direction: a flash, no arc
  world.Step();
  EXPECT_GT(hud->vignetteAlpha(), 0.2f);
  EXPECT_EQ(hud->arcShown(), -1);
  // The alpha reported by the HUD is the one that really reaches the image.
  EXPECT_FLOAT_EQ(hud->vignette->color.a, hud->vignetteAlpha());
  Run(1.0f);
  EXPECT_EQ(hud->vignetteAlpha(), 0.0f) << "healthy again: gone";
  player.health->ApplyDamage(75.0f);
  // 100 - 10 - 75 leaves 15. A second is long enough for the flash to fade, as shown above, so
  // what remains comes from the low health.
  Run(1.0f);
  EXPECT_GT(hud->vignetteAlpha(), 0.2f) << "15 of 100 left";
  EXPECT_TRUE(hud->vignette->gameObject().activeSelf());
}

TEST_F(CombatFeedbackTest, AThrownGrenadeIsSeenInFlightAndGoesOffInFlashFireAndDust) {
  test::Player player = AddPlayer({0, 0, 0});
  AimAt(player, {0, 3, 10});
  ASSERT_TRUE(player.weapons->ThrowGrenade());
  world.Step();
  auto* grenade = world.FindFirst<Grenade>();
  ASSERT_NE(grenade, nullptr);
  const auto* model = grenade->GetComponentInChildren<MeshRenderer>();
  ASSERT_NE(model, nullptr) << "a bare grenade gets a body";
  EXPECT_TRUE(model->isActiveAndEnabled());
  // Copied before time passes, to compare the body's flight along +Z, the direction of the throw.
  const glm::vec3 was = model->transform().position();
  Run(0.2f);
  EXPECT_GT(model->transform().position().z, was.z + 1.0f) << "the body flies with it";

  // Ends on the step that removes the grenade, when the flash of the explosion is still there to
  // count.
  for (int i = 0; i < 300 && world.FindFirst<Grenade>(); ++i) world.Step();
  EXPECT_EQ(world.FindFirst<Grenade>(), nullptr);
  EXPECT_EQ(Count("ExplosionFlash"), 1);
  EXPECT_EQ(Count("Fireball"), 1);
  EXPECT_GE(Count("Dust"), 3);
  // Dust is given its full time and a little more, by which the flash and fireball must be gone
  // too.
  Run(CombatEffects::kDustSeconds + 0.1f);
  EXPECT_EQ(Count("ExplosionFlash") + Count("Fireball") + Count("Dust"), 0);
}

TEST_F(CombatFeedbackTest, TheFireballGrowsAndTheFlashFades) {
  CombatEffects::Explosion(world, {0, 0.5f, 0}, 6.0f);
  world.Step();
  auto find = [&](const char* name) {
    for (SceneObject* o : world.AllObjects())
      if (o->name() == name) return o;
    // The cast gives both return statements the same type, which the lambda needs to deduce its
    // result.
    return static_cast<SceneObject*>(nullptr);
  };
  SceneObject* fireball = find("Fireball");
  ASSERT_NE(fireball, nullptr);
  // Size and glow are taken after the first step as the starting values for the comparison 0.3
  // seconds later.
  const float size = fireball->transform().localScale().x;
  const float glow = fireball->GetComponent<MeshRenderer>()->material.emissionColor.r;
  Run(0.3f);
  EXPECT_GT(fireball->transform().localScale().x, size * 2.0f);
  EXPECT_LT(fireball->GetComponent<MeshRenderer>()->material.emissionColor.r, glow);
}

}  // namespace
}  // namespace lw
