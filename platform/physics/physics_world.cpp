#include "platform/physics/physics_world.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "platform/core/scene_object.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/colliders.h"
#include "platform/physics/physics_internal.h"

namespace lw {
namespace physics {

namespace {

// Below this a shape would be degenerate for the collision algorithms.
constexpr float kMinSize = 1e-4f;

}  // namespace

ShapeSize ScaledSize(const Collider& collider, const glm::vec3& lossyScale, bool character) {
  const glm::vec3 scale = glm::abs(lossyScale);
  ShapeSize out;
  out.kind = collider.shape();
  switch (out.kind) {
    case ColliderShape::Box: {
      const auto& box = static_cast<const BoxCollider&>(collider);
      out.halfExtents = glm::max(glm::abs(box.size) * scale * 0.5f, glm::vec3(kMinSize));
      break;
    }
    case ColliderShape::Sphere: {
      const auto& sphere = static_cast<const SphereCollider&>(collider);
      out.radius =
          std::max(std::abs(sphere.radius) * std::max({scale.x, scale.y, scale.z}), kMinSize);
      break;
    }
    case ColliderShape::Capsule: {
      const auto& capsule = static_cast<const CapsuleCollider&>(collider);
      out.axis = character ? 1 : std::clamp(capsule.direction, 0, 2);
      const float across = std::max(scale[(out.axis + 1) % 3], scale[(out.axis + 2) % 3]);
      out.radius = std::max(std::abs(capsule.radius) * across, kMinSize);
      const float length = std::abs(capsule.height) * scale[out.axis];
      out.halfLength = std::max(length * 0.5f - out.radius, 0.0f);
      break;
    }
  }
  return out;
}

ColliderFields FieldsOf(const Collider& collider) {
  ColliderFields out;
  out.isTrigger = collider.isTrigger;
  out.center = collider.center;
  out.pairsWithTag = collider.pairsWithTag;
  switch (collider.shape()) {
    case ColliderShape::Box:
      out.size = static_cast<const BoxCollider&>(collider).size;
      break;
    case ColliderShape::Sphere:
      out.radius = static_cast<const SphereCollider&>(collider).radius;
      break;
    case ColliderShape::Capsule: {
      const auto& capsule = static_cast<const CapsuleCollider&>(collider);
      out.radius = capsule.radius;
      out.height = capsule.height;
      out.direction = capsule.direction;
      break;
    }
  }
  return out;
}

bool FieldsMatch(const ColliderFields& fields, const Collider& collider) {
  if (fields.isTrigger != collider.isTrigger || fields.center != collider.center ||
      fields.pairsWithTag != collider.pairsWithTag) {
    return false;
  }
  switch (collider.shape()) {
    case ColliderShape::Box:
      return fields.size == static_cast<const BoxCollider&>(collider).size;
    case ColliderShape::Sphere:
      return fields.radius == static_cast<const SphereCollider&>(collider).radius;
    case ColliderShape::Capsule: {
      const auto& capsule = static_cast<const CapsuleCollider&>(collider);
      return fields.radius == capsule.radius && fields.height == capsule.height &&
             fields.direction == capsule.direction;
    }
  }
  return false;
}

std::unique_ptr<btConvexShape> MakeShape(const ShapeSize& size) {
  switch (size.kind) {
    case ColliderShape::Box: {
      auto box = std::make_unique<btBoxShape>(ToBt(size.halfExtents));
      // The margin rounds the box's edges; keep it small next to thin walls.
      const float smallest = std::min({size.halfExtents.x, size.halfExtents.y, size.halfExtents.z});
      box->setMargin(std::min(0.04f, smallest * 0.2f));
      return box;
    }
    case ColliderShape::Sphere:
      return std::make_unique<btSphereShape>(size.radius);
    case ColliderShape::Capsule:
      if (size.axis == 0)
        return std::make_unique<btCapsuleShapeX>(size.radius, 2 * size.halfLength);
      if (size.axis == 2)
        return std::make_unique<btCapsuleShapeZ>(size.radius, 2 * size.halfLength);
      return std::make_unique<btCapsuleShape>(size.radius, 2 * size.halfLength);
  }
  return nullptr;
}

bool TagsLetPair(const Body& a, const Body& b) {
  if (a.wantsTag == 0 && b.wantsTag == 0) return true;
  return (!a.wantedTag || b.object->tag() == *a.wantedTag) &&
         (!b.wantedTag || a.object->tag() == *b.wantedTag);
}

bool MayPair(const Body& a, const Body& b) {
  return a.object != b.object && (a.trigger || b.trigger) && TagsLetPair(a, b);
}

PhysicsState::PhysicsState() {
  // Poses are pushed one by one as they change; nothing else moves.
  world.setForceUpdateAllAabbs(false);
  // Moving a proxy only updates its tree: Bullet's broadphase never pairs (see noPairs).
  broadphase.m_deferedcollide = true;
}

PhysicsState::~PhysicsState() {
  // Bodies go before the collision world, which must not reach them afterwards.
  for (auto& [order, body] : bodies) {
    RemoveFromWorld(*body);
    if (Collider* c = body->ref.get()) c->body_ = nullptr;
  }
  for (ObjectNode& node : nodes) {
    if (SceneObject* o = node.object.get()) o->SetPhysicsSlot(0);
  }
}

std::uint32_t PhysicsState::NodeFor(SceneObject& object) {
  const std::uint32_t slot = object.physicsSlot();
  if (slot != 0 && slot < nodes.size() && nodes[slot].owner == &object) return slot;
  if (freeNodes.empty() && nodes.size() > 2 * liveNodesAtSweep + 256) {
    // Entries of objects gone since are given out again; those still holding bodies wait
    // until the bodies leave.
    liveNodesAtSweep = 0;
    for (std::uint32_t i = 1; i < nodes.size(); ++i) {
      ObjectNode& node = nodes[i];
      if (!node.owner) continue;
      if (node.object || !node.own.empty()) {
        ++liveNodesAtSweep;
        continue;
      }
      node = ObjectNode{};
      freeNodes.push_back(i);
    }
  }
  std::uint32_t index = 0;
  if (freeNodes.empty()) {
    index = static_cast<std::uint32_t>(nodes.size());
    nodes.emplace_back();
  } else {
    index = freeNodes.back();
    freeNodes.pop_back();
  }
  nodes[index].owner = &object;
  nodes[index].object = Ref<SceneObject>(&object);
  object.SetPhysicsSlot(index);
  return index;
}

const std::vector<Body*>& PhysicsState::SubtreeBodies(SceneObject& root,
                                                      std::uint64_t hierarchyVersion) {
  const std::uint32_t index = NodeFor(root);
  ObjectNode& node = nodes[index];
  if (node.subtreeBodies == bodiesVersion && node.subtreeHierarchy == hierarchyVersion) {
    return node.subtree;
  }
  node.subtree.clear();
  std::vector<const Transform*> stack{&root.transform()};
  while (!stack.empty()) {
    const Transform* t = stack.back();
    stack.pop_back();
    // An object without a slot has never held a body.
    const std::uint32_t slot = t->gameObject().physicsSlot();
    if (slot != 0 && slot < nodes.size() && nodes[slot].owner == &t->gameObject()) {
      const std::vector<Body*>& own = nodes[slot].own;
      node.subtree.insert(node.subtree.end(), own.begin(), own.end());
    }
    for (const Transform* child : t->children()) stack.push_back(child);
  }
  node.subtreeBodies = bodiesVersion;
  node.subtreeHierarchy = hierarchyVersion;
  return node.subtree;
}

void PhysicsState::InternWantedTag(Body& body) {
  const std::string& tag = body.fields.pairsWithTag;
  if (tag.empty()) {
    body.wantsTag = 0;
    body.wantedTag = nullptr;
    return;
  }
  auto [it, added] = tagIds.emplace(tag, static_cast<std::uint32_t>(tagNames.size()));
  if (added) tagNames.push_back(tag);
  body.wantsTag = it->second;
  body.wantedTag = &tagNames[it->second];
}

void PhysicsState::AddToWorld(Body& body) {
  if (body.inWorld) return;
  const int group = body.trigger ? kTriggerGroup : kSolidGroup;
  const int mask =
      body.trigger ? (kSolidGroup | kTriggerGroup | kQueryGroup) : (kTriggerGroup | kQueryGroup);
  world.addCollisionObject(&body.bt, group, mask);
  body.inWorld = true;
  const btBroadphaseProxy* proxy = body.bt.getBroadphaseHandle();
  body.pairBox = PairBoxOf(proxy->m_aabbMin, proxy->m_aabbMax);
  body.pairLeaf = (body.trigger ? triggerTree : solidTree).insert(body.pairBox, &body);
  ++insertedSinceBuild;
  if (body.trigger) {
    body.triggerSlot = triggers.size();
    triggers.push_back(&body);
  }
  if (!body.repairQueued) {
    body.repairQueued = true;
    repair.push_back(&body);
  }
}

void PhysicsState::RemoveFromWorld(Body& body) {
  if (!body.inWorld) return;
  world.removeCollisionObject(&body.bt);
  body.inWorld = false;
  (body.trigger ? triggerTree : solidTree).remove(body.pairLeaf);
  body.pairLeaf = nullptr;
  if (body.trigger) {
    Body* last = triggers.back();
    triggers[body.triggerSlot] = last;
    last->triggerSlot = body.triggerSlot;
    triggers.pop_back();
  }
  DropPartners(body);
  if (body.repairQueued) {
    std::erase(repair, &body);
    body.repairQueued = false;
  }
}

btDbvtVolume PairBoxOf(const btVector3& boundsMin, const btVector3& boundsMax) {
  const btVector3 extent = boundsMax - boundsMin;
  const float longest = std::max({extent.x(), extent.y(), extent.z()});
  const float margin = std::clamp(longest * kPairMarginPerLength, kPairMargin, kMaxPairMargin);
  btDbvtVolume box = btDbvtVolume::FromMM(boundsMin, boundsMax);
  box.Expand(btVector3(margin, margin, margin));
  return box;
}

void PhysicsState::FollowBounds(Body& body) {
  const btBroadphaseProxy* proxy = body.bt.getBroadphaseHandle();
  const btDbvtVolume bounds = btDbvtVolume::FromMM(proxy->m_aabbMin, proxy->m_aabbMax);
  if (body.pairBox.Contain(bounds)) return;
  body.pairBox = PairBoxOf(proxy->m_aabbMin, proxy->m_aabbMax);
  (body.trigger ? triggerTree : solidTree).update(body.pairLeaf, body.pairBox);
  if (!body.repairQueued) {
    body.repairQueued = true;
    repair.push_back(&body);
  }
}

namespace {

// The bodies whose pairing boxes meet a box.
struct TreeCollector : btDbvt::ICollide {
  std::vector<Body*>* out = nullptr;
  void Process(const btDbvtNode* leaf) override { out->push_back(static_cast<Body*>(leaf->data)); }
};

}  // namespace

void PhysicsState::DropPartners(Body& body) {
  for (const Partner& partner : body.partners) {
    std::erase_if(partner.body->partners, [&body](const Partner& p) { return p.body == &body; });
  }
  body.partners.clear();
}

void PhysicsState::Repair() {
  // Their old pairs go first, so two queued bodies meeting find each other afresh.
  for (Body* body : repair) DropPartners(*body);
  std::vector<Body*> met;
  TreeCollector collector;
  collector.out = &met;
  for (Body* body : repair) {
    body->repairQueued = false;
    met.clear();
    // Solids pair only with triggers.
    triggerTree.collideTVNoStackAlloc(triggerTree.m_root, body->pairBox, treeStack, collector);
    if (body->trigger) {
      solidTree.collideTVNoStackAlloc(solidTree.m_root, body->pairBox, treeStack, collector);
    }
    for (Body* other : met) {
      if (other == body || !MayPair(*body, *other)) continue;
      // Another queued body may have found this one already.
      if (std::any_of(body->partners.begin(), body->partners.end(),
                      [other](const Partner& p) { return p.body == other; })) {
        continue;
      }
      body->partners.push_back(Partner{other});
      other->partners.push_back(Partner{body});
    }
  }
  repair.clear();
}

bool PhysicsState::Sync(Body& body) {
  const Transform& t = body.object->transform();
  const Collider& c = *body.collider;
  const ShapeSize size = ScaledSize(c, t.lossyScale(), body.character);
  const glm::vec3 position = t.TransformPoint(c.center);
  const glm::quat rotation = body.character ? glm::quat(1, 0, 0, 0) : t.rotation();
  const bool trigger = !body.character && c.isTrigger;
  const bool refiltered = body.fields.pairsWithTag != c.pairsWithTag;
  if (!FieldsMatch(body.fields, c)) {
    body.fields = FieldsOf(c);
    if (refiltered) InternWantedTag(body);
  }

  const bool reshaped = !body.shape || size != body.size;
  const bool moved = reshaped || position != body.position || rotation != body.rotation;
  if (trigger != body.trigger || refiltered) {
    // The filter group lives in the broadphase proxy, and its pairs were made under the old
    // filters: it takes a new one.
    RemoveFromWorld(body);
    body.trigger = trigger;
  }
  if (reshaped) {
    body.size = size;
    body.shape = MakeShape(size);
    body.bt.setCollisionShape(body.shape.get());
  }
  if (moved) {
    body.movedAt = ++moveCount;
    body.position = position;
    body.rotation = rotation;
    body.bt.setWorldTransform(btTransform(ToBt(rotation), ToBt(position)));
  }
  if (!body.inWorld) {
    AddToWorld(body);
  } else if (moved) {
    world.updateSingleAabb(&body.bt);
    FollowBounds(body);
  }
  return moved;
}

void PhysicsState::SyncAll() {
  for (Body* body : inOrder) {
    if (body && body->ref) Sync(*body);
  }
}

void PhysicsState::TidyInOrder() {
  if (inOrderHoles < 64 || inOrderHoles * 2 < inOrder.size()) return;
  std::erase(inOrder, nullptr);
  for (std::size_t i = 0; i < inOrder.size(); ++i) inOrder[i]->listed = i;
  inOrderHoles = 0;
}

void PhysicsState::SyncMoved(World& game) {
  game.TakeMovedTransforms(movedScratch);
  if (movedScratch.empty() || bodies.empty()) return;
  // A body under several moved transforms (a part moved by its animation, and its parent by
  // its walk) is brought up to date once.
  const std::uint64_t take = ++takeCount;
  const std::uint64_t hierarchy = game.hierarchyVersion();
  for (const Ref<SceneObject>& ref : movedScratch) {
    SceneObject* root = ref.get();
    if (!root) continue;
    for (Body* body : SubtreeBodies(*root, hierarchy)) {
      if (body->syncedInTake == take) continue;
      body->syncedInTake = take;
      if (body->ref) Sync(*body);
    }
  }
}

void PhysicsState::SyncChangedFields(Body& body) {
  if (body.ref && !FieldsMatch(body.fields, *body.collider)) Sync(body);
}

void PhysicsState::SyncChangedFields() {
  for (Body* body : inOrder) {
    if (body) SyncChangedFields(*body);
  }
  fresh.clear();
}

void PhysicsState::SyncFresh() {
  for (const Ref<Collider>& collider : fresh) {
    if (!collider) continue;
    if (Body* body = Find(*collider)) SyncChangedFields(*body);
  }
}

namespace {

// Exact ray tests against the three shapes, `dir` of unit length. A ray starting inside a shape
// does not hit it.
std::optional<RayHit> RaySphere(const glm::vec3& origin, const glm::vec3& dir,
                                const glm::vec3& center, float radius) {
  const glm::vec3 m = origin - center;
  const float b = glm::dot(m, dir);
  const float c = glm::dot(m, m) - radius * radius;
  if (c <= 0.0f || b > 0.0f) return std::nullopt;
  const float disc = b * b - c;
  if (disc < 0.0f) return std::nullopt;
  const float t = std::max(-b - std::sqrt(disc), 0.0f);
  return RayHit{t, glm::normalize(origin + dir * t - center)};
}

std::optional<RayHit> RayBox(const glm::vec3& origin, const glm::vec3& dir, const Body& body) {
  const glm::quat toLocal = glm::inverse(body.rotation);
  const glm::vec3 o = toLocal * (origin - body.position);
  const glm::vec3 d = toLocal * dir;
  const glm::vec3& h = body.size.halfExtents;
  float enter = -std::numeric_limits<float>::infinity();
  float leave = std::numeric_limits<float>::infinity();
  glm::vec3 normal(0.0f);
  for (int i = 0; i < 3; ++i) {
    if (std::abs(d[i]) < 1e-12f) {
      if (std::abs(o[i]) > h[i]) return std::nullopt;
      continue;
    }
    float near = (-h[i] - o[i]) / d[i];
    float far = (h[i] - o[i]) / d[i];
    if (near > far) std::swap(near, far);
    if (near > enter) {
      enter = near;
      normal = glm::vec3(0.0f);
      normal[i] = d[i] > 0.0f ? -1.0f : 1.0f;
    }
    leave = std::min(leave, far);
  }
  if (enter > leave || enter < 0.0f) return std::nullopt;  // missed, behind, or inside
  return RayHit{enter, body.rotation * normal};
}

std::optional<RayHit> RayCapsule(const glm::vec3& origin, const glm::vec3& dir, const Body& body) {
  glm::vec3 axis(0.0f);
  axis[body.size.axis] = body.size.halfLength;
  axis = body.rotation * axis;
  const glm::vec3 a = body.position - axis;
  const glm::vec3 b = body.position + axis;
  const float r = body.size.radius;
  const glm::vec3 ba = b - a;
  const glm::vec3 oa = origin - a;
  const float baba = glm::dot(ba, ba);
  // Inside: closer to the segment than the radius.
  const float along = baba > 0.0f ? std::clamp(glm::dot(oa, ba) / baba, 0.0f, 1.0f) : 0.0f;
  if (glm::length(oa - ba * along) <= r) return std::nullopt;

  std::optional<RayHit> best;
  if (baba > 0.0f) {
    // The straight part: the infinite cylinder, kept between the end caps.
    const float bard = glm::dot(ba, dir);
    const float baoa = glm::dot(ba, oa);
    const float qa = baba - bard * bard;
    const float qb = baba * glm::dot(dir, oa) - baoa * bard;
    const float qc = baba * glm::dot(oa, oa) - baoa * baoa - r * r * baba;
    const float h = qb * qb - qa * qc;
    if (qa > 1e-12f && h >= 0.0f) {
      const float t = (-qb - std::sqrt(h)) / qa;
      const float y = baoa + t * bard;
      if (t >= 0.0f && y > 0.0f && y < baba) {
        best = RayHit{t, (oa + dir * t - ba * (y / baba)) / r};
      }
    }
  }
  for (const glm::vec3& end : {a, b}) {
    std::optional<RayHit> cap = RaySphere(origin, dir, end, r);
    if (cap && (!best || cap->distance < best->distance)) best = cap;
  }
  return best;
}

}  // namespace

std::optional<RayHit> RayBody(const glm::vec3& origin, const glm::vec3& dir, const Body& body) {
  switch (body.size.kind) {
    case ColliderShape::Box:
      return RayBox(origin, dir, body);
    case ColliderShape::Sphere:
      return RaySphere(origin, dir, body.position, body.size.radius);
    case ColliderShape::Capsule:
      return RayCapsule(origin, dir, body);
  }
  return std::nullopt;
}

bool Blocks(const Body& body, const SceneObject* ignore) {
  return !body.trigger && body.object != ignore;
}

namespace {

// Bodies whose bounds the ray crosses, for the exact test.
struct RayCandidates : btBroadphaseRayCallback {
  RayCandidates(const btVector3& from, const btVector3& to, int wanted,
                std::vector<const Body*>& into)
      : mask(wanted), bodies(into) {
    bodies.clear();
    btVector3 dir = (to - from).normalized();
    for (int i = 0; i < 3; ++i) {
      m_rayDirectionInverse[i] = dir[i] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[i];
      m_signs[i] = m_rayDirectionInverse[i] < 0;
    }
    m_lambda_max = dir.dot(to - from);
  }
  bool process(const btBroadphaseProxy* proxy) override {
    if ((proxy->m_collisionFilterGroup & mask) == 0) return true;
    bodies.push_back(BodyOf(static_cast<const btCollisionObject*>(proxy->m_clientObject)));
    return true;
  }
  int mask;
  std::vector<const Body*>& bodies;
};

// Bodies overlapping a probe object that is not in the world.
struct OverlapCollector : btCollisionWorld::ContactResultCallback {
  const btCollisionObject* probe = nullptr;
  std::vector<const Body*> bodies;

  btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* a, int, int,
                           const btCollisionObjectWrapper* b, int, int) override {
    if (point.getDistance() > -kOverlapSlop) return 0;
    const btCollisionObject* other =
        a->getCollisionObject() == probe ? b->getCollisionObject() : a->getCollisionObject();
    bodies.push_back(BodyOf(other));
    return 0;
  }
};

struct PairOverlap : btCollisionWorld::ContactResultCallback {
  bool overlapping = false;
  btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper*, int, int,
                           const btCollisionObjectWrapper*, int, int) override {
    if (point.getDistance() < -kOverlapSlop) overlapping = true;
    return 0;
  }
};

enum class TriggerEvent { Enter, Stay, Exit };

// Tells the components of `self`'s object, in order, that it and `other` met, stayed or parted.
// The receivers are held by reference since any of them may destroy things; `proceed(i)` is asked
// before the i-th and stops delivery when false.
template <class Proceed>
void Deliver(PhysicsState& st, TriggerEvent event, const Ref<Collider>& self,
             const Ref<Collider>& other, const Component* skip, Proceed&& proceed) {
  Collider* s = self.get();
  if (!s) return;
  Ref<SceneObject> object(&s->gameObject());
  // A handler may start a delivery of its own: each one under way has its own list.
  if (st.receiverLists.size() <= st.deliveriesUnderWay) {
    st.receiverLists.push_back(std::make_unique<std::vector<Ref<Component>>>());
  }
  std::vector<Ref<Component>>& receivers = *st.receiverLists[st.deliveriesUnderWay++];
  struct Done {
    PhysicsState& st;
    std::vector<Ref<Component>>& receivers;
    ~Done() {
      receivers.clear();
      --st.deliveriesUnderWay;
    }
  } done{st, receivers};
  for (const auto& c : object->components()) receivers.emplace_back(c.get());
  for (std::size_t i = 0; i < receivers.size(); ++i) {
    // Nothing reaches an object switched off or destroyed meanwhile.
    if (!object || !object->activeInHierarchy()) return;
    Collider* o = other.get();
    if (!o || !proceed(i)) return;
    Component* c = receivers[i].get();
    if (!c || c == skip) continue;
    switch (event) {
      case TriggerEvent::Enter:
        c->OnTriggerEnter(*o);
        break;
      case TriggerEvent::Stay:
        c->OnTriggerStay(*o);
        break;
      case TriggerEvent::Exit:
        c->OnTriggerExit(*o);
        break;
    }
  }
}

// Exit to the components that heard Enter, lower registration order first.
void DeliverExit(PhysicsState& st, const Ref<Collider>& low, const Ref<Collider>& high,
                 const PairState& told, const Component* skip) {
  Deliver(st, TriggerEvent::Exit, low, high, skip, [&](std::size_t i) { return i < told.lowTold; });
  Deliver(st, TriggerEvent::Exit, high, low, skip,
          [&](std::size_t i) { return i < told.highTold; });
}

// A pair's entry in `touching` while it is told of Enter or Stay, found again only once entries
// were taken out since (a handler may end this pair or others).
class TouchingEntry {
 public:
  TouchingEntry(PhysicsState& st, const PairKey& key, std::map<PairKey, PairState>::iterator found)
      : st_(st), key_(key), found_(found), erased_(st.touchingErased) {}
  PairState* Get() {
    if (erased_ != st_.touchingErased) {
      found_ = st_.touching.find(key_);
      erased_ = st_.touchingErased;
    }
    return found_ == st_.touching.end() ? nullptr : &found_->second;
  }

 private:
  PhysicsState& st_;
  PairKey key_;
  std::map<PairKey, PairState>::iterator found_;
  std::uint64_t erased_;
};

}  // namespace
}  // namespace physics

using physics::Body;
using physics::PairKey;

PhysicsWorld::PhysicsWorld(World& world)
    : world_(world), state_(std::make_unique<physics::PhysicsState>()) {
  // Only what moved is brought up to date before a query: the world lists moved transforms.
  world_.TrackMovedTransforms();
  hook_ = world_.AddHook(FramePhase::Physics, [this] { Step(); });
}

PhysicsWorld::~PhysicsWorld() {
  world_.RemoveHook(hook_);
}

std::size_t PhysicsWorld::colliderCount() const {
  return state_->bodies.size();
}

std::vector<BoxCollider*> PhysicsWorld::SolidBoxes() const {
  std::vector<BoxCollider*> out;
  for (const auto& [order, body] : state_->bodies) {
    Collider* c = body->ref.get();
    if (!c || body->character || c->shape() != ColliderShape::Box || !c->IsSolid()) continue;
    out.push_back(static_cast<BoxCollider*>(c));
  }
  std::sort(out.begin(), out.end(), [](const BoxCollider* a, const BoxCollider* b) {
    return a->creationIndex() < b->creationIndex();
  });
  return out;
}

void PhysicsWorld::Register(Collider& collider) {
  auto& st = *state_;
  if (collider.body_) return;
  auto body = std::make_unique<Body>();
  body->collider = &collider;
  body->ref = Ref<Collider>(&collider);
  body->object = &collider.gameObject();
  body->order = st.nextOrder++;
  body->character = dynamic_cast<CharacterController*>(&collider) != nullptr;
  body->trigger = !body->character && collider.isTrigger;
  body->bt.setUserPointer(body.get());
  st.Sync(*body);
  body->node = st.NodeFor(collider.gameObject());
  st.nodes[body->node].own.push_back(body.get());
  ++st.bodiesVersion;
  st.fresh.push_back(body->ref);
  collider.body_ = body.get();
  const std::uint64_t order = body->order;
  body->listed = st.inOrder.size();
  st.inOrder.push_back(body.get());
  st.bodies[order] = std::move(body);
}

void PhysicsWorld::Unregister(Collider& collider) {
  auto& st = *state_;
  if (!collider.body_) return;
  const std::uint64_t order = collider.body_->order;
  collider.body_ = nullptr;
  auto node = st.bodies.extract(order);
  Body& gone = *node.mapped();
  gone.registered = false;
  st.inOrder[gone.listed] = nullptr;
  ++st.inOrderHoles;
  st.RemoveFromWorld(gone);
  std::erase(st.nodes[gone.node].own, &gone);
  ++st.bodiesVersion;
  if (st.stepsUnderWay > 0) st.unregisteredInStep.push_back(std::move(node.mapped()));

  // Every pair it was in ends now, while both colliders still exist; the handlers may switch off
  // or destroy more, so the pairs leave the table before anyone hears of them.
  struct Ended {
    Ref<Collider> low, high;
    physics::PairState told;
  };
  std::vector<Ended> ended;
  for (auto it = st.touching.begin(); gone.touchingPairs > 0 && it != st.touching.end();) {
    const auto [lo, hi] = it->first;
    if (lo != order && hi != order) {
      ++it;
      continue;
    }
    --it->second.low->touchingPairs;
    --it->second.high->touchingPairs;
    const std::uint64_t otherOrder = lo == order ? hi : lo;
    auto other = st.bodies.find(otherOrder);
    if (other != st.bodies.end()) {
      Ref<Collider> self(&collider);
      if (lo == order) {
        ended.push_back({self, other->second->ref, it->second});
      } else {
        ended.push_back({other->second->ref, self, it->second});
      }
    }
    it = st.touching.erase(it);
    ++st.touchingErased;
  }
  for (const Ended& e : ended) physics::DeliverExit(st, e.low, e.high, e.told, &collider);
}

void PhysicsWorld::AutoSync() {
  if (!autoSyncTransforms) return;
  state_->SyncMoved(world_);
  state_->SyncFresh();
}

void PhysicsWorld::SyncTransforms() {
  state_->SyncMoved(world_);
  state_->SyncAll();
}

void PhysicsWorld::Step() {
  auto& st = *state_;
  st.TidyInOrder();
  st.SyncMoved(world_);
  st.SyncChangedFields();
  // Bullet's own pass: proxies at rest go to its tree of resting ones, which keeps ray casts
  // quick, and both trees are tidied a little. Its tree-against-tree pairing runs only when
  // collision is deferred, so it is switched off for the pass.
  st.broadphase.m_deferedcollide = false;
  st.broadphase.collide(&st.dispatcher);
  st.broadphase.m_deferedcollide = true;
  if (st.insertedSinceBuild > 16 &&
      st.insertedSinceBuild * 4 >
          static_cast<std::size_t>(st.solidTree.m_leaves + st.triggerTree.m_leaves)) {
    st.solidTree.optimizeTopDown();
    st.triggerTree.optimizeTopDown();
    st.insertedSinceBuild = 0;
  }
  st.triggerTree.optimizeIncremental(1);
  st.solidTree.optimizeIncremental(1);
  st.Repair();
  ++st.stepCount;

  // What overlaps now: of the pairs whose boxes meet, the exact test decides.
  struct Overlap {
    PairKey key;
    Body* low;
    Body* high;
    bool operator<(const Overlap& other) const { return key < other.key; }
  };
  std::vector<Overlap> now;
  // Each pair has a trigger; the order they are found in does not matter, they are sorted.
  for (Body* body : st.triggers) {
    for (physics::Partner& partner : body->partners) {
      Body* other = partner.body;
      // A pair of triggers is listed on both sides, and looked at on the first one's.
      if (other->trigger && other->order < body->order) continue;
      // A tag may have changed since they were paired.
      if (!physics::TagsLetPair(*body, *other)) continue;
      // The exact test runs again only once one of the two moved or changed shape.
      if (partner.testedAt == 0 || std::max(body->movedAt, other->movedAt) > partner.testedAt) {
        // Tested in the order Bullet's pair cache kept them, the proxy made first first, so a
        // borderline verdict comes out as it always did.
        btCollisionObject* a = &body->bt;
        btCollisionObject* b = &other->bt;
        if (a->getBroadphaseHandle()->m_uniqueId > b->getBroadphaseHandle()->m_uniqueId) {
          std::swap(a, b);
        }
        physics::PairOverlap overlap;
        st.world.contactPairTest(a, b, overlap);
        partner.overlapping = overlap.overlapping;
        partner.testedAt = std::max<std::uint64_t>(st.moveCount, 1);
      }
      if (!partner.overlapping) continue;
      Body* low = body;
      Body* high = other;
      if (high->order < low->order) std::swap(low, high);
      now.push_back(Overlap{PairKey(low->order, high->order), low, high});
    }
  }
  std::sort(now.begin(), now.end());

  // Handlers may switch off or destroy colliders: the bodies held here stay until the end.
  ++st.stepsUnderWay;
  struct StepDone {
    physics::PhysicsState& st;
    ~StepDone() {
      if (--st.stepsUnderWay == 0) st.unregisteredInStep.clear();
    }
  } stepDone{st};
  auto refOf = [](const Body* body) { return body->registered ? body->ref : Ref<Collider>(); };

  // Exits first, so something passing from one volume into the next leaves before it enters.
  // Both lists are in key order.
  std::vector<PairKey> gone;
  auto next = now.begin();
  for (const auto& [key, unused] : st.touching) {
    while (next != now.end() && next->key < key) ++next;
    if (next == now.end() || next->key != key) gone.push_back(key);
  }
  for (const PairKey& key : gone) {
    auto it = st.touching.find(key);
    if (it == st.touching.end()) continue;  // ended by a handler already
    const physics::PairState told = it->second;
    st.touching.erase(it);
    ++st.touchingErased;
    --told.low->touchingPairs;
    --told.high->touchingPairs;
    physics::DeliverExit(st, refOf(told.low), refOf(told.high), told, nullptr);
  }

  // Pairs are taken in key order, so each one's place in `touching` is found from the last.
  auto hint = st.touching.begin();
  std::uint64_t hintErased = st.touchingErased;
  for (const Overlap& overlap : now) {
    Ref<Collider> low = refOf(overlap.low);
    Ref<Collider> high = refOf(overlap.high);
    if (!low || !high) continue;  // switched off by a handler this step
    const PairKey key = overlap.key;
    if (hintErased != st.touchingErased) {
      hint = st.touching.lower_bound(key);
      hintErased = st.touchingErased;
    }
    const std::size_t before = st.touching.size();
    const auto found =
        st.touching.try_emplace(hint, key, physics::PairState{0, 0, overlap.low, overlap.high});
    const bool entering = st.touching.size() != before;
    if (entering) {
      ++overlap.low->touchingPairs;
      ++overlap.high->touchingPairs;
    }
    hint = std::next(found);
    const auto event = entering ? physics::TriggerEvent::Enter : physics::TriggerEvent::Stay;
    physics::TouchingEntry entry(st, key, found);
    // Goes on while the pair lasts (a handler may end it), counting who heard Enter.
    auto telling = [&entry, entering](std::size_t physics::PairState::*side) {
      return [&entry, entering, side](std::size_t i) {
        physics::PairState* told = entry.Get();
        if (!told) return false;
        if (entering) told->*side = i + 1;
        return true;
      };
    };
    auto toldAll = [&entry](std::size_t physics::PairState::*side) {
      physics::PairState* told = entry.Get();
      if (!told) return false;
      told->*side = physics::PairState::kAll;
      return true;
    };
    physics::Deliver(st, event, low, high, nullptr, telling(&physics::PairState::lowTold));
    if (!toldAll(&physics::PairState::lowTold)) continue;
    physics::Deliver(st, event, high, low, nullptr, telling(&physics::PairState::highTold));
    toldAll(&physics::PairState::highTold);
  }
}

namespace {

// How far a ray needs to go to leave everything behind: rays of unbounded length lose precision.
float RayLength(const btBroadphaseInterface& broadphase, const glm::vec3& origin,
                float maxDistance) {
  btVector3 lo, hi;
  broadphase.getBroadphaseAabb(lo, hi);
  float farthest = 0.0f;
  for (int i = 0; i < 8; ++i) {
    const glm::vec3 corner((i & 1) ? hi.x() : lo.x(), (i & 2) ? hi.y() : lo.y(),
                           (i & 4) ? hi.z() : lo.z());
    farthest = std::max(farthest, glm::length(corner - origin));
  }
  return std::min(maxDistance, farthest + 1.0f);
}

}  // namespace

namespace {

RaycastHit MakeHit(const Body& body, const physics::RayHit& hit, const glm::vec3& origin,
                   const glm::vec3& dir) {
  RaycastHit h;
  h.collider = body.collider;
  h.gameObject = body.object;
  h.distance = hit.distance;
  h.point = origin + dir * hit.distance;
  h.normal = hit.normal;
  return h;
}

// Calls `each(body, hit)` for every body the ray (`dir` of unit length) hits within maxDistance,
// each once.
template <class Each>
void ForEachRayHit(physics::PhysicsState& st, const glm::vec3& origin, const glm::vec3& dir,
                   float maxDistance, bool hitTriggers, Each&& each) {
  const float length = RayLength(st.broadphase, origin, maxDistance);
  const btVector3 from = physics::ToBt(origin);
  const btVector3 to = physics::ToBt(origin + dir * length);
  physics::RayCandidates candidates(
      from, to, physics::kSolidGroup | (hitTriggers ? physics::kTriggerGroup : 0), st.rayScratch);
  st.broadphase.rayTest(from, to, candidates);
  std::sort(candidates.bodies.begin(), candidates.bodies.end());
  candidates.bodies.erase(std::unique(candidates.bodies.begin(), candidates.bodies.end()),
                          candidates.bodies.end());
  for (const Body* body : candidates.bodies) {
    std::optional<physics::RayHit> hit = physics::RayBody(origin, dir, *body);
    if (hit && hit->distance <= maxDistance) each(*body, *hit);
  }
}

}  // namespace

std::vector<RaycastHit> PhysicsWorld::RaycastAll(const glm::vec3& origin,
                                                 const glm::vec3& direction, float maxDistance,
                                                 bool hitTriggers) {
  std::vector<RaycastHit> out;
  const float dirLength = glm::length(direction);
  if (!(dirLength > 0.0f) || !(maxDistance > 0.0f) || state_->bodies.empty()) return out;
  AutoSync();
  const glm::vec3 dir = direction / dirLength;
  std::vector<std::pair<const Body*, physics::RayHit>> hits;
  ForEachRayHit(
      *state_, origin, dir, maxDistance, hitTriggers,
      [&hits](const Body& body, const physics::RayHit& hit) { hits.emplace_back(&body, hit); });
  // Nearest first; ties go to the collider switched on first.
  std::sort(hits.begin(), hits.end(), [](const auto& a, const auto& b) {
    if (a.second.distance != b.second.distance) return a.second.distance < b.second.distance;
    return a.first->order < b.first->order;
  });
  out.reserve(hits.size());
  for (const auto& [body, hit] : hits) out.push_back(MakeHit(*body, hit, origin, dir));
  return out;
}

std::optional<RaycastHit> PhysicsWorld::Raycast(const glm::vec3& origin, const glm::vec3& direction,
                                                float maxDistance, bool hitTriggers) {
  const float dirLength = glm::length(direction);
  if (!(dirLength > 0.0f) || !(maxDistance > 0.0f) || state_->bodies.empty()) {
    return std::nullopt;
  }
  AutoSync();
  const glm::vec3 dir = direction / dirLength;
  // What RaycastAll would list first, without listing the rest.
  const Body* best = nullptr;
  physics::RayHit bestHit{};
  ForEachRayHit(*state_, origin, dir, maxDistance, hitTriggers,
                [&](const Body& body, const physics::RayHit& hit) {
                  if (best && (hit.distance > bestHit.distance ||
                               (hit.distance == bestHit.distance && body.order > best->order))) {
                    return;
                  }
                  best = &body;
                  bestHit = hit;
                });
  if (!best) return std::nullopt;
  return MakeHit(*best, bestHit, origin, dir);
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(const glm::vec3& center, float radius,
                                                   bool hitTriggers) {
  std::vector<Collider*> out;
  if (!(radius > 0.0f) || state_->bodies.empty()) return out;
  AutoSync();
  auto& st = *state_;
  btSphereShape sphere(radius);
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), physics::ToBt(center)));

  physics::OverlapCollector collector;
  collector.probe = &probe;
  collector.m_collisionFilterGroup = physics::kQueryGroup;
  collector.m_collisionFilterMask =
      physics::kSolidGroup | (hitTriggers ? physics::kTriggerGroup : 0);
  st.world.contactTest(&probe, collector);

  std::vector<const Body*> bodies = collector.bodies;
  std::sort(bodies.begin(), bodies.end(),
            [](const Body* a, const Body* b) { return a->order < b->order; });
  bodies.erase(std::unique(bodies.begin(), bodies.end()), bodies.end());
  for (const Body* b : bodies) out.push_back(b->collider);
  return out;
}

}  // namespace lw
