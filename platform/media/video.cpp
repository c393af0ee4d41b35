/*
 * Turns film files into shared clip descriptions and moves players through them on unscaled time;
 * no picture or sound is decoded here. A clip comes from the cache, from probing the file or from
 * its sidecar, and a player reads its length to know when to end or wrap. Play hands the player to
 * VideoSystem, whose Animation hook advances the tracked players, drops those neither playing nor
 * paused, and then fires the end events.
 */
#include "platform/media/video.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/media/asset_cache.h"
#include "platform/media/probe.h"

namespace lw {

namespace {

// Summed frame times can land a hair short of the length; with this slack, 9.9999995 s of a 10 s
// clip counts as the end.
constexpr double kVideoEndSlack = 1e-6;  // see audio.cpp

detail::AssetCache<VideoClip>& FilmCache() {
  static detail::AssetCache<VideoClip> cache;
  return cache;
}

}  // namespace

VideoClipPtr VideoClip::Load(const std::filesystem::path& file, std::string contentPath) {
  const std::string key = detail::CacheKey(file);
  const detail::AssetStamp stamp = detail::AssetStampOf(file);
  if (auto found = FilmCache().Find(key, stamp)) return found;

  auto clip = std::make_shared<VideoClip>();
  clip->name_ = file.stem().string();
  clip->path_ = std::move(contentPath);
  clip->file_ = file;
  // Stands as the reason when the file does not open, since the probe that would replace it is
  // then skipped.
  std::string why = "cannot open the file";
  FileSource source(file);
  std::optional<FilmInfo> info;
  if (source.isOpen()) info = ProbeTheora(source, why);
  if (info) {
    // A sound track that runs on past the last picture keeps the film going, on its last frame.
    clip->length_ = std::max(info->length, info->soundLength);
    clip->soundLength_ = info->soundLength;
    clip->frameRate_ = info->frameRate;
    clip->frameCount_ = info->frameCount;
    clip->width_ = info->width;
    clip->height_ = info->height;
  } else {
    std::string sidecarWhy;
    // The sidecar gives a length and nothing else, so frame rate, frame count and picture size
    // stay 0.
    if (auto length = ReadSidecarLength(file, sidecarWhy)) {
      clip->length_ = *length;
    } else {
      Log::Warning("Video clip \"" + detail::AssetLabel(clip->path_, file) +
                   "\": cannot tell its length (" + why + "; " + sidecarWhy + "); it ends at once");
    }
  }
  // Cached even when no length was found, so a later load with the same key and stamp can share
  // that clip too.
  FilmCache().Put(key, stamp, clip);
  return clip;
}

// Bypasses the cache and leaves path and file empty. The frame count is rounded: 2.5 s at 30
// frames a second gives 75.
VideoClipPtr VideoClip::Make(std::string name, double lengthSeconds, double frameRate) {
  auto clip = std::make_shared<VideoClip>();
  clip->name_ = std::move(name);
  clip->length_ = std::isfinite(lengthSeconds) && lengthSeconds > 0.0 ? lengthSeconds : 0.0;
  if (std::isfinite(frameRate) && frameRate > 0.0) {
    clip->frameRate_ = frameRate;
    clip->frameCount_ = static_cast<std::uint64_t>(std::llround(clip->length_ * frameRate));
  }
  return clip;
}

// On failure `out` keeps its old value.
bool FieldTraits<VideoClipPtr>::FromJson(VideoClipPtr& out, const Json& in, const FieldContext& ctx,
                                         std::string& error) {
  if (in.is_null()) {
    out.reset();
    return true;
  }
  auto asset = detail::ResolveContentAsset(in, "video", ctx, error);
  if (!asset) return false;
  out = VideoClip::Load(asset->file, asset->path);
  return true;
}

Json FieldTraits<VideoClipPtr>::ToJson(const VideoClipPtr& value) {
  // A clip without a content path, such as one from Make, has nothing to be reloaded from and is
  // written as null.
  if (!value || value->path().empty()) return nullptr;
  return Json{{"video", value->path()}};
}

// --- player -------------------------------------------------------------------------------------

void VideoPlayer::Play() {
  if (!isActiveAndEnabled()) {
    Log::Warning("Cannot play a disabled VideoPlayer on \"" + name() + "\"");
    return;
  }
  if (!clip) {
    Log::Warning("VideoPlayer on \"" + name() + "\" has no clip to play");
    return;
  }
  if (playing_) return;
  // A paused player keeps its time even at the very end; one that ran out starts over.
  if (!paused_ && time_ + kVideoEndSlack >= clip->length()) time_ = 0.0;
  playing_ = true;
  paused_ = false;
  // Advance skips this frame, so the time that passed before the start is not counted.
  startFrame_ = world().clock().frameCount();
  world().GetService<VideoSystem>().Track(*this);
}

void VideoPlayer::Stop() {
  playing_ = false;
  paused_ = false;
  time_ = 0.0;
}

void VideoPlayer::Pause() {
  if (!playing_) return;
  playing_ = false;
  paused_ = true;
}

void VideoPlayer::OnEnable() {
  Stop();
  if (playOnAwake && clip) Play();
}

// Leaves time_ as it is, since OnEnable resets it. The system drops the player from its list on
// its next Advance.
void VideoPlayer::OnDisable() {
  playing_ = false;
  paused_ = false;
}

bool VideoPlayer::Advance(double seconds, std::uint64_t frame) {
  if (!playing_ || frame == startFrame_) return false;
  const double speed = std::isfinite(playbackSpeed) && playbackSpeed > 0.0f ? playbackSpeed : 0.0;
  time_ += seconds * speed;
  const double length = clip ? clip->length() : 0.0;
  // A missing clip has length 0, so it ends here at once.
  if (time_ + kVideoEndSlack < length) return false;
  if (isLooping && length > 0.0) {
    // Takes off whole lengths: 23 s into a 10 s clip becomes 3 s, reported as one end. Within the
    // slack the result falls just below zero, hence the max.
    time_ = std::max(0.0, time_ - length * std::floor((time_ + kVideoEndSlack) / length));
  } else {
    // Stays on the last frame, as a cut-scene that ended does.
    time_ = length;
    playing_ = false;
  }
  return true;
}

// --- system -------------------------------------------------------------------------------------

VideoSystem::VideoSystem(World& world) : world_(world) {
  hook_ = world_.AddHook(FramePhase::Animation, [this] { Advance(); });
}

VideoSystem::~VideoSystem() {
  world_.RemoveHook(hook_);
}

std::vector<VideoPlayer*> VideoSystem::playingPlayers() const {
  std::vector<VideoPlayer*> out;
  for (const Ref<VideoPlayer>& ref : players_) {
    if (VideoPlayer* p = ref.get(); p && p->isPlaying()) out.push_back(p);
  }
  return out;
}

void VideoSystem::Track(VideoPlayer& player) {
  if (player.tracked_) return;
  player.tracked_ = true;
  players_.emplace_back(&player);
}

void VideoSystem::Advance() {
  const double seconds = world_.clock().unscaledDeltaTime();
  const std::uint64_t frame = world_.clock().frameCount();
  std::vector<Ref<VideoPlayer>> ended;
  for (const Ref<VideoPlayer>& ref : players_) {
    if (VideoPlayer* p = ref.get(); p && p->Advance(seconds, frame)) ended.push_back(ref);
  }
  // Paused players stay listed, so resuming adds no second entry. Clearing tracked_ lets a later
  // Play, even from a listener below, list the player again.
  std::erase_if(players_, [](const Ref<VideoPlayer>& ref) {
    VideoPlayer* p = ref.get();
    if (p && (p->playing_ || p->paused_)) return false;
    if (p) p->tracked_ = false;
    return true;
  });
  // Last, as a listener may start, stop, switch off or destroy any player, this one included.
  for (const Ref<VideoPlayer>& ref : ended) {
    if (VideoPlayer* p = ref.get(); p && p->isActiveAndEnabled()) p->loopPointReached.Invoke();
  }
}

}  // namespace lw
