/*
 * Plays the unlocking of machines, doors and keypad doors as a player would: walk in, hold the
 * button, wait, walk out. Entering registers a machine with the manager, holding fills the bar and
 * switches the view, and a full bar unlocks. A plain machine then completes its objective at once,
 * while a door first slides its parts. Other tests cover interrupted holds, the prerequisite
 * latch, overlapping volumes, restoring from a save and wrong data. Checks depend on exact frame
 * counts, so a change to the fill step or the frame time affects many of them.
 */
#include <gtest/gtest.h>

#include "mission/my_game_manager.h"
#include "mission/objective_machine.h"
#include "mission/objects_saver.h"
#include "mission/unlock_security_button.h"
#include "tests/mission/security_fixture.h"

namespace lw::test {
namespace {

// With the default step of 0.05 and a bar of 10, the 196th frame of holding fills it.
constexpr int kFramesToUnlock = 196;

using MachineTest = SecurityScene;

TEST_F(MachineTest, EnteringShowsTheButtonWithTheMachinePictureAndLeavingHidesIt) {
  // A count other than the default 10 shows that the bar takes its maximum from this machine.
  ObjectiveMachine* machine = AddMachine("Console", {0, 0, 0}, {.count = 7});
  Enter(*machine);
  EXPECT_TRUE(machine->isRegisteredToGM);
  EXPECT_EQ(gm->currentMachine.get(), machine);
  EXPECT_TRUE(unlockButton->gameObject().activeSelf());
  EXPECT_EQ(buttonImage->sprite.path, "Console.png");
  EXPECT_FLOAT_EQ(bar->maxValue(), 7.0f);

  Leave();
  EXPECT_FALSE(machine->isRegisteredToGM);
  EXPECT_FALSE(gm->currentMachine);
  EXPECT_FALSE(unlockButton->gameObject().activeSelf());
}

TEST_F(MachineTest, HoldingSwitchesToTheThirdPersonModelAtTheMachine) {
  ObjectiveMachine* machine = AddMachine("Console", {0, 0, 0});
  // Not zero, so the model's "State" value below can only have come from this machine.
  machine->animOffset = 2.0f;
  Enter(*machine);
  Hold(1);
  EXPECT_FALSE(InFirstPerson());
  EXPECT_TRUE(thirdPersonModel->activeSelf());
  EXPECT_TRUE(thirdPersonCam->activeSelf());
  EXPECT_EQ(thirdPersonModel->transform().position(),
            machine->thirdPersonPos->transform().position());
  EXPECT_NEAR(thirdPersonModel->transform().eulerAngles().y, 90.0f, 1e-3f);
  EXPECT_EQ(thirdPersonCam->transform().position(), machine->cameraPos->transform().position());
  EXPECT_FLOAT_EQ(model->GetFloat("State"), 2.0f);
  EXPECT_TRUE(bar->gameObject().activeSelf());
  // One held frame adds one step of 0.05.
  EXPECT_FLOAT_EQ(bar->value(), 0.05f);
  EXPECT_TRUE(machine->GetComponent<AudioSource>()->enabled()) << "the unlocking sound plays";
}

TEST_F(MachineTest, PlainMachineUnlocksOnTheFrameTheBarFillsAndCompletesItsObjective) {
  MachineSetup setup;
  // Objective 2 is the second entry, objectives[1], and its neighbour at position 0 must stay
  // untouched.
  setup.objectiveIndex = 2;
  ObjectiveMachine* machine = AddMachine("Console", {0, 0, 0}, setup);
  machine->isSpawnEnemy = true;  // ignored by a plain machine
  machine->spawnerIndex = 1;
  SceneObject* off = world.CreateObject("Off");
  SceneObject* on = world.CreateObject("On");
  on->SetActive(false);
  // One list has its empty entry first and the other has it last, so skipping must work at both
  // ends.
  machine->objectsToUnActive = {nullptr, off};
  machine->objectsToActive = {on, nullptr};
  Enter(*machine);

  // 195 steps of 0.05 bring the bar to 9.75 and the machine is still locked. The next frame makes
  // 9.8, and that already ends the hold.
  Hold(kFramesToUnlock - 1);
  EXPECT_FALSE(machine->isUnLocked);
  EXPECT_TRUE(hold->isPressed);
  Step();
  EXPECT_FALSE(hold->isPressed) << "a full bar ends the hold even with the finger down";
  Step();

  EXPECT_TRUE(gm->objectives[1].status);
  EXPECT_FALSE(gm->objectives[0].status);
  EXPECT_FALSE(markers[1]->isActive);
  EXPECT_TRUE(markers[0]->isActive);
  EXPECT_FALSE(off->activeSelf());
  EXPECT_TRUE(on->activeSelf());
  // A plain machine disappears as a whole when unlocked; a door keeps its object active.
  EXPECT_FALSE(machine->gameObject().activeSelf());
  EXPECT_FALSE(machine->enabled());
  EXPECT_FALSE(GroupStarted(1));
  EXPECT_TRUE(InFirstPerson());
  EXPECT_FALSE(thirdPersonModel->activeSelf());
  EXPECT_FALSE(thirdPersonCam->activeSelf());
  EXPECT_FLOAT_EQ(model->GetFloat("State"), 0.0f);
  EXPECT_FALSE(unlockButton->gameObject().activeSelf());
  EXPECT_FALSE(bar->gameObject().activeSelf());
  EXPECT_FLOAT_EQ(bar->value(), 0.0f);
  EXPECT_FALSE(gm->currentMachine);
  EXPECT_FALSE(gm->isSecurityMachineInit);
}

TEST_F(MachineTest, BackInFirstPersonTheGunInHandIsDrawnAgain) {
  Step(45);  // the stored gun is drawn at start
  // Picks a gun other than the first, so drawing the starting gun again would not pass for the gun
  // in hand.
  weapons->SelectWeaponNumber(2);
  Step(45);
  ASSERT_EQ(weapons->currentWeaponNumber(), 2);
  ObjectiveMachine* machine = AddMachine("Console", {0, 0, 0});
  Enter(*machine);
  Hold(kFramesToUnlock);
  ASSERT_TRUE(InFirstPerson());
  // The redraw has only begun when the view returns; the next 45 frames let it finish.
  EXPECT_TRUE(weapons->isSwitching());
  Step(45);
  EXPECT_EQ(weapons->currentWeaponNumber(), 2);
  EXPECT_FALSE(weapons->isSwitching());
}

TEST_F(MachineTest, ReleasingKeepsTheBarAndLeavingHalfwayStartsTheNextPressFromZero) {
  ObjectiveMachine* machine = AddMachine("Console", {0, 0, 0});
  Enter(*machine);
  // 100 steps of 0.05 bring the bar halfway, to 5.
  Hold(100);
  hold->SetIsPressed(false);
  // Ten frames without a press neither add to the bar nor drain it.
  Step(10);
  EXPECT_NEAR(bar->value(), 5.0f, 1e-3f);

  Leave();
  EXPECT_FLOAT_EQ(bar->value(), 0.0f);
  EXPECT_FALSE(bar->gameObject().activeSelf());
  EXPECT_TRUE(InFirstPerson()) << "walking out of an unfinished unlock gives the view back";
  EXPECT_FALSE(thirdPersonModel->activeSelf());
  EXPECT_FALSE(gm->isSecurityMachineInit);

  Enter(*machine);
  Hold(1);
  EXPECT_FLOAT_EQ(bar->value(), 0.05f);
  EXPECT_FALSE(InFirstPerson());
  // With the single frame above this makes 197 held frames, one more than the unlock needs.
  Hold(kFramesToUnlock);
  EXPECT_TRUE(gm->objectives[0].status);
}

TEST_F(MachineTest, ButtonHiddenWhileHeldIsNoLongerHeld) {
  ObjectiveMachine* machine = AddMachine("Console", {0, 0, 0});
  Enter(*machine);
  Hold(10);
  Leave();  // the release never arrives on a hidden button
  EXPECT_FALSE(hold->isPressed);
  Enter(*machine);
  // Frames pass without a new press, so any progress here would come from a hold that outlived the
  // hidden button.
  Step(5);
  EXPECT_FLOAT_EQ(bar->value(), 0.0f);
  EXPECT_TRUE(InFirstPerson());
}

TEST_F(MachineTest, HeldButtonWithNoMachineDoesNothing) {
  // Shown by hand, because normally a machine does this when the player enters it.
  unlockButton->gameObject().SetActive(true);
  Hold(5);
  EXPECT_FLOAT_EQ(bar->value(), 0.0f);
  EXPECT_TRUE(InFirstPerson());
}

// The prerequisite latch: an early press blocks; releasing and pressing again once the
// prerequisite is done fills the bar.
TEST_F(MachineTest, EarlyPressBlocksUntilReleasedAfterThePrerequisiteIsDone) {
  ObjectiveMachine* machine = AddMachine("Door", {0, 0, 0}, {.objectiveIndex = 2});
  machine->isObjectivesToComplete = true;
  // Counted from 1 like objectiveIndex, so it names the objective that CompleteObjective(1)
  // finishes below.
  machine->completedObjectIndex = 1;
  Enter(*machine);

  Hold(20);
  // This flag is the latch: set by a press that comes too early, cleared by letting go or by
  // leaving the machine.
  EXPECT_TRUE(gm->avein);
  EXPECT_FLOAT_EQ(bar->value(), 0.0f);
  EXPECT_FALSE(bar->gameObject().activeSelf());
  EXPECT_TRUE(InFirstPerson());

  // The prerequisite is met while the button is still down, which alone must not start the bar.
  gm->CompleteObjective(1);
  Step(5);
  EXPECT_FLOAT_EQ(bar->value(), 0.0f) << "the latch holds while the button stays down";

  hold->SetIsPressed(false);
  EXPECT_FALSE(gm->avein);
  Hold(1);
  EXPECT_FLOAT_EQ(bar->value(), 0.05f);
  Hold(kFramesToUnlock);
  EXPECT_TRUE(gm->objectives[1].status);
}

TEST_F(MachineTest, LatchBlocksEveryMachineUntilReleasedOrThePlayerLeaves) {
  ObjectiveMachine* guarded = AddMachine("Guarded", {0, 0, 0}, {.objectiveIndex = 2});
  guarded->isObjectivesToComplete = true;
  guarded->completedObjectIndex = 3;
  // Its volume covers x from 19 to 21, far from the guarded machine, so the player is never inside
  // both.
  ObjectiveMachine* open = AddMachine("Open", {20, 0, 0});
  Enter(*guarded);
  Hold(3);
  ASSERT_TRUE(gm->avein);

  // Registered by hand while the button stays down: a machine with no prerequisite is blocked.
  gm->RegisterThisMachine(*open);
  // The open machine would gain 0.15 in these frames if the latch belonged to one machine only.
  Step(3);
  EXPECT_FLOAT_EQ(bar->value(), 0.0f);
  hold->SetIsPressed(false);
  gm->RegisterThisMachine(*guarded);  // the player still stands in it

  Hold(3);
  ASSERT_TRUE(gm->avein);
  // Here the latch has to clear through leaving alone, with no explicit release.
  Leave();
  EXPECT_FALSE(gm->avein);
  Enter(*open);
  Hold(2);
  EXPECT_FLOAT_EQ(bar->value(), 0.1f);
}

TEST_F(MachineTest, DoorCompletesOnlyWhenItsFirstPartArrives) {
  MachineSetup setup;
  setup.door = true;
  setup.objectiveIndex = 3;
  setup.speed = 3.0f;  // 3 units at 3 per second: one second of game time
  // The second part stands one unit beside the first and travels the same distance, so both can be
  // checked with the same numbers.
  setup.parts = 2;
  ObjectiveMachine* door = AddMachine("Gate", {0, 0, 0}, setup);
  door->isSpawnEnemy = true;
  door->spawnerIndex = 0;
  SceneObject* part = door->movingObjects[0].movingObject.get();
  SceneObject* second = door->movingObjects[1].movingObject.get();
  auto* creak = part->AddComponent<AudioSource>();
  creak->clip = AudioClip::Make("creak", 5.0);
  creak->SetEnabled(false);
  // AddMachine passes no start for an ordinary door, so the machine must have filled this in
  // itself.
  ASSERT_EQ(door->movingObjects[0].initialPostion.get(), part)
      << "a door's parts start from themselves";
  Enter(*door);

  Hold(kFramesToUnlock);
  EXPECT_TRUE(door->isUnLocked);
  EXPECT_TRUE(door->isMoving);
  // With its volume off, the door can no longer be entered or held again while it moves.
  EXPECT_FALSE(door->myCollider->enabled());
  EXPECT_FALSE(door->GetComponent<AudioSource>()->enabled()) << "the unlocking sound stops";
  EXPECT_FALSE(gm->objectives[2].status);
  EXPECT_FALSE(InFirstPerson()) << "the view stays on the model while the door moves";

  Step(30);  // half a second
  // Half a second at 3 units per second is 1.5. The tolerance of 0.06 is just over one frame's
  // travel of 0.05.
  EXPECT_NEAR(part->transform().localPosition().y, 1.5f, 0.06f);
  EXPECT_NEAR(second->transform().localPosition().y, 1.5f, 0.06f);
  EXPECT_TRUE(creak->enabled());
  EXPECT_FALSE(gm->objectives[2].status);
  EXPECT_FALSE(GroupStarted(0));

  // Makes 65 frames in all, where the full distance takes about 60.
  Step(35);
  EXPECT_TRUE(gm->objectives[2].status);
  EXPECT_NEAR(part->transform().localPosition().y, 3.0f, 0.01f);
  EXPECT_LE(part->transform().localPosition().y, 3.0f) << "never past the target";
  // The parts are switched off on arrival but keep their final position, so the height can still
  // be read.
  EXPECT_FALSE(part->activeSelf());
  EXPECT_FALSE(second->activeSelf());
  EXPECT_FALSE(markers[2]->isActive);
  EXPECT_TRUE(GroupStarted(0));
  EXPECT_TRUE(InFirstPerson());
  EXPECT_FALSE(thirdPersonModel->activeSelf());
  EXPECT_FALSE(door->enabled());
  EXPECT_TRUE(door->gameObject().activeSelf()) << "a door's frame stays";
}

TEST_F(MachineTest, DoorRecordsItsUnlockForSaving) {
  MachineSetup setup;
  setup.door = true;
  // About 1.67 units per frame, so the 3 units take two frames and fit in the five extra ones
  // below.
  setup.speed = 100.0f;
  ObjectiveMachine* door = AddMachine("Gate", {0, 0, 0}, setup);
  auto* saver = door->gameObject().AddComponent<ObjectsSaver>();
  saver->key = "gate";
  Step();
  Enter(*door);
  Hold(kFramesToUnlock + 5);
  ASSERT_FALSE(door->enabled());
  auto record = std::find_if(gm->objData.begin(), gm->objData.end(),
                             [](const ObjectData& d) { return d.key == "gate"; });
  // Must come before the record is read, because the search gives the end of the list when nothing
  // matches.
  ASSERT_NE(record, gm->objData.end());
  EXPECT_TRUE(record->destroy);
}

TEST_F(MachineTest, KeypadDoorShowsTheCloseUpAndLeavesTheModelAlone) {
  MachineSetup setup;
  setup.keypad = true;
  setup.speed = 100.0f;
  ObjectiveMachine* door = AddMachine("Keypad", {0, 0, 0}, setup);
  // A marker value: if the door drove the model as a plain machine does, it would be overwritten.
  model->SetFloat("State", 7.0f);
  const glm::vec3 modelAt = thirdPersonModel->transform().position();
  Enter(*door);

  Hold(1);
  EXPECT_TRUE(door->ThirdPrsnKeyPadModel->activeSelf());
  EXPECT_FALSE(thirdPersonModel->activeSelf());
  EXPECT_FALSE(thirdPersonCam->activeSelf());
  EXPECT_FALSE(InFirstPerson());

  // Together with the first frame this is 202 held frames: 196 for the bar and 6 for the fast
  // door.
  Hold(kFramesToUnlock + 5);
  EXPECT_TRUE(gm->objectives[0].status);
  EXPECT_FALSE(door->ThirdPrsnKeyPadModel->activeSelf())
      << "the close-up goes even though the door unregistered when its volume switched off";
  EXPECT_TRUE(InFirstPerson());
  EXPECT_FLOAT_EQ(model->GetFloat("State"), 7.0f);
  EXPECT_EQ(thirdPersonModel->transform().position(), modelAt);
}

TEST_F(MachineTest, LeavingOneVolumeKeepsTheMachineThePlayerStandsIn) {
  ObjectiveMachine* first = AddMachine("First", {0, 0, 0});
  // The volumes overlap: the first covers x from -1 to 1, the second from 0.5 to 2.5.
  ObjectiveMachine* second = AddMachine("Second", {1.5f, 0, 0});
  Enter(*first);
  // The player now spans 0.75 to 1.25 and touches both volumes; the one entered last becomes the
  // current machine.
  player->transform().SetPosition({1.0f, 0, 0});  // inside both
  Step();
  ASSERT_EQ(gm->currentMachine.get(), second);
  // Spanning 2.25 to 2.75, the player has left the first volume and still touches the second. The
  // first one's exit must not clear a machine that is no longer its own.
  player->transform().SetPosition({2.5f, 0, 0});  // only in the second
  Step();
  EXPECT_FALSE(first->isRegisteredToGM);
  EXPECT_EQ(gm->currentMachine.get(), second);
  EXPECT_TRUE(unlockButton->gameObject().activeSelf());
  Hold(kFramesToUnlock + 1);
  EXPECT_FALSE(second->gameObject().activeSelf());
}

TEST_F(MachineTest, RestoredMachineMarksItsObjectiveWithoutCompletingIt) {
  MachineSetup setup;
  setup.door = true;
  setup.objectiveIndex = 2;
  ObjectiveMachine* door = AddMachine("Gate", {0, 0, 0}, setup);
  door->isSpawnEnemy = true;
  door->spawnerIndex = 1;
  // Both the machine and its objective now ask for enemies, yet restoring must start none.
  gm->objectives[1].spawnEnemy = true;
  SceneObject* off = world.CreateObject("Off");
  door->objectsToUnActive = {off};
  auto* saver = door->gameObject().AddComponent<ObjectsSaver>();
  LogCapture log;

  // This overload is the restoring path: it takes the saver and needs no player, button or bar.
  door->UnlockSecurityMachine(*saver);
  // At the default speed the 3 units would take about 180 frames, so parts gone after three were
  // switched off, not slid.
  Step(3);
  EXPECT_TRUE(gm->objectives[1].status);
  EXPECT_FALSE(GroupStarted(1));
  EXPECT_FALSE(markers[1]->isActive);
  EXPECT_FALSE(off->activeSelf());
  EXPECT_FALSE(door->movingObjects[0].movingObject->activeSelf());
  // A restored door is switched off as a whole, unlike one opened in play, whose frame stays.
  EXPECT_FALSE(door->gameObject().activeSelf());
  EXPECT_FALSE(door->enabled());
  EXPECT_TRUE(log.Contains("load destroy func"));
  EXPECT_TRUE(log.Contains("destroy gate"));
  EXPECT_TRUE(InFirstPerson());
}

// Wrong designer data is reported once and never crashes.
TEST_F(MachineTest, WrongDesignerDataIsReportedAndSkipped) {
  struct Case {
    const char* name;
    MachineSetup setup;
    const char* reported;
  };
  // The first case names objective 9 where only three markers exist; the second is a door with
  // nothing to move, which must not wait for an arrival.
  const Case cases[] = {
      {"MarkerPastTheEnd", {.objectiveIndex = 9}, "objectiveMarkers"},
      {"DoorWithoutParts", {.door = true, .parts = 0}, "movingObjects"},
  };
  float x = 0.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh capture per case keeps one case's errors from satisfying the next.
    LogCapture log;
    ObjectiveMachine* machine = AddMachine(c.name, {x, 0, 0}, c.setup);
    // Ten units apart, so the player touches one machine's volume at a time.
    x += 10.0f;
    Enter(*machine);
    Hold(kFramesToUnlock + 3);
    EXPECT_FALSE(machine->enabled()) << "the unlock still finishes";
    EXPECT_TRUE(log.Contains(LogLevel::Error, c.reported));
    EXPECT_TRUE(InFirstPerson());
    Leave();
  }
}

TEST_F(MachineTest, MachineWithoutAManagerIsReported) {
  // The gm pointer is dead from here on and must not be used in the rest of the test.
  world.DestroyImmediate(&gm->gameObject());
  ObjectiveMachine* machine = AddMachine("Console", {0, 0, 0});
  LogCapture log;
  Enter(*machine);
  Hold(3);
  EXPECT_FALSE(machine->isRegisteredToGM);
  // Entering and the held frames may run into the absent manager repeatedly, but the log gets one
  // line.
  EXPECT_EQ(log.CountContaining("myGameManager.Instance"), 1u);
}

}  // namespace
}  // namespace lw::test
