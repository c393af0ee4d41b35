#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <glm/glm.hpp>

namespace lw {

class World;

// Keys by name: letters "A".."Z", digits "0".."9", "Space", "Escape", "Return", "Tab",
// "LeftShift", "LeftControl", "UpArrow", "DownArrow", "LeftArrow", "RightArrow", "F1".."F12".
using KeyName = std::string;

// The touch-input kit: what the player does with keyboard, mouse, touch and gamepad, read once
// per frame. Devices (the window) and the scenario runner feed it through the Inject calls; the
// game reads it. A service of the world: world.GetService<Input>().
class Input {
 public:
  explicit Input(World& world);
  ~Input();

  // --- read by the game -------------------------------------------------------------------
  bool GetKeyDown(std::string_view key) const;  // went down this frame
  bool GetKey(std::string_view key) const;      // held
  bool GetKeyUp(std::string_view key) const;    // went up this frame
  // "Horizontal", "Vertical" (-1..1, keyboard WASD/arrows, gamepad stick, on-screen joystick),
  // "Mouse X", "Mouse Y" (mouse or touch-drag movement this frame). Unknown names read 0.
  float GetAxis(std::string_view axis) const;
  // Pointer: mouse or first touch, in screen pixels with (0, 0) at the bottom left.
  glm::vec2 pointerPosition() const;
  bool GetPointerDown() const;  // pressed this frame
  bool GetPointer() const;      // held
  bool GetPointerUp() const;    // released this frame
  glm::vec2 screenSize() const;

  bool cursorLocked() const;
  void SetCursorLocked(bool locked);
  bool cursorVisible() const;
  void SetCursorVisible(bool visible);

  // --- fed by devices and the scenario runner ------------------------------------------------
  void InjectKeyDown(std::string_view key);
  void InjectKeyUp(std::string_view key);
  // A key pressed and released again before the next frame ends: down this frame, up the next.
  void InjectKeyTap(std::string_view key);
  void InjectAxis(std::string_view axis, float value);  // held at this value until changed
  void InjectPointerMove(glm::vec2 position);
  void InjectPointerDown(glm::vec2 position);
  void InjectPointerUp(glm::vec2 position);
  void SetScreenSize(glm::vec2 size);
};

}  // namespace lw
