/*
 * Holds one full-screen advert at a time and ends it through Finish, run as a scheduler task
 * either when its time is up or after an early close. The mutex guards the state, and each opening
 * takes a new number from show_, by which a late task can tell that its advert has been replaced.
 */
#include "platform/services/ad_screen.h"

#include <algorithm>
#include <utility>

namespace lw::services {

AdScreen::AdScreen(TaskScheduler& scheduler) : scheduler_(scheduler) {}

AdScreen::~AdScreen() {
  // The scheduled tasks capture this, so they are cancelled before the members go.
  scheduler_.CancelOwner(this);
}

bool AdScreen::Open(const Request& request, Ended ended) {
  std::uint64_t show = 0;
  {
    std::lock_guard lock(mutex_);
    if (current_) return false;
    current_ = request;
    ended_ = std::move(ended);
    openedAt_ = scheduler_.Now();
    closing_ = false;
    show = ++show_;
  }
  const bool watched = request.userWatchesToEnd;
  const auto task = scheduler_.Schedule(
      request.closeAfterSeconds, [this, show, watched] { Finish(show, watched); }, this);
  std::lock_guard lock(mutex_);
  // The lock was released while scheduling, so a later advert may be up by now; its timer id must
  // not be overwritten.
  if (show_ == show) closeTask_ = task;
  return true;
}

std::optional<ShowingAd> AdScreen::Current() const {
  const double now = scheduler_.Now();
  std::lock_guard lock(mutex_);
  // A closing advert already counts as gone here, while Open keeps refusing until Finish has run.
  if (!current_ || closing_) return std::nullopt;
  ShowingAd out;
  out.network = current_->network;
  out.format = current_->format;
  out.unitId = current_->unitId;
  const double elapsed = now - openedAt_;
  out.secondsLeft = std::max(0.0, current_->closeAfterSeconds - elapsed);
  out.canCloseEarly = elapsed >= current_->closeButtonAfterSeconds;
  out.rewarded = current_->rewarded;
  return out;
}

bool AdScreen::CloseEarly() {
  const double now = scheduler_.Now();
  std::uint64_t show = 0;
  TaskScheduler::TaskId timer = 0;
  {
    std::lock_guard lock(mutex_);
    if (!current_ || closing_) return false;
    if (now - openedAt_ < current_->closeButtonAfterSeconds) return false;
    closing_ = true;
    show = show_;
    timer = closeTask_;
  }
  scheduler_.Cancel(timer);
  // The close is handled on the worker, as the advert's own thread would.
  scheduler_.Schedule(
      0.0, [this, show] { Finish(show, false); }, this);
  return true;
}

void AdScreen::Finish(std::uint64_t show, bool watchedToEnd) {
  Ended ended;
  {
    std::lock_guard lock(mutex_);
    // If the timer was already running when CloseEarly cancelled it, two calls can arrive; the
    // first ends the advert and the second stops here.
    if (!current_ || show != show_) return;
    current_.reset();
    closing_ = false;
    closeTask_ = 0;
    ended = std::move(ended_);
    ended_ = nullptr;
  }
  // Called outside the lock, so the callback can open the next advert without deadlocking.
  if (ended) ended(watchedToEnd);
}

}  // namespace lw::services

namespace lw::services {

void AdScreen::Clear() {
  // Declared before the lock so that it is destroyed after the unlock: releasing the callback may
  // destroy objects it holds.
  Ended dropped;
  std::lock_guard lock(mutex_);
  current_.reset();
  closing_ = false;
  dropped = std::move(ended_);
  ended_ = nullptr;
}

}  // namespace lw::services
