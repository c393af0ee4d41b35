#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>

namespace lw {

namespace detail {
// Shared between an engine object and every reference to it; cleared when the object is destroyed.
struct Lifeline {
  bool alive = true;
};
}  // namespace detail

// Base of everything a reference can point at: scene objects and components.
class Object {
 public:
  Object() : lifeline_(std::make_shared<detail::Lifeline>()) {}
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() { lifeline_->alive = false; }

  // True once the object has been destroyed (immediately or at the end of the frame it was
  // destroyed in); from then on every Ref to it reads empty.
  bool IsDestroyed() const { return destroyed_; }

 protected:
  void MarkDestroyed() {
    lifeline_->alive = false;
    destroyed_ = true;
  }

 private:
  template <class T>
  friend class Ref;
  std::shared_ptr<detail::Lifeline> lifeline_;
  // The lifeline's flag, kept on the object too so that asking costs no trip to the lifeline.
  bool destroyed_ = false;
};

// A weak reference to a scene object or component. It reads empty once its target is destroyed,
// so a destroyed object compares equal to an empty reference everywhere.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}  // NOLINT(google-explicit-constructor)
  Ref(T* target)          // NOLINT(google-explicit-constructor)
      : target_(target),
        lifeline_(target ? static_cast<const Object*>(target)->lifeline_ : nullptr) {}
  template <class U>
  requires std::is_convertible_v<U*, T*> Ref(
      const Ref<U>& other)  // NOLINT(google-explicit-constructor)
      : Ref(static_cast<T*>(other.get())) {}

  T* get() const { return lifeline_ && lifeline_->alive ? target_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }

  // Converts to a reference of a derived or related type; empty when the target is not one.
  template <class U>
  Ref<U> As() const {
    return Ref<U>(dynamic_cast<U*>(get()));
  }

  void reset() {
    target_ = nullptr;
    lifeline_.reset();
  }

  friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
  friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }
  friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

 private:
  T* target_ = nullptr;
  std::shared_ptr<detail::Lifeline> lifeline_;
};

}  // namespace lw
