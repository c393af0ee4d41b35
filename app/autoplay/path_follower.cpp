/*
 * Steps an index along a list of corners as the walker's position comes within reach of them.
 * Follow loads the path and Advance then needs calling each frame. Arriving moves the index past
 * the end, which makes hasPath false while the corners stay for nextCorner.
 */
#include "app/autoplay/path_follower.h"

#include <utility>

namespace lw::autoplay {

float FlatDistance(const glm::vec3& a, const glm::vec3& b) {
  return glm::length(glm::vec2(a.x - b.x, a.z - b.z));
}

void PathFollower::Follow(std::vector<glm::vec3> corners, float arriveRadius) {
  corners_ = std::move(corners);
  // The first corner is where the walker stands.
  next_ = corners_.size() > 1 ? 1 : 0;
  arriveRadius_ = arriveRadius;
  arrived_ = corners_.empty();
  stuck_ = false;
  bestDistance_ = 1e9f;
  sinceHeadway_ = 0.0f;
}

void PathFollower::Clear() {
  corners_.clear();
  next_ = 0;
  // With no path and no arrival, MissionPlan::WalkTo plans again on its next call.
  arrived_ = false;
  stuck_ = false;
}

glm::vec3 PathFollower::nextCorner() const {
  if (corners_.empty()) return glm::vec3(0.0f);
  return corners_[next_ < corners_.size() ? next_ : corners_.size() - 1];
}

float PathFollower::Remaining(const glm::vec3& position) const {
  if (!hasPath()) return 0.0f;
  float total = FlatDistance(position, corners_[next_]);
  for (std::size_t i = next_ + 1; i < corners_.size(); ++i)
    total += FlatDistance(corners_[i - 1], corners_[i]);
  return total;
}

void PathFollower::Advance(const glm::vec3& position, float dt) {
  if (!hasPath()) return;
  // Pass every corner already reached; the last one needs only the arrival radius.
  while (hasPath()) {
    const bool last = next_ + 1 == corners_.size();
    const float reach = last ? arriveRadius_ : kCornerRadius;
    if (FlatDistance(position, corners_[next_]) > reach) break;
    if (last) {
      arrived_ = true;
      next_ = corners_.size();
      return;
    }
    ++next_;
    bestDistance_ = 1e9f;
    sinceHeadway_ = 0.0f;
  }
  const float distance = FlatDistance(position, corners_[next_]);
  // The best distance only drops after a full 0.3 m gain, so slow creeping adds up: from a best of
  // 5.0, the timer runs until the walker is nearer than 4.7, and at 2 s it counts as stuck.
  if (distance < bestDistance_ - kHeadwayMetres || bestDistance_ > 1e8f) {
    bestDistance_ = distance;
    sinceHeadway_ = 0.0f;
    stuck_ = false;
  } else {
    sinceHeadway_ += dt;
    stuck_ = sinceHeadway_ >= kStuckSeconds;
  }
}

}  // namespace lw::autoplay
