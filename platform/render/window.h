#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

union SDL_Event;

namespace lw {

class Input;

// How the window's coordinates land in the input kit's pixels (origin at the bottom left).
struct EventScreen {
  glm::vec2 windowSize{1280.0f, 720.0f};    // screen coordinates, as mouse events give them
  glm::vec2 drawableSize{1280.0f, 720.0f};  // pixels
  bool relativeMouse = false;               // the cursor is locked: mouse motion is relative
};

// Turns one device event into the input service's injections: keys, mouse, fingers (each
// finger its own touch; the mouse events SDL makes up from them are dropped so a touch is not
// counted twice), game controller buttons, sticks and triggers, and the wheel (weapon next and
// previous). A removed controller lets go of everything it held. Returns false for a quit.
bool TranslateEvent(const SDL_Event& event, const EventScreen& screen, Input& input);

struct WindowOptions {
  std::string title = "Longwatch";
  int width = 1280;
  int height = 720;
  bool fullscreen = false;
  bool vsync = true;
};

// The game's window: SDL2 with an OpenGL 3.3 context. It turns device events into the input
// service's injected events and shows each finished frame.
class GameWindow {
 public:
  // Null, with the reason in `error`, when no window can be opened (no display, no GL 3.3).
  static std::unique_ptr<GameWindow> Open(const WindowOptions& options, std::string& error);
  ~GameWindow();
  GameWindow(const GameWindow&) = delete;
  GameWindow& operator=(const GameWindow&) = delete;

  // Reads every pending device event into `input` (may be null). Returns false once the player
  // closed the window.
  bool PumpEvents(Input* input);
  // Clears to the background colour before the scene is drawn.
  void BeginFrame(const glm::vec4& clearColour);
  void EndFrame();

  void SetFullscreen(bool fullscreen);
  // The size of the window when it is not full screen, in screen coordinates; kept in the centre.
  void SetWindowedSize(glm::ivec2 size);
  bool fullscreen() const { return fullscreen_; }
  // Drawable size in pixels (differs from the window size on high-DPI screens).
  glm::ivec2 drawableSize() const;
  void SetCursorLocked(bool locked);

  // Writes the last drawn frame as a PNG. Call after drawing, before EndFrame.
  bool SaveScreenshot(const std::filesystem::path& file) const;

 private:
  GameWindow() = default;
  struct Impl;
  std::unique_ptr<Impl> impl_;
  bool fullscreen_ = false;
};

}  // namespace lw
