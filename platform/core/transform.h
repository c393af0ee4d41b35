#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace lw {

class SceneObject;

// Axes: +X right, +Y up, +Z forward. Euler angles are degrees, applied Z, then X, then Y, so
// (0, 90, 0) turns forward (0, 0, 1) to the right (1, 0, 0) and (90, 0, 0) looks straight down.
glm::quat QuaternionFromEuler(const glm::vec3& degrees);
// The Euler angles of a rotation, each in [0, 360).
glm::vec3 EulerFromQuaternion(const glm::quat& rotation);

// Placement of a scene object: local position, rotation and scale relative to its parent, and
// the ordered list of its children.
class Transform {
 public:
  explicit Transform(SceneObject& owner) : owner_(owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  SceneObject& gameObject() const { return owner_; }

  const glm::vec3& localPosition() const { return localPosition_; }
  void SetLocalPosition(const glm::vec3& p) {
    if (p == localPosition_) return;
    localPosition_ = p;
    Moved();
  }
  const glm::quat& localRotation() const { return localRotation_; }
  void SetLocalRotation(const glm::quat& q) { AssignRotation(glm::normalize(q)); }
  const glm::vec3& localScale() const { return localScale_; }
  void SetLocalScale(const glm::vec3& s) {
    if (s == localScale_) return;
    localScale_ = s;
    Moved();
  }
  glm::vec3 localEulerAngles() const { return EulerFromQuaternion(localRotation_); }
  void SetLocalEulerAngles(const glm::vec3& degrees) {
    AssignRotation(QuaternionFromEuler(degrees));
  }

  glm::vec3 position() const;
  void SetPosition(const glm::vec3& world);
  glm::quat rotation() const;
  void SetRotation(const glm::quat& world);
  glm::vec3 eulerAngles() const { return EulerFromQuaternion(rotation()); }
  void SetEulerAngles(const glm::vec3& degrees) { SetRotation(QuaternionFromEuler(degrees)); }
  // World scale, ignoring any shear from rotated, non-uniformly scaled parents.
  glm::vec3 lossyScale() const;

  glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
  glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }
  glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }

  glm::mat4 localToWorldMatrix() const;
  glm::mat4 worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }
  glm::vec3 TransformPoint(const glm::vec3& local) const;
  glm::vec3 InverseTransformPoint(const glm::vec3& world) const;
  glm::vec3 TransformDirection(const glm::vec3& local) const { return rotation() * local; }
  glm::vec3 InverseTransformDirection(const glm::vec3& world) const {
    return glm::inverse(rotation()) * world;
  }

  // Moves by `offset`, in the object's own axes when `selfSpace`, else in world axes.
  void Translate(const glm::vec3& offset, bool selfSpace = true);
  // Rotates by Euler degrees, about the object's own axes when `selfSpace`, else world axes.
  void Rotate(const glm::vec3& degrees, bool selfSpace = true);
  // Turns so that forward points at `target`.
  void LookAt(const glm::vec3& target, const glm::vec3& worldUp = glm::vec3(0, 1, 0));

  Transform* parent() const { return parent_; }
  // Moves this object under `parent` (or to the root of its scene when null). With
  // `worldPositionStays` the object keeps its world placement, else its local one.
  // Refuses (and logs) a parent that is this object or one of its descendants.
  bool SetParent(Transform* parent, bool worldPositionStays = true);
  Transform* root();
  bool IsChildOf(const Transform& ancestor) const;

  std::size_t childCount() const { return children_.size(); }
  // The child at `index`, or null (with no log) when out of range.
  Transform* GetChild(std::size_t index) const;
  const std::vector<Transform*>& children() const { return children_; }
  // Finds a descendant by a path of names separated by '/', e.g. "Panel/Button".
  Transform* Find(std::string_view path) const;
  std::size_t GetSiblingIndex() const;
  void SetSiblingIndex(std::size_t index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();

 private:
  friend class SceneObject;
  friend class World;

  void AssignRotation(const glm::quat& q) {
    if (q == localRotation_) return;
    localRotation_ = q;
    Moved();
  }
  // Puts this transform in its world's list of moved transforms (once per list), so whoever
  // follows placement (the physics) looks at moved subtrees only.
  void Moved();

  SceneObject& owner_;
  std::uint32_t movedEpoch_ = 0;  // the world's move epoch when this was last listed
  glm::vec3 localPosition_{0.0f};
  glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 localScale_{1.0f};
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
};

}  // namespace lw
