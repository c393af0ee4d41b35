// The developer's overlay in a real window: F3 opens it over the game and closes it again,
// and while it is open the pointer it uses does not reach the game.

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <SDL.h>
#include <gtest/gtest.h>

#include "app/game_app.h"
#include "app/registration.h"
#include "platform/data/registry.h"
#include "platform/debug/debug_overlay.h"
#include "platform/input/input.h"

namespace lw {
namespace {

constexpr float kOverlayFrameTime = 1.0f / 60.0f;

// Writes a content folder that the game can start from and returns its path. The scene's name must
// agree in three places: the list in build.json, the file name under scenes, and the scene chosen
// in the launch options.
std::filesystem::path WriteScene() {
  const auto dir = std::filesystem::path(LW_TEST_OUTPUT_DIR) / "overlay";
  std::filesystem::create_directories(dir / "scenes");
  std::ofstream(dir / "build.json") << R"({"scenes": ["Yard"]})";
  std::ofstream(dir / "scenes/Yard.json") << R"({ "objects": [
  { "name": "Sun", "rotation": [50, 30, 0], "components": [ { "type": "Light" } ] },
  { "name": "Camera", "tag": "MainCamera", "position": [0, 2, -6], "rotation": [10, 0, 0],
    "components": [ { "type": "Camera" } ] },
  { "name": "Crate", "position": [0, 0.5, 0],
    "components": [ { "type": "BoxCollider" },
                    { "type": "MeshRenderer", "fields": { "material": { "color": [0.6, 0.4, 0.2] } } } ] },
  { "name": "Zone", "position": [3, 1, 2],
    "components": [ { "type": "BoxCollider", "fields": { "isTrigger": true, "size": [2, 2, 2] } } ] }
] })";
  return dir;
}

// Queues a whole key press, down and up, for the next Frame to handle. The event is reused, so the
// release carries the same key codes.
void PressF3() {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.scancode = SDL_SCANCODE_F3;
  e.key.keysym.sym = SDLK_F3;
  SDL_PushEvent(&e);
  e.type = SDL_KEYUP;
  SDL_PushEvent(&e);
}

TEST(DebugOverlayWindow, F3OpensItOverTheGameAndClosesIt) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "no DISPLAY; run under xvfb-run";
  // SDL's dummy audio driver lets the game start on a machine without a sound device; it has to be
  // set before SDL opens audio.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  RegisterAllComponents(ComponentRegistry::Global());
  LaunchOptions options;
  options.headless = false;
  options.contentDir = WriteScene();
  options.scene = "Yard";
  options.inMemoryPrefs = true;
  options.frameTime = kOverlayFrameTime;
  GameApp game(options, ComponentRegistry::Global());
  ASSERT_TRUE(game.Start());
  ASSERT_NE(game.debugOverlay(), nullptr);
  EXPECT_FALSE(game.debugOverlay()->open());
  const auto shots = std::filesystem::path(LW_TEST_OUTPUT_DIR) / "overlay";
  // Taken before the first F3, as the picture to compare with the open overlay at the end.
  ASSERT_TRUE(game.Frame(kOverlayFrameTime, shots / "closed.png"));

  PressF3();
  ASSERT_TRUE(game.Frame(kOverlayFrameTime));
  EXPECT_TRUE(game.debugOverlay()->open());
  EXPECT_FALSE(game.world().GetService<Input>().GetKey("F3")) << "the toggle is the overlay's";
  // A click on the overlay's frame window (top left) stays with the overlay.
  SDL_Event click{};
  click.type = SDL_MOUSEBUTTONDOWN;
  click.button.button = SDL_BUTTON_LEFT;
  click.button.x = 60;
  click.button.y = 60;
  // The running game has made its OpenGL context current on this thread, so SDL can name its
  // window without help from GameApp.
  SDL_Window* window = SDL_GL_GetCurrentWindow();
  ASSERT_NE(window, nullptr);
  SDL_RaiseWindow(window);
  // The real pointer goes to the same point as the click, and two frames pass before the press, so
  // the overlay can notice the pointer over it first.
  SDL_WarpMouseInWindow(window, 60, 60);
  ASSERT_TRUE(game.Frame(kOverlayFrameTime));
  ASSERT_TRUE(game.Frame(kOverlayFrameTime));
  SDL_PushEvent(&click);
  ASSERT_TRUE(game.Frame(kOverlayFrameTime, shots / "open.png"));
  EXPECT_FALSE(game.world().GetService<Input>().GetPointer())
      << "the click stayed with the overlay";

  // Lets the button go before the second click; otherwise it would still count as held from the
  // first. The release and F3 are both handled in the one frame that follows.
  SDL_Event release = click;
  release.type = SDL_MOUSEBUTTONUP;
  SDL_PushEvent(&release);
  PressF3();
  ASSERT_TRUE(game.Frame(kOverlayFrameTime));
  EXPECT_FALSE(game.debugOverlay()->open());
  // Closed, the same click is the game's again.
  SDL_PushEvent(&click);
  // Position and button are unchanged from the first click, so the overlay's state is what decides
  // who gets it.
  ASSERT_TRUE(game.Frame(kOverlayFrameTime));
  EXPECT_TRUE(game.world().GetService<Input>().GetPointer()) << "closed, clicks reach the game";

  // Checked first because file_size throws when a file is missing.
  ASSERT_TRUE(std::filesystem::exists(shots / "closed.png"));
  ASSERT_TRUE(std::filesystem::exists(shots / "open.png"));
  // Compares compressed sizes instead of pixels: the same picture encoded the same way would give
  // equal sizes, so a difference means the two frames differ.
  EXPECT_NE(std::filesystem::file_size(shots / "closed.png"),
            std::filesystem::file_size(shots / "open.png"));
}

}  // namespace
}  // namespace lw
