#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <glm/glm.hpp>

#include "platform/input/input_bindings.h"

namespace lw {

// Key, button and action names are told apart without regard to case: "leftshift" is
// "LeftShift". This is the one spelling they are compared in.
std::string LowerKeyName(std::string_view name);

class World;

// Keys by name: letters "A".."Z", digits "0".."9", "Space", "Escape", "Return", "Tab",
// "LeftShift", "LeftControl", "UpArrow", "DownArrow", "LeftArrow", "RightArrow", "F1".."F12",
// and the mouse's right and middle buttons as "Mouse1" and "Mouse2" (the left one is the pointer).
// Action keys no keyboard key stands for: "Fire", "NextWeapon", "PreviousWeapon" (the gamepad and
// the mouse wheel press them; in play, with the cursor locked, the left mouse button holds "Fire"
// for the binding table, so whichever action has that key follows the button). Gamepad buttons are
// keys too: "GamepadA", "GamepadB", "GamepadX", "GamepadY", "GamepadBack", "GamepadStart",
// "GamepadLeftStick", "GamepadRightStick", "GamepadLeftShoulder", "GamepadRightShoulder",
// "GamepadDpadUp", "GamepadDpadDown", "GamepadDpadLeft", "GamepadDpadRight", "GamepadLeftTrigger",
// "GamepadRightTrigger".
using KeyName = std::string;

// A gamepad button and the game key it also presses while held.
struct GamepadBinding {
  const char* button;
  const char* key;
};

// A gamepad's analogue inputs. Sticks read -1..1 with +y up (away from the player); triggers 0..1.
enum class GamepadAxis { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger };

// One finger on the screen, in screen pixels with (0, 0) at the bottom left.
struct Touch {
  std::int64_t id = 0;
  glm::vec2 position{0.0f};
  glm::vec2 motion{0.0f};  // this frame
  bool down = false;       // landed this frame
  bool held = false;       // on the screen (also in the frame it landed)
  bool up = false;         // lifted this frame; gone from the list the frame after
  bool isPointer = false;  // the first finger: it also drives the pointer
};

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
  // "Horizontal", "Vertical" (-1..1, keyboard WASD/arrows, gamepad left stick, on-screen
  // joystick), "Look X", "Look Y" (-1..1, gamepad right stick: a rate, not a movement),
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
  // Fingers on the screen this frame, in the order they landed.
  const std::vector<Touch>& touches() const { return touches_; }
  const Touch* FindTouch(std::int64_t id) const;

  // --- actions: what the player means, through the binding table -----------------------------
  // Held, went down, went up this frame: any key or gamepad button bound to the action, as the
  // devices hold them (a pad button counts through its own binding, not the key it presses).
  // Unknown actions read false.
  bool GetActionDown(std::string_view action) const;
  bool GetAction(std::string_view action) const;
  bool GetActionUp(std::string_view action) const;
  InputBindings& bindings() { return bindings_; }
  const InputBindings& bindings() const { return bindings_; }
  // Keys and gamepad buttons that went down on their devices this frame, by their proper names
  // ("W", "GamepadA"), in the order they went down: what a rebind waits for.
  const std::vector<std::string>& pressedThisFrame() const { return pressedThisFrame_; }
  // True when the last thing the player touched was the gamepad (a button or a stick), false
  // after a key, the mouse or a finger: which hints to show.
  bool lastInputFromGamepad() const { return lastFromGamepad_; }

  // A key's proper name ("space" gives "Space"); empty for no such key.
  static std::string CanonicalKey(std::string_view key);
  static bool IsGamepadButton(std::string_view key);

  // The gamepad buttons and the game keys they press: the one place the pad is laid out.
  static const std::vector<GamepadBinding>& GamepadBindings();
  // The key bound to `button` ("GamepadA" gives "Space"); empty for an unbound name.
  static std::string_view GamepadKeyFor(std::string_view button);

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
  // Fingers by the device's id. The first finger down while the pointer is free becomes the
  // pointer until it lifts; the others are only touches.
  void InjectTouchDown(std::int64_t id, glm::vec2 position);
  void InjectTouchMove(std::int64_t id, glm::vec2 position);
  void InjectTouchUp(std::int64_t id, glm::vec2 position);
  // Gamepad buttons go through InjectKeyDown/Up("GamepadA"...); sticks and triggers here.
  void InjectGamepadAxis(GamepadAxis axis, float value);
  // The pad was unplugged: its buttons go up and its sticks and triggers go back to rest.
  void InjectGamepadGone();

  // "Mouse X"/"Mouse Y" per pixel of movement.
  static constexpr float kMouseSensitivity = 0.1f;
  // Stick travel that reads as 0 (worn sticks never rest at the centre); the rest is rescaled
  // so the stick still reaches 1.
  static constexpr float kStickDeadZone = 0.2f;
  // A trigger presses its key at this pull and lets go below the lower value, so a finger
  // resting near the point does not chatter.
  static constexpr float kTriggerPress = 0.5f;
  static constexpr float kTriggerRelease = 0.3f;

  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

 private:
  enum class EventKind {
    KeyDown,
    KeyUp,
    Axis,
    PointerMove,
    PointerDown,
    PointerUp,
    MouseDelta,
    TouchDown,
    TouchMove,
    TouchUp,
    GamepadAxis,
    GamepadGone
  };
  struct Event {
    EventKind kind;
    std::string name;  // key or axis, lower case
    glm::vec2 vec{0.0f};
    float value = 0.0f;
    std::int64_t id = 0;  // touch id, or the GamepadAxis
  };

  void BeginFrame();
  void EndTouches();
  void OnKeyDown(const std::string& source);
  void OnKeyUp(const std::string& source);
  void ApplyKeyDown(const std::string& source);
  void ApplyKeyUp(const std::string& source);
  void Press(const std::string& key);
  void ReleaseUnlessHeld(const std::string& key);
  void OnPointerMove(glm::vec2 position);
  void OnPointerDown(glm::vec2 position);
  void OnPointerUp(glm::vec2 position);
  void ApplyPointerUp();
  void OnTouchDown(std::int64_t id, glm::vec2 position);
  void OnTouchMove(std::int64_t id, glm::vec2 position);
  void OnTouchUp(std::int64_t id, glm::vec2 position);
  void OnGamepadAxis(GamepadAxis axis, float value);
  void OnGamepadGone();
  Touch* TouchById(std::int64_t id);
  glm::vec2 Stick(GamepadAxis x, GamepadAxis y) const;
  float ActionAxis(std::string_view negative, std::string_view positive) const;
  void UpdateActions();
  bool SourceHeld(const std::vector<std::string>& names) const;
  float Combined(std::string_view axis, float fromKeys) const;

  World& world_;
  std::uint64_t hook_ = 0;
  std::vector<Event> pending_;

  // Keys and gamepad buttons held down on their devices; held_ adds the keys they are bound to.
  std::unordered_set<std::string> sources_;
  std::unordered_set<std::string> held_;
  std::unordered_set<std::string> down_;
  std::unordered_set<std::string> up_;
  // Pressed and released within one frame's events: they go up at the start of the next frame.
  std::vector<std::string> releaseNextFrame_;
  std::unordered_map<std::string, float> axes_;

  InputBindings bindings_;
  // By lower-case action name, worked out once the frame's events are in.
  std::unordered_set<std::string> actionsHeld_;
  std::unordered_set<std::string> actionsDown_;
  std::unordered_set<std::string> actionsUp_;
  std::vector<std::string> pressedThisFrame_;
  bool lastFromGamepad_ = false;

  glm::vec2 pointer_{0.0f};
  glm::vec2 pointerMotion_{0.0f};  // this frame
  glm::vec2 mouseDelta_{0.0f};     // this frame
  bool pointerHeld_ = false;
  bool pointerDown_ = false;
  // The left mouse button held in play: a press that began with the cursor already locked.
  bool pointerFires_ = false;
  bool pointerClaimed_ = false;
  bool pointerUp_ = false;
  bool releasePointerNextFrame_ = false;

  std::vector<Touch> touches_;
  // Lifted in the frame they landed: they go up at the start of the next frame.
  std::vector<std::int64_t> touchesUpNextFrame_;
  std::optional<std::int64_t> pointerTouch_;

  std::array<float, 6> gamepadAxes_{};  // by GamepadAxis

  glm::vec2 screenSize_{1280.0f, 720.0f};
  bool cursorLocked_ = false;
  bool cursorVisible_ = true;
};

}  // namespace lw
