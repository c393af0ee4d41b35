#pragma once

// Events a designer wires up in scene data (a button's onClick, a slider's onValueChanged) and
// code listens to:
//
//   "onClick": [{"target": "Door", "component": "Door", "method": "CompleteObjective", "arg": 2}]
//
// "component" may be left out: the first component on the target with that operation is called.
// "arg" may be left out: the operation gets nothing, or a value event's value. An operation that
// takes an object or component gets it as {"arg": {"ref": "machine1", "component": "Machine"}}.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/ref.h"
#include "platform/core/scene_object.h"
#include "platform/data/field_traits.h"

namespace lw {

// One persistent call of an event, as read from scene data.
struct EventBinding {
  Ref<SceneObject> target;
  std::string targetId;   // as the scene names it, for messages
  std::string component;  // a registered type name, or empty
  std::string method;
  std::optional<Json> arg;
  // What an "arg" of {"ref": id} or {"ref": id, "component": "Type"} names, found when the
  // scene is read, for operations that take an object or component.
  Ref<Object> argReference;
  const ComponentRegistry* registry = nullptr;  // null: the global one
};

namespace detail {
// `value` is the event's value for bindings without "arg", or null for an ActionEvent.
void InvokeBindings(const std::vector<EventBinding>& bindings, const Json* value);
bool ReadBindings(std::vector<EventBinding>& out, const Json& in, const FieldContext& ctx,
                  const FieldErrors& errors, bool eventHasValue);
Json WriteBindings(const std::vector<EventBinding>& bindings);
}  // namespace detail

// Scene bindings plus listeners added in code. Invoke calls the bindings, then the listeners.
// Listeners added during Invoke are first called by the next one; those removed during Invoke
// are not called if they have not been yet. The event may even be destroyed by a listener.
// A component listening to another object's event adds its listener with itself as the owner, so
// the listener goes with it.
template <class... Args>
class BasicEvent {
  static_assert(sizeof...(Args) <= 1, "an event carries at most one value");

 public:
  using Listener = std::function<void(const Args&...)>;
  using ListenerId = std::uint64_t;

  BasicEvent() = default;
  BasicEvent(const BasicEvent& other) : bindings_(other.bindings_), nextId_(other.nextId_) {
    CopyListeners(other);
  }
  BasicEvent& operator=(const BasicEvent& other) {
    if (this != &other) {
      bindings_ = other.bindings_;
      nextId_ = other.nextId_;
      DropListeners();
      CopyListeners(other);
    }
    return *this;
  }
  BasicEvent(BasicEvent&&) noexcept = default;
  BasicEvent& operator=(BasicEvent&& other) noexcept {
    if (this != &other) {
      DropListeners();
      bindings_ = std::move(other.bindings_);
      listeners_ = std::move(other.listeners_);
      nextId_ = other.nextId_;
    }
    return *this;
  }
  ~BasicEvent() { DropListeners(); }

  ListenerId AddListener(Listener listener) {
    const ListenerId id = nextId_++;
    listeners_.push_back(std::make_shared<Entry>(Entry{id, std::move(listener), {}, false}));
    return id;
  }
  // A listener that belongs to `owner` (a component listening to another object's event): it
  // goes when its owner is destroyed, so it never calls into a freed owner.
  ListenerId AddListener(const Object& owner, Listener listener) {
    const ListenerId id = nextId_++;
    listeners_.push_back(std::make_shared<Entry>(Entry{id, std::move(listener), &owner, true}));
    return id;
  }
  bool RemoveListener(ListenerId id) {
    for (auto it = listeners_.begin(); it != listeners_.end(); ++it) {
      if ((*it)->id == id) {
        (*it)->removed = true;
        listeners_.erase(it);
        return true;
      }
    }
    return false;
  }
  // Removes the listeners added in code; the scene's bindings stay.
  void RemoveAllListeners() { DropListeners(); }
  // Listeners whose owner is still there.
  std::size_t listenerCount() const {
    return static_cast<std::size_t>(
        std::count_if(listeners_.begin(), listeners_.end(),
                      [](const std::shared_ptr<Entry>& e) { return e->Live(); }));
  }

  const std::vector<EventBinding>& bindings() const {
    static const std::vector<EventBinding> kNone;
    return bindings_ ? *bindings_ : kNone;
  }
  void SetBindings(std::vector<EventBinding> bindings) {
    bindings_ = std::make_shared<const std::vector<EventBinding>>(std::move(bindings));
  }

  void Invoke(const Args&... values) {
    DropGoneOwners();
    // Snapshots: a call may change this event's bindings or listeners, or destroy the event.
    std::shared_ptr<const std::vector<EventBinding>> bindings = bindings_;
    std::vector<std::shared_ptr<Entry>> listeners = listeners_;
    if (bindings && !bindings->empty()) {
      if constexpr (sizeof...(Args) == 0) {
        detail::InvokeBindings(*bindings, nullptr);
      } else {
        const Json value = (WriteValue<Args>(values), ...);
        detail::InvokeBindings(*bindings, &value);
      }
    }
    for (const auto& entry : listeners) {
      if (entry->Live()) entry->fn(values...);
    }
  }

 private:
  struct Entry {
    ListenerId id;
    Listener fn;
    Ref<const Object> owner;
    bool owned;  // added with an owner, so it goes once `owner` reads empty
    bool removed = false;

    bool Live() const { return !removed && (!owned || owner); }
  };

  // Listeners whose owner was destroyed since the last call; one that goes during a call is
  // skipped by Live() and dropped on the next.
  void DropGoneOwners() {
    std::erase_if(listeners_, [](const std::shared_ptr<Entry>& e) {
      if (e->Live()) return false;
      e->removed = true;
      return true;
    });
  }

  void CopyListeners(const BasicEvent& other) {
    for (const auto& entry : other.listeners_) {
      if (entry->Live()) {
        listeners_.push_back(
            std::make_shared<Entry>(Entry{entry->id, entry->fn, entry->owner, entry->owned}));
      }
    }
  }
  void DropListeners() {
    for (const auto& entry : listeners_) entry->removed = true;
    listeners_.clear();
  }

  std::shared_ptr<const std::vector<EventBinding>> bindings_;
  std::vector<std::shared_ptr<Entry>> listeners_;
  ListenerId nextId_ = 1;
};

// A button's click and the like.
using ActionEvent = BasicEvent<>;
// A slider's or toggle's change: listeners get the value.
template <class T>
using ValueEvent = BasicEvent<T>;

template <class... Args>
struct FieldTraits<BasicEvent<Args...>> {
  static constexpr FieldKind kind = FieldKind::Event;
  static std::string Describe() {
    if constexpr (sizeof...(Args) == 0) {
      return "event";
    } else {
      return "event of " + (FieldTraits<Args>::Describe(), ...);
    }
  }
  // Replaces the bindings; listeners added in code stay.
  static bool Read(BasicEvent<Args...>& out, const Json& in, const FieldContext& ctx,
                   const FieldErrors& errors) {
    std::vector<EventBinding> bindings;
    if (!detail::ReadBindings(bindings, in, ctx, errors, sizeof...(Args) == 1)) return false;
    out.SetBindings(std::move(bindings));
    return true;
  }
  static Json ToJson(const BasicEvent<Args...>& value) {
    return detail::WriteBindings(value.bindings());
  }
};

}  // namespace lw
