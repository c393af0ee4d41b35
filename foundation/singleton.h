#pragma once

// Base for components of which one instance lives for the whole run:
//
//   class KestrinGameManager : public Singleton<KestrinGameManager> { ... };
//   if (KestrinGameManager::HasInstance()) KestrinGameManager::Instance()->...;
//
// `Instance()` finds the first active T in the loaded scenes, or makes a scene object named after
// T to carry one. The base's Awake records the first T and keeps its object across scene loads;
// every later T destroys its own scene object. Once the world has told T that the application is
// quitting, `Instance()` hands out nothing, so code running during shutdown never brings a fresh
// object to life.
//
// The recorded instance is one per T. The quitting flag is one per T within a world: tests and
// the scenario runner make world after world in one process, and a flag that outlived its world
// would leave every later world without an instance.
//
// Main thread only.

#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>

#include "platform/core/component.h"
#include "platform/core/log.h"
#include "platform/core/ref.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/data/field_traits.h"

namespace lw {

namespace detail {

inline constexpr std::string_view kSingletonGoneMessage =
    " [Tarvo.Singleton] is already destroyed. Returning null. Please check HasInstance first "
    "before accessing instance in destructor.";
inline constexpr std::string_view kSingletonQuitMessage =
    " [Tarvo.Singleton] instance destroyed with the OnApplicationQuit event";

// Per world: the Singleton types that have been told the application is quitting.
class SingletonQuitState {
 public:
  explicit SingletonQuitState(World& /*world*/) {}
  void MarkQuitting(std::type_index type) { quitting_.insert(type); }
  bool IsQuitting(std::type_index type) const { return quitting_.count(type) > 0; }

 private:
  std::set<std::type_index> quitting_;
};

// "Watchtower" for "fixture::Watchtower" or "ns::Outer<ns::Inner>::Watchtower": the name without
// its namespaces, template arguments left as they are.
std::string ShortTypeName(std::string_view fullName);

}  // namespace detail

template <class T>
class Singleton : public Component {
 public:
  // The one T; empty once quitting began (and then the log says so, every time). May create a
  // scene object. Uses World::Current().
  static T* Instance();
  // A live instance is recorded. Never creates anything.
  static bool HasInstance() { return Recorded(World::Current()) != nullptr; }
  // Not HasInstance(). Hides Object::IsDestroyed() on T: ask `Object::IsDestroyed()` for whether
  // one particular component is gone.
  static bool IsDestroyed() { return !HasInstance(); }

  // Records the first T, destroys the scene object of any later one. A derived Awake replaces
  // this; it then neither records itself nor survives scene loads unless it calls this.
  void Awake() override;
  // Derived classes that override this call it too.
  void OnApplicationQuit() override;

 protected:
  Singleton() = default;

 private:
  // The recorded instance when it is alive and belongs to `world`.
  static T* Recorded(const World* world) {
    T* recorded = instance_.get();
    return recorded && world && &recorded->world() == world ? recorded : nullptr;
  }
  static bool Quitting(const World* world) {
    if (!world) return true;  // the world is gone: nothing may be made any more
    const auto* state = world->FindService<detail::SingletonQuitState>();
    return state && state->IsQuitting(typeid(T));
  }

  static inline Ref<T> instance_;
};

template <class T>
T* Singleton<T>::Instance() {
  World* world = World::Current();
  if (Quitting(world)) {
    Log::Info(RegisteredName<T>() + std::string(detail::kSingletonGoneMessage));
    return nullptr;
  }
  if (T* live = Recorded(world)) return live;
  instance_ = world->FindFirst<T>();
  if (T* found = Recorded(world)) return found;
  SceneObject* object = world->CreateObject(detail::ShortTypeName(RegisteredName<T>()));
  T* made = object->AddComponent<T>();
  // The base's Awake has recorded it already; a derived Awake may not have.
  instance_ = made;
  return made;
}

template <class T>
void Singleton<T>::Awake() {
  static_assert(std::is_base_of_v<Singleton<T>, T>, "T derives from Singleton<T>");
  T* self = static_cast<T*>(this);
  T* live = Recorded(&world());
  // Instance() may have found this one before its Awake ran (placed later in the same scene).
  if (live && live != self) {
    world().Destroy(&gameObject());
    return;
  }
  instance_ = self;
  world().DontDestroyOnLoad(&gameObject());
}

template <class T>
void Singleton<T>::OnApplicationQuit() {
  if (Recorded(&world())) instance_.reset();
  world().template GetService<detail::SingletonQuitState>().MarkQuitting(typeid(T));
  Log::Info(RegisteredName<T>() + std::string(detail::kSingletonQuitMessage));
}

}  // namespace lw
