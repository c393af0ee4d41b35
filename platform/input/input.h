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
// "LeftShift", "LeftControl", "UpArrow", "DownArrow", "LeftArrow", "RightArrow", "F1".."F12",
// and the mouse's right and middle buttons as "Mouse1" and "Mouse2" (the left one is the pointer).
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
  // A widget under the pointer took this frame's press (the user interface says so before the
  // game updates), so the press is not also a click into the world: no cursor lock, no shot.
  void ClaimPointerPress() { pointerClaimed_ = true; }
  bool pointerPressClaimed() const { return pointerClaimed_; }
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
  // Relative mouse motion in pixels (+y up). Drives "Mouse X"/"Mouse Y" while the cursor is
  // locked, when the pointer itself stands still.
  void InjectMouseDelta(glm::vec2 delta);

  // "Mouse X"/"Mouse Y" per pixel of movement.
  static constexpr float kMouseSensitivity = 0.1f;

  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

 private:
  enum class EventKind { KeyDown, KeyUp, Axis, PointerMove, PointerDown, PointerUp, MouseDelta };
  struct Event {
    EventKind kind;
    std::string name;  // key or axis, lower case
    glm::vec2 vec{0.0f};
    float value = 0.0f;
  };

  void BeginFrame();
  void ApplyKeyDown(const std::string& key);
  void ApplyKeyUp(const std::string& key);
  void ApplyPointerUp();
  float KeyAxis(std::string_view negative1, std::string_view negative2, std::string_view positive1,
                std::string_view positive2) const;
  float Combined(std::string_view axis, float fromKeys) const;

  World& world_;
  std::uint64_t hook_ = 0;
  std::vector<Event> pending_;

  std::unordered_set<std::string> held_;
  std::unordered_set<std::string> down_;
  std::unordered_set<std::string> up_;
  // Pressed and released within one frame's events: they go up at the start of the next frame.
  std::vector<std::string> releaseNextFrame_;
  std::unordered_map<std::string, float> axes_;

  glm::vec2 pointer_{0.0f};
  glm::vec2 pointerMotion_{0.0f};  // this frame
  glm::vec2 mouseDelta_{0.0f};     // this frame
  bool pointerHeld_ = false;
  bool pointerDown_ = false;
  bool pointerClaimed_ = false;
  bool pointerUp_ = false;
  bool releasePointerNextFrame_ = false;

  glm::vec2 screenSize_{1280.0f, 720.0f};
  bool cursorLocked_ = false;
  bool cursorVisible_ = true;
};

}  // namespace lw
