#include "platform/core/world.h"

#include <algorithm>
#include <string>

#include "platform/core/log.h"

namespace lw {
namespace {
World* gCurrentWorld = nullptr;
constexpr double kDueEpsilon = 1e-6;

template <class T>
void EraseDead(std::vector<Ref<T>>& refs) {
  std::erase_if(refs, [](const Ref<T>& r) { return !r; });
}
}  // namespace

World::World() : scenes_(*this) {
  // A throwaway world made while another runs (the loader's dry run) must not take over.
  if (!gCurrentWorld) gCurrentWorld = this;
}

World::~World() {
  Shutdown();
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
  objects_.push_back(std::make_unique<SceneObject>(*this, std::move(name)));
  SceneObject* o = objects_.back().get();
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
  o->activeInHierarchy_ = parent->gameObject().activeInHierarchy_;
  return o;
}

void World::AttachToScene(SceneObject& object, Scene& scene) {
  object.scene_ = &scene;
  scene.roots_.push_back(&object);
  HierarchyChanged();
}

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
  const glm::vec3 worldPos = child.position();
  const glm::quat worldRot = child.rotation();
  const glm::vec3 worldScale = child.lossyScale();

  DetachFromParentOrScene(o);
  if (parent) {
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
    Scene* scene = o.scene_ ? o.scene_ : scenes_.activeScene();
    AttachToScene(o, scene ? *scene : scenes_.persistentScene());
  }

  if (worldPositionStays) {
    child.SetPosition(worldPos);
    child.SetRotation(worldRot);
    glm::vec3 parentScale = parent ? parent->lossyScale() : glm::vec3(1.0f);
    for (int i = 0; i < 3; ++i) {
      child.localScale_[i] = parentScale[i] != 0.0f ? worldScale[i] / parentScale[i] : 0.0f;
    }
  }
  RefreshActive(o);
}

void World::DontDestroyOnLoad(SceneObject* object) {
  if (!object || object->IsDestroyed()) return;
  if (object->transform_.parent_) {
    Log::Warning("Only root objects can be kept across scene loads: '" + object->name_ + "'");
    return;
  }
  Scene& persistent = scenes_.persistentScene();
  if (object->scene_ == &persistent) return;
  DetachFromParentOrScene(*object);
  std::vector<Transform*> stack{&object->transform_};
  while (!stack.empty()) {
    Transform* t = stack.back();
    stack.pop_back();
    t->gameObject().scene_ = &persistent;
    for (Transform* c : t->children_) stack.push_back(c);
  }
  persistent.roots_.push_back(object);
  HierarchyChanged();
}

// ---------------------------------------------------------------------------------------------
// Activation

void World::RefreshActive(SceneObject& object) {
  Transform* parent = object.transform_.parent_;
  bool parentActive = parent ? parent->gameObject().activeInHierarchy_ : true;
  bool now = parentActive && object.activeSelf_;
  if (now == object.activeInHierarchy_) return;
  std::vector<SceneObject*> changed;
  SetHierarchyActive(object, now, changed);
  if (now) {
    Activate(object);
  } else {
    for (SceneObject* o : changed) {
      for (std::size_t i = 0; i < o->components_.size(); ++i) {
        Component& c = *o->components_[i];
        DeactivateComponent(c);
        StopRoutines(c);
      }
    }
  }
}

void World::SetHierarchyActive(SceneObject& object, bool active,
                               std::vector<SceneObject*>& changed) {
  if (object.activeInHierarchy_ == active) return;
  if (active && !object.activeSelf_) return;
  object.activeInHierarchy_ = active;
  changed.push_back(&object);
  for (Transform* child : object.transform_.children_) {
    SetHierarchyActive(child->gameObject(), active, changed);
  }
}

void World::Activate(SceneObject& object) {
  if (Batching()) return;
  for (std::size_t i = 0; i < object.components_.size(); ++i) {
    if (!object.activeInHierarchy_ || object.IsDestroyed()) return;
    ActivateComponent(*object.components_[i]);
  }
  std::vector<Transform*> children = object.transform_.children_;
  for (Transform* child : children) {
    SceneObject& c = child->gameObject();
    if (!object.activeInHierarchy_) return;
    if (!c.IsDestroyed() && c.activeInHierarchy_) Activate(c);
  }
}

void World::ActivateComponent(Component& c) {
  if (c.IsDestroyed() || c.destroying_) return;
  if (!c.awoken_) {
    c.awoken_ = true;
    c.Awake();
  }
  if (c.enabled_ && !c.enableCalled_ && !c.IsDestroyed() && c.object_->activeInHierarchy_) {
    c.enableCalled_ = true;
    c.OnEnable();
    QueueStart(c);
  }
}

void World::DeactivateComponent(Component& c) {
  if (!c.enableCalled_) return;
  c.enableCalled_ = false;
  c.OnDisable();
}

void World::QueueStart(Component& c) {
  if (c.started_ || c.startQueued_) return;
  c.startQueued_ = true;
  startQueue_.emplace_back(&c);
}

void World::ComponentEnabledChanged(Component& c) {
  if (!c.awoken_ || !c.object_->activeInHierarchy_ || Batching()) return;
  if (c.enabled_) {
    ActivateComponent(c);
  } else {
    DeactivateComponent(c);
  }
}

void World::RegisterComponent(Component& c) {
  c.creationIndex_ = nextCreationIndex_++;
  components_.push_back(&c);
  if (Batching()) {
    batchComponents_.emplace_back(&c);
  } else if (c.object_->activeInHierarchy_) {
    ActivateComponent(c);
  }
}

World::LifecycleBatch::LifecycleBatch(World& world) : world_(world) {
  ++world_.batchDepth_;
}

void World::LifecycleBatch::Discard() {
  discard_ = true;
}

World::LifecycleBatch::~LifecycleBatch() {
  if (--world_.batchDepth_ > 0) return;
  std::vector<Ref<SceneObject>> created = std::move(world_.batchObjects_);
  std::vector<Ref<Component>> added = std::move(world_.batchComponents_);
  world_.batchObjects_.clear();
  world_.batchComponents_.clear();
  if (discard_) return;
  // Objects were created parents first, so creation order wakes each hierarchy top down.
  for (const Ref<SceneObject>& ref : created) {
    SceneObject* o = ref.get();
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
    delayedDestroys_.push_back(
        {Ref<Object>(object), object, nullptr, clock_.time() + delaySeconds});
    return;
  }
  if (object->pendingDestroy_) return;
  object->pendingDestroy_ = true;
  pendingObjectDestroys_.emplace_back(object);
}

void World::Destroy(Component* component, float delaySeconds) {
  if (!component || component->IsDestroyed() || component->destroying_) return;
  if (delaySeconds > 0.0f) {
    delayedDestroys_.push_back(
        {Ref<Object>(component), nullptr, component, clock_.time() + delaySeconds});
    return;
  }
  pendingComponentDestroys_.emplace_back(component);
}

void World::DestroyImmediate(SceneObject* object) {
  if (object && !object->IsDestroyed()) DestroyObjectNow(*object);
}

void World::DestroyImmediate(Component* component) {
  if (component && !component->IsDestroyed()) DestroyComponentNow(*component);
}

void World::DestroyComponentNow(Component& c) {
  if (c.destroying_ || c.IsDestroyed()) return;
  c.destroying_ = true;
  DeactivateComponent(c);
  StopRoutines(c);
  CancelDelayedCalls(c, {}, true);
  if (c.awoken_) c.OnDestroy();
  c.MarkDestroyed();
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
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(&(*it)->gameObject());
  }
  for (SceneObject* o : subtree) {
    if (!o->activeInHierarchy_) continue;
    o->activeInHierarchy_ = false;
  }
  for (SceneObject* o : subtree) {
    for (std::size_t i = 0; i < o->components_.size(); ++i) DeactivateComponent(*o->components_[i]);
  }
  for (SceneObject* o : subtree) {
    for (std::size_t i = 0; i < o->components_.size(); ++i) {
      Component& c = *o->components_[i];
      if (c.IsDestroyed()) continue;
      c.destroying_ = true;
      StopRoutines(c);
      CancelDelayedCalls(c, {}, true);
      if (c.awoken_) c.OnDestroy();
      c.MarkDestroyed();
    }
  }
  DetachFromParentOrScene(object);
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
  if (routinesDirty_) {
    std::erase_if(routines_, [](const auto& e) { return e->stopped && !e->running; });
    routinesDirty_ = false;
  }
  if (!componentsDirty_) return;
  componentsDirty_ = false;
  std::erase_if(components_, [](Component* c) { return c == nullptr || c->IsDestroyed(); });
  EraseDead(startQueue_);
  // Free destroyed components of live objects, then destroyed objects with everything on them.
  for (auto& o : objects_) {
    if (o->IsDestroyed()) continue;
    std::erase_if(o->components_, [](const auto& c) { return c->IsDestroyed(); });
  }
  std::erase_if(objects_, [](const auto& o) { return o->IsDestroyed(); });
  scenes_.ReleaseRetired();
}

// ---------------------------------------------------------------------------------------------
// Lookups

SceneObject* World::FindByName(std::string_view nameOrPath) const {
  std::string_view first = nameOrPath;
  std::string_view rest;
  if (auto slash = nameOrPath.find('/'); slash != std::string_view::npos) {
    first = nameOrPath.substr(0, slash);
    rest = nameOrPath.substr(slash + 1);
  }
  if (rest.empty()) {
    for (SceneObject* o : AllObjects(false)) {
      if (o->name() == nameOrPath) return o;
    }
    return nullptr;
  }
  for (Scene* scene : scenes_.loadedScenes()) {
    for (SceneObject* root : scene->roots_) {
      if (!root->activeInHierarchy_ || root->name() != first) continue;
      Transform* found = root->transform_.Find(rest);
      if (found && found->gameObject().activeInHierarchy_) return &found->gameObject();
    }
  }
  return nullptr;
}

SceneObject* World::FindWithTag(std::string_view tag) const {
  for (SceneObject* o : AllObjects(false)) {
    if (o->CompareTag(tag)) return o;
  }
  return nullptr;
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
      if (o->IsDestroyed() || (!includeInactive && !o->activeInHierarchy_)) continue;
      out.push_back(o);
      auto& kids = o->transform_.children_;
      for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(&(*it)->gameObject());
    }
  }
  return out;
}

std::size_t World::componentCount() const {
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
  if (owner.IsDestroyed() || owner.destroying_ || !owner.object_->activeInHierarchy_) {
    Log::Error("A routine cannot start on '" + owner.object_->name() +
               "' because the object is inactive");
    return {};
  }
  auto entry = std::make_unique<RoutineEntry>();
  entry->routine = std::move(routine);
  entry->owner = &owner;
  entry->id = nextRoutineId_++;
  entry->routine.handle().promise().clock = &clock_;
  RoutineEntry* e = entry.get();
  routines_.push_back(std::move(entry));
  ++owner.routineCount_;
  e->running = true;
  e->routine.handle().resume();
  e->running = false;
  if (e->routine.done() && !e->stopped) {
    e->stopped = true;
    --owner.routineCount_;
    routinesDirty_ = true;
  }
  if (e->stopped) {
    routinesDirty_ = true;
    return {e->id};
  }
  return {e->id};
}

void World::StopRoutine(Component& owner, std::uint64_t id) {
  for (auto& e : routines_) {
    if (e->id != id || e->owner != &owner || e->stopped) continue;
    e->stopped = true;
    --owner.routineCount_;
    routinesDirty_ = true;
    if (!e->running) e->routine = Routine();
    return;
  }
}

void World::StopRoutines(Component& owner) {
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
  return false;
}

void World::RunRoutines() {
  // Routines started during this pass ran up to their first wait already; they are not due.
  const std::size_t count = routines_.size();
  for (std::size_t i = 0; i < count; ++i) {
    RoutineEntry* e = routines_[i].get();
    if (e->stopped) continue;
    Routine::Handle leaf = e->routine.NextToResume();
    if (!leaf || !Routine::IsReady(leaf.promise())) continue;
    e->running = true;
    leaf.resume();
    e->running = false;
    if (e->stopped) {
      e->routine = Routine();
    } else if (e->routine.done()) {
      e->stopped = true;
      --e->owner->routineCount_;
      e->routine = Routine();
      routinesDirty_ = true;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Delayed calls

void World::AddDelayedCall(Component& target, std::string_view operation, float delay,
                           float repeat) {
  if (target.IsDestroyed() || target.destroying_) return;
  DelayedCall call;
  call.target = Ref<Component>(&target);
  call.operation = std::string(operation);
  call.due = clock_.time() + std::max(0.0f, delay);
  call.repeat = repeat;
  call.frameIssued = clock_.frameCount();
  delayedCalls_.push_back(std::move(call));
}

void World::CancelDelayedCalls(const Component& target, std::string_view operation, bool all) {
  for (DelayedCall& call : delayedCalls_) {
    if (call.target.get() == &target && (all || call.operation == operation)) call.cancelled = true;
  }
}

bool World::HasDelayedCall(const Component& target, std::string_view operation, bool all) const {
  for (const DelayedCall& call : delayedCalls_) {
    if (call.cancelled || call.target.get() != &target) continue;
    if (all || call.operation == operation) return true;
  }
  return false;
}

void World::RunDelayedCalls() {
  const double now = clock_.time();
  const std::uint64_t frame = clock_.frameCount();
  // Calls added while running are kept for later frames.
  const std::size_t count = delayedCalls_.size();
  for (std::size_t i = 0; i < count; ++i) {
    DelayedCall& call = delayedCalls_[i];
    if (call.cancelled) continue;
    Component* target = call.target.get();
    if (!target) {
      call.cancelled = true;
      continue;
    }
    if (frame <= call.frameIssued || now + kDueEpsilon < call.due) continue;
    if (call.repeat > 0.0) {
      call.due += call.repeat;
      if (call.due + kDueEpsilon <= now) call.due = now + call.repeat;
    } else {
      call.cancelled = true;
    }
    std::string operation = call.operation;  // the vector may grow inside the call
    CallOperation(*target, operation);
  }
  std::erase_if(delayedCalls_, [](const DelayedCall& c) { return c.cancelled; });

  for (std::size_t i = 0; i < delayedDestroys_.size(); ++i) {
    DelayedDestroy d = delayedDestroys_[i];
    if (!d.target || now + kDueEpsilon < d.due) continue;
    if (d.object) Destroy(d.object);
    if (d.component) Destroy(d.component);
    delayedDestroys_[i].target.reset();
  }
  std::erase_if(delayedDestroys_, [](const DelayedDestroy& d) { return !d.target; });
}

bool World::CallOperation(Component& component, std::string_view operation) {
  if (dispatcher_ && dispatcher_(component, operation)) return true;
  Log::Error("'" + component.name() + "' has no operation named '" + std::string(operation) + "'");
  return false;
}

// ---------------------------------------------------------------------------------------------
// Frame loop

World::HookId World::AddHook(FramePhase phase, std::function<void()> hook) {
  HookId id = nextHookId_++;
  hooks_[static_cast<std::size_t>(phase)].push_back({id, std::move(hook)});
  return id;
}

void World::RemoveHook(HookId id) {
  for (auto& list : hooks_) {
    std::erase_if(list, [id](const Hook& h) { return h.id == id; });
  }
}

void World::RunHooks(FramePhase phase) {
  // Copied so a hook may add or remove hooks.
  std::vector<Hook> list = hooks_[static_cast<std::size_t>(phase)];
  for (Hook& h : list) h.fn();
}

void World::RunStartPass() {
  // Start may add components whose Start runs in this same pass.
  for (std::size_t i = 0; i < startQueue_.size(); ++i) {
    Component* c = startQueue_[i].get();
    if (!c || c->started_) continue;
    c->startQueued_ = false;
    // One switched off before its first frame starts when it is next switched on.
    if (!c->isActiveAndEnabled()) continue;
    c->started_ = true;
    c->Start();
  }
  startQueue_.clear();
}

void World::Step() {
  Step(clock_.fixedFrameTime());
}

void World::Step(float unscaledDelta) {
  if (shutDown_) return;
  MakeCurrent();
  clock_.BeginFrame(unscaledDelta);
  RunHooks(FramePhase::Input);
  RunStartPass();
  RunHooks(FramePhase::Physics);
  const std::size_t count = components_.size();
  for (std::size_t i = 0; i < count; ++i) {
    Component* c = components_[i];
    if (c && c->started_ && c->enabled_ && !c->IsDestroyed() && c->object_->activeInHierarchy_) {
      c->Update();
    }
  }
  RunRoutines();
  RunDelayedCalls();
  for (std::size_t i = 0; i < count; ++i) {
    Component* c = components_[i];
    if (c && c->started_ && c->enabled_ && !c->IsDestroyed() && c->object_->activeInHierarchy_) {
      c->LateUpdate();
    }
  }
  RunHooks(FramePhase::Animation);
  RunHooks(FramePhase::Render);
  ProcessPendingDestroys();
  scenes_.ProcessPendingLoads();
  ProcessPendingDestroys();
  CollectGarbage();
  RunHooks(FramePhase::EndOfFrame);
}

void World::Shutdown() {
  if (shutDown_) return;
  shutDown_ = true;
  // Components see this world as current while they are told; a throwaway world (the loader's
  // dry run) hands the running one back afterwards.
  World* previous = gCurrentWorld;
  MakeCurrent();
  for (std::size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i];
    if (c && !c->IsDestroyed() && c->awoken_) c->OnApplicationQuit();
  }
  scenes_.UnloadAll();
  ProcessPendingDestroys();
  for (auto& e : routines_) e->routine = Routine();
  routines_.clear();
  delayedCalls_.clear();
  componentsDirty_ = true;
  CollectGarbage();
  // A world that has shut down is nobody's current world any more.
  gCurrentWorld = previous != this ? previous : nullptr;
}

}  // namespace lw
