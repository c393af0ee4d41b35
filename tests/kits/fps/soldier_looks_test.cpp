/*
 * Exercises how a soldier looks and how that look follows its behaviour: leg swing, falling,
 * flinch, rifle kick, the awareness marker and the aiming telegraph. Small models are built by
 * hand from named parts, either on a bare object or on a real enemy, and a part animator is
 * attached once the parts exist. The tests then move, hurt or alert the owner, step the world, and
 * read back transforms and public fields. Timing is counted in fixed frames, so most limits are a
 * duration plus a small slack. The last test compares difficulty settings through the AI alone.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "platform/kits/fps/awareness_marker.h"
#include "platform/kits/fps/part_animator.h"
#include "platform/render/mesh_renderer.h"
#include "tests/kits/fps/fps_fixture.h"

namespace lw {
namespace {

// A model of the parts the animator knows: the body pivot at the feet, legs at the hips, a
// rifle carried low.
struct Dummy {
  // AddParts fills only body, leftLeg and rifle. AddDummy sets root and animator as well; when the
  // parts hang on an enemy those two stay null and the test keeps its own animator pointer.
  SceneObject* root = nullptr;
  SceneObject* body = nullptr;
  SceneObject* leftLeg = nullptr;
  SceneObject* rifle = nullptr;
  PartAnimator* animator = nullptr;
};

class SoldierLooksTest : public test::FpsScene {
 protected:
  // Call this before adding the PartAnimator, as the callers here do, so that the parts are there
  // when it starts. The right leg is not kept in the Dummy; tests measure the left one.
  static void AddParts(World& world, SceneObject& root, Dummy& d) {
    d.body = world.CreateObject("Body", &root.transform());
    d.leftLeg = world.CreateObject("LeftLeg", &d.body->transform());
    d.leftLeg->transform().SetLocalPosition({-0.1f, 0.9f, 0});
    world.CreateObject("RightLeg", &d.body->transform())
        ->transform()
        .SetLocalPosition({0.1f, 0.9f, 0});
    d.rifle = world.CreateObject("Rifle", &d.body->transform());
    d.rifle->transform().SetLocalPosition({0.1f, 1.3f, 0.3f});
    d.rifle->transform().SetLocalEulerAngles({35, 0, 0});
  }

  Dummy AddDummy(const glm::vec3& at) {
    Dummy d;
    d.root = world.CreateObject("Dummy");
    // Placed before the animator is added, so the jump to the start position cannot count as
    // walking.
    d.root->transform().SetPosition(at);
    AddParts(world, *d.root, d);
    d.animator = d.root->AddComponent<PartAnimator>();
    return d;
  }

  // An awareness marker above the enemy's head: a frame and a fill bar 0.3 high.
  AwarenessMarker* AddMarker(test::Enemy& e) {
    SceneObject* marker = world.CreateObject("AwarenessMarker", &e.object->transform());
    marker->transform().SetLocalPosition({0, 2.2f, 0});
    world.CreateObject("Frame", &marker->transform())->AddComponent<MeshRenderer>();
    SceneObject* fill = world.CreateObject("Fill", &marker->transform());
    // The 0.3 height is the full bar. The marker test measures the fill against this number, so
    // change both together.
    fill->transform().SetLocalScale({0.1f, 0.3f, 0.1f});
    fill->AddComponent<MeshRenderer>();
    // Added last, when Frame and Fill already exist below it.
    return marker->AddComponent<AwarenessMarker>();
  }

  // Gives the pitch a sign, so that backward and forward swings can be compared: a reading of 350
  // becomes -10, while 20 stays 20.
  static float LegPitch(const Dummy& d) {
    const float x = d.leftLeg->transform().localEulerAngles().x;
    return x > 180.0f ? x - 360.0f : x;
  }
};

TEST_F(SoldierLooksTest, LegsSwingBothWaysGrowingWithSpeedAndSettleWhenStopped) {
  float previousSwing = -1.0f;
  // The speeds must rise, because each moving pass is compared with the one before. The standing
  // pass makes no such comparison and only replaces the starting -1.
  for (const float speed : {0.0f, 1.5f, 3.5f}) {
    SCOPED_TRACE(speed);
    Dummy d = AddDummy({0, 0, 0});
    float lowest = 0.0f, highest = 0.0f;
    for (int i = 0; i < 120; ++i) {
      // Moving speed * kFrame each frame makes the dummy travel at that speed; nothing else pushes
      // it.
      d.root->transform().Translate({0, 0, speed * kFrame}, false);
      world.Step();
      if (i < 30) continue;  // the measured speed settles first
      lowest = std::min(lowest, LegPitch(d));
      highest = std::max(highest, LegPitch(d));
    }
    // The smaller of the two directions counts. Extremes of -12 and 15 give 12, while a leg that
    // only ever goes forward leaves lowest at 0 and gives 0, which fails the check below.
    const float swing = std::min(-lowest, highest);
    if (speed == 0.0f) {
      EXPECT_LT(highest - lowest, 0.5f) << "standing still: no swing";
    } else {
      EXPECT_GT(swing, 5.0f) << "forward and back";
      EXPECT_GT(swing, previousSwing) << "faster swings wider";
    }
    previousSwing = swing;
    Run(1.0f);  // stopped
    EXPECT_NEAR(LegPitch(d), 0.0f, 1.0f) << "legs together again";
    world.DestroyImmediate(d.root);
  }
}

TEST_F(SoldierLooksTest, FallTopplesTheBodyOverAboutASecondAndItStaysDown) {
  Dummy d = AddDummy({3, 0, 3});
  world.Step();
  EXPECT_GT(d.body->transform().up().y, 0.99f);
  d.animator->Fall();
  Run(0.5f);
  EXPECT_FALSE(d.animator->isDown());
  // Above 0.3 means tilted by less than about 73 degrees halfway through the fall.
  EXPECT_GT(d.body->transform().up().y, 0.3f) << "still on the way down";
  // This brings the total to 1.1 seconds since Fall, just past the second the fall takes.
  Run(0.6f);
  EXPECT_TRUE(d.animator->isDown());
  EXPECT_LT(std::abs(d.body->transform().up().y), 0.05f) << "lying flat";
  const glm::quat lying = d.body->transform().rotation();
  d.root->transform().Translate({0, 0, 2}, false);  // a nudge does not make it walk or rise
  Run(3.0f);
  EXPECT_TRUE(d.animator->isDown());
  // The absolute value is needed because a quaternion and its negative are the same rotation. The
  // limit of 0.9999 allows a turn of about 1.6 degrees.
  EXPECT_GT(std::abs(glm::dot(d.body->transform().rotation(), lying)), 0.9999f) << "unchanged";
  // The pitch is local to the body, so it reads zero for legs together even with the body lying
  // down.
  EXPECT_NEAR(LegPitch(d), 0.0f, 0.5f);
}

// A body put back by a saved game lies as it fell, from its first frame: no standing up, no
// second fall, even when its template falls on start.
TEST_F(SoldierLooksTest, ABodyLaidDownLiesFlatAtOnceAndItsFallOnStartDoesNotReplay) {
  Dummy d = AddDummy({3, 0, 3});
  // Both the flag and LieDown come before the first frame, so the animator starts with a fall
  // requested on a body that is already down.
  d.animator->fallOnStart = true;
  d.animator->LieDown();
  EXPECT_TRUE(d.animator->isDown());
  EXPECT_LT(std::abs(d.body->transform().up().y), 0.05f) << "flat before the first frame";
  const glm::quat lying = d.body->transform().rotation();
  for (int i = 0; i < 90; ++i) {
    world.Step();
    // Checked on each frame rather than at the end, since a replayed fall would stand the body up
    // briefly and finish flat again.
    ASSERT_LT(std::abs(d.body->transform().up().y), 0.05f) << "frame " << i;
  }
  EXPECT_GT(std::abs(glm::dot(d.body->transform().rotation(), lying)), 0.9999f);
  EXPECT_GT(std::abs(glm::dot(d.rifle->transform().localRotation(),
                              glm::quat(glm::radians(glm::vec3(90, 0, 0))))),
            0.999f)
      << "the rifle dropped along the body";
}

// A standing soldier's pose stays the same frame after frame; a part someone else moved meanwhile
// (a saved game put back, a script) is still put back into it on the next frame.
TEST_F(SoldierLooksTest, APartMovedByOthersReturnsToThePoseWhileNothingElseChanges) {
  Dummy d = AddDummy({3, 0, 3});
  Run(0.5f);
  // The expected pose is read from the settled dummy, not from the values in AddParts, because the
  // animator decides where the parts go.
  const glm::quat rifleRotation = d.rifle->transform().localRotation();
  const glm::vec3 rifleAt = d.rifle->transform().localPosition();
  const glm::quat legRotation = d.leftLeg->transform().localRotation();
  // Rotation and position are disturbed in separate passes. An animator that noticed only one kind
  // of change would pass one and fail the other.
  for (const bool moveRotation : {true, false}) {
    SCOPED_TRACE(moveRotation ? "turned" : "moved");
    if (moveRotation) {
      d.rifle->transform().SetLocalEulerAngles({-20, 10, 0});
      d.leftLeg->transform().SetLocalEulerAngles({30, 0, 0});
    } else {
      d.rifle->transform().SetLocalPosition(rifleAt + glm::vec3(0.5f, 0, 0));
    }
    world.Step();
    // Exact equality after a single frame: the same pose is written back, not approached
    // gradually.
    EXPECT_EQ(d.rifle->transform().localRotation(), rifleRotation);
    EXPECT_EQ(d.rifle->transform().localPosition(), rifleAt);
    EXPECT_EQ(d.leftLeg->transform().localRotation(), legRotation);
  }
}

TEST_F(SoldierLooksTest, AHitFlinchesTheTorsoAndEachShotKicksTheRifle) {
  test::Player player = AddPlayer({0, 0, 5});
  // The soldier will shoot at the player, who has to stay alive as a target.
  player.health->invulnerable = true;
  test::Enemy soldier = AddEnemy("Soldier", {0, 0, 0});
  soldier.ai->standWatch = true;
  Dummy parts;
  AddParts(world, *soldier.object, parts);
  // Made before the animator is added, like the other parts. The rifle hangs on the body here, not
  // on the torso, so the flinch does not carry it along.
  SceneObject* torso = world.CreateObject("Torso", &parts.body->transform());
  auto* animator = soldier.object->AddComponent<PartAnimator>();
  world.Step();
  const glm::quat rest = torso->transform().localRotation();

  soldier.damage->ApplyDamage(10.0f);
  world.Step();
  EXPECT_GT(animator->flinchAmount, 0.5f);
  EXPECT_LT(std::abs(glm::dot(torso->transform().localRotation(), rest)), 0.999f) << "leans";
  Run(1.0f);
  // Exactly zero, so the flinch has to finish and not merely fade towards nothing.
  EXPECT_EQ(animator->flinchAmount, 0.0f);
  EXPECT_GT(std::abs(glm::dot(torso->transform().localRotation(), rest)), 0.99999f) << "upright";

  // Hurt, it is alerted and shoots; each shot throws the rifle back.
  const int shots = soldier.ai->shotsFired;
  // Stops at the first new shot, or gives up after 120 frames and lets the assertion below report
  // it.
  for (int i = 0; i < 120 && soldier.ai->shotsFired == shots; ++i) world.Step();
  ASSERT_EQ(soldier.ai->shotsFired, shots + 1);
  world.Step();  // whichever of the two runs first in a frame
  EXPECT_GT(animator->kickAmount, 0.5f);
  // This wait has to be shorter than the gap between shots, or the next kick would be seen instead
  // of the end of this one.
  Run(0.45f);
  EXPECT_EQ(animator->kickAmount, 0.0f);
}

TEST_F(SoldierLooksTest, MarkerFillsWithAwarenessFromYellowToRedAndSinksOutOfSight) {
  struct Case {
    const char* what;
    float inSightSeconds;  // then the player steps behind a wall
    bool alerted;
  };
  for (const Case c : {Case{"seen long enough", 4.0f, true}, Case{"a glimpse", 0.3f, false}}) {
    SCOPED_TRACE(c.what);
    AddPlayer({0, 0, 10});
    test::Enemy soldier = AddEnemy("Soldier", {0, 0, 0});  // faces +Z, the player
    soldier.ai->standWatch = true;
    // With both ranges at zero the soldier only watches, so awareness and alertness change without
    // any shooting.
    soldier.ai->attackRange = 0.0f;  // watches, does not shoot
    soldier.ai->shootingRange = 0.0f;
    AwarenessMarker* marker = AddMarker(soldier);
    Transform* fillPart = soldier.object->transform().Find("AwarenessMarker/Fill");
    ASSERT_NE(fillPart, nullptr);
    SceneObject* fill = &fillPart->gameObject();
    world.Step();
    world.Step();
    EXPECT_GT(soldier.ai->awareness, 0.0f);
    EXPECT_FALSE(soldier.ai->alerted) << "noticing takes time";
    EXPECT_TRUE(marker->shown);

    float last = 0.0f;
    float alertedAt = -1.0f;
    for (int i = 0; i < static_cast<int>(c.inSightSeconds / kFrame); ++i) {
      world.Step();
      EXPECT_GE(soldier.ai->awareness, last) << "rises while in sight";
      last = soldier.ai->awareness;
      // An alerted soldier shows a full bar whatever its awareness says; until then the bar
      // follows awareness directly.
      EXPECT_FLOAT_EQ(marker->level, soldier.ai->alerted ? 1.0f : soldier.ai->awareness);
      // Keeps only the first alerted frame. The index leaves out the two frames stepped earlier
      // and the current one, so the time reads three frames early and the check below needs its
      // slack.
      if (soldier.ai->alerted && alertedAt < 0.0f) alertedAt = static_cast<float>(i) * kFrame;
    }
    EXPECT_EQ(soldier.ai->alerted, c.alerted);
    if (c.alerted) {
      EXPECT_GE(alertedAt, soldier.ai->noticeSeconds - 0.05f) << "not before noticeSeconds";
      EXPECT_FLOAT_EQ(marker->color().g, marker->alertedColor.g) << "red when alerted";
      EXPECT_NEAR(fill->transform().localScale().y, 0.3f, 1e-4f) << "full";
    } else {
      EXPECT_GT(marker->color().g, 0.5f) << "still yellowish";
      // A glimpse must leave the bar below 0.18, which is 60 percent of its full 0.3.
      EXPECT_LT(fill->transform().localScale().y, 0.3f * 0.6f) << "part full";
    }

    // Stands at z 5, between the soldier at 0 and the player at 10, and cuts the line of sight.
    AddBox("Wall", {0, 1.5f, 5}, {6, 3, 0.5f});
    Run(4.0f);
    if (c.alerted) {
      EXPECT_TRUE(marker->shown) << "an alerted soldier stays alerted";
    } else {
      EXPECT_EQ(soldier.ai->awareness, 0.0f) << "forgotten out of sight";
      EXPECT_FALSE(marker->shown);
    }
    for (SceneObject* o : world.AllObjects()) {
      // Only parentless objects are destroyed; the floor, which this test did not make, stays for
      // the next case.
      if (o->name() != "Floor" && !o->transform().parent()) world.DestroyImmediate(o);
    }
  }
}

TEST_F(SoldierLooksTest, RifleComesUpAndNoShotComesBeforeTheTelegraph) {
  test::Player player = AddPlayer({0, 0, 6});
  test::Enemy soldier = AddEnemy("Soldier", {0, 0, 0});
  soldier.ai->standWatch = true;
  soldier.ai->runSpeed = 0.0f;  // stays where it is when the line is lost
  Dummy parts;
  AddParts(world, *soldier.object, parts);
  auto* animator = soldier.object->AddComponent<PartAnimator>();
  // Alerting directly skips the noticing stage, so the time measured below is aiming alone.
  soldier.ai->Alert();

  float firstShotAt = -1.0f;
  bool telegraphed = false;
  for (int i = 0; i < 180 && firstShotAt < 0.0f; ++i) {
    world.Step();
    if (soldier.ai->shotsFired > 0) {
      // The frame has already run, so a shot in the first one counts as one kFrame, not zero.
      // Leaving here also skips the health check, since this shot may have hit.
      firstShotAt = static_cast<float>(i + 1) * kFrame;
      break;
    }
    EXPECT_EQ(player.health->hitPoints, 100.0f) << "no hit before the first shot";
    // Stays true once seen, as the telegraph may be over by the frame of the shot.
    telegraphed = telegraphed || soldier.ai->telegraphing;
  }
  EXPECT_TRUE(telegraphed);
  EXPECT_GE(firstShotAt, soldier.ai->aimSeconds - 1e-3f);
  EXPECT_LT(firstShotAt, soldier.ai->aimSeconds + 0.1f) << "and then it does shoot";
  EXPECT_NEAR(animator->aimAmount, 1.0f, 1e-4f) << "rifle up by the time it fires";

  // Out of sight and back: it aims again before shooting again.
  AddBox("Wall", {0, 1.5f, 3}, {6, 3, 0.5f});
  Run(1.0f);
  EXPECT_FALSE(soldier.ai->aiming);
  const int shots = soldier.ai->shotsFired;
  world.DestroyImmediate(world.FindByName("Wall"));
  // At four fifths of the aiming time it must be telegraphing but not yet shooting. A soldier that
  // resumed its old aim would already have fired.
  Run(soldier.ai->aimSeconds * 0.8f);
  EXPECT_EQ(soldier.ai->shotsFired, shots);
  EXPECT_TRUE(soldier.ai->telegraphing);
  // Covers the remaining fifth as long as aimSeconds is below about two seconds.
  Run(0.4f);
  EXPECT_GT(soldier.ai->shotsFired, shots);
}

// The difficulty keys as the menu's easiest and hardest rows write them.
TEST_F(SoldierLooksTest, EasiestTierNoticesLaterAimsLongerAndHitsLessThanHardest) {
  struct Tier {
    const char* name;
    // These are the settings; the three fields below are measured, with 0 meaning not seen yet.
    float notice, aim, accuracy;
    float noticedAt = 0, firstShotAt = 0, hitShare = 0;
  };
  std::vector<Tier> tiers = {{"Recruit", 1.8f, 1.4f, 0.3f}, {"Veteran", 0.45f, 0.4f, 0.7f}};
  for (Tier& t : tiers) {
    SCOPED_TRACE(t.name);
    // Set before the soldier is created. The second tier overwrites the same keys, so nothing
    // carries over from the first.
    prefs->SetFloat("enemySoldierNoticeSeconds", t.notice);
    prefs->SetFloat("enemySoldierAimSeconds", t.aim);
    prefs->SetFloat("enemySoldierAccuracy", t.accuracy);
    test::Player player = AddPlayer({0, 0, 4});
    player.health->invulnerable = true;
    test::Enemy soldier = AddEnemy("Soldier", {0, 0, 0});
    soldier.ai->standWatch = true;
    soldier.ai->fireInterval = 0.05f;  // many shots, for the hit share
    // Runs until 400 shots give a steady hit share, with 3600 frames as the limit. Counting from 1
    // keeps a recorded time from being 0, which stands for not seen yet.
    for (int i = 1; i <= 60 * 60 && soldier.ai->shotsFired < 400; ++i) {
      world.Step();
      if (soldier.ai->alerted && t.noticedAt == 0) t.noticedAt = static_cast<float>(i) * kFrame;
      if (soldier.ai->shotsFired > 0 && t.firstShotAt == 0)
        t.firstShotAt = static_cast<float>(i) * kFrame;
    }
    // Also guards the division below against zero shots.
    ASSERT_GT(soldier.ai->shotsFired, 0);
    t.hitShare =
        static_cast<float>(soldier.ai->hitsOnPlayer) / static_cast<float>(soldier.ai->shotsFired);
    world.DestroyImmediate(player.object);
    world.DestroyImmediate(soldier.object);
  }
  const Tier& easy = tiers[0];
  const Tier& hard = tiers[1];
  // The notice settings are 1.35 seconds apart, so a gap of 1 second leaves some room.
  EXPECT_GT(easy.noticedAt, hard.noticedAt + 1.0f);
  // Subtracting the moment of noticing leaves the aiming delay alone. The settings differ by 1
  // second there, and half of that is required.
  EXPECT_GT(easy.firstShotAt - easy.noticedAt, hard.firstShotAt - hard.noticedAt + 0.5f);
  // The accuracy settings are 0.4 apart; asking for 0.2 leaves room for chance in the shots.
  EXPECT_LT(easy.hitShare, hard.hitShare - 0.2f);
}

}  // namespace
}  // namespace lw
