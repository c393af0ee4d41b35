#include "platform/render/window.h"

#define GL_GLEXT_PROTOTYPES 1
#include <SDL.h>
#include <SDL_opengl.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wcast-qual"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/input/input.h"

namespace lw {
namespace {

// SDL's key names mapped to the input kit's names.
std::string InputKeyName(SDL_Keycode key) {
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
      return "";
  }
}

}  // namespace

struct GameWindow::Impl {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  ~Impl() {
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
};

std::unique_ptr<GameWindow> GameWindow::Open(const WindowOptions& options, std::string& error) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("cannot start the video system: ") + SDL_GetError();
    return nullptr;
  }
  std::unique_ptr<GameWindow> w(new GameWindow());
  w->impl_ = std::make_unique<Impl>();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  w->impl_->window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                      SDL_WINDOWPOS_CENTERED, options.width, options.height, flags);
  if (!w->impl_->window) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    return nullptr;
  }
  w->impl_->context = SDL_GL_CreateContext(w->impl_->window);
  if (!w->impl_->context) {
    error = std::string("cannot get OpenGL 3.3: ") + SDL_GetError();
    return nullptr;
  }
  SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);
  w->fullscreen_ = options.fullscreen;
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  Log::Info(std::string("Window open with OpenGL on ") +
            (renderer ? renderer : "an unknown device"));
  return w;
}

GameWindow::~GameWindow() = default;

bool GameWindow::PumpEvents(Input* input) {
  bool open = true;
  const glm::ivec2 size = drawableSize();
  int windowW = 0;
  int windowH = 0;
  SDL_GetWindowSize(impl_->window, &windowW, &windowH);
  // Pointer positions in drawable pixels, with the origin at the bottom left.
  auto toScreen = [&](int x, int y) {
    const float sx = windowW > 0 ? static_cast<float>(size.x) / static_cast<float>(windowW) : 1.0f;
    const float sy = windowH > 0 ? static_cast<float>(size.y) / static_cast<float>(windowH) : 1.0f;
    return glm::vec2(static_cast<float>(x) * sx,
                     static_cast<float>(size.y) - static_cast<float>(y) * sy);
  };
  if (input) {
    input->SetScreenSize(glm::vec2(size));
    // The game asks for cursor lock and visibility through the input kit; the window applies it.
    const bool locked = input->cursorLocked();
    if ((SDL_GetRelativeMouseMode() == SDL_TRUE) != locked) SetCursorLocked(locked);
    SDL_ShowCursor(input->cursorVisible() && !locked ? SDL_ENABLE : SDL_DISABLE);
  }
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        open = false;
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        if (e.key.repeat || !input) break;
        const std::string name = InputKeyName(e.key.keysym.sym);
        if (name.empty()) break;
        if (e.type == SDL_KEYDOWN) {
          input->InjectKeyDown(name);
        } else {
          input->InjectKeyUp(name);
        }
        break;
      }
      case SDL_MOUSEMOTION:
        if (!input) break;
        if (SDL_GetRelativeMouseMode() == SDL_TRUE) {
          // Screen y grows downwards; the input kit's grows upwards.
          input->InjectMouseDelta(
              glm::vec2(static_cast<float>(e.motion.xrel), -static_cast<float>(e.motion.yrel)));
        } else {
          input->InjectPointerMove(toScreen(e.motion.x, e.motion.y));
        }
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (input && e.button.button == SDL_BUTTON_LEFT) {
          input->InjectPointerDown(toScreen(e.button.x, e.button.y));
        } else if (input && e.button.button == SDL_BUTTON_RIGHT) {
          input->InjectKeyDown("Mouse1");
        } else if (input && e.button.button == SDL_BUTTON_MIDDLE) {
          input->InjectKeyDown("Mouse2");
        }
        break;
      case SDL_MOUSEBUTTONUP:
        if (input && e.button.button == SDL_BUTTON_LEFT) {
          input->InjectPointerUp(toScreen(e.button.x, e.button.y));
        } else if (input && e.button.button == SDL_BUTTON_RIGHT) {
          input->InjectKeyUp("Mouse1");
        } else if (input && e.button.button == SDL_BUTTON_MIDDLE) {
          input->InjectKeyUp("Mouse2");
        }
        break;
      default:
        break;
    }
  }
  return open;
}

void GameWindow::BeginFrame(const glm::vec4& c) {
  const glm::ivec2 size = drawableSize();
  glViewport(0, 0, size.x, size.y);
  glClearColor(c.r, c.g, c.b, c.a);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void GameWindow::EndFrame() {
  SDL_GL_SwapWindow(impl_->window);
}

void GameWindow::SetFullscreen(bool fullscreen) {
  if (fullscreen == fullscreen_) return;
  if (SDL_SetWindowFullscreen(impl_->window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) {
    fullscreen_ = fullscreen;
  } else {
    Log::Warning(std::string("Cannot switch full screen: ") + SDL_GetError());
  }
}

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

void GameWindow::SetCursorLocked(bool locked) {
  SDL_SetRelativeMouseMode(locked ? SDL_TRUE : SDL_FALSE);
}

bool GameWindow::SaveScreenshot(const std::filesystem::path& file) const {
  const glm::ivec2 size = drawableSize();
  if (size.x <= 0 || size.y <= 0) return false;
  std::vector<unsigned char> pixels(static_cast<std::size_t>(size.x) *
                                    static_cast<std::size_t>(size.y) * 4);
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
