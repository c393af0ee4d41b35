#pragma once

// A developer's window over the running game, drawn with Dear ImGui in windowed runs and toggled
// with F3: a graph of frame times, the object tree with every registered field of every
// component (read and written through the registry, as scene files write them), and the 3D
// view's hidden shapes (colliders, trigger volumes, the navigation mesh, agents' paths and
// soldiers' sight). Closed, it costs one key check a frame and takes no input.
//
// Main thread only; made after the window and its OpenGL context, gone before them.

#include <array>
#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "platform/debug/debug_lines.h"

union SDL_Event;
struct SDL_Window;

namespace lw {

class Component;
class ComponentRegistry;
class SceneObject;
class World;
struct FieldInfo;

class DebugOverlay {
 public:
  static constexpr const char* kToggleKeyName = "F3";

  // `window` and `glContext` are the game window's; both outlive the overlay.
  DebugOverlay(SDL_Window* window, void* glContext);
  ~DebugOverlay();
  DebugOverlay(const DebugOverlay&) = delete;
  DebugOverlay& operator=(const DebugOverlay&) = delete;

  // Sees every window event before the game does. True when the overlay keeps it: its toggle
  // key, and while open the pointer and keys its windows are using.
  bool HandleEvent(const SDL_Event& event);

  bool open() const { return open_; }
  void SetOpen(bool open) { open_ = open; }
  // While open the pointer is free, whatever the game asks for.
  bool wantsFreePointer() const { return open_; }
  const DebugLayers& layers() const { return layers_; }

  // Records the frame's time and, when open, draws over whatever is on screen.
  void Draw(World& world, const ComponentRegistry& registry, glm::ivec2 drawableSize,
            float frameSeconds);

 private:
  void DrawFrameGraph();
  void DrawObjectTree(World& world, const ComponentRegistry& registry);
  void DrawObject(SceneObject& object, const ComponentRegistry& registry);
  void DrawField(Component& component, const FieldInfo& field, const ComponentRegistry& registry);
  void DrawShapes(World& world, glm::ivec2 drawableSize);

  bool initialised_ = false;
  bool open_ = false;
  DebugLayers layers_;
  std::array<float, 240> frameMs_{};
  std::size_t nextFrame_ = 0;
  std::string filter_;
  std::string lastError_;
};

}  // namespace lw
