#pragma once

// Shared between the physics sources only: Bullet stays out of the public headers.

#include <btBulletCollisionCommon.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/ref.h"
#include "platform/physics/colliders.h"

namespace lw {

class SceneObject;
class World;

namespace physics {

// Broadphase filter bits, for queries: each carries its own bit and picks what it may hit.
inline constexpr int kSolidGroup = 1;
inline constexpr int kTriggerGroup = 2;
inline constexpr int kQueryGroup = 4;

// Shapes must sink this far into each other to overlap: resting on or touching is not enough,
// and float noise there would make pairs flicker.
inline constexpr float kOverlapSlop = 1e-3f;

// How far a body's pairing box reaches past its bounds: a body moving inside it keeps the pairs
// it has, and is paired again only once it leaves. Long shapes get more (a turning camera view's
// far end sweeps quickly), up to a metre.
inline constexpr float kPairMargin = 0.1f;
inline constexpr float kPairMarginPerLength = 0.05f;
inline constexpr float kMaxPairMargin = 1.0f;
// The pairing box for bounds.
btDbvtVolume PairBoxOf(const btVector3& boundsMin, const btVector3& boundsMax);

inline btVector3 ToBt(const glm::vec3& v) {
  return btVector3(v.x, v.y, v.z);
}
inline glm::vec3 ToGlm(const btVector3& v) {
  return glm::vec3(v.x(), v.y(), v.z());
}
inline btQuaternion ToBt(const glm::quat& q) {
  return btQuaternion(q.x, q.y, q.z, q.w);
}

// What a collider looks like in world units once scale is applied. Shapes are rebuilt only when
// this changes.
struct ShapeSize {
  ColliderShape kind = ColliderShape::Box;
  glm::vec3 halfExtents{0.0f};  // box
  float radius = 0.0f;          // sphere, capsule
  float halfLength = 0.0f;      // capsule: half the straight part
  int axis = 1;                 // capsule
  bool operator==(const ShapeSize&) const = default;
};

// A character controller's capsule always stands upright.
ShapeSize ScaledSize(const Collider& collider, const glm::vec3& lossyScale, bool character);
std::unique_ptr<btConvexShape> MakeShape(const ShapeSize& size);

// A collider's own settings, as last seen: the physics step notices a change by comparing.
struct ColliderFields {
  bool isTrigger = false;
  glm::vec3 center{0.0f};
  glm::vec3 size{0.0f};  // box
  float radius = 0.0f;   // sphere, capsule
  float height = 0.0f;   // capsule
  int direction = 0;     // capsule
  std::string pairsWithTag;
  bool operator==(const ColliderFields&) const = default;
};
ColliderFields FieldsOf(const Collider& collider);
// Whether `fields` still describe the collider, without copying anything.
bool FieldsMatch(const ColliderFields& fields, const Collider& collider);

struct Body;

// A body whose pairing box meets another's, and, on the side that lists the pair in the step
// (the trigger; of two triggers, the one switched on first), the exact test's verdict on it,
// good while neither body moves.
struct Partner {
  Body* body = nullptr;
  bool overlapping = false;
  std::uint64_t testedAt = 0;  // the state's move count when tested; 0 for not yet
};

struct Body {
  Collider* collider = nullptr;
  Ref<Collider> ref;
  SceneObject* object = nullptr;
  std::uint64_t order = 0;
  bool character = false;  // a CharacterController: always an upright solid capsule
  bool trigger = false;
  btCollisionObject bt;
  std::unique_ptr<btConvexShape> shape;
  ShapeSize size;
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  ColliderFields fields;
  std::uint64_t movedAt = 0;       // the state's move count when it last moved or changed shape
  std::uint64_t syncedInTake = 0;  // the last batch of moved transforms that synced it
  std::uint32_t node = 0;          // its object's entry in PhysicsState::nodes
  bool inWorld = false;
  // Trigger pairing: its place in the state's trigger or solid tree (while in the world), the
  // box it has there, and the bodies whose boxes meet it that it may pair with.
  btDbvtNode* pairLeaf = nullptr;
  btDbvtVolume pairBox;
  std::vector<Partner> partners;
  bool repairQueued = false;
  bool registered = true;  // false once unregistered (it may outlive that until the step ends)
  std::uint32_t touchingPairs = 0;  // its pairs in PhysicsState::touching
  std::size_t listed = 0;           // its place in PhysicsState::inOrder
  std::size_t triggerSlot = 0;      // its place in PhysicsState::triggers, while it is there
  // Its pairsWithTag as the state's one copy of that tag (null for none): a filter is compared
  // by its id, and only a set one reads the other object's tag.
  std::uint32_t wantsTag = 0;
  const std::string* wantedTag = nullptr;
};

// What the physics knows of one scene object, found through the object's physics slot: its own
// bodies and, once it has moved, the bodies of its whole subtree, gathered again only when the
// hierarchy or the set of bodies has changed since.
struct ObjectNode {
  // What each sync of a moved object reads comes first.
  const SceneObject* owner = nullptr;  // null while the entry is free
  std::uint64_t subtreeHierarchy = 0;  // the world's hierarchy version it was gathered at
  std::uint64_t subtreeBodies = 0;     // the state's body version it was gathered at (0: never)
  std::vector<Body*> subtree;
  std::vector<Body*> own;
  Ref<SceneObject> object;  // tells when the entry can be given to another object
};

// A pair of bodies, lower registration order first.
using PairKey = std::pair<std::uint64_t, std::uint64_t>;

// How many components of each side's object have heard Enter, in the object's component order.
// Only a handler ending the pair mid-delivery leaves a side part told; Exit goes to exactly those.
// The two bodies are registered for as long as the pair is listed.
struct PairState {
  static constexpr std::size_t kAll = static_cast<std::size_t>(-1);
  std::size_t lowTold = 0;
  std::size_t highTold = 0;
  Body* low = nullptr;
  Body* high = nullptr;
};

// Whether two colliders' tag filters let them pair (their trigger roles aside).
bool TagsLetPair(const Body& a, const Body& b);
// Whether two bodies may ever report to each other: on different objects, at least one a
// trigger, and their tag filters agree.
bool MayPair(const Body& a, const Body& b);

struct PhysicsState {
  PhysicsState();
  ~PhysicsState();

  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  // Bullet's broadphase serves the queries only: it keeps no pairs. Trigger pairs come from the
  // two trees below, where only what may pair is ever looked for: a moved solid looks among the
  // triggers alone, so solids passing solids cost nothing.
  btNullPairCache noPairs;
  btDbvtBroadphase broadphase{&noPairs};
  btCollisionWorld world{&dispatcher, &broadphase, &config};
  btDbvt triggerTree;
  btDbvt solidTree;
  // The triggers in the world, in no order: the step lists their pairs.
  std::vector<Body*> triggers;
  // Bodies that left their pairing box (or came into the world) since the last step.
  std::vector<Body*> repair;
  btNodeStack treeStack;
  std::vector<const Body*> rayScratch;  // a ray's candidates (rays call no one back)
  // Leaves put in the pairing trees since they were last built whole: inserting one by one (as
  // a scene loads) makes deep trees, so after many the trees are built again.
  std::size_t insertedSinceBuild = 0;

  std::uint64_t nextOrder = 1;
  std::map<std::uint64_t, std::unique_ptr<Body>> bodies;  // by registration order
  // The same in a flat list for the walks each step; those gone leave a null until it is tidied.
  std::vector<Body*> inOrder;
  std::size_t inOrderHoles = 0;
  // Rises whenever a body is added or removed: the subtree lists in `nodes` are then stale.
  std::uint64_t bodiesVersion = 1;
  // Pairs told of Enter and not yet of Exit.
  std::map<PairKey, PairState> touching;
  // Rises with every entry taken out of `touching`: until it does, a found entry stays good.
  std::uint64_t touchingErased = 0;
  // Lists of receivers for the deliveries under way (a handler's own may start another).
  std::vector<std::unique_ptr<std::vector<Ref<Component>>>> receiverLists;
  std::size_t deliveriesUnderWay = 0;
  // Entries for the objects that hold bodies or have moved, by their physics slot; 0 is unused.
  std::vector<ObjectNode> nodes{1};
  std::vector<std::uint32_t> freeNodes;
  std::size_t liveNodesAtSweep = 0;
  std::uint64_t takeCount = 0;  // batches of moved transforms synced
  // The tags colliders filter on, each kept once for as long as the world lasts; id 0 is none.
  std::deque<std::string> tagNames{std::string()};
  std::unordered_map<std::string, std::uint32_t> tagIds;
  std::uint64_t moveCount = 0;
  std::uint64_t stepCount = 0;
  // Bodies unregistered while a step tells of its pairs, freed once it is done: the step holds
  // them by pointer and checks `registered`.
  int stepsUnderWay = 0;
  std::vector<std::unique_ptr<Body>> unregisteredInStep;
  std::vector<Ref<SceneObject>> movedScratch;  // scratch for the world's moved transforms
  // Registered since the last step: their settings are often filled in just after they are
  // added, so queries look at those until the step looks at everyone's.
  std::vector<Ref<Collider>> fresh;

  Body* Find(const Collider& collider) const { return collider.body_; }
  // Gives the body its filter's tag id, interning the tag on first sight.
  void InternWantedTag(Body& body);
  // The entry of an object, made on first use.
  std::uint32_t NodeFor(SceneObject& object);
  // The bodies on `root` and below it.
  const std::vector<Body*>& SubtreeBodies(SceneObject& root, std::uint64_t hierarchyVersion);
  // Brings a body's pose and shape up to date with its transform; true when it moved.
  bool Sync(Body& body);
  void SyncAll();
  // Brings up to date the bodies in the subtrees of transforms moved since the last call.
  void SyncMoved(World& game);
  // Brings up to date the bodies whose collider settings (size, center, trigger...) changed.
  void SyncChangedFields();
  void SyncChangedFields(Body& body);
  void SyncFresh();
  void AddToWorld(Body& body);
  void RemoveFromWorld(Body& body);
  // Moves the body's pairing box along with its bounds, queueing it to be paired again when it
  // leaves the old one.
  void FollowBounds(Body& body);
  // Finds the partners of the queued bodies.
  void Repair();
  void DropPartners(Body& body);
  void TidyInOrder();
};

struct RayHit {
  float distance;
  glm::vec3 normal;
};
// The exact ray test against one body; `dir` of unit length. Starting inside is no hit.
std::optional<RayHit> RayBody(const glm::vec3& origin, const glm::vec3& dir, const Body& body);

// Skips bodies on one object (the mover's own) and, optionally, triggers.
bool Blocks(const Body& body, const SceneObject* ignore);
inline const Body* BodyOf(const btCollisionObject* object) {
  return static_cast<const Body*>(object->getUserPointer());
}

}  // namespace physics
}  // namespace lw
