/*
 * Passes what is asked of an object or a component on to the world, which keeps the shared lists
 * of components, routines and delayed calls. AddComponent fills in the component's object and
 * world before registering it, because registering can already run Awake and OnEnable. Routines
 * and delayed calls are filed under the component that asked, so stopping or cancelling them
 * leaves other components' work alone.
 */
#include "platform/core/scene_object.h"

#include "platform/core/log.h"
#include "platform/core/world.h"

namespace lw {

SceneObject::SceneObject(World& world, std::string name)
    : world_(world), name_(std::move(name)), transform_(*this) {}

SceneObject::~SceneObject() = default;

void SceneObject::SetActive(bool active) {
  if (activeSelf_ == active || destroying_ || IsDestroyed()) return;
  activeSelf_ = active;
  // The world works out activity from activeSelf_, so the flag must be written before this call.
  world_.RefreshActive(*this);
}

Component* SceneObject::AddComponent(std::unique_ptr<Component> component) {
  if (!component) return nullptr;
  if (IsDestroyed() || destroying_) {
    Log::Error("A component cannot be added to '" + name_ + "', which is being destroyed");
    return nullptr;
  }
  component->object_ = this;
  component->world_ = &world_;
  Component* c = component.get();
  components_.push_back(std::move(component));
  world_.RegisterComponent(*c);
  // Awake may have destroyed the component during registration. The returned pointer still holds
  // then, since the memory stays until World::CollectGarbage.
  if (!c->IsDestroyed()) c->OnAttached();
  return c;
}

Transform& Component::transform() const {
  return object_->transform();
}
const std::string& Component::name() const {
  return object_->name();
}
bool Component::CompareTag(std::string_view tag) const {
  return object_->CompareTag(tag);
}

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled || IsDestroyed()) return;
  enabled_ = enabled;
  if (object_) object_->world().ComponentEnabledChanged(*this);
}

RoutineHandle Component::StartRoutine(Routine routine) {
  return world().StartRoutine(*this, std::move(routine));
}
void Component::StopRoutine(RoutineHandle handle) {
  world().StopRoutine(*this, handle.id);
}
void Component::StopAllRoutines() {
  world().StopRoutines(*this);
}
bool Component::IsRunning(RoutineHandle handle) const {
  return handle && world().IsRunning(*this, handle.id);
}

void Component::Invoke(std::string_view operation, float delaySeconds) {
  // A repeat that is not above zero makes RunDelayedCalls treat this as a single call.
  world().AddDelayedCall(*this, operation, delaySeconds, -1.0f);
}

void Component::InvokeRepeating(std::string_view operation, float delaySeconds,
                                float repeatSeconds) {
  // Written as a negation so that NaN is refused along with zero and negative times.
  if (!(repeatSeconds > 0.0f)) {
    Log::Error("A repeating call needs a positive repeat time: '" + std::string(operation) + "'");
    return;
  }
  world().AddDelayedCall(*this, operation, delaySeconds, repeatSeconds);
}

bool Component::IsInvoking(std::string_view operation) const {
  return world().HasDelayedCall(*this, operation, false);
}
bool Component::IsInvoking() const {
  return world().HasDelayedCall(*this, {}, true);
}
void Component::CancelInvoke(std::string_view operation) {
  world().CancelDelayedCalls(*this, operation, false);
}
void Component::CancelInvoke() {
  world().CancelDelayedCalls(*this, {}, true);
}

}  // namespace lw
