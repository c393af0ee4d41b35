/*
 * Plays keyframed states on the objects below an animator: each tick moves the current state's
 * time on, follows `next` links when a clip ends, samples the tracks and writes the values to
 * transforms, active flags or registered component fields. AnimationSystem owns the frame hook and
 * the list of running animators, which enter it in OnEnable and leave it in OnDisable or
 * OnDestroy. Play may be called at any time and poses an active animator immediately; the default
 * state waits for the first Advance. A track that fails is logged once and does not stop the
 * others.
 */
#include "platform/anim/animator.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include <glm/glm.hpp>

#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/transform.h"
#include "platform/data/registry.h"

namespace lw {
namespace {

constexpr std::size_t kMaxVectorSize = 4;
// Designers may slip a negative duration in; it plays as zero.
double Length(const AnimatorState& state) {
  return std::max(static_cast<double>(state.duration), 0.0);
}

// The slot ReportOnce uses for a state's `next`, apart from its tracks.
constexpr std::size_t kChainSlot = std::numeric_limits<std::size_t>::max();

bool IsNumberList(const Json& value) {
  return value.is_array() && !value.empty() &&
         std::all_of(value.begin(), value.end(), [](const Json& v) { return v.is_number(); });
}

// Numbers and equally long number lists blend per element: [0, 10] to [10, 20] at 0.5 gives [5,
// 15]. Anything else returns nullopt, which SampleTrack takes as a sign to hold the earlier key.
std::optional<Json> Blend(const Json& from, const Json& to, float t) {
  if (from.is_number() && to.is_number()) {
    const double a = from.get<double>();
    return Json(a + (to.get<double>() - a) * t);
  }
  if (IsNumberList(from) && IsNumberList(to) && from.size() == to.size()) {
    Json out = Json::array();
    for (std::size_t i = 0; i < from.size(); ++i) {
      const double a = from[i].get<double>();
      out.push_back(a + (to[i].get<double>() - a) * t);
    }
    return out;
  }
  return std::nullopt;
}

// Whole-number fields cannot take a blend like 2.5; round to the nearest.
Json RoundNumbers(const Json& value) {
  // llround sends halves away from zero: 2.5 becomes 3 and -2.5 becomes -3.
  if (value.is_number()) return Json(std::llround(value.get<double>()));
  if (IsNumberList(value)) {
    Json out = Json::array();
    for (const Json& v : value) out.push_back(std::llround(v.get<double>()));
    return out;
  }
  return value;
}

bool ReadVec3(const Json& value, glm::vec3& out, std::string& error) {
  if (FieldTraits<glm::vec3>::FromJson(out, value, FieldContext{}, error)) return true;
  // Guarantees that a failure carries a message, even when the conversion gave none.
  if (error.empty()) error = Expected("vec3", value);
  return false;
}

}  // namespace

// Accepts a number, a bool, a string or a list of 1 to 4 numbers; on failure `out` keeps its old
// value.
bool FieldTraits<AnimatorValue>::FromJson(AnimatorValue& out, const Json& in, const FieldContext&,
                                          std::string& error) {
  const bool plain = in.is_number() || in.is_boolean() || in.is_string();
  const bool vector = IsNumberList(in) && in.size() <= kMaxVectorSize;
  if (!plain && !vector) {
    error = Expected(Describe() + " (lists hold 1 to 4 numbers)", in);
    return false;
  }
  out.json = in;
  return true;
}

float Ease(AnimatorEasing easing, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  switch (easing) {
    case AnimatorEasing::Linear:
      return t;
    case AnimatorEasing::EaseIn:
      return t * t;
    case AnimatorEasing::EaseOut:
      return 1.0f - (1.0f - t) * (1.0f - t);
    case AnimatorEasing::EaseInOut:
      // Two parabolas that meet at 0.5: an input of 0.25 gives 0.125 and 0.75 gives 0.875.
      return t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * (1.0f - t) * (1.0f - t);
    case AnimatorEasing::Step:
      // Stays on the earlier key for the whole interval, even at t = 1; the jump comes when the
      // later key becomes the current one.
      return 0.0f;
  }
  return t;
}

// With linear keys of 0 at 0 s, 10 at 1 s and 20 at 3 s, time 2 lies halfway between the last two
// and yields 15. Before the first key its value holds, and after the last one the last value
// holds.
Json SampleTrack(const AnimatorTrack& track, float time) {
  // Keys may be written in any order: take the latest at or before `time` and the earliest after
  // it. On equal times the one written last wins going in, the one written first going out.
  const AnimatorKey* before = nullptr;
  const AnimatorKey* after = nullptr;
  const AnimatorKey* first = nullptr;
  for (const AnimatorKey& key : track.keys) {
    if (!first || key.time < first->time) first = &key;
    if (key.time <= time) {
      if (!before || key.time >= before->time) before = &key;
    } else if (!after || key.time < after->time) {
      after = &key;
    }
  }
  // Becomes a JSON null, which ApplyPose skips, so a track without keys changes nothing.
  if (!first) return nullptr;
  if (!before) return first->value.json;
  if (!after || track.easing == AnimatorEasing::Step) return before->value.json;
  // Never divides by zero: `before` is at or before `time` and `after` strictly later.
  const float t = (time - before->time) / (after->time - before->time);
  if (auto blended = Blend(before->value.json, after->value.json, Ease(track.easing, t))) {
    return *blended;
  }
  return before->value.json;  // bools, text and mismatched shapes step
}

// ---------------------------------------------------------------------------------------------
// Animator

void Animator::Play(std::string state) {
  // An unknown name leaves the state now playing, and its time, untouched.
  if (!FindState(state)) {
    Log::Error(Who() + ": no state \"" + state + "\" to play");
    return;
  }
  current_ = std::move(state);
  elapsed_ = 0.0;
  // Cancels the default state that OnEnable asked for; otherwise the next Advance would replace
  // the state just chosen. On an inactive animator the choice lasts only until OnEnable clears it.
  defaultPending_ = false;
  // The first pose lands at once: a panel shown by its state is up in the same frame, and
  // states played one after another in one frame each leave their mark (a game-over screen
  // opened just before another panel closes stays open).
  if (isActiveAndEnabled()) {
    if (const AnimatorState* played = FindState(current_)) {
      ApplyPose(*played, 0.0f, world().GetService<AnimationSystem>().registry());
    }
  }
}

void Animator::SetFloat(std::string_view name, float value) {
  auto it = parameters_.find(name);
  if (it == parameters_.end()) {
    parameters_.emplace(std::string(name), value);
  } else {
    it->second = value;
  }
}

// A value set at run time wins over the designer's entry of the same name, and an unknown name
// reads as 0.
float Animator::GetFloat(std::string_view name) const {
  if (auto it = parameters_.find(name); it != parameters_.end()) return it->second;
  for (const AnimatorFloat& f : floats) {
    if (f.name == name) return f.value;
  }
  return 0.0f;
}

float Animator::normalizedTime() const {
  const AnimatorState* state = FindState(current_);
  if (!state) return 0.0f;
  if (state->duration <= 0.0f) return 1.0f;
  const double n = elapsed_ / state->duration;
  // A looping state counts its rounds: 2.5 s into a 2 s clip gives 1.25. A clip that does not loop
  // stops at 1.
  return static_cast<float>(state->loop ? n : std::min(n, 1.0));
}

// The first state with the name wins. The pointer refers into `states`, so it is good only while
// that vector is unchanged.
const AnimatorState* Animator::FindState(std::string_view name) const {
  if (name.empty()) return nullptr;
  for (const AnimatorState& s : states) {
    if (s.name == name) return &s;
  }
  return nullptr;
}

float Animator::SpeedOf(const AnimatorState& state) const {
  if (state.speedParameter.empty()) return 1.0f;
  const bool known = parameters_.contains(state.speedParameter) ||
                     std::any_of(floats.begin(), floats.end(), [&](const AnimatorFloat& f) {
                       return f.name == state.speedParameter;
                     });
  // Tested separately because GetFloat returns 0 for an unknown name, which would freeze the clip
  // instead of playing it at normal speed.
  if (!known) return 1.0f;
  const float speed = GetFloat(state.speedParameter);
  // Clips do not run backwards: a negative speed holds the pose.
  return std::isfinite(speed) && speed > 0.0f ? speed : 0.0f;
}

void Animator::Advance(float seconds) {
  const ComponentRegistry& registry = world().GetService<AnimationSystem>().registry();
  if (defaultPending_) {
    // Cleared before Play, so a default state that does not exist is logged once per enabling and
    // not each frame.
    defaultPending_ = false;
    if (!defaultState.empty()) Play(defaultState);
  }
  const AnimatorState* state = FindState(current_);
  if (!state) return;
  // A NaN added to `elapsed_` would stay there for good, and a negative step would run the clip
  // backwards.
  if (!std::isfinite(seconds) || seconds < 0.0f) seconds = 0.0f;
  elapsed_ += static_cast<double>(seconds) * SpeedOf(*state);

  // A long frame may run through several short clips; each ends on its last pose so that a
  // property the next state leaves alone stays where the clip put it.
  std::size_t hops = 0;
  bool onlyZeroDurations = true;
  // Each pass ends one clip and hands the remaining time to the next. With 0.5 s elapsed and two
  // chained clips of 0.2 s, the first leaves 0.3 s, the second 0.1 s, and the third state is
  // sampled at 0.1 s. A looping state never follows its `next`.
  while (!state->loop && elapsed_ >= Length(*state) && !state->next.empty()) {
    const AnimatorState* next = FindState(state->next);
    if (!next) {
      ReportOnce(*state, kChainSlot, "next", "no state \"" + state->next + "\"");
      break;
    }
    // After as many hops as there are states, the chain must have come back to one of them. A
    // circle whose clips do take time is not an error; it gets here only when a frame is longer
    // than the hops can use up.
    if (hops++ == states.size()) {
      // Chained round every state: drop the time left over rather than spin.
      if (onlyZeroDurations && !circleReported_) {
        circleReported_ = true;
        Log::Error(Who() + ", state \"" + state->name +
                   "\", next: the states chain round in a circle taking no time");
      }
      // Leaves the clip exactly at its end, so the chain carries on from here in the next frame.
      elapsed_ = std::min(elapsed_, Length(*state));
      break;
    }
    onlyZeroDurations = onlyZeroDurations && state->duration <= 0.0f;
    ApplyPose(*state, static_cast<float>(Length(*state)), registry);
    elapsed_ -= Length(*state);
    current_ = next->name;
    state = next;
  }

  float clipTime = static_cast<float>(elapsed_);
  // Tested first because fmod with a duration of 0 gives NaN.
  if (state->duration <= 0.0f) {
    clipTime = 0.0f;
  } else if (state->loop) {
    // Only the sampling time is wrapped; `elapsed_` keeps growing, which normalizedTime relies on
    // to count rounds.
    clipTime = static_cast<float>(std::fmod(elapsed_, static_cast<double>(state->duration)));
  } else {
    clipTime = std::min(clipTime, state->duration);
  }
  ApplyPose(*state, clipTime, registry);
}

void Animator::ApplyPose(const AnimatorState& state, float clipTime,
                         const ComponentRegistry& registry) {
  for (std::size_t i = 0; i < state.tracks.size(); ++i) {
    const AnimatorTrack& track = state.tracks[i];
    const Json value = SampleTrack(track, clipTime);
    if (value.is_null()) continue;
    std::string error;
    if (!ApplyTrack(track, value, registry, error)) {
      ReportOnce(state, i, "track " + std::to_string(i) + " (" + track.property + ")", error);
    }
  }
}

bool Animator::ApplyTrack(const AnimatorTrack& track, const Json& value,
                          const ComponentRegistry& registry, std::string& error) {
  // An empty path means the animator's own object; otherwise the path is searched below it.
  Transform* found = track.path.empty() ? &transform() : transform().Find(track.path);
  if (!found) {
    error = "no object \"" + track.path + "\" below \"" + gameObject().name() + "\"";
    return false;
  }
  SceneObject& target = found->gameObject();
  const std::string& property = track.property;
  if (property == "active") {
    // Numbers are refused here, so 0 and 1 do not work as off and on. Bools do not blend either:
    // the flag changes when its key is reached.
    if (!value.is_boolean()) {
      error = Expected("bool", value);
      return false;
    }
    target.SetActive(value.get<bool>());
    return true;
  }
  if (property == "localPosition" || property == "localScale" || property == "localEulerAngles") {
    glm::vec3 v(0.0f);
    if (!ReadVec3(value, v, error)) return false;
    Transform& t = target.transform();
    if (property == "localPosition") {
      t.SetLocalPosition(v);
    } else if (property == "localScale") {
      t.SetLocalScale(v);
    } else {
      t.SetLocalEulerAngles(v);
    }
    return true;
  }
  return WriteField(target, property, value, registry, error);
}

bool Animator::WriteField(SceneObject& target, std::string_view property, const Json& value,
                          const ComponentRegistry& registry, std::string& error) {
  // Splits at the first dot: "Text.text" gives type "Text" and field "text". A missing dot, or one
  // at either end, is refused because one half would be empty.
  const auto dot = property.find('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == property.size()) {
    error = "unknown property \"" + std::string(property) +
            "\": use active, localPosition, localScale, localEulerAngles or ComponentType.field";
    return false;
  }
  const std::string_view typeName = property.substr(0, dot);
  const std::string_view field = property.substr(dot + 1);
  const TypeInfo* type = registry.Find(typeName);
  if (!type) {
    error = "unknown component type \"" + std::string(typeName) + "\"";
    return false;
  }
  Component* component = registry.FindComponent(target, typeName);
  if (!component) {
    error = "\"" + target.name() + "\" has no " + type->name;
    return false;
  }
  if (component == this) {
    // Rewriting its own states would pull them from under the update that reads them.
    error = "an animator cannot animate its own fields";
    return false;
  }
  const FieldInfo* info = type->FindField(field);
  // Both branches yield a temporary Json, whose life the reference extends to the end of the
  // function. A field the type does not know is passed on unrounded and left to SetField.
  const Json& written = info && info->kind == FieldKind::Int ? RoundNumbers(value) : value;
  std::vector<FieldError> errors;
  if (registry.SetField(*component, field, written, FieldContext{}, errors)) return true;
  for (const FieldError& e : errors) {
    // When the error concerns the field itself its path is dropped, since the log line already
    // names the property.
    error += (error.empty() ? "" : "; ") + (e.path == field ? e.message : e.ToString());
  }
  return false;
}

void Animator::ReportOnce(const AnimatorState& state, std::size_t slot, std::string_view what,
                          std::string_view problem) {
  // Keyed by state name and slot, so a broken track logs once instead of every frame. A second,
  // different problem on the same track stays silent too.
  if (!reported_.emplace(state.name, slot).second) return;
  Log::Error(Who() + ", state \"" + state.name + "\", " + std::string(what) + ": " +
             std::string(problem));
}

std::string Animator::Who() const {
  return "Animator on \"" + gameObject().name() + "\"";
}

void Animator::OnEnable() {
  // Switching on starts over, so a panel shown again plays its entry animation again.
  current_.clear();
  elapsed_ = 0.0;
  // The default state is not played here but in the next Advance, which gives a Play made right
  // after switching on the chance to replace it.
  defaultPending_ = true;
  world().GetService<AnimationSystem>().Add(*this);
}

void Animator::OnDisable() {
  Unregister();
}

void Animator::OnDestroy() {
  Unregister();
}

void Animator::Unregister() {
  // FindService is used so that an animator can still be disabled or destroyed when the system is
  // no longer there. Being called from both OnDisable and OnDestroy does no harm, as removing an
  // absent animator changes nothing.
  if (AnimationSystem* system = world().FindService<AnimationSystem>()) system->Remove(*this);
}

// ---------------------------------------------------------------------------------------------
// AnimationSystem

AnimationSystem::AnimationSystem(World& world) : world_(world) {
  hook_ = world_.AddHook(FramePhase::Animation, [this] { Tick(); });
}

AnimationSystem::~AnimationSystem() {
  // The hook's callback captures `this`, so it has to go before the system does.
  world_.RemoveHook(hook_);
}

const ComponentRegistry& AnimationSystem::registry() const {
  return registry_ ? *registry_ : ComponentRegistry::Global();
}

void AnimationSystem::Add(Animator& animator) {
  // An animator listed twice would advance twice per tick and play at double speed.
  const bool known = std::any_of(animators_.begin(), animators_.end(),
                                 [&](const Ref<Animator>& r) { return r.get() == &animator; });
  if (!known) animators_.emplace_back(&animator);
}

void AnimationSystem::Remove(const Animator& animator) {
  // Also sweeps out references whose animator has been destroyed.
  std::erase_if(animators_, [&](const Ref<Animator>& r) { return !r || r.get() == &animator; });
}

void AnimationSystem::Tick() {
  const GameClock& clock = world_.clock();
  // Copied: a track may switch objects on or off, which adds or removes animators.
  const std::vector<Ref<Animator>> running = animators_;
  for (const Ref<Animator>& ref : running) {
    Animator* animator = ref.get();
    // Checked at its turn, because an animator earlier in this tick may have switched this one off
    // or destroyed it. One switched on during the tick is not in the copy and starts with the
    // next.
    if (!animator || !animator->isActiveAndEnabled()) continue;
    // Unscaled time lets a panel animate at normal speed while the game clock is slowed down for a
    // pause.
    animator->Advance(animator->updateMode == AnimatorUpdateMode::UnscaledTime
                          ? clock.unscaledDeltaTime()
                          : clock.deltaTime());
  }
}

}  // namespace lw
