/*
 * Works out world placement by walking up the parent chain on request, with nothing cached, so a
 * deeply nested transform costs more to ask than a root. The world-space setters convert through
 * the parent into local values and end in the local setters, which report the move to the world. A
 * new parent is set by the world, which also updates scene and activity, while sibling order is
 * changed here in the parent's or the scene's list.
 */
#include "platform/core/transform.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"

namespace lw {

glm::quat QuaternionFromEuler(const glm::vec3& d) {
  const glm::vec3 r = glm::radians(d);
  const glm::quat qx = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
  const glm::quat qy = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
  const glm::quat qz = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
  // Quaternion products act from right to left, which gives the order Z, X, Y.
  return glm::normalize(qy * qx * qz);
}

glm::vec3 EulerFromQuaternion(const glm::quat& q) {
  // R = Ry * Rx * Rz; glm matrices are indexed [column][row].
  const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  // The element is -sin(x). Rounding can push it just past 1, where asin would return NaN, hence
  // the clamp.
  const float sx = std::clamp(-m[2][1], -1.0f, 1.0f);
  float x = std::asin(sx);
  float y = 0.0f;
  float z = 0.0f;
  // Both atan2 pairs below share a factor cos(x), which fades to nothing near 90 degrees; the
  // limit is met at a pitch of about 89.7.
  if (std::fabs(sx) < 0.99999f) {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    // Looking straight up or down: the roll folds into the yaw.
    y = std::atan2(-m[0][2], m[0][0]);
  }
  glm::vec3 deg = glm::degrees(glm::vec3(x, y, z));
  // Wraps into [0, 360): -90 becomes 270. A tiny negative such as -0.00001 would wrap to just
  // under 360, so the last test turns it into 0.
  for (int i = 0; i < 3; ++i) {
    deg[i] = std::fmod(deg[i], 360.0f);
    if (deg[i] < 0.0f) deg[i] += 360.0f;
    if (deg[i] >= 359.9999f) deg[i] = 0.0f;
  }
  return deg;
}

void Transform::Moved() {
  World& world = owner_.world();
  // The world starts a new epoch when its list is taken, so an equal epoch means this transform is
  // already listed.
  if (movedEpoch_ == world.moveEpoch_) return;
  movedEpoch_ = world.moveEpoch_;
  if (world.trackMoves_) world.movedTransforms_.emplace_back(&owner_);
}

glm::mat4 Transform::localToWorldMatrix() const {
  // The rightmost factor acts first: with scale 2 and position (5, 0, 0), the local point (1, 0,
  // 0) becomes (2, 0, 0), then (7, 0, 0).
  glm::mat4 local = glm::translate(glm::mat4(1.0f), localPosition_) *
                    glm::mat4_cast(localRotation_) * glm::scale(glm::mat4(1.0f), localScale_);
  return parent_ ? parent_->localToWorldMatrix() * local : local;
}

glm::vec3 Transform::position() const {
  return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_;
}

void Transform::SetPosition(const glm::vec3& world) {
  SetLocalPosition(parent_ ? parent_->InverseTransformPoint(world) : world);
}

glm::quat Transform::rotation() const {
  return parent_ ? parent_->rotation() * localRotation_ : localRotation_;
}

void Transform::SetRotation(const glm::quat& world) {
  // World rotation is parent times local, so the parent's inverse on the left leaves the local
  // part.
  AssignRotation(glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * world : world));
}

glm::vec3 Transform::lossyScale() const {
  return parent_ ? parent_->lossyScale() * localScale_ : localScale_;
}

glm::vec3 Transform::TransformPoint(const glm::vec3& local) const {
  return glm::vec3(localToWorldMatrix() * glm::vec4(local, 1.0f));
}

glm::vec3 Transform::InverseTransformPoint(const glm::vec3& world) const {
  return glm::vec3(worldToLocalMatrix() * glm::vec4(world, 1.0f));
}

void Transform::Translate(const glm::vec3& offset, bool selfSpace) {
  // TransformDirection rotates without scaling, so an offset of length 1 moves one world unit even
  // on a scaled object.
  SetPosition(position() + (selfSpace ? TransformDirection(offset) : offset));
}

void Transform::Rotate(const glm::vec3& degrees, bool selfSpace) {
  const glm::quat delta = QuaternionFromEuler(degrees);
  if (selfSpace) {
    // A factor on the right turns about the object's own axes, one on the left about the world's.
    SetLocalRotation(localRotation_ * delta);
  } else {
    SetRotation(delta * rotation());
  }
}

void Transform::LookAt(const glm::vec3& target, const glm::vec3& worldUp) {
  glm::vec3 dir = target - position();
  // A target at the object's own position gives no direction, so the rotation is kept.
  if (glm::length(dir) < 1e-6f) return;
  dir = glm::normalize(dir);
  glm::vec3 up = worldUp;
  // An up vector nearly parallel to the view would make the cross product vanish. With the default
  // up this happens within about 0.8 degrees of vertical.
  if (std::fabs(glm::dot(dir, glm::normalize(up))) > 0.9999f) up = glm::vec3(0, 0, 1);
  // Build the basis so that +Z is forward and +Y up.
  const glm::vec3 right = glm::normalize(glm::cross(up, dir));
  const glm::vec3 newUp = glm::cross(dir, right);
  SetRotation(glm::quat_cast(glm::mat3(right, newUp, dir)));
}

bool Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == this || (parent && parent->IsChildOf(*this))) {
    Log::Error("'" + owner_.name() + "' cannot be placed under itself or one of its children");
    return false;
  }
  // Comes before Reparent, so asking for the current parent keeps the sibling order.
  if (parent == parent_) return true;
  if (owner_.IsDestroyed() || (parent && parent->gameObject().IsDestroyed())) return false;
  owner_.world().Reparent(*this, parent, worldPositionStays);
  return true;
}

Transform* Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return t;
}

bool Transform::IsChildOf(const Transform& ancestor) const {
  for (const Transform* t = this; t; t = t->parent_) {
    // The walk starts at this transform, so it counts as a child of itself.
    if (t == &ancestor) return true;
  }
  return false;
}

Transform* Transform::GetChild(std::size_t index) const {
  return index < children_.size() ? children_[index] : nullptr;
}

Transform* Transform::Find(std::string_view path) const {
  const Transform* current = this;
  while (!path.empty()) {
    auto slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    const Transform* next = nullptr;
    // The first child with the name wins and there is no going back: with two children named
    // "Panel", "Panel/Button" looks in the first alone. Inactive children match too, and an empty
    // path gives this transform.
    for (const Transform* c : current->children_) {
      if (c->owner_.name() == part) {
        next = c;
        break;
      }
    }
    if (!next) return nullptr;
    current = next;
  }
  return const_cast<Transform*>(current);
}

std::size_t Transform::GetSiblingIndex() const {
  const std::vector<Transform*>* siblings = parent_ ? &parent_->children_ : nullptr;
  if (siblings) {
    auto it = std::find(siblings->begin(), siblings->end(), this);
    return static_cast<std::size_t>(it - siblings->begin());
  }
  if (Scene* s = owner_.scene()) {
    const auto& roots = s->rootObjects();
    auto it = std::find(roots.begin(), roots.end(), &owner_);
    return static_cast<std::size_t>(it - roots.begin());
  }
  return 0;
}

namespace {
template <class T>
void MoveTo(std::vector<T>& list, T item, std::size_t index) {
  // The index counts places after the item is taken out: moving A to 1 in [A, B, C] gives [B, A,
  // C]. A larger index is cut to the end.
  auto it = std::find(list.begin(), list.end(), item);
  if (it == list.end()) return;
  list.erase(it);
  index = std::min(index, list.size());
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(index), item);
}
}  // namespace

void Transform::SetSiblingIndex(std::size_t index) {
  if (parent_) {
    MoveTo(parent_->children_, this, index);
  } else if (Scene* s = owner_.scene()) {
    MoveTo(s->roots_, &owner_, index);
  }
  owner_.world().HierarchyChanged();
}

void Transform::SetAsLastSibling() {
  // The largest index, which MoveTo cuts to the end of the list.
  SetSiblingIndex(static_cast<std::size_t>(-1));
}

}  // namespace lw
