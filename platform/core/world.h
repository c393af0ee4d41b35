#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/application.h"
#include "platform/core/clock.h"
#include "platform/core/component.h"
#include "platform/core/random.h"
#include "platform/core/scene.h"
#include "platform/core/scene_manager.h"
#include "platform/core/scene_object.h"

namespace lw {

// Points in the frame at which engine services (input, physics, animation, drawing, the
// preference store) plug their work into the loop.
enum class FramePhase {
  Input,       // first: read devices and injected input
  Physics,     // physics step and trigger events, before Update
  Animation,   // after LateUpdate
  Render,      // after animation
  EndOfFrame,  // after deferred destroys and scene switches
};
inline constexpr std::size_t kFramePhaseCount = 5;

// Calls an operation of a component by its registered name. Installed by the component registry.
using OperationDispatcher = std::function<bool(Component&, std::string_view operation)>;

// The engine's world: every loaded scene, the frame loop, the game clock and the services the
// game reaches through its components.
//
// One frame: input -> start of new components -> physics -> Update -> timed routines -> delayed
// calls and delayed destroys -> LateUpdate -> animation -> render -> deferred destroys and scene
// switches -> end of frame.
class World {
 public:
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // The world that free-standing helpers use: the running one (set by Step and MakeCurrent),
  // or the first made when none was current. A world that shuts down stops being current.
  static World* Current();
  void MakeCurrent();

  // Engine services of this world (physics, input, the user interface, the preference store...):
  // one of each type. GetService makes it on first use from `T(World&)`; services live until
  // the world is gone, after every component's OnDestroy, and go in reverse order of arrival.
  template <class T>
  T& GetService() {
    if (T* found = FindService<T>()) return *found;
    auto made = std::make_shared<T>(*this);
    T& ref = *made;
    AddService<T>(std::move(made));
    return ref;
  }
  template <class T>
  T* FindService() const {
    auto it = services_.find(std::type_index(typeid(T)));
    return it == services_.end() ? nullptr : static_cast<T*>(it->second.get());
  }
  // Drops a service before the world goes (one that must die while something else still lives).
  template <class T>
  void RemoveService() {
    const std::type_index key(typeid(T));
    if (services_.erase(key) > 0) std::erase(serviceOrder_, key);
  }
  // Attaches a service made elsewhere (the app's preference store), replacing any of its type.
  template <class T>
  void AddService(std::shared_ptr<T> service) {
    const std::type_index key(typeid(T));
    if (services_.count(key) == 0) serviceOrder_.push_back(key);
    services_[key] = std::static_pointer_cast<void>(std::move(service));
  }

  GameClock& clock() { return clock_; }
  const GameClock& clock() const { return clock_; }
  Random& random() { return random_; }
  SceneManager& scenes() { return scenes_; }
  Application& app() { return app_; }

  // Creates an active, empty object at the root of the active scene (or the given scene), or as
  // the last child of `parent`.
  SceneObject* CreateObject(std::string name);
  SceneObject* CreateObject(std::string name, Scene& scene);
  SceneObject* CreateObject(std::string name, Transform* parent);

  // Destroys at the end of the frame, or after `delaySeconds` of game time.
  void Destroy(SceneObject* object, float delaySeconds = 0.0f);
  void Destroy(Component* component, float delaySeconds = 0.0f);
  // Destroys now: OnDisable and OnDestroy run and references read empty at once.
  void DestroyImmediate(SceneObject* object);
  void DestroyImmediate(Component* component);
  // Keeps a root object across scene loads by moving it to the persistent scene.
  void DontDestroyOnLoad(SceneObject* object);

  // The first component of type T on an active object of the loaded scenes, in creation order.
  template <class T>
  T* FindFirst(bool includeInactive = false) const {
    for (Component* c : components_) {
      if (!c || c->IsDestroyed()) continue;
      if (!includeInactive && !c->object_->activeInHierarchy()) continue;
      if (auto* t = dynamic_cast<T*>(c)) return t;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> FindAll(bool includeInactive = false) const {
    std::vector<T*> out;
    for (Component* c : components_) {
      if (!c || c->IsDestroyed()) continue;
      if (!includeInactive && !c->object_->activeInHierarchy()) continue;
      if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
    }
    return out;
  }
  // An active object by name, or by a path of names from a root ("Canvas/Panel/Button").
  SceneObject* FindByName(std::string_view nameOrPath) const;
  SceneObject* FindWithTag(std::string_view tag) const;
  std::vector<SceneObject*> FindAllWithTag(std::string_view tag) const;
  // Every object of the loaded scenes, depth first in scene and sibling order.
  std::vector<SceneObject*> AllObjects(bool includeInactive = true) const;

  // Runs one frame with the clock's fixed frame time, or with the given real frame time.
  void Step();
  void Step(float unscaledDelta);

  using HookId = std::uint64_t;
  HookId AddHook(FramePhase phase, std::function<void()> hook);
  void RemoveHook(HookId id);

  void SetOperationDispatcher(OperationDispatcher dispatcher) {
    dispatcher_ = std::move(dispatcher);
  }
  // Calls `operation` on `component` by name; logs an error and returns false when unknown.
  bool CallOperation(Component& component, std::string_view operation);

  // While alive, new objects and components wait to be woken: the loader builds a whole scene or
  // template first and then Awake and OnEnable run in creation order.
  class LifecycleBatch {
   public:
    explicit LifecycleBatch(World& world);
    ~LifecycleBatch();
    LifecycleBatch(const LifecycleBatch&) = delete;
    LifecycleBatch& operator=(const LifecycleBatch&) = delete;
    // Nothing built in this batch will be woken: for dry runs that are thrown away.
    void Discard();

   private:
    World& world_;
    bool discard_ = false;
  };

  // Tells every live component that the application is quitting, then unloads every scene.
  // Runs once; the destructor calls it when nobody did.
  void Shutdown();
  bool isShutDown() const { return shutDown_; }

  // Rises whenever an object is made, moved, reordered among its siblings or taken out of the
  // hierarchy: what is sorted in hierarchy order is out of date once it changed.
  std::uint64_t hierarchyVersion() const { return hierarchyVersion_; }
  // Rises whenever an object or component is made or destroyed, or the hierarchy changes: what
  // was looked up among the components (GetComponent, GetComponentInParent) is stale once it
  // moved, and nothing looked up before it is destroyed while it stands still.
  std::uint64_t structureVersion() const {
    return hierarchyVersion_ + nextCreationIndex_ + destroyedComponents_;
  }

  // Transforms moved (placed, turned, scaled or reparented) since the last take, each listed once;
  // a moved transform stands for its whole subtree. Listing starts with the first call of
  // TrackMovedTransforms (the physics calls it): before that, moving costs one comparison.
  void TrackMovedTransforms();
  // Hands the list over in `out` (its old contents dropped) and starts a new one.
  void TakeMovedTransforms(std::vector<Ref<SceneObject>>& out);

  std::size_t componentCount() const;
  std::size_t routineCount() const;

 private:
  friend class Component;
  friend class SceneObject;
  friend class Transform;
  friend class SceneManager;
  friend const std::uint64_t& DestroyCounterOf(World& world);

  struct RoutineEntry {
    Routine routine;
    Component* owner = nullptr;
    std::uint64_t id = 0;
    bool running = false;
    bool stopped = false;
    // Places in the waiting lists that still point here; freed only once none do.
    int listed = 0;
  };
  // A routine waiting on a clock, without a guarded child to look at each frame.
  struct RoutineTimer {
    double due = 0.0;
    std::uint64_t id = 0;
    RoutineEntry* entry = nullptr;
  };
  struct DelayedCall {
    Ref<Component> target;
    std::string operation;
    double repeat = -1.0;
    std::uint64_t frameIssued = 0;
    bool live = false;  // the slot holds a call that has not run out or been cancelled
  };
  // A delayed call's place in the queue; the call itself stays in its slot.
  struct DelayedCallTimer {
    double due = 0.0;
    std::uint64_t order = 0;  // calls due together run in the order they were asked for
    std::uint32_t slot = 0;
  };
  struct DelayedDestroy {
    Ref<Object> target;
    SceneObject* object = nullptr;
    Component* component = nullptr;
    double due = 0.0;
    std::uint64_t order = 0;
  };
  struct Hook {
    HookId id;
    std::function<void()> fn;
  };

  SceneObject* NewObject(std::string name);
  void AttachToScene(SceneObject& object, Scene& scene);
  void DetachFromParentOrScene(SceneObject& object);
  void RegisterComponent(Component& component);
  void RefreshActive(SceneObject& object);
  void SetHierarchyActive(SceneObject& object, bool active, std::vector<SceneObject*>& changed);
  void Activate(SceneObject& object);
  void ActivateComponent(Component& component);
  void DeactivateComponent(Component& component);
  void QueueStart(Component& component);
  static void RefreshRunning(Component& component);
  void ComponentEnabledChanged(Component& component);
  void DestroyObjectNow(SceneObject& object);
  void DestroyComponentNow(Component& component);
  void Reparent(Transform& child, Transform* parent, bool worldPositionStays);

  RoutineHandle StartRoutine(Component& owner, Routine routine);
  // Files a suspended routine under what it waits for: a clock's queue, or the list looked at
  // each frame (next frame, a condition, a guarded child).
  void ScheduleRoutine(RoutineEntry& entry);
  // Puts it on a clock's queue when it waits on one without a guarded child; false otherwise.
  bool QueueOnClock(RoutineEntry& entry);
  void Unlist(RoutineEntry& entry);
  void StopRoutine(Component& owner, std::uint64_t id);
  void StopRoutines(Component& owner);
  bool IsRunning(const Component& owner, std::uint64_t id) const;
  void RunRoutines();
  void AddDelayedCall(Component& target, std::string_view operation, float delay, float repeat);
  void CancelDelayedCalls(const Component& target, std::string_view operation, bool all);
  bool HasDelayedCall(const Component& target, std::string_view operation, bool all) const;
  void RunDelayedCalls();
  void FreeCallSlot(std::uint32_t slot);
  void RunStartPass();
  void RunHooks(FramePhase phase);
  void ProcessPendingDestroys();
  void CollectGarbage();
  bool Batching() const { return batchDepth_ > 0; }
  void HierarchyChanged() { ++hierarchyVersion_; }

  GameClock clock_;
  Random random_;
  Application app_;
  SceneManager scenes_;
  OperationDispatcher dispatcher_;

  // Objects are owned here; the hierarchy lives in their transforms.
  std::vector<std::unique_ptr<SceneObject>> objects_;
  std::vector<std::unique_ptr<SceneObject>> graveyard_;
  // Live components in creation order; destroyed ones are nulled and compacted at frame end.
  std::vector<Component*> components_;
  // Those of them whose type has an Update, and a LateUpdate: only these are visited each frame.
  std::vector<Component*> updaters_;
  std::vector<Component*> lateUpdaters_;
  bool componentsDirty_ = false;
  std::vector<Ref<Component>> startQueue_;
  std::vector<std::unique_ptr<RoutineEntry>> routines_;
  bool routinesDirty_ = false;
  std::uint64_t nextRoutineId_ = 1;
  // Waiting routines: min-heaps by due time on the game and the real clock, the list looked at
  // every frame (by id, which is start order), and those filed since the last pass.
  std::vector<RoutineTimer> gameTimeRoutines_;
  std::vector<RoutineTimer> unscaledRoutines_;
  std::vector<RoutineEntry*> polledRoutines_;
  std::vector<RoutineEntry*> newlyPolledRoutines_;
  // Min-heaps by due time; ties keep the order asked for.
  std::vector<DelayedCall> delayedCalls_;  // slots, reused once free
  std::vector<std::uint32_t> freeCallSlots_;
  std::vector<DelayedCallTimer> callQueue_;
  std::vector<DelayedCallTimer> dueCalls_;  // taken off the queue, running this frame
  std::vector<DelayedDestroy> delayedDestroys_;
  std::uint64_t nextDelayedOrder_ = 1;
  std::vector<Ref<SceneObject>> pendingObjectDestroys_;
  std::vector<Ref<Component>> pendingComponentDestroys_;
  std::array<std::vector<Hook>, kFramePhaseCount> hooks_;
  HookId nextHookId_ = 1;
  std::unordered_map<std::type_index, std::shared_ptr<void>> services_;
  std::vector<std::type_index> serviceOrder_;
  int batchDepth_ = 0;
  std::vector<Ref<SceneObject>> batchObjects_;
  std::vector<Ref<Component>> batchComponents_;  // every component added while batching
  bool shutDown_ = false;
  std::uint64_t hierarchyVersion_ = 1;
  bool trackMoves_ = false;
  std::uint32_t moveEpoch_ = 1;
  std::vector<Ref<SceneObject>> movedTransforms_;
  std::uint64_t nextCreationIndex_ = 1;
  // Components destroyed so far: component lists look for dead members only once it moved.
  std::uint64_t destroyedComponents_ = 0;
};

}  // namespace lw
