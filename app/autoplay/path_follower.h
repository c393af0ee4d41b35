#pragma once

// Walks a path of corners (from the navigation mesh): tells the bot which point to head for
// from where it stands, passes corners as it reaches them, and notices when the walker makes no
// headway (a crate, a closed door, another body in the way).

#include <vector>

#include <glm/glm.hpp>

namespace lw::autoplay {

class PathFollower {
 public:
  static constexpr float kCornerRadius = 0.6f;   // a corner this close (across) is passed
  static constexpr float kStuckSeconds = 2.0f;   // no headway this long: stuck
  static constexpr float kHeadwayMetres = 0.3f;  // what counts as headway

  // Starts a new path; `arriveRadius` is how close to the last corner counts as there.
  void Follow(std::vector<glm::vec3> corners, float arriveRadius);
  void Clear();

  bool hasPath() const { return next_ < corners_.size(); }
  bool arrived() const { return arrived_; }
  bool stuck() const { return stuck_; }
  const std::vector<glm::vec3>& corners() const { return corners_; }
  // The corner being walked to; the last one once arrived. Only valid with a path given.
  glm::vec3 nextCorner() const;
  // Distance left along the path from `position`, across (heights ignored).
  float Remaining(const glm::vec3& position) const;

  // Moves on past the corners `position` has reached and updates the stuck watch; `dt` is the
  // game time since the last call.
  void Advance(const glm::vec3& position, float dt);

 private:
  std::vector<glm::vec3> corners_;
  std::size_t next_ = 0;
  float arriveRadius_ = 1.0f;
  bool arrived_ = false;
  bool stuck_ = false;
  float bestDistance_ = 0.0f;  // closest yet to the current corner
  float sinceHeadway_ = 0.0f;
};

// Distance across the ground, heights ignored.
float FlatDistance(const glm::vec3& a, const glm::vec3& b);

}  // namespace lw::autoplay
