#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

union SDL_Event;
struct SDL_Window;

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

// Whether the player has the window in front of them: it has the input focus and is neither
// minimised nor hidden. Fed every device event; the game pauses while `inBackground()`, the way a
// phone game pauses when it is interrupted.
class WindowPresence {
 public:
  // True when the event changed `inBackground()`.
  bool Feed(const SDL_Event& event);
  bool inBackground() const { return !focused_ || minimised_ || hidden_; }

  // The system asked for memory back (phones), or is about to end the app, since the last Take.
  bool TakeLowMemory() { return std::exchange(lowMemory_, false); }
  bool TakeTerminating() { return std::exchange(terminating_, false); }

 private:
  bool focused_ = true;
  bool minimised_ = false;
  bool hidden_ = false;
  bool lowMemory_ = false;
  bool terminating_ = false;
};

// Keeps a windowed loop from spinning a core when the swap does not wait for the screen: vsync
// off or refused, or ineffective (a software renderer returns from the swap at once). It is told
// how long each frame took, up to the end of its swap, and says how long to sleep; time is given
// to it, so it is tested without a window.
class FramePacer {
 public:
  static constexpr int kDefaultMaxFps = 60;
  // Frames judged before vsync is taken as ineffective: averaged, so one fast frame is not enough.
  static constexpr int kFramesToJudge = 30;

  // `maxFps` 0: never sleeps. `refreshHz` 0 or less when the display does not say (60 is taken).
  FramePacer(int maxFps, double refreshHz, bool vsyncOn);

  // The seconds to sleep after a frame that took `frameSeconds` from its start to the end of its
  // swap; 0 while the screen paces the frames.
  double SleepAfter(double frameSeconds);
  // True once frames are capped: vsync off, or measured not to wait for the screen.
  bool capping() const { return capping_; }
  int maxFps() const { return maxFps_; }

 private:
  int maxFps_;
  double refreshPeriod_;
  bool capping_;
  int judged_ = 0;
  double judgedSeconds_ = 0.0;
};

// Set to 1, every window asks for OpenGL ES 3.0 as if WindowOptions::gles were set: the way to
// run the game or the drawing tests on the phones' path.
inline constexpr const char* kGlesVariable = "LONGWATCH_GLES";

struct WindowOptions {
  std::string title = "Longwatch";
  int width = 1280;
  int height = 720;
  bool fullscreen = false;
  bool vsync = true;
  // An OpenGL ES 3.0 context, as phones have, in place of desktop OpenGL 3.3 core; where the
  // driver cannot make one the window falls back to the desktop context (logged).
  bool gles = false;
};

// True for the names software rasterizers give as GL_RENDERER.
bool IsSoftwareRendererName(std::string_view renderer);

// The game's window: SDL2 with an OpenGL 3.3 core or ES 3.0 context. It turns device events into
// the input service's injected events and shows each finished frame.

class GameWindow {
 public:
  // Null, with the reason in `error`, when no window can be opened (no display, neither GL 3.3
  // nor the ES 3.0 asked for).
  static std::unique_ptr<GameWindow> Open(const WindowOptions& options, std::string& error);
  ~GameWindow();
  GameWindow(const GameWindow&) = delete;
  GameWindow& operator=(const GameWindow&) = delete;

  // Reads every pending device event into `input` (may be null) and `presence` (may be null).
  // Returns false once the player closed the window.
  bool PumpEvents(Input* input, WindowPresence* presence = nullptr);
  // Clears to the background colour before the scene is drawn.
  void BeginFrame(const glm::vec4& clearColour);
  void EndFrame();

  void SetFullscreen(bool fullscreen);
  // The size of the window when it is not full screen, in screen coordinates; kept in the centre.
  void SetWindowedSize(glm::ivec2 size);
  bool fullscreen() const { return fullscreen_; }
  // Whether the driver took the vsync asked for (it may still not wait: see FramePacer).
  bool vsync() const { return vsync_; }
  // Asks the driver to wait for the screen at each swap, or not; vsync() says what it took.
  void SetVsync(bool on);
  // The display's refresh rate in Hz; 0 when it does not say.
  double refreshRate() const;
  // Drawable size in pixels (differs from the window size on high-DPI screens).
  glm::ivec2 drawableSize() const;
  void SetCursorLocked(bool locked);

  // Writes the last drawn frame as a PNG. Call after drawing, before EndFrame.
  bool SaveScreenshot(const std::filesystem::path& file) const;

  // A developer tool's first look at every device event; an event it returns true for never
  // reaches the game. One filter at a time; an empty function removes it.
  void SetEventFilter(std::function<bool(const SDL_Event&)> filter);
  // While set, the pointer stays free and visible whatever the game asks for.
  void SetPointerFreed(bool freed) { pointerFreed_ = freed; }
  // Whether the pictures are drawn by the processor (Mesa's llvmpipe and the like), where every
  // pixel of shading costs the game's own time.
  bool softwareRenderer() const { return softwareRenderer_; }
  // Whether the context is OpenGL ES 3.0 (asked for and given), else desktop 3.3 core.
  bool gles() const { return gles_; }
  // For tools that draw into the window themselves.
  SDL_Window* sdlWindow() const;
  void* glContext() const;

 private:
  GameWindow() = default;
  struct Impl;
  std::unique_ptr<Impl> impl_;
  bool fullscreen_ = false;
  bool vsync_ = false;
  bool pointerFreed_ = false;
  bool softwareRenderer_ = false;
  bool gles_ = false;
  std::function<bool(const SDL_Event&)> eventFilter_;
};

}  // namespace lw
