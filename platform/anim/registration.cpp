/*
 * Ties text names to the animation enums, structs and component members, so that code holding the
 * ComponentRegistry can reach them by name. One function does it all, writing to the registry it
 * is given and keeping no state of its own. Types are entered from the inside out: enums, then
 * key, track, state and float parameter, and last the component that holds them.
 */
#include "platform/anim/registration.h"

#include "platform/anim/animator.h"
#include "platform/data/registry.h"

namespace lw {

void RegisterAnimation(ComponentRegistry& registry) {
  registry.RegisterEnum<AnimatorUpdateMode>(
      "AnimatorUpdateMode",
      {{"Normal", AnimatorUpdateMode::Normal}, {"UnscaledTime", AnimatorUpdateMode::UnscaledTime}});
  registry.RegisterEnum<AnimatorEasing>("AnimatorEasing", {{"Linear", AnimatorEasing::Linear},
                                                           {"EaseIn", AnimatorEasing::EaseIn},
                                                           {"EaseOut", AnimatorEasing::EaseOut},
                                                           {"EaseInOut", AnimatorEasing::EaseInOut},
                                                           {"Step", AnimatorEasing::Step}});
  // AnimatorValue has no entry of its own here: its FieldTraits specialisation in animator.h
  // supplies the parsing, the writing and the schema.
  registry.RegisterRecord<AnimatorKey>("AnimatorKey")
      .Field("time", &AnimatorKey::time)
      .Field("value", &AnimatorKey::value);
  registry.RegisterRecord<AnimatorTrack>("AnimatorTrack")
      .Field("path", &AnimatorTrack::path)
      .Field("property", &AnimatorTrack::property)
      .Field("keys", &AnimatorTrack::keys)
      .Field("easing", &AnimatorTrack::easing);
  registry.RegisterRecord<AnimatorState>("AnimatorState")
      .Field("name", &AnimatorState::name)
      .Field("duration", &AnimatorState::duration)
      .Field("loop", &AnimatorState::loop)
      .Field("next", &AnimatorState::next)
      .Field("speedParameter", &AnimatorState::speedParameter)
      .Field("tracks", &AnimatorState::tracks);
  registry.RegisterRecord<AnimatorFloat>("AnimatorFloat")
      .Field("name", &AnimatorFloat::name)
      .Field("value", &AnimatorFloat::value);
  // The read-only entries are bound to getters, not data members, since normalizedTime is worked
  // out on each call.
  registry.Register<Animator>("Animator")
      .Field("states", &Animator::states)
      .Field("defaultState", &Animator::defaultState)
      .Field("updateMode", &Animator::updateMode)
      .Field("floats", &Animator::floats)
      .ReadOnly("currentState", &Animator::currentState)
      .ReadOnly("stateTime", &Animator::stateTime)
      .ReadOnly("normalizedTime", &Animator::normalizedTime)
      .Op("Play", &Animator::Play);
}

}  // namespace lw
