#include "platform/input/input.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/log.h"
#include "platform/core/world.h"

namespace lw {
namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

const std::unordered_set<std::string>& KnownKeys() {
  static const std::unordered_set<std::string> keys = [] {
    std::unordered_set<std::string> k = {"space",     "escape",      "return",  "tab",
                                         "leftshift", "leftcontrol", "uparrow", "downarrow",
                                         "leftarrow", "rightarrow",  "mouse1",  "mouse2"};
    for (char c = 'a'; c <= 'z'; ++c) k.insert(std::string(1, c));
    for (char c = '0'; c <= '9'; ++c) k.insert(std::string(1, c));
    for (int f = 1; f <= 12; ++f) k.insert("f" + std::to_string(f));
    return k;
  }();
  return keys;
}

// The key's lower-case name, or empty (with a warning) when there is no such key.
std::string KeyOrWarn(std::string_view key) {
  std::string name = Lower(key);
  if (KnownKeys().count(name) != 0) return name;
  Log::Warning("Input: unknown key \"" + std::string(key) + "\" ignored");
  return {};
}

bool Finite(glm::vec2 v) {
  return std::isfinite(v.x) && std::isfinite(v.y);
}

constexpr std::string_view kHorizontal = "horizontal";
constexpr std::string_view kVertical = "vertical";
constexpr std::string_view kMouseX = "mouse x";
constexpr std::string_view kMouseY = "mouse y";

}  // namespace

Input::Input(World& world) : world_(world) {
  hook_ = world_.AddHook(FramePhase::Input, [this] { BeginFrame(); });
}

Input::~Input() {
  world_.RemoveHook(hook_);
}

// --- frame ---------------------------------------------------------------------------------

void Input::BeginFrame() {
  down_.clear();
  up_.clear();
  pointerDown_ = false;
  pointerClaimed_ = false;
  pointerUp_ = false;
  pointerMotion_ = glm::vec2(0.0f);
  mouseDelta_ = glm::vec2(0.0f);

  // Taps from last frame's events go up now, so their down edge had a frame of its own.
  std::vector<std::string> releases;
  releases.swap(releaseNextFrame_);
  for (const std::string& key : releases) ApplyKeyUp(key);
  if (releasePointerNextFrame_) {
    releasePointerNextFrame_ = false;
    ApplyPointerUp();
  }

  std::vector<Event> events;
  events.swap(pending_);
  for (const Event& e : events) {
    switch (e.kind) {
      case EventKind::KeyDown:
        ApplyKeyDown(e.name);
        break;
      case EventKind::KeyUp:
        // Released in the same frame it went down: keep it held for this frame.
        if (down_.count(e.name) != 0) {
          releaseNextFrame_.push_back(e.name);
        } else {
          ApplyKeyUp(e.name);
        }
        break;
      case EventKind::Axis:
        axes_[e.name] = e.value;
        break;
      case EventKind::PointerMove:
        // Only a drag turns the view: a mouse merely passing over the window (or the first
        // position a new window reports) is not a look.
        if (pointerHeld_) pointerMotion_ += e.vec - pointer_;
        pointer_ = e.vec;
        break;
      case EventKind::PointerDown:
        // A touch lands wherever it lands: the jump is not movement, so a tap does not swing
        // the view.
        pointer_ = e.vec;
        if (!pointerHeld_) {
          pointerHeld_ = true;
          pointerDown_ = true;
        }
        break;
      case EventKind::PointerUp:
        pointerMotion_ += e.vec - pointer_;
        pointer_ = e.vec;
        if (pointerDown_) {
          releasePointerNextFrame_ = true;
        } else {
          ApplyPointerUp();
        }
        break;
      case EventKind::MouseDelta:
        mouseDelta_ += e.vec;
        break;
    }
  }
}

void Input::ApplyKeyDown(const std::string& key) {
  if (held_.insert(key).second) down_.insert(key);
}

void Input::ApplyKeyUp(const std::string& key) {
  if (held_.erase(key) != 0) up_.insert(key);
}

void Input::ApplyPointerUp() {
  if (!pointerHeld_) return;
  pointerHeld_ = false;
  pointerUp_ = true;
}

// --- reads ---------------------------------------------------------------------------------

bool Input::GetKeyDown(std::string_view key) const {
  return down_.count(Lower(key)) != 0;
}
bool Input::GetKey(std::string_view key) const {
  return held_.count(Lower(key)) != 0;
}
bool Input::GetKeyUp(std::string_view key) const {
  return up_.count(Lower(key)) != 0;
}

float Input::KeyAxis(std::string_view negative1, std::string_view negative2,
                     std::string_view positive1, std::string_view positive2) const {
  auto held = [this](std::string_view k) { return held_.count(std::string(k)) != 0; };
  float value = 0.0f;
  if (held(negative1) || held(negative2)) value -= 1.0f;
  if (held(positive1) || held(positive2)) value += 1.0f;
  return value;
}

float Input::Combined(std::string_view axis, float fromDevice) const {
  auto it = axes_.find(std::string(axis));
  if (it == axes_.end()) return fromDevice;
  return std::fabs(it->second) > std::fabs(fromDevice) ? it->second : fromDevice;
}

float Input::GetAxis(std::string_view axis) const {
  const std::string name = Lower(axis);
  if (name == kMouseX || name == kMouseY) {
    // Mouse axes are movement, not a position on a stick: left unclamped.
    const glm::vec2 motion = cursorLocked_ ? mouseDelta_ : pointerMotion_;
    const float pixels = name == kMouseX ? motion.x : motion.y;
    return Combined(name, pixels * kMouseSensitivity);
  }
  float fromKeys = 0.0f;
  if (name == kHorizontal) {
    fromKeys = KeyAxis("a", "leftarrow", "d", "rightarrow");
  } else if (name == kVertical) {
    fromKeys = KeyAxis("s", "downarrow", "w", "uparrow");
  }
  return std::clamp(Combined(name, fromKeys), -1.0f, 1.0f);
}

glm::vec2 Input::pointerPosition() const {
  return pointer_;
}
bool Input::GetPointerDown() const {
  return pointerDown_;
}
bool Input::GetPointer() const {
  return pointerHeld_;
}
bool Input::GetPointerUp() const {
  return pointerUp_;
}
glm::vec2 Input::screenSize() const {
  return screenSize_;
}

bool Input::cursorLocked() const {
  return cursorLocked_;
}
void Input::SetCursorLocked(bool locked) {
  cursorLocked_ = locked;
}
bool Input::cursorVisible() const {
  return cursorVisible_;
}
void Input::SetCursorVisible(bool visible) {
  cursorVisible_ = visible;
}

// --- injection -------------------------------------------------------------------------------

void Input::InjectKeyDown(std::string_view key) {
  std::string name = KeyOrWarn(key);
  if (!name.empty()) pending_.push_back({EventKind::KeyDown, std::move(name)});
}

void Input::InjectKeyUp(std::string_view key) {
  std::string name = KeyOrWarn(key);
  if (!name.empty()) pending_.push_back({EventKind::KeyUp, std::move(name)});
}

void Input::InjectKeyTap(std::string_view key) {
  std::string name = KeyOrWarn(key);
  if (name.empty()) return;
  pending_.push_back({EventKind::KeyDown, name});
  pending_.push_back({EventKind::KeyUp, std::move(name)});
}

void Input::InjectAxis(std::string_view axis, float value) {
  if (!std::isfinite(value)) {
    Log::Warning("Input: axis \"" + std::string(axis) + "\" refused a non-finite value");
    return;
  }
  pending_.push_back({EventKind::Axis, Lower(axis), glm::vec2(0.0f), value});
}

void Input::InjectPointerMove(glm::vec2 position) {
  if (Finite(position)) pending_.push_back({EventKind::PointerMove, {}, position});
}

void Input::InjectPointerDown(glm::vec2 position) {
  if (Finite(position)) pending_.push_back({EventKind::PointerDown, {}, position});
}

void Input::InjectPointerUp(glm::vec2 position) {
  if (Finite(position)) pending_.push_back({EventKind::PointerUp, {}, position});
}

void Input::InjectMouseDelta(glm::vec2 delta) {
  if (Finite(delta)) pending_.push_back({EventKind::MouseDelta, {}, delta});
}

void Input::SetScreenSize(glm::vec2 size) {
  if (!Finite(size) || size.x <= 0.0f || size.y <= 0.0f) {
    Log::Warning("Input: screen size must be positive");
    return;
  }
  screenSize_ = size;
}

}  // namespace lw
