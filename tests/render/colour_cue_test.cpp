/*
 * Checks that a ColourCue puts its safe colour on the Image or MeshRenderer beside it while a
 * stored option is on, and gives the original colour back when the option goes off or the cue is
 * destroyed. Each test gets a fresh world with an in-memory preference store, and changes the
 * option through SafeMode, which also steps the world once so that colours can be compared
 * straight away.
 */
#include "platform/render/colour_cue.h"

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/prefs/preference_store.h"
#include "platform/render/mesh_renderer.h"
#include "platform/ui/widgets.h"

namespace lw {
namespace {

class ColourCueTest : public ::testing::Test {
 protected:
  ColourCueTest() {
    world.scenes().SetBuildList({"Main"});
    world.scenes().LoadSceneNow("Main");
    std::shared_ptr<PreferenceStore> store(PreferenceStore::OpenInMemory());
    prefs = store.get();
    world.AddService(store);
  }
  void SafeMode(bool on) {
    prefs->SetInt(ColourCue::kPreference, on ? 1 : 0);
    world.Step(1.0f / 60.0f);
  }

  World world;
  // Not owned: the constructor's shared_ptr is gone by the time tests run, so the store lives
  // through the world's services.
  PreferenceStore* prefs = nullptr;
};

TEST_F(ColourCueTest, TheSafeColourShowsWhileTheOptionIsOnAndTheDesignersOtherwise) {
  const Color red{0.9f, 0.1f, 0.1f, 0.5f};
  const Color safe{0.1f, 0.4f, 1.0f, 1.0f};
  auto* bar = world.CreateObject("HealthBar")->AddComponent<Image>();
  bar->color = red;
  bar->gameObject().AddComponent<ColourCue>()->safeColor = safe;

  auto* halo = world.CreateObject("HaloRed")->AddComponent<MeshRenderer>();
  halo->material.color = red;
  halo->material.emissionEnabled = true;
  halo->material.emissionColor = Color{1.0f, 0.0f, 0.0f, 1.0f};
  halo->gameObject().AddComponent<ColourCue>()->safeColor = safe;

  world.Step(1.0f / 60.0f);
  EXPECT_EQ(bar->color, red) << "off by default";

  SafeMode(true);
  // An Image takes only the hue: alpha stays at red's 0.5, not safe's 1.0. The mesh below takes
  // all four channels, in both colour and emission.
  EXPECT_EQ(bar->color.r, safe.r);
  EXPECT_EQ(bar->color.b, safe.b);
  EXPECT_EQ(bar->color.a, red.a) << "the designer's alpha stays";
  EXPECT_EQ(halo->material.color, safe);
  EXPECT_EQ(halo->material.emissionColor, safe);

  SafeMode(false);
  EXPECT_EQ(bar->color, red);
  EXPECT_EQ(halo->material.color, red);
  EXPECT_EQ(halo->material.emissionColor, (Color{1.0f, 0.0f, 0.0f, 1.0f}));
}

TEST_F(ColourCueTest, WithoutAPictureOrMeshItSaysSoOnceAndDoesNothing) {
  LogCapture log;
  world.CreateObject("Empty")->AddComponent<ColourCue>();
  SafeMode(true);
  SafeMode(false);
  EXPECT_EQ(log.CountContaining("no picture or mesh"), 1u);
}

TEST_F(ColourCueTest, RemovingTheCueGivesTheColourBack) {
  const Color green{0.1f, 0.9f, 0.1f, 1.0f};
  auto* icon = world.CreateObject("Icon")->AddComponent<Image>();
  icon->color = green;
  auto* cue = icon->gameObject().AddComponent<ColourCue>();
  SafeMode(true);
  ASSERT_NE(icon->color, green);
  // The option is still on here, so only the cue's removal can restore green.
  world.DestroyImmediate(cue);
  EXPECT_EQ(icon->color, green);
}

}  // namespace
}  // namespace lw
