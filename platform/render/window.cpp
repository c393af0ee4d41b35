/*
 * Opens the game's window with its OpenGL context, turns SDL events into calls on the input kit,
 * and works out how long to wait between frames. PumpEvents is where most of it meets: it first
 * applies the cursor state the input kit asks for, then passes each queued event to the gamepad
 * list, the WindowPresence, the optional filter and finally TranslateEvent. TranslateEvent,
 * WindowPresence and FramePacer touch no window; they work from the events and numbers they are
 * given. Drawing goes between BeginFrame and EndFrame, on the context that Open made current.
 */
#include "platform/render/window.h"

#include <epoxy/gl.h>

#include <SDL.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wcast-qual"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/input/input.h"

namespace lw {
namespace {

// SDL's key names mapped to the input kit's names.
std::string InputKeyName(SDL_Keycode key) {
  // SDL's keycodes for letters and digits are their ASCII codes, letters in lower case, so an
  // offset is enough: SDLK_c - SDLK_a is 2, which gives "C".
  if (key >= SDLK_a && key <= SDLK_z)
    return std::string(1, static_cast<char>('A' + (key - SDLK_a)));
  if (key >= SDLK_0 && key <= SDLK_9)
    return std::string(1, static_cast<char>('0' + (key - SDLK_0)));
  if (key >= SDLK_F1 && key <= SDLK_F12) return "F" + std::to_string(1 + key - SDLK_F1);
  switch (key) {
    case SDLK_SPACE:
      return "Space";
    case SDLK_ESCAPE:
      return "Escape";
    // Both Enter keys share one name, so releasing either sends a key up for "Return" even while
    // the other is held.
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return "Return";
    case SDLK_TAB:
      return "Tab";
    case SDLK_LSHIFT:
      return "LeftShift";
    case SDLK_RSHIFT:
      return "RightShift";
    case SDLK_LCTRL:
      return "LeftControl";
    case SDLK_RCTRL:
      return "RightControl";
    case SDLK_UP:
      return "UpArrow";
    case SDLK_DOWN:
      return "DownArrow";
    case SDLK_LEFT:
      return "LeftArrow";
    case SDLK_RIGHT:
      return "RightArrow";
    default:
      // TranslateEvent drops a key whose name is empty.
      return "";
  }
}

// The names are string literals, so the pointer outlives the call.
const char* GamepadButtonName(Uint8 button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
      return "GamepadA";
    case SDL_CONTROLLER_BUTTON_B:
      return "GamepadB";
    case SDL_CONTROLLER_BUTTON_X:
      return "GamepadX";
    case SDL_CONTROLLER_BUTTON_Y:
      return "GamepadY";
    case SDL_CONTROLLER_BUTTON_BACK:
      return "GamepadBack";
    case SDL_CONTROLLER_BUTTON_START:
      return "GamepadStart";
    case SDL_CONTROLLER_BUTTON_LEFTSTICK:
      return "GamepadLeftStick";
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK:
      return "GamepadRightStick";
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
      return "GamepadLeftShoulder";
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
      return "GamepadRightShoulder";
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      return "GamepadDpadUp";
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      return "GamepadDpadDown";
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      return "GamepadDpadLeft";
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      return "GamepadDpadRight";
    default:
      return nullptr;  // guide, paddles, touchpad: nothing in the game uses them
  }
}

// SDL's axis values run -32768..32767 with +y down; the input kit's -1..1 with +y up.
void FeedAxis(const SDL_ControllerAxisEvent& e, Input& input) {
  // Dividing by 32767 makes full positive travel exactly 1. The lowest value, -32768, would then
  // come out just below -1, so it is clamped.
  const float value = std::max(-1.0f, static_cast<float>(e.value) / 32767.0f);
  switch (e.axis) {
    case SDL_CONTROLLER_AXIS_LEFTX:
      input.InjectGamepadAxis(GamepadAxis::LeftX, value);
      break;
    case SDL_CONTROLLER_AXIS_LEFTY:
      input.InjectGamepadAxis(GamepadAxis::LeftY, -value);
      break;
    case SDL_CONTROLLER_AXIS_RIGHTX:
      input.InjectGamepadAxis(GamepadAxis::RightX, value);
      break;
    case SDL_CONTROLLER_AXIS_RIGHTY:
      input.InjectGamepadAxis(GamepadAxis::RightY, -value);
      break;
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
      input.InjectGamepadAxis(GamepadAxis::LeftTrigger, value);
      break;
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
      input.InjectGamepadAxis(GamepadAxis::RightTrigger, value);
      break;
    default:
      break;
  }
}

}  // namespace

// Returns false for SDL_QUIT and true for everything else, including events it ignores. It keeps
// no state: the sizes and mouse mode come from `screen`, which the caller must have filled in.
bool TranslateEvent(const SDL_Event& e, const EventScreen& screen, Input& input) {
  // Pointer positions in drawable pixels, with the origin at the bottom left.
  auto toScreen = [&](Sint32 x, Sint32 y) {
    // Mouse events count in window units, which on a high-DPI screen are larger than pixels. With
    // an 800x600 window and a 1600x1200 drawable, the mouse at (100, 100) becomes (200, 1000). A
    // window size of zero uses a scale of 1 instead of dividing by it.
    const float sx =
        screen.windowSize.x > 0.0f ? screen.drawableSize.x / screen.windowSize.x : 1.0f;
    const float sy =
        screen.windowSize.y > 0.0f ? screen.drawableSize.y / screen.windowSize.y : 1.0f;
    return glm::vec2(static_cast<float>(x) * sx,
                     screen.drawableSize.y - static_cast<float>(y) * sy);
  };
  // Fingers come normalised to the window, top left at (0, 0).
  auto fingerAt = [&](float x, float y) {
    // A finger at (0.25, 0.25) on a 1600x1200 drawable lands at (400, 900).
    return glm::vec2(x * screen.drawableSize.x, (1.0f - y) * screen.drawableSize.y);
  };
  switch (e.type) {
    case SDL_QUIT:
      return false;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      // The system repeats the key down while a key is held; dropping repeats leaves one down and
      // one up for each press.
      if (e.key.repeat) break;
      const std::string name = InputKeyName(e.key.keysym.sym);
      if (name.empty()) break;
      if (e.type == SDL_KEYDOWN) {
        input.InjectKeyDown(name);
      } else {
        input.InjectKeyUp(name);
      }
      break;
    }
    case SDL_MOUSEMOTION:
      // Made up from a finger, which arrives as a touch of its own.
      if (e.motion.which == SDL_TOUCH_MOUSEID) break;
      // In relative mode the cursor does not travel, so only the movement means anything. It is
      // passed on unscaled, in SDL's units, unlike the positions below.
      if (screen.relativeMouse) {
        // Screen y grows downwards; the input kit's grows upwards.
        input.InjectMouseDelta(
            glm::vec2(static_cast<float>(e.motion.xrel), -static_cast<float>(e.motion.yrel)));
      } else {
        input.InjectPointerMove(toScreen(e.motion.x, e.motion.y));
      }
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID) break;
      const bool down = e.type == SDL_MOUSEBUTTONDOWN;
      // The left button is the pointer and carries a position; right and middle are sent as plain
      // keys without one. Further buttons are ignored.
      if (e.button.button == SDL_BUTTON_LEFT) {
        const glm::vec2 at = toScreen(e.button.x, e.button.y);
        if (down) {
          input.InjectPointerDown(at);
        } else {
          input.InjectPointerUp(at);
        }
      } else if (e.button.button == SDL_BUTTON_RIGHT || e.button.button == SDL_BUTTON_MIDDLE) {
        const char* key = e.button.button == SDL_BUTTON_RIGHT ? "Mouse1" : "Mouse2";
        if (down) {
          input.InjectKeyDown(key);
        } else {
          input.InjectKeyUp(key);
        }
      }
      break;
    }
    case SDL_MOUSEWHEEL: {
      // A purely sideways scroll has y == 0 and would otherwise count as "PreviousWeapon" in the
      // test below.
      if (e.wheel.which == SDL_TOUCH_MOUSEID || e.wheel.y == 0) break;
      // With a flipped ("natural") wheel SDL reports the opposite sign, so it is turned back: -1
      // flipped becomes 1, the previous weapon.
      const int y = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
      // One event makes one tap however far the wheel turned: y = -3 still moves on by a single
      // weapon.
      input.InjectKeyTap(y < 0 ? "NextWeapon" : "PreviousWeapon");
      break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // Made up from the mouse on systems that do that; the mouse arrives as itself.
      if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
      const glm::vec2 at = fingerAt(e.tfinger.x, e.tfinger.y);
      // The id stays the same from a finger's down to its up, which ties the three kinds of touch
      // call together.
      const auto id = static_cast<std::int64_t>(e.tfinger.fingerId);
      if (e.type == SDL_FINGERDOWN) {
        input.InjectTouchDown(id, at);
      } else if (e.type == SDL_FINGERMOTION) {
        input.InjectTouchMove(id, at);
      } else {
        input.InjectTouchUp(id, at);
      }
      break;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      if (const char* name = GamepadButtonName(e.cbutton.button)) {
        if (e.type == SDL_CONTROLLERBUTTONDOWN) {
          input.InjectKeyDown(name);
        } else {
          input.InjectKeyUp(name);
        }
      }
      break;
    case SDL_CONTROLLERAXISMOTION:
      FeedAxis(e.caxis, input);
      break;
    // Sent when any pad goes, even if another is still connected.
    case SDL_CONTROLLERDEVICEREMOVED:
      input.InjectGamepadGone();
      break;
    default:
      break;
  }
  return true;
}

// Returns true only when this event changed the result of inBackground(), so a caller can react to
// the change itself. Focus, minimising and hiding have separate flags because they overlap:
// getting the focus back must not clear the fact that the window is minimised.
bool WindowPresence::Feed(const SDL_Event& e) {
  const bool before = inBackground();
  if (e.type == SDL_WINDOWEVENT) {
    switch (e.window.event) {
      case SDL_WINDOWEVENT_FOCUS_LOST:
        focused_ = false;
        break;
      case SDL_WINDOWEVENT_FOCUS_GAINED:
        focused_ = true;
        break;
      case SDL_WINDOWEVENT_MINIMIZED:
        minimised_ = true;
        break;
      case SDL_WINDOWEVENT_RESTORED:
      // A minimised window may come back at its old size or maximised; either way it is no longer
      // minimised.
      case SDL_WINDOWEVENT_MAXIMIZED:
        minimised_ = false;
        break;
      case SDL_WINDOWEVENT_HIDDEN:
        hidden_ = true;
        break;
      case SDL_WINDOWEVENT_SHOWN:
        hidden_ = false;
        break;
      default:
        break;
    }
  } else if (e.type == SDL_APP_WILLENTERBACKGROUND) {
    hidden_ = true;
  } else if (e.type == SDL_APP_DIDENTERFOREGROUND) {
    hidden_ = false;
  } else if (e.type == SDL_APP_LOWMEMORY) {
    // This flag and terminating_ are only ever set here; no later event makes Feed clear them.
    lowMemory_ = true;
  } else if (e.type == SDL_APP_TERMINATING) {
    terminating_ = true;
  }
  return inBackground() != before;
}

// A negative cap becomes 0, which means no cap. A refresh rate that is zero, negative or not
// finite is taken as 60, so the period is always a usable number; GameWindow::refreshRate returns
// 0 when it cannot tell. Without vsync there is nothing to judge, and capping starts at once.
FramePacer::FramePacer(int maxFps, double refreshHz, bool vsyncOn)
    : maxFps_(std::max(0, maxFps)),
      refreshPeriod_(1.0 / (refreshHz > 0.0 && std::isfinite(refreshHz) ? refreshHz : 60.0)),
      capping_(!vsyncOn) {}

// Returns the seconds to sleep after a frame that took `frameSeconds`. While the swap is believed
// to wait for the screen the answer is 0, and frames are only measured. Once capping has begun,
// this method never goes back to measuring.
double FramePacer::SleepAfter(double frameSeconds) {
  // A NaN added to the sum would make the average NaN, fail the comparison below and switch
  // capping on for no reason.
  if (!std::isfinite(frameSeconds) || frameSeconds < 0.0) frameSeconds = 0.0;
  if (!capping_) {
    // A swap that waits for the screen makes each frame last about one refresh; frames that
    // average under half of one are not being paced.
    judgedSeconds_ += frameSeconds;
    // The verdict comes from a whole group of frames, so one unusually short frame does not decide
    // it. At 60 Hz the limit is about 8.3 ms: an average of 2 ms starts the cap, one of 16 ms does
    // not.
    if (++judged_ < kFramesToJudge) return 0.0;
    const double average = judgedSeconds_ / judged_;
    // Each group starts from nothing, so slow frames from earlier cannot hide a swap that stops
    // waiting later on.
    judged_ = 0;
    judgedSeconds_ = 0.0;
    if (average >= 0.5 * refreshPeriod_) return 0.0;
    capping_ = true;
    Log::Info("The swap does not wait for the screen (" +
              std::to_string(static_cast<int>(std::lround(average * 1e6))) +
              " us a frame); frames are capped at " + std::to_string(maxFps_) + " a second");
  }
  // No cap was asked for; this also keeps the division below away from zero.
  if (maxFps_ == 0) return 0.0;
  // At a cap of 60, a 10 ms frame sleeps about 6.7 ms, and a 20 ms frame is already late and
  // sleeps 0.
  return std::max(0.0, 1.0 / maxFps_ - frameSeconds);
}

// Owns the SDL handles behind a GameWindow. Everything starts out null or empty, so destroying it
// is also right after an Open that failed halfway.
struct GameWindow::Impl {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  std::vector<SDL_GameController*> controllers;
  bool controllersStarted = false;

  // Takes a device index, as the added event carries it. The removed event carries an instance id
  // instead, which is why CloseController has a different parameter.
  void OpenController(int deviceIndex) {
    if (!SDL_IsGameController(deviceIndex)) return;
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    // Opening a pad again would put the same pointer in the list twice.
    if (id >= 0 && SDL_GameControllerFromInstanceID(id)) return;  // already open
    if (SDL_GameController* c = SDL_GameControllerOpen(deviceIndex)) {
      controllers.push_back(c);
      const char* name = SDL_GameControllerName(c);
      Log::Info(std::string("Gamepad connected: ") + (name ? name : "unnamed"));
    } else {
      Log::Warning(std::string("Cannot open a gamepad: ") + SDL_GetError());
    }
  }
  void CloseController(SDL_JoystickID id) {
    SDL_GameController* c = SDL_GameControllerFromInstanceID(id);
    if (!c) return;
    // Taken off the list before closing, so the destructor does not close it a second time.
    std::erase(controllers, c);
    SDL_GameControllerClose(c);
    Log::Info("Gamepad disconnected");
  }

  // Goes in reverse order of creation: pads before their subsystem, the context before its window,
  // video last. The gamepad subsystem is quit only if its start succeeded, because SDL counts
  // starts and quits. Video needs no flag, since Open makes an Impl only after video has started.
  ~Impl() {
    for (SDL_GameController* c : controllers) SDL_GameControllerClose(c);
    if (controllersStarted) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
};

namespace {

// The window and its context for one kind of OpenGL; false leaves neither, with the reason.
bool CreateWindowAndContext(const WindowOptions& options, bool es, SDL_Window*& window,
                            SDL_GLContext& context, std::string& error) {
  // The attributes choose the library and the pixel format when the window is made, so each try
  // makes its own window.
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                      es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  // High DPI lets the drawable have more pixels than the window has units, which is why
  // TranslateEvent scales positions.
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                            options.width, options.height, flags);
  if (!window) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    return false;
  }
  context = SDL_GL_CreateContext(window);
  // Asking for ES does not guarantee getting it, so the context is checked; epoxy reports version
  // 3.0 as 30. The reason is stored as SDL's error so that the failure branch below reports both
  // cases alike.
  if (context && es && (epoxy_is_desktop_gl() || epoxy_gl_version() < 30)) {
    // The version must be read while the context still exists.
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    SDL_SetError("the driver gave %s", version ? version : "an unknown version");
    SDL_GL_DeleteContext(context);
    context = nullptr;
  }
  if (!context) {
    error =
        std::string(es ? "cannot get OpenGL ES 3.0: " : "cannot get OpenGL 3.3: ") + SDL_GetError();
    SDL_DestroyWindow(window);
    window = nullptr;
    return false;
  }
  return true;
}

// Phones have only OpenGL ES.
#if defined(__ANDROID__)
constexpr bool kEsOnly = true;
#else
constexpr bool kEsOnly = false;
#endif

// Only the exact value "1" counts; an unset variable or "true" does not.
bool GlesRequestedByEnvironment() {
  const char* value = std::getenv(kGlesVariable);
  return value && std::string_view(value) == "1";
}

}  // namespace

// Returns null with the reason in `error` when no window can be had. After a fallback from ES,
// `error` still holds the ES failure although a window is returned, so success must be judged by
// the pointer.
std::unique_ptr<GameWindow> GameWindow::Open(const WindowOptions& options, std::string& error) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("cannot start the video system: ") + SDL_GetError();
    return nullptr;
  }
  // From here on, an early return destroys `w`, and its Impl shuts the video system down again.
  std::unique_ptr<GameWindow> w(new GameWindow());
  w->impl_ = std::make_unique<Impl>();
  Impl& impl = *w->impl_;
  const bool wantEs = kEsOnly || options.gles || GlesRequestedByEnvironment();
  if (wantEs) {
    w->gles_ = CreateWindowAndContext(options, true, impl.window, impl.context, error);
    if (!w->gles_) Log::Warning("No OpenGL ES context (" + error + "); using desktop OpenGL");
  }
  // A failed ES attempt leaves both handles null, so this tries desktop OpenGL next.
  if (!impl.context && !CreateWindowAndContext(options, false, impl.window, impl.context, error)) {
    return nullptr;
  }
  // Records what the driver accepted, not what was asked for. The swap interval belongs to the
  // current context, so this has to follow its creation.
  w->vsync_ = options.vsync && SDL_GL_SetSwapInterval(1) == 0;
  if (!options.vsync) SDL_GL_SetSwapInterval(0);
  // Pads already plugged in arrive as added events on the first pump. No pad support is no
  // reason to refuse a window.
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) {
    w->impl_->controllersStarted = true;
  } else {
    Log::Warning(std::string("No gamepad support: ") + SDL_GetError());
  }
  w->fullscreen_ = options.fullscreen;
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  Log::Info(std::string("Window open with OpenGL") + (w->gles_ ? " ES 3.0" : "") + " on " +
            (renderer ? renderer : "an unknown device"));
  w->softwareRenderer_ = renderer && IsSoftwareRendererName(renderer);
  return w;
}

// Looks for the names anywhere in the string, with case significant, because drivers add details
// around them. The caller must rule out a null string first.
bool IsSoftwareRendererName(std::string_view renderer) {
  for (std::string_view name :
       {"llvmpipe", "softpipe", "swrast", "Software Rasterizer", "SwiftShader", "lavapipe"}) {
    if (renderer.find(name) != std::string_view::npos) return true;
  }
  return false;
}

// Defined here because deleting impl_ needs the complete Impl, which only this file has.
GameWindow::~GameWindow() = default;

void GameWindow::SetVsync(bool on) {
  if (on) {
    vsync_ = SDL_GL_SetSwapInterval(1) == 0;
    if (!vsync_) Log::Warning(std::string("The driver refused vsync: ") + SDL_GetError());
  } else {
    SDL_GL_SetSwapInterval(0);
    vsync_ = false;
  }
}

// Returns 0 when the display or its mode cannot be found.
double GameWindow::refreshRate() const {
  SDL_DisplayMode mode{};
  const int display = SDL_GetWindowDisplayIndex(impl_->window);
  if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) return 0.0;
  return mode.refresh_rate;
}

void GameWindow::SetEventFilter(std::function<bool(const SDL_Event&)> filter) {
  eventFilter_ = std::move(filter);
}

SDL_Window* GameWindow::sdlWindow() const {
  return impl_->window;
}

void* GameWindow::glContext() const {
  return impl_->context;
}

// Returns false if a quit was among the events, but still works through the rest of the queue.
// Either pointer may be null. The sizes are read once before the loop, so a resize in the queue
// affects pointer positions only from the next call.
bool GameWindow::PumpEvents(Input* input, WindowPresence* presence) {
  bool open = true;
  const glm::ivec2 size = drawableSize();
  int windowW = 0;
  int windowH = 0;
  SDL_GetWindowSize(impl_->window, &windowW, &windowH);
  EventScreen screen;
  screen.windowSize = glm::vec2(static_cast<float>(windowW), static_cast<float>(windowH));
  screen.drawableSize = glm::vec2(size);
  if (input) {
    input->SetScreenSize(glm::vec2(size));
    // The game asks for cursor lock and visibility through the input kit; the window applies it.
    const bool locked = input->cursorLocked() && !pointerFreed_;
    if ((SDL_GetRelativeMouseMode() == SDL_TRUE) != locked) SetCursorLocked(locked);
    // A freed pointer is visible and unlocked whatever the game asks; otherwise a locked cursor is
    // hidden even if the game wants it visible.
    const bool visible = pointerFreed_ || (input->cursorVisible() && !locked);
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
  }
  // Asks SDL for the mode rather than reusing the wish above, since the switch can fail and
  // `input` may be null.
  screen.relativeMouse = SDL_GetRelativeMouseMode() == SDL_TRUE;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    // Pads and presence are handled before the filter, so an event the filter takes still reaches
    // them.
    if (e.type == SDL_CONTROLLERDEVICEADDED) impl_->OpenController(e.cdevice.which);
    if (e.type == SDL_CONTROLLERDEVICEREMOVED) impl_->CloseController(e.cdevice.which);
    if (presence) presence->Feed(e);
    // A true from the filter keeps the event from the game. Quit bypasses it, so the filter cannot
    // block closing the window.
    if (eventFilter_ && e.type != SDL_QUIT && eventFilter_(e)) continue;
    if (input) {
      if (!TranslateEvent(e, screen, *input)) open = false;
    } else if (e.type == SDL_QUIT) {
      open = false;
    }
  }
  return open;
}

// Sets the viewport every frame, so a resized window is drawn at its new size. glClear obeys the
// write masks and the scissor test, so drawing code must not leave depth writes off.
void GameWindow::BeginFrame(const glm::vec4& c) {
  const glm::ivec2 size = drawableSize();
  glViewport(0, 0, size.x, size.y);
  glClearColor(c.r, c.g, c.b, c.a);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// After the swap the back buffer's contents are undefined, so SaveScreenshot has to come before
// this.
void GameWindow::EndFrame() {
  SDL_GL_SwapWindow(impl_->window);
}

// fullscreen_ changes only if SDL accepts the switch, so a refused one can be tried again.
void GameWindow::SetFullscreen(bool fullscreen) {
  if (fullscreen == fullscreen_) return;
  if (SDL_SetWindowFullscreen(impl_->window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) {
    fullscreen_ = fullscreen;
  } else {
    Log::Warning(std::string("Cannot switch full screen: ") + SDL_GetError());
  }
}

// Sizes are in window units, not pixels. One short side is enough to refuse: 1920x150 changes
// nothing.
void GameWindow::SetWindowedSize(glm::ivec2 size) {
  if (size.x < 320 || size.y < 200) return;  // too small to play in; keep what there is
  SDL_SetWindowSize(impl_->window, size.x, size.y);
  SDL_SetWindowPosition(impl_->window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

glm::ivec2 GameWindow::drawableSize() const {
  int w = 0;
  int h = 0;
  SDL_GL_GetDrawableSize(impl_->window, &w, &h);
  return {w, h};
}

// When PumpEvents is given an Input, it sets the mode again if this disagrees with what the input
// kit asks for.
void GameWindow::SetCursorLocked(bool locked) {
  SDL_SetRelativeMouseMode(locked ? SDL_TRUE : SDL_FALSE);
}

// Reads the back buffer, so it needs the context current and the frame already drawn. An empty
// drawable gives false without a log line.
bool GameWindow::SaveScreenshot(const std::filesystem::path& file) const {
  const glm::ivec2 size = drawableSize();
  if (size.x <= 0 || size.y <= 0) return false;
  std::vector<unsigned char> pixels(static_cast<std::size_t>(size.x) *
                                    static_cast<std::size_t>(size.y) * 4);
  // Rows are packed without padding, to match the stride of size.x * 4 given to the PNG writer.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  // OpenGL rows run bottom to top; PNG rows top to bottom.
  stbi_flip_vertically_on_write(1);
  const int ok =
      stbi_write_png(file.string().c_str(), size.x, size.y, 4, pixels.data(), size.x * 4);
  if (!ok) Log::Error("Cannot write the screenshot " + file.string());
  return ok != 0;
}

}  // namespace lw
