#pragma once

// Keyframe animation of scene objects and of any registered component field, driven by named
// states. Designers describe the states in scene data; the AnimationSystem service moves every
// enabled Animator on once a frame, after LateUpdate.

#include <cstddef>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/world.h"
#include "platform/data/field_traits.h"

namespace lw {

class ComponentRegistry;

enum class AnimatorUpdateMode {
  Normal,        // game time: stands still while the game is paused
  UnscaledTime,  // real time: for menus and pause screens
};

enum class AnimatorEasing { Linear, EaseIn, EaseOut, EaseInOut, Step };

// A key's value as written in scene data: a number, a list of 1 to 4 numbers (vectors, colours),
// a bool or a text. Kept as JSON because it is handed on to whatever field the track writes.
struct AnimatorValue {
  Json json;
  friend bool operator==(const AnimatorValue&, const AnimatorValue&) = default;
};

template <>
struct FieldTraits<AnimatorValue> {
  // No field kind means "any value"; numbers are what keys hold most.
  static constexpr FieldKind kind = FieldKind::Float;
  static std::string Describe() { return "number, list of numbers, bool or text"; }
  static bool FromJson(AnimatorValue& out, const Json& in, const FieldContext& ctx,
                       std::string& error);
  static Json ToJson(const AnimatorValue& value) { return value.json; }
  static Json Schema() {
    return {{"anyOf", Json::array({{{"type", "number"}},
                                   {{"type", "array"},
                                    {"items", {{"type", "number"}}},
                                    {"minItems", 1},
                                    {"maxItems", 4}},
                                   {{"type", "boolean"}},
                                   {{"type", "string"}}})}};
  }
};

struct AnimatorKey {
  float time = 0.0f;
  AnimatorValue value;
};

struct AnimatorTrack {
  // Below the animator's object by names ("Panel/Title"); empty for the object itself.
  std::string path;
  // "active", "localPosition", "localScale", "localEulerAngles", or "ComponentType.field".
  std::string property;
  std::vector<AnimatorKey> keys;
  AnimatorEasing easing = AnimatorEasing::Linear;
};

struct AnimatorState {
  std::string name;
  float duration = 0.0f;
  bool loop = false;
  // Where a clip that does not loop goes when it ends; empty stays on its last pose.
  std::string next;
  // A float parameter multiplying playback speed; empty (or never set) plays at speed 1.
  std::string speedParameter;
  std::vector<AnimatorTrack> tracks;
};

struct AnimatorFloat {
  std::string name;
  float value = 0.0f;
};

// Maps 0..1 to 0..1 along the easing curve; Step stays 0 until the next key.
float Ease(AnimatorEasing easing, float t);

// The track's value at `time` seconds into its clip: numbers and equal-length lists of numbers
// blend between the keys around `time`, anything else holds the earlier key. Before the first key
// the first value holds, after the last the last. Null when the track has no keys.
Json SampleTrack(const AnimatorTrack& track, float time);

class Animator : public Component {
 public:
  // Designer fields.
  std::vector<AnimatorState> states;
  std::string defaultState;  // played on the first frame after the animator is switched on
  AnimatorUpdateMode updateMode = AnimatorUpdateMode::Normal;
  std::vector<AnimatorFloat> floats;  // initial float parameters

  // Switches at once to `state` from its start, even when it is already playing. An unknown
  // state is logged and changes nothing.
  void Play(std::string state);
  bool HasState(std::string_view state) const { return FindState(state) != nullptr; }

  // Float parameters; one never set reads its initial value from `floats`, else 0.
  void SetFloat(std::string_view name, float value);
  float GetFloat(std::string_view name) const;

  const std::string& currentState() const { return current_; }
  // Playback seconds since the current state began (speed parameter applied, never wrapped).
  float stateTime() const { return static_cast<float>(elapsed_); }
  // stateTime over duration: stops at 1 when a clip that does not loop ends; for a looping clip
  // the whole part counts the loops. 1 for a state of zero duration.
  float normalizedTime() const;

  // Moves the current state on by `seconds` of this animator's time and writes its pose. The
  // AnimationSystem calls it each frame with game or real time by `updateMode`.
  void Advance(float seconds);

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  const AnimatorState* FindState(std::string_view name) const;
  float SpeedOf(const AnimatorState& state) const;
  void ApplyPose(const AnimatorState& state, float clipTime, const ComponentRegistry& registry);
  bool ApplyTrack(const AnimatorTrack& track, const Json& value, const ComponentRegistry& registry,
                  std::string& error);
  bool WriteField(SceneObject& target, std::string_view property, const Json& value,
                  const ComponentRegistry& registry, std::string& error);
  // Logs a problem of one track (or of the state's chaining) the first time only, so a broken
  // track does not flood the log every frame.
  void ReportOnce(const AnimatorState& state, std::size_t slot, std::string_view what,
                  std::string_view problem);
  std::string Who() const;
  void Unregister();

  std::string current_;
  double elapsed_ = 0.0;
  bool defaultPending_ = true;
  bool circleReported_ = false;
  std::map<std::string, float, std::less<>> parameters_;
  std::set<std::pair<std::string, std::size_t>> reported_;
};

// Runs every enabled Animator of the world in the Animation phase. A service of the world:
// world.GetService<AnimationSystem>().
class AnimationSystem {
 public:
  explicit AnimationSystem(World& world);
  ~AnimationSystem();
  AnimationSystem(const AnimationSystem&) = delete;
  AnimationSystem& operator=(const AnimationSystem&) = delete;

  // The registry tracks write component fields through; null (the default) means the global one.
  // It must outlive the animators' updates.
  void SetRegistry(const ComponentRegistry* registry) { registry_ = registry; }
  const ComponentRegistry& registry() const;

  // Animators join when enabled and leave when disabled or destroyed.
  void Add(Animator& animator);
  void Remove(const Animator& animator);
  std::size_t animatorCount() const { return animators_.size(); }

  // One frame of every registered animator, in the order they were enabled.
  void Tick();

 private:
  World& world_;
  World::HookId hook_ = 0;
  const ComponentRegistry* registry_ = nullptr;
  std::vector<Ref<Animator>> animators_;
};

}  // namespace lw
