/*
 * Drives a graphics options panel through its buttons and checks that the preference store and the
 * labels agree after each press. The fixture builds the panel inactive, so a test can first put
 * values in the store or attach more labels, and then calls Show() to make the panel read them.
 * Quality, interface scale and frame cap stop at their ends, while the resolutions wrap around.
 * Values that the panel does not offer are covered too.
 */
#include "platform/kits/menu/graphics_options.h"

#include <memory>

#include <gtest/gtest.h>

#include "platform/core/world.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/canvas.h"
#include "platform/ui/widgets.h"

namespace lw {
namespace {

class GraphicsOptionsTest : public ::testing::Test {
 protected:
  GraphicsOptionsTest() : store(PreferenceStore::OpenInMemory()) {
    world.AddService(store);
    world.scenes().SetBuildList({"Menu"});
    world.scenes().LoadSceneNow("Menu");
    SceneObject* panel = world.CreateObject("Graphics");
    // Inactive until Show(), so the component first becomes active with its label pointers set and
    // the test's stored values in place.
    panel->SetActive(false);
    options = panel->AddComponent<GraphicsOptions>();
    options->txt_fullscreen = world.CreateObject("Full", &panel->transform())->AddComponent<Text>();
    options->txt_resolution = world.CreateObject("Size", &panel->transform())->AddComponent<Text>();
  }
  void Show() { options->gameObject().SetActive(true); }

  std::shared_ptr<PreferenceStore> store;
  World world;
  GraphicsOptions* options = nullptr;
};

TEST_F(GraphicsOptionsTest, LabelsFollowTheStoreWhenShown) {
  store->SetInt("toggleFullscreenDorvy", 1);
  store->SetInt("screenWidth", 1600);
  store->SetInt("screenHeight", 900);
  Show();
  EXPECT_EQ(options->txt_fullscreen->text, "ON");
  EXPECT_EQ(options->txt_resolution->text, "1600 x 900");
  // This is an index into the offered sizes, not a width: 1280 x 720 is 0 and 1600 x 900 is 1.
  EXPECT_EQ(options->CurrentResolution(), 1);
}

TEST_F(GraphicsOptionsTest, QualityStepsWithinItsLevelsAndSetsTheRenderScale) {
  // The fixture leaves this label unset, so the tests that never attach it also show that the
  // panel works without it. Here it must be attached before Show(), which fills in its text.
  options->txt_quality = world.CreateObject("Quality", &options->transform())->AddComponent<Text>();
  Show();
  EXPECT_EQ(options->txt_quality->text, "High") << "absent reads as the highest";
  options->NextQuality();  // already at the top
  EXPECT_EQ(store->GetInt("graphicsQuality"), 2);
  // Three presses from level 2 give 1, 0 and 0 again; a control that wrapped would end at 2.
  options->PreviousQuality();
  options->PreviousQuality();
  options->PreviousQuality();  // stops at the bottom
  EXPECT_EQ(store->GetInt("graphicsQuality"), 0);
  EXPECT_EQ(options->txt_quality->text, "Low");
  EXPECT_FLOAT_EQ(GraphicsOptions::RenderScaleFor(0), 0.5f);
  EXPECT_FLOAT_EQ(GraphicsOptions::RenderScaleFor(2), 1.0f);
  store->SetInt("graphicsQuality", 9);  // a value no build wrote reads as the nearest level
  EXPECT_EQ(GraphicsOptions::StoredQuality(*store), 2);
}

// The store starts without the key, so the first press turns full screen on. The value is read
// back straight after each press, with no separate apply step.
TEST_F(GraphicsOptionsTest, FullScreenTogglesAndIsStoredAtOnce) {
  Show();
  options->ToggleFullscreen();
  EXPECT_EQ(store->GetInt("toggleFullscreenDorvy"), 1);
  EXPECT_EQ(options->txt_fullscreen->text, "ON");
  options->ToggleFullscreen();
  EXPECT_EQ(store->GetInt("toggleFullscreenDorvy"), 0);
  EXPECT_EQ(options->txt_fullscreen->text, "OFF");
}

TEST_F(GraphicsOptionsTest, ResolutionsCycleBothWaysFromAnUnknownStoredSize) {
  store->SetInt("screenWidth", 1024);  // none of the offered sizes: reads as the first
  store->SetInt("screenHeight", 768);
  Show();
  EXPECT_EQ(options->txt_resolution->text, "1280 x 720");
  options->PreviousResolution();  // wraps to the last
  EXPECT_EQ(store->GetInt("screenWidth"), 1920);
  EXPECT_EQ(store->GetInt("screenHeight"), 1080);
  // From the last size the first press wraps forward to 1280 x 720 and the second reaches 1600 x
  // 900, so wrapping is checked in both directions.
  options->NextResolution();
  options->NextResolution();
  EXPECT_EQ(options->txt_resolution->text, "1600 x 900");
  options->resolutions.clear();  // nothing offered: nothing changes
  options->NextResolution();
  EXPECT_EQ(store->GetInt("screenWidth"), 1600);
}

TEST_F(GraphicsOptionsTest, UiScaleStepsWithinItsRangeAndIsStored) {
  options->txt_uiScale = world.CreateObject("Scale", &options->transform())->AddComponent<Text>();
  Show();
  EXPECT_EQ(options->txt_uiScale->text, "100%");
  // A press has to reach three places: the stored preference, the UiScale service that the world
  // holds, and the label, which shows the factor as a percentage.
  options->LargerUi();
  EXPECT_FLOAT_EQ(store->GetFloat("uiScale"), 1.25f);
  EXPECT_FLOAT_EQ(world.GetService<UiScale>().value(), 1.25f);
  EXPECT_EQ(options->txt_uiScale->text, "125%");
  for (int i = 0; i < 5; ++i) options->LargerUi();  // stops at the top
  EXPECT_FLOAT_EQ(store->GetFloat("uiScale"), 1.5f);
  // At 0.25 a step, 1.5 needs three presses to reach 0.75, and the other six must change nothing.
  for (int i = 0; i < 9; ++i) options->SmallerUi();  // and at the bottom
  EXPECT_FLOAT_EQ(store->GetFloat("uiScale"), 0.75f);
  EXPECT_EQ(options->txt_uiScale->text, "75%");
}

TEST_F(GraphicsOptionsTest, FrameCapStepsThroughItsChoicesAndVsyncToggles) {
  options->txt_frameRate = world.CreateObject("Fps", &options->transform())->AddComponent<Text>();
  options->txt_vsync = world.CreateObject("Vsync", &options->transform())->AddComponent<Text>();
  Show();
  EXPECT_EQ(options->txt_frameRate->text, "60 FPS") << "absent reads as the default cap";
  EXPECT_EQ(options->txt_vsync->text, "ON") << "absent reads as on";
  struct Step {
    bool up;
    int stored;
    const char* label;
  };
  // The choices run 30, 60, 120 and then unlimited. Unlimited is stored as 0 yet sits above 120,
  // so stepping follows the position in the list and not the size of the number. Each end is
  // pressed twice to show that it does not wrap.
  const Step steps[] = {{true, 120, "120 FPS"},  {true, 0, "UNLIMITED"},
                        {true, 0, "UNLIMITED"},  // the end
                        {false, 120, "120 FPS"}, {false, 60, "60 FPS"},
                        {false, 30, "30 FPS"},   {false, 30, "30 FPS"}};
  for (const Step& step : steps) {
    if (step.up) {
      options->NextFrameRate();
    } else {
      options->PreviousFrameRate();
    }
    // The default of -1 keeps a missing key from passing as the stored 0 that means unlimited.
    EXPECT_EQ(store->GetInt("maxFrameRate", -1), step.stored);
    EXPECT_EQ(options->txt_frameRate->text, step.label);
  }
  store->SetInt("maxFrameRate", 75);  // from the command line or an older build
  // The store was changed without the panel's buttons, so the panel has to be told to read it
  // again. The 0 expected next is the position of 30 FPS in the list, not the stored 0 for
  // unlimited.
  options->Refresh();
  EXPECT_EQ(options->CurrentFrameRate(), 0) << "an unoffered cap reads as the first";
  options->ToggleVsync();
  // As with the frame cap, -1 sets a stored "off" apart from a key that was never written.
  EXPECT_EQ(store->GetInt("vsync", -1), 0);
  EXPECT_EQ(options->txt_vsync->text, "OFF");
  options->ToggleVsync();
  EXPECT_EQ(store->GetInt("vsync", -1), 1);
}

}  // namespace
}  // namespace lw
