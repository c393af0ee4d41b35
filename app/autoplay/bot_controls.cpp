/*
 * Turns the bot's decisions into injected input and remembers what is still down: the held keys,
 * and at most one pressed widget. Tap, Turn, Click and ClickView leave no record here. Press and
 * Release share `pressed_`, which goes empty when its widget is destroyed.
 */
#include "app/autoplay/bot_controls.h"

#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/ui/ui_system.h"

namespace lw::autoplay {

BotControls::BotControls(World& world) : world_(world) {}

void BotControls::Hold(std::string_view key, bool down) {
  const bool isHeld = held(key);
  if (down == isHeld) return;
  Input& input = world_.GetService<Input>();
  if (down) {
    input.InjectKeyDown(key);
    held_.emplace(key);
  } else {
    input.InjectKeyUp(key);
    // The early return above guarantees that the key is in the set, so find cannot give end(),
    // which erase must not receive.
    held_.erase(held_.find(key));
  }
}

bool BotControls::held(std::string_view key) const {
  return held_.find(key) != held_.end();
}

void BotControls::ReleaseAllKeys() {
  Input& input = world_.GetService<Input>();
  for (const std::string& key : held_) input.InjectKeyUp(key);
  held_.clear();
}

void BotControls::Tap(std::string_view key) {
  world_.GetService<Input>().InjectKeyTap(key);
}

void BotControls::Turn(glm::vec2 pixels) {
  if (pixels.x != 0.0f || pixels.y != 0.0f) world_.GetService<Input>().InjectMouseDelta(pixels);
}

bool BotControls::Click(SceneObject& widget, std::string& why) {
  return world_.GetService<UiSystem>().ClickOn(widget, why);
}

bool BotControls::Press(SceneObject& widget, std::string& why) {
  // There is one pointer, so an earlier press has to end before a new one starts.
  Release();
  if (!world_.GetService<UiSystem>().PressOn(widget, why)) return false;
  // Set only after success, so pressing() stays false when the press was refused.
  pressed_ = Ref<SceneObject>(&widget);
  return true;
}

void BotControls::Release() {
  SceneObject* widget = pressed_.get();
  pressed_ = {};
  std::string why;
  if (widget) {
    world_.GetService<UiSystem>().ReleaseOn(*widget, why);
  } else {
    // The widget went away while held: the finger still comes up.
    Input& input = world_.GetService<Input>();
    if (input.GetPointer()) input.InjectPointerUp(input.pointerPosition());
  }
}

// On a 1920 by 1080 screen the spot is (960, 324), with y counted from the bottom.
void BotControls::ClickView() {
  Input& input = world_.GetService<Input>();
  // Low in the middle of the screen: below the crosshair, above the key hints, clear of buttons.
  const glm::vec2 spot(input.screenSize().x * 0.5f, input.screenSize().y * 0.3f);
  input.InjectPointerDown(spot);
  input.InjectPointerUp(spot);
}

}  // namespace lw::autoplay
