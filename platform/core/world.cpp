/*
 * Owns the objects, routines, delayed calls and hooks, and drives them from Step, one frame at a
 * time. Destroying first runs the callbacks and marks what is gone; the memory stays until
 * CollectGarbage late in the frame, so raw pointers and loops by index outlast callbacks that
 * create or destroy things. The frame loop reads a cached running flag, so a change to what it
 * depends on has to be followed by RefreshRunning. Timed waits and calls sit in heaps by due time,
 * but those that come due in the same frame run in the order they were asked for.
 */
#include "platform/core/world.h"

#include <algorithm>
#include <string>

#include "platform/core/log.h"

namespace lw {
namespace {
World* gCurrentWorld = nullptr;
// Slack for rounding in the clock: a call due at 0.5 already runs when the time reads 0.4999995.
constexpr double kDueEpsilon = 1e-6;

template <class T>
void EraseDead(std::vector<Ref<T>>& refs) {
  std::erase_if(refs, [](const Ref<T>& r) { return !r; });
}

// Orders min-heaps of waits: the earliest due on top, and among equals the first asked for.
struct DueLater {
  template <class T>
  bool operator()(const T& a, const T& b) const {
    // The standard heap functions keep the greatest element in front, so "greater" here has to
    // mean "due later".
    return a.due > b.due || (a.due == b.due && a.order > b.order);
  }
};
struct TimerLater {
  template <class T>
  bool operator()(const T& a, const T& b) const {
    // Routine ids rise in start order, so they break ties as the order number does for calls.
    return a.due > b.due || (a.due == b.due && a.id > b.id);
  }
};
// Components are scattered over the heap: a frame loop asks for the component well ahead of its
// turn, so that it is not waited for when its turn comes. (Asking for its object too would mean
// reading the component early, the very wait this avoids.)
inline void Prefetch(const std::vector<Component*>& list, std::size_t i, std::size_t count) {
  constexpr std::size_t kAhead = 32;
  // The bound keeps the look-ahead within the part of the list that this frame walks.
  if (i + kAhead < count) __builtin_prefetch(list[i + kAhead]);
}

// Frame times are sums of floats; this keeps a wait of exactly N frames from slipping to N+1.
constexpr double kTimeEpsilon = 1e-6;
}  // namespace

World::World() : scenes_(*this) {
  // A throwaway world made while another runs (the loader's dry run) must not take over.
  if (!gCurrentWorld) gCurrentWorld = this;
}

World::~World() {
  // Comes before the services are erased, so components that are told about the end can still
  // reach them.
  Shutdown();
  // Services go in reverse order, so one listed later is gone before those listed ahead of it.
  for (auto it = serviceOrder_.rbegin(); it != serviceOrder_.rend(); ++it) services_.erase(*it);
  if (gCurrentWorld == this) gCurrentWorld = nullptr;
}

World* World::Current() {
  return gCurrentWorld;
}
void World::MakeCurrent() {
  gCurrentWorld = this;
}

// ---------------------------------------------------------------------------------------------
// Objects

SceneObject* World::NewObject(std::string name) {
  // Objects are held by pointer, so their addresses stay put while this list grows. The new object
  // belongs to no scene or parent yet; the caller must place it.
  objects_.push_back(std::make_unique<SceneObject>(*this, std::move(name)));
  SceneObject* o = objects_.back().get();
  // Remembered so that the batch can wake its components when it ends.
  if (Batching()) batchObjects_.emplace_back(o);
  return o;
}

SceneObject* World::CreateObject(std::string name) {
  Scene* scene = scenes_.activeScene();
  return CreateObject(std::move(name), scene ? *scene : scenes_.persistentScene());
}

SceneObject* World::CreateObject(std::string name, Scene& scene) {
  SceneObject* o = NewObject(std::move(name));
  AttachToScene(*o, scene);
  // A new root has activeSelf_ set and no parent to hold it back. It has no components yet either,
  // so setting the flag directly skips no callback.
  o->activeInHierarchy_ = true;
  return o;
}

SceneObject* World::CreateObject(std::string name, Transform* parent) {
  if (!parent) return CreateObject(std::move(name));
  SceneObject* o = NewObject(std::move(name));
  o->scene_ = parent->gameObject().scene_;
  o->transform_.parent_ = parent;
  parent->children_.push_back(&o->transform_);
  HierarchyChanged();
  // An object made under an inactive parent starts inactive, and its components wait for the
  // parent to be switched on before they wake.
  o->activeInHierarchy_ = parent->gameObject().activeInHierarchy_;
  return o;
}

void World::AttachToScene(SceneObject& object, Scene& scene) {
  // Sets the scene of this one object and adds it as the last root. A caller that brings a subtree
  // into another scene must update the descendants itself.
  object.scene_ = &scene;
  scene.roots_.push_back(&object);
  HierarchyChanged();
}

// Takes the object out of whichever list holds it, its parent's children or its scene's roots.
// scene_ is left as it was, because Reparent reads it afterwards to choose the scene of a new
// root.
void World::DetachFromParentOrScene(SceneObject& object) {
  Transform& t = object.transform_;
  if (t.parent_) {
    std::erase(t.parent_->children_, &t);
    t.parent_ = nullptr;
  } else if (object.scene_) {
    std::erase(object.scene_->roots_, &object);
  }
  HierarchyChanged();
}

void World::Reparent(Transform& child, Transform* parent, bool worldPositionStays) {
  SceneObject& o = child.gameObject();
  // World placement is computed through the parent chain, so it must be read before the old parent
  // is let go.
  const glm::vec3 worldPos = child.position();
  const glm::quat worldRot = child.rotation();
  const glm::vec3 worldScale = child.lossyScale();

  DetachFromParentOrScene(o);
  if (parent) {
    // Nothing here looks for loops. SetParent has already refused a parent that lies below the
    // child, which would make the walk below endless.
    child.parent_ = parent;
    parent->children_.push_back(&child);
    HierarchyChanged();
    Scene* scene = parent->gameObject().scene_;
    // The whole subtree follows its new parent's scene.
    std::vector<Transform*> stack{&child};
    while (!stack.empty()) {
      Transform* t = stack.back();
      stack.pop_back();
      t->gameObject().scene_ = scene;
      for (Transform* c : t->children_) stack.push_back(c);
    }
  } else {
    // An object taken out from under a parent stays in the scene it was in, so its descendants
    // need no update here.
    Scene* scene = o.scene_ ? o.scene_ : scenes_.activeScene();
    AttachToScene(o, scene ? *scene : scenes_.persistentScene());
  }

  if (worldPositionStays) {
    // These setters convert through the new parent, so they have to follow the relinking above.
    child.SetPosition(worldPos);
    child.SetRotation(worldRot);
    glm::vec3 parentScale = parent ? parent->lossyScale() : glm::vec3(1.0f);
    for (int i = 0; i < 3; ++i) {
      // Dividing by the parent's scale keeps the world size: world scale 2 under a parent scaled
      // by 4 gives 0.5. An axis the parent has flattened to zero gets 0 in place of a division by
      // zero.
      child.localScale_[i] = parentScale[i] != 0.0f ? worldScale[i] / parentScale[i] : 0.0f;
    }
  }
  // Reported explicitly because the scale was written without its setter, and because keeping the
  // local values still moves the object in the world.
  child.Moved();
  // Comes last, since it can run Awake, OnEnable or OnDisable, and these should find the new
  // parent, scene and placement in place.
  RefreshActive(o);
}

void World::TrackMovedTransforms() {
  if (trackMoves_) return;
  trackMoves_ = true;
  ++moveEpoch_;  // everything moved before now was not listed
}

void World::TakeMovedTransforms(std::vector<Ref<SceneObject>>& out) {
  out.clear();
  // The swap hands the list over and takes the caller's emptied vector in return, so its storage
  // can be used again.
  out.swap(movedTransforms_);
  // With a new epoch, a transform that was on the list just taken is listed again at its next
  // move.
  ++moveEpoch_;
}

void World::DontDestroyOnLoad(SceneObject* object) {
  if (!object || object->IsDestroyed()) return;
  if (object->transform_.parent_) {
    Log::Warning("Only root objects can be kept across scene loads: '" + object->name_ + "'");
    return;
  }
  Scene& persistent = scenes_.persistentScene();
  // An object that is already kept holds its place among the persistent roots.
  if (object->scene_ == &persistent) return;
  DetachFromParentOrScene(*object);
  std::vector<Transform*> stack{&object->transform_};
  while (!stack.empty()) {
    Transform* t = stack.back();
    stack.pop_back();
    t->gameObject().scene_ = &persistent;
    for (Transform* c : t->children_) stack.push_back(c);
  }
  // The object was a root and remains one, so its activity cannot change and no refresh is needed.
  persistent.roots_.push_back(object);
  HierarchyChanged();
}

// ---------------------------------------------------------------------------------------------
// Activation

void World::RefreshActive(SceneObject& object) {
  Transform* parent = object.transform_.parent_;
  // A root has nothing above it to switch it off, so its own flag decides.
  bool parentActive = parent ? parent->gameObject().activeInHierarchy_ : true;
  bool now = parentActive && object.activeSelf_;
  // Switching on a child whose parent is off ends here: its result was false and still is.
  if (now == object.activeInHierarchy_) return;
  std::vector<SceneObject*> changed;
  // The flags of the whole subtree change before the first callback runs, so a callback sees the
  // final state of the objects around it.
  SetHierarchyActive(object, now, changed);
  if (now) {
    Activate(object);
  } else {
    for (SceneObject* o : changed) {
      // Walked by index because OnDisable may add a component, which can move the vector's
      // storage.
      for (std::size_t i = 0; i < o->components_.size(); ++i) {
        Component& c = *o->components_[i];
        DeactivateComponent(c);
        // Switching an object off ends its routines but leaves its delayed calls waiting.
        StopRoutines(c);
      }
    }
  }
}

void World::SetHierarchyActive(SceneObject& object, bool active,
                               std::vector<SceneObject*>& changed) {
  if (object.activeInHierarchy_ == active) return;
  // A child switched off by itself stays off, and the walk stops there, so nothing below it
  // changes either.
  if (active && !object.activeSelf_) return;
  object.activeInHierarchy_ = active;
  for (const auto& c : object.components_) RefreshRunning(*c);
  changed.push_back(&object);
  for (Transform* child : object.transform_.children_) {
    SetHierarchyActive(child->gameObject(), active, changed);
  }
}

void World::Activate(SceneObject& object) {
  // While a batch is open nothing wakes; the end of the outermost batch does it.
  if (Batching()) return;
  for (std::size_t i = 0; i < object.components_.size(); ++i) {
    // Asked again for each component, because the Awake or OnEnable of the one before may have
    // switched off or destroyed the object.
    if (!object.activeInHierarchy_ || object.IsDestroyed()) return;
    ActivateComponent(*object.components_[i]);
  }
  // A copy, because callbacks may add, move or detach children while this walks the list.
  std::vector<Transform*> children = object.transform_.children_;
  for (Transform* child : children) {
    SceneObject& c = child->gameObject();
    if (!object.activeInHierarchy_) return;
    if (!c.IsDestroyed() && c.activeInHierarchy_) Activate(c);
  }
}

void World::ActivateComponent(Component& c) {
  if (c.IsDestroyed() || c.destroying_) return;
  // A disabled component still gets its Awake once its object is active; OnEnable alone waits for
  // the flag. awoken_ is set before the call, so that coming back here from inside Awake cannot
  // run it twice.
  if (!c.awoken_) {
    c.awoken_ = true;
    c.Awake();
  }
  // Checked after Awake, which may have disabled or destroyed the component or switched its object
  // off.
  if (c.enabled_ && !c.enableCalled_ && !c.IsDestroyed() && c.object_->activeInHierarchy_) {
    c.enableCalled_ = true;
    c.OnEnable();
    // Start does not run here but in the next start pass, so other components can finish waking
    // first.
    QueueStart(c);
  }
}

void World::DeactivateComponent(Component& c) {
  // Pairs the callbacks: OnDisable runs after an earlier OnEnable and at most once for it.
  // Clearing the flag before the call keeps a nested switch-off from repeating it.
  if (!c.enableCalled_) return;
  c.enableCalled_ = false;
  c.OnDisable();
}

void World::QueueStart(Component& c) {
  // A component that is switched off and on again before its Start must not be queued twice.
  if (c.started_ || c.startQueued_) return;
  c.startQueued_ = true;
  startQueue_.emplace_back(&c);
}

void World::RefreshRunning(Component& c) {
  const bool on = c.enabled_ && !c.IsDestroyed() && c.object_ && c.object_->activeInHierarchy_;
  // Needs Start to have run, which is what keeps Update and LateUpdate from coming before it.
  // activeAndEnabled_ does not wait for Start, but drops as soon as destruction begins.
  c.running_ = on && c.started_;
  c.activeAndEnabled_ = on && !c.destroying_;
}

void World::ComponentEnabledChanged(Component& c) {
  RefreshRunning(c);
  // A component that is not awake yet is left to the activation that will wake it, which reads
  // enabled_ at that point.
  if (!c.awoken_ || !c.object_->activeInHierarchy_ || Batching()) return;
  if (c.enabled_) {
    ActivateComponent(c);
  } else {
    // Disabling a component runs OnDisable but leaves its routines going, unlike switching off its
    // object.
    DeactivateComponent(c);
  }
}

void World::RegisterComponent(Component& c) {
  c.creationIndex_ = nextCreationIndex_++;
  // The cached flags must be right before Awake can run below.
  RefreshRunning(c);
  components_.push_back(&c);
  // Components without an Update stay out of this list, so the frame loop does not spend time on
  // them.
  if (c.hasUpdate_) updaters_.push_back(&c);
  if (c.hasLateUpdate_) lateUpdaters_.push_back(&c);
  // Waking is put off so that an Awake in the batch can find objects and components that were made
  // after its own.
  if (Batching()) {
    batchComponents_.emplace_back(&c);
  } else if (c.object_->activeInHierarchy_) {
    ActivateComponent(c);
  }
}

World::LifecycleBatch::LifecycleBatch(World& world) : world_(world) {
  // Batches can nest. The depth holds back waking until the outermost one ends.
  ++world_.batchDepth_;
}

void World::LifecycleBatch::Discard() {
  // Skips the waking but removes nothing: the objects made in the batch stay in the world. An
  // inner batch returns before its flag is read, so it counts for the outermost batch alone.
  discard_ = true;
}

World::LifecycleBatch::~LifecycleBatch() {
  if (--world_.batchDepth_ > 0) return;
  // The lists are taken out first, because components woken below may open a batch of their own.
  // The depth is already zero, so what they create outside one wakes at once.
  std::vector<Ref<SceneObject>> created = std::move(world_.batchObjects_);
  std::vector<Ref<Component>> added = std::move(world_.batchComponents_);
  world_.batchObjects_.clear();
  world_.batchComponents_.clear();
  if (discard_) return;
  // Objects were created parents first, so creation order wakes each hierarchy top down.
  for (const Ref<SceneObject>& ref : created) {
    SceneObject* o = ref.get();
    // An object that is inactive now gets its Awake when it is switched on later.
    if (!o || !o->activeInHierarchy_) continue;
    for (std::size_t i = 0; i < o->components_.size(); ++i) {
      if (!o->activeInHierarchy_ || o->IsDestroyed()) break;
      world_.ActivateComponent(*o->components_[i]);
    }
  }
  // Then components the batch added to objects that were there before it, in the order added.
  // Those on the objects above are awake already, and waking twice does nothing.
  for (const Ref<Component>& ref : added) {
    Component* c = ref.get();
    if (c && c->object_->activeInHierarchy_) world_.ActivateComponent(*c);
  }
}

// ---------------------------------------------------------------------------------------------
// Destroying

void World::Destroy(SceneObject* object, float delaySeconds) {
  if (!object || object->IsDestroyed() || object->destroying_) return;
  if (delaySeconds > 0.0f) {
    // The reference lets RunDelayedCalls pass over an object that has gone by then. Until the time
    // is up the object is not marked, so an earlier Destroy still works.
    delayedDestroys_.push_back(
        {Ref<Object>(object), object, nullptr, clock_.time() + delaySeconds, nextDelayedOrder_++});
    std::push_heap(delayedDestroys_.begin(), delayedDestroys_.end(), DueLater());
    return;
  }
  // Keeps an object asked for twice from being listed twice. Until ProcessPendingDestroys runs, it
  // stays active and keeps updating.
  if (object->pendingDestroy_) return;
  object->pendingDestroy_ = true;
  pendingObjectDestroys_.emplace_back(object);
}

void World::Destroy(Component* component, float delaySeconds) {
  if (!component || component->IsDestroyed() || component->destroying_) return;
  if (delaySeconds > 0.0f) {
    delayedDestroys_.push_back({Ref<Object>(component), nullptr, component,
                                clock_.time() + delaySeconds, nextDelayedOrder_++});
    std::push_heap(delayedDestroys_.begin(), delayedDestroys_.end(), DueLater());
    return;
  }
  // No flag guards against duplicates here; DestroyComponentNow returns early for a component that
  // is already destroyed.
  pendingComponentDestroys_.emplace_back(component);
}

void World::DestroyImmediate(SceneObject* object) {
  // The callbacks run inside this call, but the memory is freed later by CollectGarbage, so loops
  // that still hold the pointer are not left dangling.
  if (object && !object->IsDestroyed()) DestroyObjectNow(*object);
}

void World::DestroyImmediate(Component* component) {
  if (component && !component->IsDestroyed()) DestroyComponentNow(*component);
}

void World::DestroyComponentNow(Component& c) {
  if (c.destroying_ || c.IsDestroyed()) return;
  // Set before the callbacks, so that an OnDisable or OnDestroy which destroys the component again
  // returns at the guard above.
  c.destroying_ = true;
  RefreshRunning(c);
  DeactivateComponent(c);
  // Routines and delayed calls end between OnDisable and OnDestroy, so none are left when
  // OnDestroy runs.
  StopRoutines(c);
  CancelDelayedCalls(c, {}, true);
  // A component that was never woken is not told that it goes.
  if (c.awoken_) c.OnDestroy();
  c.MarkDestroyed();
  // Turns the cached running flag off, because the update lists still name the component until
  // CollectGarbage.
  RefreshRunning(c);
  ++destroyedComponents_;
  componentsDirty_ = true;
}

void World::DestroyObjectNow(SceneObject& object) {
  if (object.destroying_ || object.IsDestroyed()) return;
  // Whole subtree, parents first.
  std::vector<SceneObject*> subtree;
  std::vector<SceneObject*> stack{&object};
  while (!stack.empty()) {
    SceneObject* o = stack.back();
    stack.pop_back();
    if (o->destroying_) continue;
    o->destroying_ = true;
    subtree.push_back(o);
    auto& kids = o->transform_.children_;
    // Pushed in reverse, so that the first child is popped first and siblings are handled in their
    // order.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(&(*it)->gameObject());
  }
  // As when switching off, the flags of the whole subtree drop before the first OnDisable.
  for (SceneObject* o : subtree) {
    if (!o->activeInHierarchy_) continue;
    o->activeInHierarchy_ = false;
    for (const auto& c : o->components_) RefreshRunning(*c);
  }
  // The whole subtree gets OnDisable before the first OnDestroy, so no component is torn down
  // while a neighbour still counts as enabled.
  for (SceneObject* o : subtree) {
    for (std::size_t i = 0; i < o->components_.size(); ++i) DeactivateComponent(*o->components_[i]);
  }
  for (SceneObject* o : subtree) {
    for (std::size_t i = 0; i < o->components_.size(); ++i) {
      Component& c = *o->components_[i];
      // A component destroyed on its own earlier is still in the vector and has had its OnDestroy.
      if (c.IsDestroyed()) continue;
      c.destroying_ = true;
      RefreshRunning(c);
      StopRoutines(c);
      CancelDelayedCalls(c, {}, true);
      if (c.awoken_) c.OnDestroy();
      c.MarkDestroyed();
      RefreshRunning(c);
      ++destroyedComponents_;
    }
  }
  // Cutting the top object loose is enough: the links inside the subtree disappear along with it.
  DetachFromParentOrScene(object);
  // Objects are marked after the last OnDestroy, so during those callbacks they do not count as
  // destroyed yet.
  for (SceneObject* o : subtree) o->MarkDestroyed();
  componentsDirty_ = true;
}

void World::ProcessPendingDestroys() {
  // Destroys asked for while destroying (from OnDestroy) are handled in the same pass.
  for (std::size_t i = 0; i < pendingComponentDestroys_.size(); ++i) {
    if (Component* c = pendingComponentDestroys_[i].get()) DestroyComponentNow(*c);
  }
  pendingComponentDestroys_.clear();
  for (std::size_t i = 0; i < pendingObjectDestroys_.size(); ++i) {
    if (SceneObject* o = pendingObjectDestroys_[i].get()) DestroyObjectNow(*o);
  }
  pendingObjectDestroys_.clear();
}

void World::CollectGarbage() {
  // The waiting lists hold raw pointers to entries and `listed` counts them, so erasing an entry
  // early would leave a dangling pointer behind.
  if (routinesDirty_) {
    // One still named by a waiting list goes once the list lets go of it.
    std::erase_if(routines_,
                  [](const auto& e) { return e->stopped && !e->running && e->listed == 0; });
    routinesDirty_ = false;
  }
  if (!componentsDirty_) return;
  componentsDirty_ = false;
  auto gone = [](Component* c) { return c == nullptr || c->IsDestroyed(); };
  // These lists do not own the components, so dead pointers must leave them before the owners free
  // the memory below.
  std::erase_if(components_, gone);
  std::erase_if(updaters_, gone);
  std::erase_if(lateUpdaters_, gone);
  EraseDead(startQueue_);
  // Free destroyed components of live objects, then destroyed objects with everything on them.
  for (auto& o : objects_) {
    // Skipped because the object's own removal below frees its components with it.
    if (o->IsDestroyed()) continue;
    std::erase_if(o->components_, [](const auto& c) { return c->IsDestroyed(); });
  }
  std::erase_if(objects_, [](const auto& o) { return o->IsDestroyed(); });
  // Comes after the destroyed objects are gone, since their scene_ may still point at a retired
  // scene.
  scenes_.ReleaseRetired();
}

// ---------------------------------------------------------------------------------------------
// Lookups

namespace {

// The first active object `match` accepts, in AllObjects' order (depth first in scene and sibling
// order). It stops there: scripts look the player up by tag every frame, and listing every object
// of a big mission for that was most of their cost.
template <class Match>
SceneObject* FirstActive(const SceneManager& scenes, const Match& match) {
  std::vector<SceneObject*> stack;
  for (Scene* scene : scenes.loadedScenes()) {
    const auto& roots = scene->rootObjects();
    // Reversed so that the first root ends up on top of the stack.
    for (auto it = roots.rbegin(); it != roots.rend(); ++it) stack.push_back(*it);
    while (!stack.empty()) {
      SceneObject* o = stack.back();
      stack.pop_back();
      // Nothing below an inactive object can be active, so the whole subtree is passed over.
      if (o->IsDestroyed() || !o->activeInHierarchy()) continue;
      if (match(*o)) return o;
      const auto& kids = o->transform().children();
      for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(&(*it)->gameObject());
    }
  }
  return nullptr;
}

}  // namespace

SceneObject* World::FindByName(std::string_view nameOrPath) const {
  std::string_view first = nameOrPath;
  std::string_view rest;
  if (auto slash = nameOrPath.find('/'); slash != std::string_view::npos) {
    first = nameOrPath.substr(0, slash);
    rest = nameOrPath.substr(slash + 1);
  }
  // A plain name is looked up among the active objects at any depth, while "Level/Door" starts
  // from roots named "Level". With nothing after the slash, as in "Level/", the whole text is
  // compared as a name.
  if (rest.empty()) {
    return FirstActive(scenes_, [&](const SceneObject& o) { return o.name() == nameOrPath; });
  }
  for (Scene* scene : scenes_.loadedScenes()) {
    for (SceneObject* root : scene->roots_) {
      if (!root->activeInHierarchy_ || root->name() != first) continue;
      Transform* found = root->transform_.Find(rest);
      // Find ignores activity, so the result is checked here. Several roots may share a name, so a
      // miss moves on to the next root.
      if (found && found->gameObject().activeInHierarchy_) return &found->gameObject();
    }
  }
  return nullptr;
}

SceneObject* World::FindWithTag(std::string_view tag) const {
  return FirstActive(scenes_, [&](const SceneObject& o) { return o.CompareTag(tag); });
}

std::vector<SceneObject*> World::FindAllWithTag(std::string_view tag) const {
  std::vector<SceneObject*> out;
  for (SceneObject* o : AllObjects(false)) {
    if (o->CompareTag(tag)) out.push_back(o);
  }
  return out;
}

std::vector<SceneObject*> World::AllObjects(bool includeInactive) const {
  std::vector<SceneObject*> out;
  std::vector<SceneObject*> stack;
  for (Scene* scene : scenes_.loadedScenes()) {
    for (auto it = scene->roots_.rbegin(); it != scene->roots_.rend(); ++it) stack.push_back(*it);
    while (!stack.empty()) {
      SceneObject* o = stack.back();
      stack.pop_back();
      // Destroyed objects are left out even when inactive ones are asked for.
      if (o->IsDestroyed() || (!includeInactive && !o->activeInHierarchy_)) continue;
      out.push_back(o);
      auto& kids = o->transform_.children_;
      for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(&(*it)->gameObject());
    }
  }
  return out;
}

std::size_t World::componentCount() const {
  // Destroyed components stay listed until CollectGarbage, so the size of the list would count too
  // many.
  return static_cast<std::size_t>(std::count_if(
      components_.begin(), components_.end(), [](Component* c) { return c && !c->IsDestroyed(); }));
}

std::size_t World::routineCount() const {
  return static_cast<std::size_t>(
      std::count_if(routines_.begin(), routines_.end(), [](const auto& e) { return !e->stopped; }));
}

// ---------------------------------------------------------------------------------------------
// Routines

RoutineHandle World::StartRoutine(Component& owner, Routine routine) {
  if (!routine.valid()) return {};
  // While destruction runs, OnDisable and OnDestroy cannot start a routine, which would otherwise
  // outlive the stop of its owner's routines.
  if (owner.IsDestroyed() || owner.destroying_ || !owner.object_->activeInHierarchy_) {
    Log::Error("A routine cannot start on '" + owner.object_->name() +
               "' because the object is inactive");
    return {};
  }
  auto entry = std::make_unique<RoutineEntry>();
  entry->routine = std::move(routine);
  entry->owner = &owner;
  entry->id = nextRoutineId_++;
  // The clock is handed over before the first resume, since the routine may ask for a timed wait
  // straight away.
  entry->routine.handle().promise().clock = &clock_;
  // The entry lives on the heap, so this pointer holds even if the routine starts others and
  // routines_ grows.
  RoutineEntry* e = entry.get();
  routines_.push_back(std::move(entry));
  ++owner.routineCount_;
  // Tells a stop that comes from inside the routine not to destroy the frame that is executing.
  e->running = true;
  // Runs the routine up to its first wait before StartRoutine returns to its caller.
  e->routine.handle().resume();
  e->running = false;
  // If the routine stopped itself, the stop has already lowered the count, so it must not be
  // lowered again.
  if (e->routine.done() && !e->stopped) {
    e->stopped = true;
    --owner.routineCount_;
    routinesDirty_ = true;
  }
  // The entry was not put on a waiting list, so the next CollectGarbage can erase it together with
  // its frame.
  if (e->stopped) {
    routinesDirty_ = true;
    return {e->id};
  }
  ScheduleRoutine(*e);
  return {e->id};
}

void World::ScheduleRoutine(RoutineEntry& e) {
  ++e.listed;
  // A plain timed wait goes on a heap and costs nothing until due; the rest are looked at once per
  // frame.
  if (!QueueOnClock(e)) newlyPolledRoutines_.push_back(&e);
}

bool World::QueueOnClock(RoutineEntry& e) {
  // A guarded child must be looked at each frame (its target may go); a plain wait on a clock
  // only once it is due.
  Routine::Handle h = e.routine.handle();
  bool guarded = false;
  // Goes down to the innermost child, which is the one that is really waiting. A guard anywhere on
  // the way forces the look each frame.
  while (h.promise().child) {
    if (h.promise().childGuard) guarded = true;
    h = h.promise().child;
  }
  const Routine::promise_type& p = h.promise();
  if (guarded) return false;
  if (p.waitKind == Routine::WaitKind::GameTime) {
    gameTimeRoutines_.push_back({p.waitUntil, e.id, &e});
    std::push_heap(gameTimeRoutines_.begin(), gameTimeRoutines_.end(), TimerLater());
    return true;
  }
  if (p.waitKind == Routine::WaitKind::Unscaled) {
    unscaledRoutines_.push_back({p.waitUntil, e.id, &e});
    std::push_heap(unscaledRoutines_.begin(), unscaledRoutines_.end(), TimerLater());
    return true;
  }
  // Tells the caller that it must put the routine on a polled list itself.
  return false;
}

void World::Unlist(RoutineEntry& e) {
  --e.listed;
  // Raises the flag again, because an earlier sweep may have kept this entry for being listed.
  if (e.stopped) routinesDirty_ = true;
}

void World::StopRoutine(Component& owner, std::uint64_t id) {
  for (auto& e : routines_) {
    // The owner must match too, so a handle does nothing when given to another component.
    if (e->id != id || e->owner != &owner || e->stopped) continue;
    e->stopped = true;
    --owner.routineCount_;
    routinesDirty_ = true;
    // A coroutine frame must not be destroyed while it executes. The stopped entry itself stays
    // until its waiting list lets go of it.
    if (!e->running) e->routine = Routine();
    return;
  }
}

void World::StopRoutines(Component& owner) {
  // Spares the scan through the routines of the whole world for a component that has none.
  if (owner.routineCount_ == 0) return;
  for (auto& e : routines_) {
    if (e->owner != &owner || e->stopped) continue;
    e->stopped = true;
    routinesDirty_ = true;
    // A routine that stops itself (by switching its own object off) is freed once it suspends.
    if (!e->running) e->routine = Routine();
  }
  owner.routineCount_ = 0;
}

bool World::IsRunning(const Component& owner, std::uint64_t id) const {
  for (const auto& e : routines_) {
    if (e->id == id && e->owner == &owner) return !e->stopped;
  }
  // An id that is not found belongs to a routine already collected, or to none at all.
  return false;
}

void World::RunRoutines() {
  auto byId = [](const RoutineEntry* a, const RoutineEntry* b) { return a->id < b->id; };
  // Routines filed since the last pass join the list looked at each frame, in start order.
  // Routines started during this pass ran up to their first wait already; they are not due.
  if (!newlyPolledRoutines_.empty()) {
    std::sort(newlyPolledRoutines_.begin(), newlyPolledRoutines_.end(), byId);
    const auto middle = static_cast<std::ptrdiff_t>(polledRoutines_.size());
    polledRoutines_.insert(polledRoutines_.end(), newlyPolledRoutines_.begin(),
                           newlyPolledRoutines_.end());
    newlyPolledRoutines_.clear();
    // Both halves are sorted, so a merge is enough: 2, 5 and 3, 7 become 2, 3, 5, 7.
    std::inplace_merge(polledRoutines_.begin(), polledRoutines_.begin() + middle,
                       polledRoutines_.end(), byId);
  }
  // Of those waiting on a clock, only the ones due come off their queue.
  std::vector<RoutineTimer> due;
  auto takeDue = [&due](std::vector<RoutineTimer>& heap, double now) {
    while (!heap.empty() && heap.front().due <= now + kTimeEpsilon) {
      std::pop_heap(heap.begin(), heap.end(), TimerLater());
      due.push_back(heap.back());
      heap.pop_back();
    }
  };
  takeDue(gameTimeRoutines_, clock_.time());
  takeDue(unscaledRoutines_, clock_.unscaledTime());
  if (due.empty() && polledRoutines_.empty()) return;
  // The heaps gave these up by due time. Sorting by id means that routine 2, due at 1.01, runs
  // before routine 4, due at 1.00, when both come due in one frame.
  std::sort(due.begin(), due.end(),
            [](const RoutineTimer& a, const RoutineTimer& b) { return a.id < b.id; });

  // Both in start order, as one list.
  const std::size_t polledCount = polledRoutines_.size();
  std::size_t nextPolled = 0;
  std::size_t nextDue = 0;
  // Routines that stay are moved down in the same vector. This index cannot pass nextPolled, so no
  // unread entry is overwritten.
  std::size_t kept = 0;
  while (nextPolled < polledCount || nextDue < due.size()) {
    // Takes the lower id of the two fronts: polled 2 and 5 with due 3 run as 2, 3, 5.
    const bool fromPolled =
        nextDue >= due.size() ||
        (nextPolled < polledCount && polledRoutines_[nextPolled]->id < due[nextDue].id);
    RoutineEntry* e = fromPolled ? polledRoutines_[nextPolled++] : due[nextDue++].entry;
    // Stopped since it was listed, perhaps by a routine that ran earlier in this pass.
    if (e->stopped) {
      Unlist(*e);
      continue;
    }
    Routine::Handle leaf = e->routine.NextToResume();
    if (!leaf || !Routine::IsReady(leaf.promise())) {
      // The routine changes lists at most, so `listed` stays as it is and Unlist is not called.
      if (fromPolled) {
        polledRoutines_[kept++] = e;
      } else if (!leaf) {
        newlyPolledRoutines_.push_back(e);
      } else {
        // Due by the clock but waiting since this frame: back on its queue for the next one.
        auto& heap = leaf.promise().waitKind == Routine::WaitKind::Unscaled ? unscaledRoutines_
                                                                            : gameTimeRoutines_;
        // Puts back the timer just taken, with its due time unchanged.
        heap.push_back(due[nextDue - 1]);
        std::push_heap(heap.begin(), heap.end(), TimerLater());
      }
      continue;
    }
    e->running = true;
    leaf.resume();
    e->running = false;
    if (e->stopped) {
      // A stop from inside could not free the frame. Now that the routine has suspended or ended,
      // it can go.
      e->routine = Routine();
      Unlist(*e);
    } else if (e->routine.done()) {
      e->stopped = true;
      // Lowered here because the routine ended by itself; a stop would have done it already.
      --e->owner->routineCount_;
      e->routine = Routine();
      Unlist(*e);
    } else if (!QueueOnClock(*e)) {
      // Waiting on a frame or a condition again: it keeps its place (its start order) here, or,
      // coming off a clock, joins the list next pass.
      if (fromPolled) {
        polledRoutines_[kept++] = e;
      } else {
        newlyPolledRoutines_.push_back(e);
      }
    }
  }
  // Cuts off the tail left by routines that ended, stopped or moved to a clock.
  polledRoutines_.resize(kept);
}

// ---------------------------------------------------------------------------------------------
// Delayed calls

void World::AddDelayedCall(Component& target, std::string_view operation, float delay,
                           float repeat) {
  if (target.IsDestroyed() || target.destroying_) return;
  std::uint32_t slot = 0;
  // The queue refers to calls by slot number, so slots keep their place and are reused once freed.
  if (freeCallSlots_.empty()) {
    slot = static_cast<std::uint32_t>(delayedCalls_.size());
    delayedCalls_.emplace_back();
  } else {
    slot = freeCallSlots_.back();
    freeCallSlots_.pop_back();
  }
  DelayedCall& call = delayedCalls_[slot];
  call.target = Ref<Component>(&target);
  call.operation = std::string(operation);
  call.repeat = repeat;
  // Recorded so that a call without delay, added before this frame's calls run, still waits for
  // the next frame.
  call.frameIssued = clock_.frameCount();
  call.live = true;
  // A negative delay counts as none.
  callQueue_.push_back({clock_.time() + std::max(0.0f, delay), nextDelayedOrder_++, slot});
  std::push_heap(callQueue_.begin(), callQueue_.end(), DueLater());
}

void World::FreeCallSlot(std::uint32_t slot) {
  DelayedCall& call = delayedCalls_[slot];
  call.live = false;
  call.target.reset();
  // The slot's timer must have left the queue by now, or a new call in this slot would be run by
  // the old timer too.
  freeCallSlots_.push_back(slot);
}

void World::CancelDelayedCalls(const Component& target, std::string_view operation, bool all) {
  // A cancelled call's slot is freed when its time comes up in the queue.
  for (DelayedCall& call : delayedCalls_) {
    // With `all` set the name is ignored, so callers may pass an empty one.
    if (call.live && call.target.get() == &target && (all || call.operation == operation)) {
      call.live = false;
    }
  }
}

bool World::HasDelayedCall(const Component& target, std::string_view operation, bool all) const {
  return std::any_of(delayedCalls_.begin(), delayedCalls_.end(), [&](const DelayedCall& call) {
    return call.live && call.target.get() == &target && (all || call.operation == operation);
  });
}

void World::RunDelayedCalls() {
  const double now = clock_.time();
  const std::uint64_t frame = clock_.frameCount();
  // Only the calls that are due come off the queue, and run in the order they were asked for.
  // Calls added while running wait on the queue for later frames.
  dueCalls_.clear();
  while (!callQueue_.empty() && callQueue_.front().due <= now + kDueEpsilon) {
    std::pop_heap(callQueue_.begin(), callQueue_.end(), DueLater());
    dueCalls_.push_back(callQueue_.back());
    callQueue_.pop_back();
  }
  // Sorted again, because the heap released them by due time.
  std::sort(dueCalls_.begin(), dueCalls_.end(),
            [](const DelayedCallTimer& a, const DelayedCallTimer& b) { return a.order < b.order; });
  for (std::size_t i = 0; i < dueCalls_.size(); ++i) {
    DelayedCallTimer timer = dueCalls_[i];
    DelayedCall& call = delayedCalls_[timer.slot];
    // A cancelled call or one whose target has gone is dropped. Its timer has just left the queue,
    // so the slot can be freed.
    Component* target = call.live ? call.target.get() : nullptr;
    if (!target) {
      FreeCallSlot(timer.slot);
      continue;
    }
    if (frame <= call.frameIssued) {
      // Asked for this frame with no delay: it runs next frame.
      callQueue_.push_back(timer);
      std::push_heap(callQueue_.begin(), callQueue_.end(), DueLater());
      continue;
    }
    std::string operation = call.operation;  // the call may cancel or add calls
    if (call.repeat > 0.0) {
      // Counts from the due time, not from now, so lateness does not add up: due at 1.0 with
      // repeat 0.5, running at 1.02, gives 1.5. After a long frame that ends at 3.0, 1.5 has
      // passed already, so the next is 3.5 and the missed turns are dropped.
      timer.due += call.repeat;
      if (timer.due + kDueEpsilon <= now) timer.due = now + call.repeat;
      // Queued again before it runs, so the operation can cancel its own repetition.
      callQueue_.push_back(timer);
      std::push_heap(callQueue_.begin(), callQueue_.end(), DueLater());
    } else {
      // Run out: it no longer counts as invoking while it runs.
      call.live = false;
      FreeCallSlot(timer.slot);
    }
    // Comes last because the operation may add calls and make delayedCalls_ move, after which
    // `call` must not be used.
    CallOperation(*target, operation);
  }
  dueCalls_.clear();

  std::vector<DelayedDestroy> dueDestroys;
  while (!delayedDestroys_.empty() && delayedDestroys_.front().due <= now + kDueEpsilon) {
    std::pop_heap(delayedDestroys_.begin(), delayedDestroys_.end(), DueLater());
    dueDestroys.push_back(std::move(delayedDestroys_.back()));
    delayedDestroys_.pop_back();
  }
  std::sort(dueDestroys.begin(), dueDestroys.end(),
            [](const DelayedDestroy& a, const DelayedDestroy& b) { return a.order < b.order; });
  for (const DelayedDestroy& d : dueDestroys) {
    if (!d.target) continue;
    // Goes through the ordinary Destroy, so the object lasts until the destroys near the end of
    // this frame.
    if (d.object) Destroy(d.object);
    if (d.component) Destroy(d.component);
  }
}

bool World::CallOperation(Component& component, std::string_view operation) {
  // Without a dispatcher, or when it does not accept the name, the call ends in the log.
  if (dispatcher_ && dispatcher_(component, operation)) return true;
  Log::Error("'" + component.name() + "' has no operation named '" + std::string(operation) + "'");
  return false;
}

// ---------------------------------------------------------------------------------------------
// Frame loop

World::HookId World::AddHook(FramePhase phase, std::function<void()> hook) {
  HookId id = nextHookId_++;
  // Hooks of one phase run in the order they were added.
  hooks_[static_cast<std::size_t>(phase)].push_back({id, std::move(hook)});
  return id;
}

void World::RemoveHook(HookId id) {
  // Ids are shared by the phases and do not say which one a hook is in, so the lists are searched
  // in turn.
  for (auto& list : hooks_) {
    std::erase_if(list, [id](const Hook& h) { return h.id == id; });
  }
}

void World::RunHooks(FramePhase phase) {
  // Copied so a hook may add or remove hooks.
  std::vector<Hook> list = hooks_[static_cast<std::size_t>(phase)];
  // Since this walks the copy, a hook added or removed meanwhile makes a difference from the next
  // run of the phase.
  for (Hook& h : list) h.fn();
}

void World::RunStartPass() {
  // Start may add components whose Start runs in this same pass.
  for (std::size_t i = 0; i < startQueue_.size(); ++i) {
    Component* c = startQueue_[i].get();
    if (!c || c->started_) continue;
    // Cleared before the check below, so that a component skipped here can be queued again by its
    // next OnEnable.
    c->startQueued_ = false;
    // One switched off before its first frame starts when it is next switched on.
    if (!c->isActiveAndEnabled()) continue;
    c->started_ = true;
    // Lets running_ turn on, so the first Update can follow in this same frame.
    RefreshRunning(*c);
    c->Start();
  }
  startQueue_.clear();
}

void World::Step() {
  Step(clock_.fixedFrameTime());
}

void World::Step(float unscaledDelta) {
  if (shutDown_) return;
  // Another world may have been stepped since, and code that runs in this frame asks for the
  // current one.
  MakeCurrent();
  // The clock moves first, so the whole frame sees one time and one frame count.
  clock_.BeginFrame(unscaledDelta);
  RunHooks(FramePhase::Input);
  // Comes before the updates, so components woken since the last frame have had their Start by
  // then.
  RunStartPass();
  RunHooks(FramePhase::Physics);
  // Components added from here on wait for the next frame.
  const std::size_t updateCount = updaters_.size();
  const std::size_t lateUpdateCount = lateUpdaters_.size();
  for (std::size_t i = 0; i < updateCount; ++i) {
    Prefetch(updaters_, i, updateCount);
    Component* c = updaters_[i];
    // Covers disabled, inactive, destroyed and not yet started components in one test. The pointer
    // itself holds, as CollectGarbage runs later in the frame.
    if (c->running_) c->Update();
  }
  RunRoutines();
  // Delayed calls follow the routines and come before LateUpdate, which therefore sees what both
  // have changed.
  RunDelayedCalls();
  for (std::size_t i = 0; i < lateUpdateCount; ++i) {
    Prefetch(lateUpdaters_, i, lateUpdateCount);
    Component* c = lateUpdaters_[i];
    if (c->running_) c->LateUpdate();
  }
  RunHooks(FramePhase::Animation);
  RunHooks(FramePhase::Render);
  // Waiting destroys are finished before scenes change, and the second call below takes those that
  // the loading asked for.
  ProcessPendingDestroys();
  scenes_.ProcessPendingLoads();
  ProcessPendingDestroys();
  // Runs once the loops over components and routines are over, since it shrinks the lists they
  // walk.
  CollectGarbage();
  RunHooks(FramePhase::EndOfFrame);
}

void World::Shutdown() {
  if (shutDown_) return;
  // Set first, so that a Step or Shutdown asked for by a callback below returns at once.
  shutDown_ = true;
  // Components see this world as current while they are told; a throwaway world (the loader's
  // dry run) hands the running one back afterwards.
  World* previous = gCurrentWorld;
  MakeCurrent();
  for (std::size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i];
    // Told before the scenes are unloaded, while the objects around the component still exist.
    if (c && !c->IsDestroyed() && c->awoken_) c->OnApplicationQuit();
  }
  scenes_.UnloadAll();
  ProcessPendingDestroys();
  // Frees the coroutine frames while the entries are still there. The waiting lists are then
  // emptied before routines_, because they point into it.
  for (auto& e : routines_) e->routine = Routine();
  gameTimeRoutines_.clear();
  unscaledRoutines_.clear();
  polledRoutines_.clear();
  newlyPolledRoutines_.clear();
  routines_.clear();
  delayedCalls_.clear();
  freeCallSlots_.clear();
  callQueue_.clear();
  delayedDestroys_.clear();
  // Forces the sweep, so that destroyed objects and components are freed now and not left for a
  // frame that will not come.
  componentsDirty_ = true;
  CollectGarbage();
  // A world that has shut down is nobody's current world any more.
  gCurrentWorld = previous != this ? previous : nullptr;
}

}  // namespace lw
