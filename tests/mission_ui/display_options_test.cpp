// The display and sound options: sliders restored from and stored to the preference store, the
// picture effect they drive, and the pause menu's captions.

#include <string>

#include <gtest/gtest.h>

#include "mission_ui/brightness_effect.h"
#include "mission_ui/gameplay_menu_controller.h"
#include "mission_ui/pause_menu_options.h"
#include "platform/core/log.h"
#include "platform/kits/menu/easy_audio_utility.h"
#include "tests/mission_ui/mission_ui_fixture.h"

namespace lw {
namespace {

using Lumo::GameplayMenuController;

// An options screen as designers build it: three sliders (0..2) whose value changes call the
// controller's Set operations, the camera's effect, and the controller on its own object.
class DisplayOptionsTest : public test::MissionUiScene {
 protected:
  // Builds the camera once and a new screen on every call, so a test can close the screen and open
  // it again over the same effect. Everything is wired while the objects are inactive, and
  // activation comes last.
  GameplayMenuController* OpenScreen(const std::string& shader = BrightnessEffect::kShaderName) {
    // A test that needs a different shader sets effect to null first; otherwise the shader
    // argument has no influence on a second call.
    if (!effect) {
      SceneObject* camera = world.CreateObject("Main Camera");
      camera->SetTag("MainCamera");
      // Inactive while it is put together, so the effect wakes with its shader name already set
      // and with a Camera on the same object.
      camera->SetActive(false);
      camera->AddComponent<Camera>();
      effect = camera->AddComponent<BrightnessEffect>();
      effect->shader = shader;
      camera->SetActive(true);
    }
    screen = world.CreateObject("Options");
    // The controller must not wake before its sliders and effect are assigned; without them it
    // logs the missing ones.
    screen->SetActive(false);
    auto* controller = screen->AddComponent<GameplayMenuController>();
    controller->_BrightnessEffect = effect;
    controller->BrightnessSlider = MakeSlider("Brightness");
    controller->ContrastSlider = MakeSlider("Contrast");
    controller->SoundSlider = MakeSlider("Sound");
    // What the designers wire: each slider's change to its Set.
    controller->BrightnessSlider->onValueChanged.AddListener(
        [controller](float) { controller->SetBrightness(); });
    controller->ContrastSlider->onValueChanged.AddListener(
        [controller](float) { controller->SetContrast(); });
    controller->SoundSlider->onValueChanged.AddListener(
        [controller](float) { controller->SetSounds(); });
    // Waking comes after the listeners are attached, and the step after it lets the controller
    // start and restore the stored values before the test reads them.
    screen->SetActive(true);
    world.Step();
    return controller;
  }

  // Needs screen to be set, as the slider becomes its child and is destroyed along with it.
  Slider* MakeSlider(const std::string& name) {
    SceneObject* o = world.CreateObject(name);
    o->transform().SetParent(&screen->transform(), false);
    auto* slider = o->AddComponent<Slider>();
    // The range is widened to 2 before any value is set, so that values such as 1.5 fit.
    slider->SetMaxValue(2.0f);
    return slider;
  }

  // Destroys the screen with its controller and sliders, while the camera, its effect and the
  // stored values stay. Controller and slider pointers from the earlier OpenScreen, and screen
  // itself, are not to be used until OpenScreen returns new ones.
  void CloseScreen() {
    world.DestroyImmediate(screen);
    world.Step();
  }

  // Adds a player with two named sounds. Its list is filled while the object is inactive, so both
  // entries are there when it wakes.
  EasyAudioUtility* AddSounds() {
    SceneObject* o = world.CreateObject("EasyAudioUtility");
    o->SetActive(false);
    auto* sounds = o->AddComponent<EasyAudioUtility>();
    sounds->sounds.resize(2);
    sounds->sounds[0].name = "BG";
    sounds->sounds[1].name = "Alarm";
    o->SetActive(true);
    return sounds;
  }

  // Looks on the effect's own object, which suits an effect sitting on the camera. The result is
  // null when the effect switched itself off on waking.
  BrightnessContrast* Pass() const { return effect->GetComponent<BrightnessContrast>(); }

  SceneObject* screen = nullptr;
  BrightnessEffect* effect = nullptr;
};

// Nothing is stored yet, so the sliders take 1, the middle of their 0 to 2 range, and the picture
// is left unchanged.
TEST_F(DisplayOptionsTest, AFreshInstallShowsEverySliderAtOneAndANeutralPicture) {
  GameplayMenuController* c = OpenScreen();
  EXPECT_FLOAT_EQ(c->BrightnessSlider->value(), 1.0f);
  EXPECT_FLOAT_EQ(c->ContrastSlider->value(), 1.0f);
  EXPECT_FLOAT_EQ(c->SoundSlider->value(), 1.0f);
  EXPECT_FLOAT_EQ(effect->_Brightness, 1.0f);
  EXPECT_FLOAT_EQ(effect->_Contrast, 1.0f);
  ASSERT_NE(Pass(), nullptr) << "the renderer's pass gets the values";
  EXPECT_TRUE(Pass()->enabled());
  EXPECT_FLOAT_EQ(Pass()->brightness, 1.0f);
  EXPECT_FLOAT_EQ(Pass()->contrast, 1.0f);
}

TEST_F(DisplayOptionsTest, StoredValuesAreShownAndAppliedWhenTheScreenOpensAgain) {
  GameplayMenuController* c = OpenScreen();
  c->BrightnessSlider->SetValue(0.5f);
  c->ContrastSlider->SetValue(1.5f);
  // The pass receives the effect's values during a step, so it is read only after one.
  world.Step();
  EXPECT_FLOAT_EQ(store->GetFloat(GameplayMenuController::kBrightnessKey), 0.5f);
  EXPECT_FLOAT_EQ(store->GetFloat(GameplayMenuController::kContrastKey), 1.5f);
  EXPECT_FLOAT_EQ(Pass()->brightness, 0.5f);

  // From here the values can only come from the store, since the sliders that held them are gone.
  CloseScreen();
  effect->SetBrightness(1.0f);  // anything in between: the screen's opening puts it back
  effect->SetContrast(1.0f);
  c = OpenScreen();
  EXPECT_FLOAT_EQ(c->BrightnessSlider->value(), 0.5f);
  EXPECT_FLOAT_EQ(c->ContrastSlider->value(), 1.5f);
  EXPECT_FLOAT_EQ(effect->_Brightness, 0.5f);
  EXPECT_FLOAT_EQ(effect->_Contrast, 1.5f);
  EXPECT_FLOAT_EQ(Pass()->brightness, 0.5f);
  EXPECT_FLOAT_EQ(Pass()->contrast, 1.5f);
}

TEST_F(DisplayOptionsTest, TheSoundSliderSetsEveryNamedSoundAndStoresOnlyWithAPlayer) {
  GameplayMenuController* c = OpenScreen();
  c->SoundSlider->SetValue(0.25f);
  // The slider moved to 0.25 but no key was written: without a player there is nothing to set, and
  // the value is not stored either.
  EXPECT_FALSE(store->HasKey(GameplayMenuController::kSoundsKey)) << "no named-sound player";

  EasyAudioUtility* sounds = AddSounds();
  world.Step();
  // The same slider is moved again now that a player exists; the controller finds it although it
  // was added after the screen opened.
  c->SoundSlider->SetValue(0.4f);
  EXPECT_FLOAT_EQ(store->GetFloat(GameplayMenuController::kSoundsKey), 0.4f);
  for (const NamedSound& sound : sounds->sounds) {
    SCOPED_TRACE(sound.name);
    EXPECT_FLOAT_EQ(static_cast<float>(sound.volume), 0.4f);
    // The source is never assigned in the test: the player creates it for each sound, and both the
    // entry and its source must carry the volume.
    ASSERT_TRUE(sound.source);
    EXPECT_FLOAT_EQ(static_cast<float>(sound.source->volume), 0.4f);
  }

  // The stored volume comes back on the sounds when the screen opens again.
  CloseScreen();
  // Puts the volume at 1.0 first, so the 0.4 read below proves that opening the screen applied the
  // stored value.
  sounds->SetAllVolumes(1.0f);
  c = OpenScreen();
  EXPECT_FLOAT_EQ(c->SoundSlider->value(), 0.4f);
  EXPECT_FLOAT_EQ(static_cast<float>(sounds->sounds[1].volume), 0.4f);
}

TEST_F(DisplayOptionsTest, AMissingOrUnknownShaderSwitchesTheEffectOffButTheSlidersStillStore) {
  for (const char* shader : {"", "Sepia"}) {
    SCOPED_TRACE(shader);
    LogCapture log;
    // Makes OpenScreen build a new camera and effect with this round's shader; the effect of the
    // round before would otherwise be used again.
    effect = nullptr;
    GameplayMenuController* c = OpenScreen(shader);
    EXPECT_FALSE(effect->enabled());
    EXPECT_EQ(Pass(), nullptr) << "nothing reaches the renderer";
    EXPECT_TRUE(log.Contains(LogLevel::Error, "BrightnessEffect"));
    c->BrightnessSlider->SetValue(0.7f);
    EXPECT_FLOAT_EQ(store->GetFloat(GameplayMenuController::kBrightnessKey), 0.7f);
    // The switched-off effect still takes the value from the slider; it just has no pass to hand
    // it to.
    EXPECT_FLOAT_EQ(effect->_Brightness, 0.7f);
    CloseScreen();
  }
}

// The pass stays on the camera and follows the effect's enabled state, so Pass() is not null while
// the effect is off.
TEST_F(DisplayOptionsTest, SwitchingTheEffectOffSwitchesThePassOff) {
  OpenScreen();
  effect->SetEnabled(false);
  world.Step();
  EXPECT_FALSE(Pass()->enabled());
  effect->SetEnabled(true);
  // A changed brightness shows that the pass receives fresh values again, not just its old ones
  // with the switch back on.
  effect->SetBrightness(1.3f);
  world.Step();
  EXPECT_TRUE(Pass()->enabled());
  EXPECT_FLOAT_EQ(Pass()->brightness, 1.3f);
}

TEST_F(DisplayOptionsTest, OnAPlayerTheEffectDrivesTheCameraBelowAndWithoutOneItIsOff) {
  LogCapture log;
  SceneObject* player = world.CreateObject("Player");
  // Keeps the effect asleep until the child camera exists, because it looks for its camera when it
  // wakes.
  player->SetActive(false);
  SceneObject* view = world.CreateObject("Camera");
  view->transform().SetParent(&player->transform(), false);
  view->AddComponent<Camera>();
  auto* onPlayer = player->AddComponent<BrightnessEffect>();
  // Set before waking; the value must survive it and reach the pass in the first step.
  onPlayer->SetBrightness(0.6f);
  player->SetActive(true);
  // An object with no camera on it or below it: this effect reports the lack and switches itself
  // off.
  auto* alone = world.CreateObject("Crate")->AddComponent<BrightnessEffect>();
  world.Step();
  auto* pass = view->GetComponent<BrightnessContrast>();
  ASSERT_NE(pass, nullptr);
  EXPECT_FLOAT_EQ(pass->brightness, 0.6f);
  // The pass belongs on the object that holds the camera, not on the one that holds the effect.
  EXPECT_EQ(player->GetComponent<BrightnessContrast>(), nullptr);
  EXPECT_FALSE(alone->enabled());
  EXPECT_TRUE(log.Contains(LogLevel::Error, "no camera"));
}

// Builds the screen by hand with just the contrast slider, as OpenScreen would assign all three
// and the effect.
TEST_F(DisplayOptionsTest, MissingSlidersAreReportedAndTheOthersStillWork) {
  LogCapture log;
  screen = world.CreateObject("Options");
  screen->SetActive(false);
  auto* c = screen->AddComponent<GameplayMenuController>();
  c->ContrastSlider = MakeSlider("Contrast");
  screen->SetActive(true);
  world.Step();
  EXPECT_TRUE(log.Contains("GameplayMenuController.BrightnessSlider"));
  EXPECT_TRUE(log.Contains("GameplayMenuController._BrightnessEffect"));
  EXPECT_FLOAT_EQ(c->ContrastSlider->value(), 1.0f);
  // This slider has no listener, so the stored 1.0 does not come from a value change calling
  // SetContrast.
  EXPECT_FLOAT_EQ(store->GetFloat(GameplayMenuController::kContrastKey), 1.0f);
}

// ---------------------------------------------------------------------------------------------

class PauseCaptionsTest : public test::MissionUiScene {
 protected:
  // Puts the options component on the controller's own object and builds the labels and container
  // as separate objects. The pause menu starts hidden, so that opening it is a real change.
  PauseCaptionsTest() {
    controller = AddController();
    SceneObject* pause = world.CreateObject("PauseMenu");
    pause->SetActive(false);
    controller->pauseMenu = pause;
    controller->saveMenu = world.CreateObject("SaveMenu");
    options = controller->gameObject().AddComponent<PauseMenuOptions>();
    caption = world.CreateObject("Caption")->AddComponent<Text>();
    info = world.CreateObject("Info")->AddComponent<Text>();
    container = world.CreateObject("OptionsContainer");
    options->SelectedItemText = caption;
    options->SelectedItemInfoText = info;
    options->OptionsContainer = container;
  }

  UIController* controller = nullptr;
  PauseMenuOptions* options = nullptr;
  Text* caption = nullptr;
  Text* info = nullptr;
  SceneObject* container = nullptr;
};

TEST_F(PauseCaptionsTest, OpeningThePauseMenuResetsTheCaptionsAndHidesTheOptions) {
  world.Step();
  options->OnHoverTextChange("Options");
  // The container has to be showing first, or the check that opening the menu hides it would pass
  // without anything happening.
  ASSERT_TRUE(container->activeSelf());
  controller->openPauseMenu();
  EXPECT_EQ(caption->text, "Resume");
  EXPECT_EQ(info->text, "Resumes the Game.");
  EXPECT_FALSE(container->activeSelf());
}

TEST_F(PauseCaptionsTest, EachKnownEntryHasItsDescriptionAndOnlyOptionsShowsTheContainer) {
  struct Case {
    const char* name;
    const char* info;
    bool shown;
  };
  // "Options" comes before each of the other entries, so the container is shown again every time
  // and each false below is an actual hide.
  for (const Case& c : {Case{"Options", "Change graphics Options.", true},
                        Case{"Resume", "Resumes the Game.", false},
                        Case{"Options", "Change graphics Options.", true},
                        Case{"Main Menu", "Go back to Main Menu.", false},
                        Case{"Options", "Change graphics Options.", true},
                        Case{"Load Game", "Load previously Saved Game.", false},
                        Case{"Options", "Change graphics Options.", true},
                        Case{"Save Game", "Save your game progression.", false}}) {
    SCOPED_TRACE(c.name);
    options->OnHoverTextChange(c.name);
    EXPECT_EQ(caption->text, c.name);
    EXPECT_EQ(info->text, c.info);
    EXPECT_EQ(container->activeSelf(), c.shown);
  }
}

TEST_F(PauseCaptionsTest, OtherCaptionsChangeOnlyTheCaption) {
  // Gives the description and the container a known state, which the unknown captions below must
  // leave as it is.
  options->OnHoverTextChange("Options");
  // Exact names only: another case or spacing is not a known entry.
  for (const char* name : {"Quit", "options", "Main  Menu", ""}) {
    SCOPED_TRACE(name);
    options->OnHoverTextChange(name);
    EXPECT_EQ(caption->text, name);
    // Still the text from the "Options" call above, even after an empty caption.
    EXPECT_EQ(info->text, "Change graphics Options.");
    EXPECT_TRUE(container->activeSelf());
  }
}

}  // namespace
}  // namespace lw
