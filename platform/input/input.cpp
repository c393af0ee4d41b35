/*
 * Turns queued device events into one picture of the player's input per frame. The Inject calls
 * check their values and append to pending_; a hook in the Input phase runs BeginFrame, which
 * clears last frame's edges, applies postponed releases, replays the queue in order and then works
 * out the actions. Pressed devices live in sources_, while held_ also carries the keys that
 * gamepad buttons press. Cursor and screen settings bypass the queue and change at once.
 */
#include "platform/input/input.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/log.h"
#include "platform/core/world.h"

namespace lw {

// Folds ASCII letters only and leaves other bytes as they are, so the result does not depend on
// the locale.
std::string LowerKeyName(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

namespace {

// The key the left mouse button holds in play, as LowerKeyName spells it.
constexpr std::string_view kLeftMouseKey = "fire";

// Lower-case name to the proper one, for every key there is.
const std::unordered_map<std::string, std::string>& KnownKeys() {
  static const std::unordered_map<std::string, std::string> keys = [] {
    std::unordered_map<std::string, std::string> k;
    // std::move is only a cast here: the string is taken by the assignment itself, after
    // LowerKeyName has read it.
    auto add = [&k](std::string name) { k[LowerKeyName(name)] = std::move(name); };
    for (const char* name :
         {"Space", "Escape", "Return", "Tab", "LeftShift", "LeftControl", "UpArrow", "DownArrow",
          "LeftArrow", "RightArrow", "Mouse1", "Mouse2", "Fire", "NextWeapon", "PreviousWeapon"})
      add(name);
    // Pad names come from the binding table, so a new row there is accepted as a key without a
    // second list to update.
    for (const GamepadBinding& b : Input::GamepadBindings()) add(b.button);
    for (char c = 'A'; c <= 'Z'; ++c) add(std::string(1, c));
    for (char c = '0'; c <= '9'; ++c) add(std::string(1, c));
    for (int f = 1; f <= 12; ++f) add("F" + std::to_string(f));
    return k;
  }();
  return keys;
}

// The key's lower-case name, or empty (with a warning) when there is no such key.
std::string KeyOrWarn(std::string_view key) {
  std::string name = LowerKeyName(key);
  if (KnownKeys().count(name) != 0) return name;
  Log::Warning("Input: unknown key \"" + std::string(key) + "\" ignored");
  return {};
}

// A NaN or infinity stored in pointer_ would spread into each motion computed from it, so the
// Inject calls test positions first.
bool Finite(glm::vec2 v) {
  return std::isfinite(v.x) && std::isfinite(v.y);
}

// substr stops at the end of a shorter name, so "a" is simply not a match. The prefix alone does
// not prove that the key exists; IsGamepadButton checks that as well.
bool IsPadName(std::string_view lowerName) {
  return lowerName.substr(0, 7) == "gamepad";
}

// Lower-case gamepad button name to the lower-case key it presses.
const std::unordered_map<std::string, std::string>& BoundKeys() {
  static const std::unordered_map<std::string, std::string> bound = [] {
    std::unordered_map<std::string, std::string> m;
    for (const GamepadBinding& b : Input::GamepadBindings())
      m[LowerKeyName(b.button)] = LowerKeyName(b.key);
    return m;
  }();
  return bound;
}

// Null for a key with no binding row, which is also how OnGamepadGone tells pad buttons from
// keyboard keys. The pointer stays valid because the map is not changed once built.
const std::string* BoundKey(const std::string& source) {
  auto it = BoundKeys().find(source);
  return it == BoundKeys().end() ? nullptr : &it->second;
}

// The stronger of two readings; the first wins a tie.
float Strongest(float first, float second) {
  // Size decides but the sign is kept: 0.5 against -0.8 gives -0.8.
  return std::fabs(second) > std::fabs(first) ? second : first;
}

// Spelled in lower case because they are compared with LowerKeyName results; a capital letter here
// would never match.
constexpr std::string_view kLeftTriggerKey = "gamepadlefttrigger";
constexpr std::string_view kRightTriggerKey = "gamepadrighttrigger";
constexpr std::string_view kLookX = "look x";
constexpr std::string_view kLookY = "look y";
constexpr std::string_view kHorizontal = "horizontal";
constexpr std::string_view kVertical = "vertical";
constexpr std::string_view kMouseX = "mouse x";
constexpr std::string_view kMouseY = "mouse y";

}  // namespace

const std::vector<GamepadBinding>& Input::GamepadBindings() {
  // The triggers are keys with a threshold: the right one fires, the left one raises the scope.
  static const std::vector<GamepadBinding> bindings = {
      {"GamepadA", "Space"},
      {"GamepadB", "C"},
      {"GamepadX", "R"},
      {"GamepadY", "NextWeapon"},
      {"GamepadBack", "Escape"},
      {"GamepadStart", "P"},
      {"GamepadLeftStick", "LeftShift"},
      {"GamepadRightStick", "G"},
      {"GamepadLeftShoulder", "PreviousWeapon"},
      {"GamepadRightShoulder", "NextWeapon"},
      {"GamepadDpadUp", "UpArrow"},
      {"GamepadDpadDown", "DownArrow"},
      {"GamepadDpadLeft", "LeftArrow"},
      {"GamepadDpadRight", "RightArrow"},
      {"GamepadLeftTrigger", "Mouse1"},
      {"GamepadRightTrigger", "Fire"},
  };
  return bindings;
}

std::string Input::CanonicalKey(std::string_view key) {
  auto it = KnownKeys().find(LowerKeyName(key));
  return it == KnownKeys().end() ? std::string() : it->second;
}

bool Input::IsGamepadButton(std::string_view key) {
  const std::string name = LowerKeyName(key);
  return KnownKeys().count(name) != 0 && IsPadName(name);
}

std::string_view Input::GamepadKeyFor(std::string_view button) {
  for (const GamepadBinding& b : GamepadBindings()) {
    // Both sides are folded, so any case matches. The returned view points at a string literal and
    // outlives the call.
    if (LowerKeyName(b.button) == LowerKeyName(button)) return b.key;
  }
  return {};
}

Input::Input(World& world) : world_(world) {
  // The hook captures this, so the id is kept for the destructor to remove it; left in place, it
  // would call into a destroyed object.
  hook_ = world_.AddHook(FramePhase::Input, [this] { BeginFrame(); });
}

Input::~Input() {
  world_.RemoveHook(hook_);
}

// --- frame ---------------------------------------------------------------------------------

void Input::BeginFrame() {
  // Locked before this frame's events: the click that locks the cursor is not a shot.
  const bool lockedBefore = cursorLocked_;
  // Edges are cleared before the postponed releases below, since those set this frame's up edges.
  down_.clear();
  up_.clear();
  pointerDown_ = false;
  pointerClaimed_ = false;
  pointerUp_ = false;
  pointerMotion_ = glm::vec2(0.0f);
  mouseDelta_ = glm::vec2(0.0f);
  pressedThisFrame_.clear();
  EndTouches();

  // Taps from last frame's events go up now, so their down edge had a frame of its own.
  std::vector<std::string> releases;
  // Swapped out first, so releases postponed by this frame's events collect in an empty list for
  // the next frame.
  releases.swap(releaseNextFrame_);
  for (const std::string& key : releases) ApplyKeyUp(key);
  if (releasePointerNextFrame_) {
    releasePointerNextFrame_ = false;
    ApplyPointerUp();
  }

  std::vector<Event> events;
  // Swapping leaves pending_ empty, so an event injected from now on waits for the next frame and
  // cannot disturb this loop.
  events.swap(pending_);
  for (const Event& e : events) {
    switch (e.kind) {
      case EventKind::KeyDown:
        OnKeyDown(e.name);
        break;
      case EventKind::KeyUp:
        OnKeyUp(e.name);
        break;
      case EventKind::Axis:
        // The last value in the queue wins and stays for later frames until another event replaces
        // it.
        axes_[e.name] = e.value;
        break;
      case EventKind::PointerMove:
        OnPointerMove(e.vec);
        break;
      case EventKind::PointerDown:
        OnPointerDown(e.vec);
        break;
      case EventKind::PointerUp:
        OnPointerUp(e.vec);
        break;
      case EventKind::MouseDelta:
        // Deltas add up over the frame: (3, 0) then (2, 1) reads as (5, 1). A zero delta does not
        // count as touching the mouse.
        mouseDelta_ += e.vec;
        if (e.vec != glm::vec2(0.0f)) lastFromGamepad_ = false;
        break;
      case EventKind::TouchDown:
        OnTouchDown(e.id, e.vec);
        break;
      case EventKind::TouchMove:
        OnTouchMove(e.id, e.vec);
        break;
      case EventKind::TouchUp:
        OnTouchUp(e.id, e.vec);
        break;
      case EventKind::GamepadAxis:
        OnGamepadAxis(static_cast<GamepadAxis>(e.id), e.value);
        break;
      case EventKind::GamepadGone:
        OnGamepadGone();
        break;
    }
  }
  // Decided in the frame of the press and kept for the whole hold. If the cursor is unlocked
  // midway the next line ends it, and locking again does not bring it back before a new press.
  if (pointerDown_) pointerFires_ = lockedBefore && !pointerTouch_;
  if (!pointerHeld_ || !cursorLocked_) pointerFires_ = false;
  // Must come last: it reads sources_ and pointerFires_, which the events above settle.
  UpdateActions();
}

// Looks in sources_, not held_: a held GamepadA puts "space" into held_, yet an action bound only
// to "Space" stays off.
bool Input::SourceHeld(const std::vector<std::string>& names) const {
  for (const std::string& name : names) {
    const std::string key = LowerKeyName(name);
    if (sources_.count(key) != 0) return true;
    // The left button arrives as pointer events and is not a source, so it is matched to the fire
    // key here.
    if (pointerFires_ && key == kLeftMouseKey) return true;
  }
  return false;
}

// Actions follow what the devices hold, so a pad button counts only through its own binding and
// a rebound key stops counting at once.
void Input::UpdateActions() {
  // actionsHeld_ still has last frame's set until the swap at the end, and both edges come from
  // comparing the two. If an action has two keys and one goes up as the other goes down, it is
  // held in both frames and shows no edge.
  std::unordered_set<std::string> held;
  for (const InputAction& action : bindings_.actions()) {
    if (SourceHeld(action.keys) || SourceHeld(action.buttons))
      held.insert(LowerKeyName(action.name));
  }
  actionsDown_.clear();
  actionsUp_.clear();
  for (const std::string& a : held) {
    if (actionsHeld_.count(a) == 0) actionsDown_.insert(a);
  }
  for (const std::string& a : actionsHeld_) {
    if (held.count(a) == 0) actionsUp_.insert(a);
  }
  actionsHeld_.swap(held);
}

// Fingers lifted last frame leave; those that landed and lifted within one frame's events lift
// now, so their landing had a frame of its own.
void Input::EndTouches() {
  // Erasing comes before the postponed lifts are marked; the other way round, those touches would
  // vanish without a frame in which up is true.
  std::erase_if(touches_, [](const Touch& t) { return t.up; });
  for (Touch& t : touches_) {
    t.down = false;
    t.motion = glm::vec2(0.0f);
  }
  std::vector<std::int64_t> lifts;
  lifts.swap(touchesUpNextFrame_);
  // Ids are stored rather than pointers, because adding or erasing touches moves the elements.
  for (std::int64_t id : lifts) {
    if (Touch* t = TouchById(id)) {
      t->held = false;
      t->up = true;
    }
  }
}

void Input::OnKeyDown(const std::string& source) {
  ApplyKeyDown(source);
}

void Input::OnKeyUp(const std::string& source) {
  // Released in the same frame it went down: keep it held for this frame.
  if (down_.count(source) != 0) {
    // A tap therefore reads down and held in this frame, then up in the next.
    releaseNextFrame_.push_back(source);
  } else {
    ApplyKeyUp(source);
  }
}

void Input::ApplyKeyDown(const std::string& source) {
  // A repeated down for a source already held stops here, so it makes no second edge and no second
  // entry in pressedThisFrame_.
  if (!sources_.insert(source).second) return;
  // Only the device's own name is listed, so a rebind sees "GamepadA" and not the "Space" it also
  // presses.
  pressedThisFrame_.push_back(CanonicalKey(source));
  lastFromGamepad_ = IsPadName(source);
  Press(source);
  if (const std::string* key = BoundKey(source)) Press(*key);
}

void Input::ApplyKeyUp(const std::string& source) {
  // Erased before ReleaseUnlessHeld looks at sources_, which would otherwise find the key still
  // held by itself. A source that is not down ends here, so a release queued twice does no harm.
  if (sources_.erase(source) == 0) return;
  ReleaseUnlessHeld(source);
  if (const std::string* key = BoundKey(source)) ReleaseUnlessHeld(*key);
}

void Input::Press(const std::string& key) {
  // The edge comes only with the change: pressing GamepadA while the keyboard holds Space gives
  // "gamepada" an edge but Space no second one.
  if (held_.insert(key).second) down_.insert(key);
}

// Space stays down while the keyboard or the pad's A still holds it.
void Input::ReleaseUnlessHeld(const std::string& key) {
  if (sources_.count(key) != 0) return;
  // Several buttons may share a key: letting go of GamepadY while GamepadRightShoulder is down
  // keeps NextWeapon held.
  for (const std::string& source : sources_) {
    const std::string* bound = BoundKey(source);
    if (bound && *bound == key) return;
  }
  if (held_.erase(key) != 0) up_.insert(key);
}

void Input::OnPointerMove(glm::vec2 position) {
  // Only a drag turns the view: a mouse merely passing over the window (or the first position a
  // new window reports) is not a look.
  if (pointerHeld_) pointerMotion_ += position - pointer_;
  // A report of the same position is not movement, so it leaves the hint device alone.
  if (position != pointer_) lastFromGamepad_ = false;
  pointer_ = position;
}

void Input::OnPointerDown(glm::vec2 position) {
  // A touch lands wherever it lands: the jump is not movement, so a tap does not swing the view.
  pointer_ = position;
  lastFromGamepad_ = false;
  // A press while the pointer is already held moves it but gives no second down edge.
  if (!pointerHeld_) {
    pointerHeld_ = true;
    pointerDown_ = true;
  }
}

void Input::OnPointerUp(glm::vec2 position) {
  // The way to the release point still counts as motion, so a drag whose last step arrives with
  // the release is not cut short.
  pointerMotion_ += position - pointer_;
  pointer_ = position;
  // Same rule as for keys: pointerHeld_ stays true for the rest of the press frame, and BeginFrame
  // finishes the release in the next.
  if (pointerDown_) {
    releasePointerNextFrame_ = true;
  } else {
    ApplyPointerUp();
  }
}

void Input::ApplyPointerUp() {
  // Without a press there is no up edge.
  if (!pointerHeld_) return;
  pointerHeld_ = false;
  pointerUp_ = true;
}

// The result points into touches_ and holds only until a touch is added or erased.
Touch* Input::TouchById(std::int64_t id) {
  for (Touch& t : touches_) {
    if (t.id == id) return &t;
  }
  return nullptr;
}

const Touch* Input::FindTouch(std::int64_t id) const {
  // The cast only shares the search; TouchById changes nothing and the result is const again.
  return const_cast<Input*>(this)->TouchById(id);
}

void Input::OnTouchDown(std::int64_t id, glm::vec2 position) {
  // The same finger again (or an id reused before its old touch left) is not a second finger.
  if (TouchById(id)) return;
  Touch t;
  t.id = id;
  t.position = position;
  t.down = true;
  t.held = true;
  // The first finger drives the pointer, so everything built for one pointer keeps working.
  t.isPointer = !pointerHeld_ && !pointerTouch_;
  touches_.push_back(t);
  if (t.isPointer) {
    // Remembers which finger owns the pointer; BeginFrame also reads it when it decides
    // pointerFires_.
    pointerTouch_ = id;
    OnPointerDown(position);
  }
}

void Input::OnTouchMove(std::int64_t id, glm::vec2 position) {
  Touch* t = TouchById(id);
  if (!t || !t->held) return;
  // Motion adds up over the frame's moves, and the difference needs the old position, so position
  // is set afterwards.
  t->motion += position - t->position;
  t->position = position;
  if (t->isPointer) OnPointerMove(position);
}

void Input::OnTouchUp(std::int64_t id, glm::vec2 position) {
  Touch* t = TouchById(id);
  if (!t || !t->held) return;
  // A second lift while the first is waiting is dropped; otherwise the id would be queued twice
  // and the pointer released twice.
  if (std::find(touchesUpNextFrame_.begin(), touchesUpNextFrame_.end(), id) !=
      touchesUpNextFrame_.end())
    return;
  t->motion += position - t->position;
  t->position = position;
  // A finger that landed this frame stays held until EndTouches lifts it at the start of the next.
  if (t->down) {
    touchesUpNextFrame_.push_back(id);
  } else {
    t->held = false;
    t->up = true;
  }
  if (t->isPointer) {
    // A new finger becomes the pointer only when pointerTouch_ is empty and pointerHeld_ is false.
    // After a tap within one frame the second still holds, so a finger landing later in that frame
    // is only a touch.
    pointerTouch_.reset();
    OnPointerUp(position);
  }
}

void Input::OnGamepadAxis(GamepadAxis axis, float value) {
  const auto index = static_cast<std::size_t>(axis);
  const bool trigger = axis == GamepadAxis::LeftTrigger || axis == GamepadAxis::RightTrigger;
  value = trigger ? std::clamp(value, 0.0f, 1.0f) : std::clamp(value, -1.0f, 1.0f);
  gamepadAxes_[index] = value;
  // A stick resting inside the dead zone sends values too, and these must not switch the hints to
  // the gamepad.
  if (std::fabs(value) > kStickDeadZone) lastFromGamepad_ = true;
  if (!trigger) return;
  const std::string key(axis == GamepadAxis::LeftTrigger ? kLeftTriggerKey : kRightTriggerKey);
  // Presence in sources_ is the trigger's state. A pull of 0.5 presses, easing to 0.4 keeps it
  // pressed and 0.29 lets go; on the way up, 0.4 does not press yet.
  if (sources_.count(key) == 0 && value >= kTriggerPress) {
    OnKeyDown(key);
  } else if (sources_.count(key) != 0 && value < kTriggerRelease) {
    OnKeyUp(key);
  }
}

void Input::OnGamepadGone() {
  gamepadAxes_.fill(0.0f);
  // Names are copied first because OnKeyUp can erase from sources_, which would break a loop
  // running over it.
  std::vector<std::string> buttons;
  for (const std::string& source : sources_) {
    if (BoundKey(source)) buttons.push_back(source);
  }
  // Going through OnKeyUp gives the buttons their up edges and still leaves one pressed this frame
  // its down frame.
  for (const std::string& b : buttons) OnKeyUp(b);
}

glm::vec2 Input::Stick(GamepadAxis x, GamepadAxis y) const {
  const glm::vec2 raw(gamepadAxes_[static_cast<std::size_t>(x)],
                      gamepadAxes_[static_cast<std::size_t>(y)]);
  const float length = glm::length(raw);
  // Also keeps a centred stick, with length 0, from reaching the division below.
  if (length <= kStickDeadZone) return glm::vec2(0.0f);
  // Radial, so a diagonal is not snapped to an axis; rescaled so the edge of the zone is 0.
  const float scaled = std::min(1.0f, (length - kStickDeadZone) / (1.0f - kStickDeadZone));
  // Direction times rescaled length: (0.36, 0.48) has length 0.6, which scales to 0.4 / 0.8 = 0.5
  // and gives (0.3, 0.4). A corner reading of (1, 1) is longer than 1 and is capped to length 1.
  return raw / length * scaled;
}

// --- reads ---------------------------------------------------------------------------------

bool Input::GetKeyDown(std::string_view key) const {
  // Names are folded on lookup because the sets hold lower case; an unknown name is simply not
  // found and reads false.
  return down_.count(LowerKeyName(key)) != 0;
}
bool Input::GetKey(std::string_view key) const {
  return held_.count(LowerKeyName(key)) != 0;
}
bool Input::GetKeyUp(std::string_view key) const {
  return up_.count(LowerKeyName(key)) != 0;
}

bool Input::GetActionDown(std::string_view action) const {
  return actionsDown_.count(LowerKeyName(action)) != 0;
}
bool Input::GetAction(std::string_view action) const {
  return actionsHeld_.count(LowerKeyName(action)) != 0;
}
bool Input::GetActionUp(std::string_view action) const {
  return actionsUp_.count(LowerKeyName(action)) != 0;
}

// Opposite actions held together cancel to 0.
float Input::ActionAxis(std::string_view negative, std::string_view positive) const {
  float value = 0.0f;
  if (GetAction(negative)) value -= 1.0f;
  if (GetAction(positive)) value += 1.0f;
  return value;
}

float Input::Combined(std::string_view axis, float fromDevice) const {
  auto it = axes_.find(std::string(axis));
  // An injected axis wins only when it is stronger: a device reading of 0.3 with -0.7 injected
  // gives -0.7, and an injected 0 leaves the device's value.
  if (it == axes_.end()) return fromDevice;
  return Strongest(fromDevice, it->second);
}

float Input::GetAxis(std::string_view axis) const {
  const std::string name = LowerKeyName(axis);
  if (name == kMouseX || name == kMouseY) {
    // Mouse axes are movement, not a position on a stick: left unclamped.
    const glm::vec2 motion = cursorLocked_ ? mouseDelta_ : pointerMotion_;
    const float pixels = name == kMouseX ? motion.x : motion.y;
    // 20 pixels read as 2.0, beyond a stick's range.
    return Combined(name, pixels * kMouseSensitivity);
  }
  // Stays 0 for a name no device feeds, so an injected axis of that name is read on its own.
  float fromDevices = 0.0f;
  if (name == kHorizontal) {
    // The stronger input is taken, not the sum: a key at 1 and the stick at 0.5 read 1. Stick
    // needs both axes even for one component, since its dead zone is measured on their combined
    // length.
    fromDevices = Strongest(ActionAxis("MoveLeft", "MoveRight"),
                            Stick(GamepadAxis::LeftX, GamepadAxis::LeftY).x);
  } else if (name == kVertical) {
    fromDevices = Strongest(ActionAxis("MoveBack", "MoveForward"),
                            Stick(GamepadAxis::LeftX, GamepadAxis::LeftY).y);
  } else if (name == kLookX) {
    fromDevices = Stick(GamepadAxis::RightX, GamepadAxis::RightY).x;
  } else if (name == kLookY) {
    fromDevices = Stick(GamepadAxis::RightX, GamepadAxis::RightY).y;
  }
  // Injected values are not limited on entry, so an axis set to 3 is brought down to 1 here.
  return std::clamp(Combined(name, fromDevices), -1.0f, 1.0f);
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
// Applies at once. A press already under way does not start to fire, since BeginFrame decides that
// only in the frame of the press.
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
  // The queue gets the lower-case name, the spelling in which sources_ and BoundKeys are searched.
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
  // The name is copied here and moved only into the second event. OnKeyUp then finds the key
  // freshly down and postpones its release.
  pending_.push_back({EventKind::KeyDown, name});
  pending_.push_back({EventKind::KeyUp, std::move(name)});
}

void Input::InjectAxis(std::string_view axis, float value) {
  // The value would stay in axes_ and be read each frame until replaced, so it is refused before
  // it is queued.
  if (!std::isfinite(value)) {
    Log::Warning("Input: axis \"" + std::string(axis) + "\" refused a non-finite value");
    return;
  }
  // Unlike keys, axis names are not checked against a list; any name is stored and can be read
  // back.
  pending_.push_back({EventKind::Axis, LowerKeyName(axis), glm::vec2(0.0f), value});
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

void Input::InjectTouchDown(std::int64_t id, glm::vec2 position) {
  if (Finite(position)) pending_.push_back({EventKind::TouchDown, {}, position, 0.0f, id});
}

void Input::InjectTouchMove(std::int64_t id, glm::vec2 position) {
  if (Finite(position)) pending_.push_back({EventKind::TouchMove, {}, position, 0.0f, id});
}

void Input::InjectTouchUp(std::int64_t id, glm::vec2 position) {
  if (Finite(position)) pending_.push_back({EventKind::TouchUp, {}, position, 0.0f, id});
}

void Input::InjectGamepadAxis(GamepadAxis axis, float value) {
  // Comparisons with NaN are false, so the clamp in OnGamepadAxis could not be relied on to
  // correct it.
  if (!std::isfinite(value)) {
    Log::Warning("Input: a gamepad axis refused a non-finite value");
    return;
  }
  pending_.push_back(
      {EventKind::GamepadAxis, {}, glm::vec2(0.0f), value, static_cast<std::int64_t>(axis)});
}

void Input::InjectGamepadGone() {
  // Queued rather than applied at once, so button events sent before it are replayed first and
  // their buttons are released too.
  pending_.push_back({EventKind::GamepadGone, {}});
}

void Input::SetScreenSize(glm::vec2 size) {
  // Finite is needed beside the sign tests, because NaN <= 0 is false. A refused size leaves the
  // previous one in place.
  if (!Finite(size) || size.x <= 0.0f || size.y <= 0.0f) {
    Log::Warning("Input: screen size must be positive");
    return;
  }
  screenSize_ = size;
}

}  // namespace lw
