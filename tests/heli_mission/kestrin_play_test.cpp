/*
 * Plays through the mission by calling the manager or clicking its buttons, running frames, and
 * checking what is shown, how fast the clock runs and how full the bar is. Every test calls Build
 * first. Changes that come with a delay are checked on both sides of it, and immediate ones with
 * no frame in between. The machine tests register a machine before they fill the bar, since the
 * registration sets the bar's range and shows the button.
 */
#include "tests/heli_mission/heli_fixture.h"

// The landing, the sniper scope with its focus, and the security machine.
namespace lw::test {
namespace {

using Play = HeliScene;

TEST_F(Play, ALandingSwitchesToTheFirstPersonPlayerTwoAndAHalfSecondsLater) {
  Build();
  Run(1.1f);  // in the helicopter
  // The map and the controls are switched off by hand, so finding them on later shows that the
  // landing brought them back.
  map->SetActive(false);
  fps[8]->SetActive(false);
  gm->PlayerLand(true);
  // The helicopter side is gone by 1.05 s, yet no first-person entry is on; they follow by 2.55 s,
  // which leaves a gap with neither.
  Run(1.05f);
  EXPECT_FALSE(heli->activeSelf());
  EXPECT_FALSE(cutScene->activeSelf());
  EXPECT_FALSE(skyDiver->activeSelf());
  EXPECT_TRUE(AllFpsActive(false));
  Run(1.5f);
  EXPECT_TRUE(AllFpsActive(true));
  EXPECT_TRUE(crossHair->activeSelf());
  EXPECT_TRUE(map->activeSelf());
  EXPECT_FALSE(thirdUi->activeSelf());
  EXPECT_TRUE(gm->objectives[0].status);
  EXPECT_FALSE(gm->isGameOver);
}

TEST_F(Play, AFailedLandingShowsTheGameOverAtOnceWithoutTheHealthMessage) {
  Build();
  Run(1.5f);
  gm->PlayerLand(false);
  EXPECT_TRUE(gameOverScreen->activeSelf());
  EXPECT_FALSE(listener->enabled());
  EXPECT_FALSE(crossHair->activeSelf());
  // A failed landing shows the screen without setting isGameOver, so the flag and the screen must
  // not be taken for the same thing.
  EXPECT_FALSE(gm->isGameOver);
  EXPECT_EQ(gameOverText->text, "");
  // Longer than the two and a half seconds a good landing takes, so a switch still pending would
  // show up here.
  Run(3.0f);  // no landing follows
  EXPECT_FALSE(playerObject->activeSelf());
  EXPECT_TRUE(heli->activeSelf());
}

TEST_F(Play, TheScopeHidesTheGunAndControlsAfterAMomentAndBringsThemBack) {
  Build();
  ASSERT_EQ(weapons->currentWeaponNumber(), 1);
  ASSERT_TRUE(gunModel->activeSelf());
  map->SetActive(true);
  // A value left over from earlier use, to show that opening the scope puts the slider back to
  // zero.
  zoom->SetValue(0.7f);
  gm->ZoomToggle();
  // The flag changes with the call, while the view itself follows about three frames later.
  EXPECT_TRUE(gm->isZoomed);
  EXPECT_FALSE(scope->activeSelf());  // 0.05 s later
  Run(0.1f);
  EXPECT_TRUE(scope->activeSelf());
  EXPECT_FALSE(gunModel->activeSelf());
  EXPECT_FALSE(fps[8]->activeSelf());
  EXPECT_FALSE(map->activeSelf());
  EXPECT_EQ(zoom->value(), 0.0f);
  gm->ZoomToggle();  // out at once
  EXPECT_FALSE(gm->isZoomed);
  EXPECT_FALSE(scope->activeSelf());
  EXPECT_TRUE(gunModel->activeSelf());
  EXPECT_TRUE(fps[8]->activeSelf());
  EXPECT_TRUE(map->activeSelf());
}

// The scope view has its own reticle: the crosshair goes while it is up, and comes back only
// where the scope took it away.
TEST_F(Play, TheScopeViewHidesTheCrosshairAndGivesBackOnlyWhatItHid) {
  Build();
  ASSERT_TRUE(crossHair->activeSelf());
  gm->ZoomToggle();
  Run(0.1f);
  EXPECT_FALSE(crossHair->activeSelf());
  gm->ZoomToggle();
  EXPECT_TRUE(crossHair->activeSelf());

  crossHair->SetActive(false);  // hidden by the mission before the scope went up
  gm->ZoomToggle();
  Run(0.1f);
  gm->ZoomToggle();
  EXPECT_FALSE(crossHair->activeSelf());

  crossHair->SetActive(true);
  gm->ZoomToggle();
  Run(0.1f);
  // Written directly, since the fixture makes the player invulnerable. The next frame ends the
  // game, and from then on leaving the scope no longer brings back the crosshair it hid.
  health->hitPoints = 0.0f;  // the game is over in the scope
  Run(kFrame);
  ASSERT_TRUE(gm->isGameOver);
  gm->ZoomToggle();
  EXPECT_FALSE(crossHair->activeSelf());
}

TEST_F(Play, TheScopeViewsCameraFollowsTheZoomSliderAndComesBackWhenHidden) {
  Build();
  auto* camera = Make("ViewCamera")->AddComponent<Camera>();
  // The value to be restored. The view goes from 60 to the wide angle with the slider at zero, to
  // the narrow one with it at its maximum, and back to 60 as the scope is hidden.
  camera->fieldOfView = 60.0f;
  auto* lens = scope->AddComponent<ScopeZoom>();  // on the scope view, which is hidden
  lens->slider = zoom;
  lens->camera = camera;
  gm->ZoomToggle();
  Run(0.1f);
  EXPECT_NEAR(camera->fieldOfView, lens->wideFieldOfView, 1e-4);
  gm->OnFocus();
  Run(kFrame);
  EXPECT_NEAR(camera->fieldOfView, lens->narrowFieldOfView, 1e-4);
  gm->ZoomToggle();
  EXPECT_EQ(camera->fieldOfView, 60.0f);
}

TEST_F(Play, FocusZoomsFullyInAndSlowsTheGameThenPutsTheClockBackToOne) {
  Build();
  // A maximum other than one shows that focus goes to the slider's own end and not to a fixed
  // value.
  zoom->SetMaxValue(4.0f);
  ASSERT_TRUE(buttons[5]->Click());  // btn_Focus
  EXPECT_EQ(zoom->value(), 4.0f);
  EXPECT_TRUE(slowMotion->isActive());
  EXPECT_NEAR(world.clock().speed(), BulletTime::kDefaultSlowSpeed, 1e-6);
  Run(0.95f);  // bullet time is over after 0.9 s of real time
  EXPECT_FALSE(slowMotion->isActive());
  Run(1.0f);
  EXPECT_EQ(world.clock().speed(), 1.0f);
}

TEST_F(Play, FocusWhilePausedWaitsForTheClockBeforeSettingItToOne) {
  Build();
  gm->OnPause();
  gm->OnFocus();
  EXPECT_EQ(zoom->value(), zoom->maxValue());
  Run(2.0f);  // the slow motion ends and gives the paused clock back
  EXPECT_EQ(world.clock().speed(), 0.0f);
  // Seven seconds of frames in all do not move a stopped clock. Once something else sets it to
  // 0.5, two seconds are enough for the focus to finish and set it to one.
  Run(5.0f);
  EXPECT_EQ(world.clock().speed(), 0.0f);
  world.clock().SetSpeed(0.5f);
  Run(2.0f);
  EXPECT_EQ(world.clock().speed(), 1.0f);
}

TEST_F(Play, RegisteringAMachineShowsItsButtonAndUnregisteringAnyMachineHidesIt) {
  Build();
  ObjectiveMachine* machine = AddMachine(6);
  ObjectiveMachine* other = AddMachine(8);
  gm->RegisterThisMachine(*machine);
  EXPECT_EQ(gm->currentMachine.get(), machine);
  EXPECT_EQ(bar->maxValue(), 6.0f);
  EXPECT_EQ(unlockImage->sprite.path, "machine.png");
  EXPECT_TRUE(unlockButton->gameObject().activeSelf());
  gm->PlayUnlockingSound(true);
  EXPECT_TRUE(machine->GetComponent<AudioSource>()->enabled());
  // Part of the way along a range of 6, so the zero at the end shows that unregistering emptied
  // the bar.
  bar->SetValue(3.0f);
  gm->UnRegisterThisMachine(*other);  // the argument is not compared
  EXPECT_EQ(gm->currentMachine, nullptr);
  EXPECT_FALSE(unlockButton->gameObject().activeSelf());
  EXPECT_EQ(bar->value(), 0.0f);
}

TEST_F(Play, HoldingFillsTheBarInTheThirdPersonViewAndAFullBarUnlocks) {
  Build();
  ObjectiveMachine* machine = AddMachine(1);  // full at 0.8: sixteen steps of 0.05
  gm->RegisterThisMachine(*machine);
  hold->isPressed = true;
  // Each call stands for one frame of holding and adds 0.05. The first one also opens the bar and
  // switches to the third-person view.
  gm->UpdateUnlockSecurityBar(*hold);
  EXPECT_TRUE(gm->isSecurityMachineInit);
  EXPECT_TRUE(bar->gameObject().activeSelf());
  EXPECT_NEAR(bar->value(), 0.05f, 1e-6);
  EXPECT_TRUE(AllFpsActive(false));
  EXPECT_TRUE(thirdPersonModel->activeSelf());
  EXPECT_TRUE(thirdPersonCam->activeSelf());
  EXPECT_EQ(thirdPersonModel->transform().position(), glm::vec3(3, 0, 4));
  EXPECT_EQ(thirdPersonCam->transform().position(), glm::vec3(3, 2, 0));
  EXPECT_EQ(model->GetFloat("State"), 2.0f);
  // Fourteen more calls make fifteen, or 0.75, just short of 0.8. The sixteenth call, after the
  // check, reaches it and unlocks.
  for (int i = 1; i < 15; ++i) gm->UpdateUnlockSecurityBar(*hold);
  EXPECT_FALSE(machine->isUnLocked);
  gm->UpdateUnlockSecurityBar(*hold);
  EXPECT_TRUE(machine->isUnLocked);
  EXPECT_FALSE(hold->isPressed);  // the hold ends even with the finger still down
  EXPECT_FALSE(gm->isSecurityMachineInit);
  EXPECT_FALSE(unlockButton->gameObject().activeSelf());
  EXPECT_FALSE(bar->gameObject().activeSelf());
  EXPECT_EQ(bar->value(), 0.0f);
  EXPECT_EQ(model->GetFloat("State"), 0.0f);
  // The third-person view stays until the scene asks for the first person back.
  EXPECT_TRUE(thirdPersonModel->activeSelf());
  gm->EnableFirstPerson();
  EXPECT_FALSE(thirdPersonModel->activeSelf());
  EXPECT_FALSE(thirdPersonCam->activeSelf());
  EXPECT_TRUE(AllFpsActive(true));
}

TEST_F(Play, AnEarlyPressLatchesTheBarUntilAveinDelay) {
  Build();
  // Needs objective 2, which is not done yet, so the first press is refused and sets the latch.
  ObjectiveMachine* machine = AddMachine(10, 2);
  gm->RegisterThisMachine(*machine);
  // Cleared before the press, so the checks see only the messages that press wrote.
  log.Clear();
  gm->UpdateUnlockSecurityBar(*hold);
  EXPECT_TRUE(gm->avein);
  EXPECT_TRUE(log.Contains("Abc"));
  EXPECT_FALSE(log.Contains("beforeAvein"));
  EXPECT_EQ(bar->value(), 0.0f);

  gm->CompleteObjective(2);  // done now, but the latch holds
  log.Clear();
  gm->UpdateUnlockSecurityBar(*hold);
  EXPECT_TRUE(log.Contains("beforeAvein"));
  EXPECT_FALSE(log.Contains("afterAvein"));
  EXPECT_FALSE(log.Contains("Abc"));
  EXPECT_EQ(bar->value(), 0.0f);
  EXPECT_FALSE(gm->isSecurityMachineInit);

  // Completing the objective was not enough. Only after this call does a press get through, and
  // the bar starts from its first step of 0.05.
  gm->AveinDelay();
  gm->UpdateUnlockSecurityBar(*hold);
  EXPECT_FALSE(gm->avein);
  EXPECT_TRUE(log.Contains("afterAvein"));
  EXPECT_NEAR(bar->value(), 0.05f, 1e-6);
}

TEST_F(Play, AHoldRelayFillsTheBarEachFrameWhileTheButtonIsHeld) {
  Build();
  ObjectiveMachine* machine = AddMachine(1);
  gm->RegisterThisMachine(*machine);
  {
    auto* relay = unlockButton->gameObject().AddComponent<UnlockHoldActions>();
    relay->button = hold;
    // The binding names the component and method as text and passes hold through argReference, so
    // a held frame makes the same UpdateUnlockSecurityBar(*hold) call the other tests make
    // directly.
    EventBinding call;
    call.target = &gm->gameObject();
    call.targetId = "gm";
    call.component = "KestrinGameManager";
    call.method = "UpdateUnlockSecurityBar";
    call.arg = Json{{"ref", "unlock"}};
    call.argReference = hold;
    call.registry = &registry;
    relay->whileHeld.SetBindings({call});
  }
  hold->SetPressed();
  // Five frames of 0.05 give 0.25. After the release the bar neither grows nor drains.
  Run(5 * kFrame);
  EXPECT_NEAR(bar->value(), 0.25f, 1e-5);
  hold->SetIsPressed(false);
  Run(5 * kFrame);
  EXPECT_NEAR(bar->value(), 0.25f, 1e-5);
  hold->SetPressed();
  // From 0.25 the bar needs eleven more steps to reach 0.8. Twenty frames leave room to spare, and
  // the unlock ends the hold before they are over.
  Run(20 * kFrame);
  EXPECT_TRUE(machine->isUnLocked);
  EXPECT_FALSE(hold->isPressed);
}

}  // namespace
}  // namespace lw::test
