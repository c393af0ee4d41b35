// A first run on a software renderer starts at the lowest graphics quality; a stored choice is
// never overridden, and headless runs decide nothing.

#include <cstdlib>
#include <string_view>

#include <gtest/gtest.h>

#include "app/game_app.h"
#include "app/registration.h"
#include "platform/data/registry.h"
#include "platform/kits/menu/graphics_options.h"
#include "platform/render/window.h"

namespace lw {
namespace {

TEST(SoftwareRenderer, KnownSoftwareRasterizersAreToldFromHardware) {
  struct Case {
    std::string_view name;
    bool software;
  };
  // The AMD entry mentions LLVM just as llvmpipe does, so that word alone must not mark a renderer
  // as software. An empty name counts as hardware.
  const Case cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"softpipe", true},
      {"Mesa OffScreen swrast", true},
      {"Apple Software Rasterizer", true},
      {"Google SwiftShader", true},
      {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)", false},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"NVIDIA GeForce GTX 1060/PCIe/SSE2", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsSoftwareRendererName(c.name), c.software) << c.name;
}

class FirstRunQuality : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    RegisterAllComponents(ComponentRegistry::Global());
  }
  // Preferences in memory mean that each game begins with no stored quality, whatever an earlier
  // block or run chose.
  static LaunchOptions Options(bool headless) {
    LaunchOptions options;
    options.headless = headless;
    options.inMemoryPrefs = true;
    options.scene = "Startup";
    return options;
  }
};

TEST_F(FirstRunQuality, ASoftwareRendererStartsLowUnlessThePlayerChose) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "no DISPLAY; run under xvfb-run";
  {
    GameApp game(Options(false), ComponentRegistry::Global());
    ASSERT_TRUE(game.Start());
    // Start stores a quality only on a software renderer, so a missing key means hardware. The
    // skip leaves the whole test, and the two blocks below do not run either.
    if (!game.prefs().HasKey(GraphicsOptions::kQualityKey)) {
      GTEST_SKIP() << "this display has a hardware renderer";
    }
    EXPECT_EQ(game.prefs().GetInt(GraphicsOptions::kQualityKey), 0);
  }
  {
    GameApp game(Options(false), ComponentRegistry::Global());
    // Stored before Start, which is where the first-run choice is made. The value 2 differs from
    // the automatic 0, so an override would show.
    game.prefs().SetInt(GraphicsOptions::kQualityKey, 2);
    ASSERT_TRUE(game.Start());
    EXPECT_EQ(game.prefs().GetInt(GraphicsOptions::kQualityKey), 2) << "a stored choice stays";
  }
  {
    // Reached only on a software renderer, so the missing key here is due to running headless.
    GameApp game(Options(true), ComponentRegistry::Global());
    ASSERT_TRUE(game.Start());
    EXPECT_FALSE(game.prefs().HasKey(GraphicsOptions::kQualityKey)) << "headless draws nothing";
  }
}

}  // namespace
}  // namespace lw
