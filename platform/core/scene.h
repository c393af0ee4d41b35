#pragma once

#include <string>
#include <utility>
#include <vector>

namespace lw {

class SceneObject;

// A loaded scene: its name, build index and root objects in order. The world owns the objects.
class Scene {
 public:
  Scene(std::string name, int buildIndex) : name_(std::move(name)), buildIndex_(buildIndex) {}
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& name() const { return name_; }
  // Index in the build list; -1 for scenes not in it (the persistent scene).
  int buildIndex() const { return buildIndex_; }
  const std::vector<SceneObject*>& rootObjects() const { return roots_; }
  bool persistent() const { return persistent_; }

 private:
  friend class World;
  friend class SceneManager;
  friend class Transform;
  std::string name_;
  int buildIndex_;
  bool persistent_ = false;
  std::vector<SceneObject*> roots_;
};

}  // namespace lw
