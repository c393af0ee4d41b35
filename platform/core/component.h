#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/ref.h"
#include "platform/core/routine.h"

namespace lw {

class Collider;
class SceneObject;
class Transform;
class World;
class Component;

// Makes a component of type T, noting which of the per-frame steps its type overrides: the world
// calls Update and LateUpdate only on components whose type has them. AddComponent<T> and the
// component registry make components this way; one made otherwise is visited for both.
template <class T, class... Args>
std::unique_ptr<T> MakeComponent(Args&&... args);

// Base of every component. Override only the lifecycle steps a component uses.
//
// Order: Awake when the object is first active; OnEnable/OnDisable follow "active in the
// hierarchy and enabled"; Start once before the first Update; Update and LateUpdate each frame
// while active and enabled; OnDestroy when destroyed, if Awake ran.
class Component : public Object {
 public:
  Component() = default;
  ~Component() override = default;

  SceneObject& gameObject() const { return *object_; }
  Transform& transform() const;
  World& world() const { return *world_; }
  const std::string& name() const;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Enabled, on an object active in the hierarchy, and not destroyed.
  bool isActiveAndEnabled() const { return activeAndEnabled_; }
  // Rises with every component added to the world: sorts components into creation order.
  std::uint64_t creationIndex() const { return creationIndex_; }

  // Lookups on the same object.
  template <class T>
  T* GetComponent() const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  bool CompareTag(std::string_view tag) const;

  // Starts a timed routine owned by this component: it runs at once up to its first wait.
  // Refused (and logged) when the object is inactive.
  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(RoutineHandle handle);
  void StopAllRoutines();
  bool IsRunning(RoutineHandle handle) const;

  // Delayed calls of an operation by its registered name, on game time. They keep running while
  // the object is switched off and end when the component is destroyed.
  void Invoke(std::string_view operation, float delaySeconds);
  void InvokeRepeating(std::string_view operation, float delaySeconds, float repeatSeconds);
  bool IsInvoking(std::string_view operation) const;
  bool IsInvoking() const;
  void CancelInvoke(std::string_view operation);
  void CancelInvoke();

  // Called once as the component is added to its object, whether or not that object is active
  // (after Awake and OnEnable when it is): for registering with a service that must know every
  // component of a kind, switched off or not. Must not reach other objects.
  virtual void OnAttached() {}

  // Lifecycle steps, called by the engine.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationQuit() {}
  virtual void OnTriggerEnter(Collider& /*other*/) {}
  virtual void OnTriggerStay(Collider& /*other*/) {}
  virtual void OnTriggerExit(Collider& /*other*/) {}

 private:
  friend class SceneObject;
  friend class World;
  template <class T, class... Args>
  friend std::unique_ptr<T> MakeComponent(Args&&... args);

  // Started, enabled, not destroyed and on an object active in the hierarchy: what the frame
  // loop asks before Update and LateUpdate, kept by the world as each of those changes so that
  // asking touches nothing but the component.
  bool running_ = false;
  // Enabled, not destroyed or being destroyed, on an object active in the hierarchy: kept the
  // same way, as much is asked of it every frame.
  bool activeAndEnabled_ = false;
  SceneObject* object_ = nullptr;
  World* world_ = nullptr;  // its object's, kept here too: most steps ask for it
  bool hasUpdate_ = true;
  bool hasLateUpdate_ = true;
  bool enabled_ = true;
  bool awoken_ = false;
  bool enableCalled_ = false;  // OnEnable ran and OnDisable has not yet
  bool started_ = false;
  bool startQueued_ = false;
  bool destroying_ = false;
  std::uint32_t routineCount_ = 0;
  std::uint64_t creationIndex_ = 0;
};

template <class T, class... Args>
std::unique_ptr<T> MakeComponent(Args&&... args) {
  static_assert(std::is_base_of_v<Component, T>);
  auto made = std::make_unique<T>(std::forward<Args>(args)...);
  Component& base = *made;
  // A type that does not override a step names the base's own member function.
  base.hasUpdate_ = !std::is_same_v<decltype(&T::Update), void (Component::*)()>;
  base.hasLateUpdate_ = !std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>;
  return made;
}

}  // namespace lw
