/*
 * Keeps the playback state of audio sources by counting time; it does no mixing itself. Play hands
 * a source to the world's AudioSystem, whose Animation hook moves its time forward and drops it
 * from the list once it has stopped. Each start, one-shots included, goes into a bounded log and
 * on to the start observers. Clips supply the length that decides when a source ends, and loaded
 * ones are shared through one cache.
 */
#include "platform/media/audio.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/media/asset_cache.h"
#include "platform/media/probe.h"

namespace lw {

namespace {

// Float sums of 1/60 s land a hair either side of a whole second; this keeps "the clip ran out"
// on the frame a designer counts.
constexpr double kEndSlack = 1e-6;

// Built on first use and shared by every world in the process.
detail::AssetCache<AudioClip>& ClipCache() {
  static detail::AssetCache<AudioClip> cache;
  return cache;
}

}  // namespace

bool FieldTraits<UnitFloat>::FromJson(UnitFloat& out, const Json& in, const FieldContext& ctx,
                                      std::string& error) {
  float value = 0.0f;
  if (!FieldTraits<float>::FromJson(value, in, ctx, error)) return false;
  out = value;
  return true;
}

// --- clips --------------------------------------------------------------------------------------

AudioClipPtr AudioClip::Load(const std::filesystem::path& file, std::string contentPath) {
  const std::string key = detail::CacheKey(file);
  // Stamped before the file is read: if the file changes during the probe, the entry keeps the
  // older stamp, and the next Load sees a mismatch and reads it again.
  const detail::AssetStamp stamp = detail::AssetStampOf(file);
  if (auto found = ClipCache().Find(key, stamp)) return found;

  auto clip = std::make_shared<AudioClip>();
  clip->name_ = file.stem().string();
  clip->path_ = std::move(contentPath);
  clip->file_ = file;
  // Stands as the reason when the source does not open, since ProbeSound is then not run.
  std::string why = "cannot open the file";
  FileSource source(file);
  std::optional<SoundInfo> info;
  if (source.isOpen()) info = ProbeSound(source, why);
  if (info) {
    clip->length_ = info->length;
    clip->frequency_ = info->sampleRate;
    clip->channels_ = info->channels;
  } else {
    std::string sidecarWhy;
    // The sidecar gives only a length; frequency and channels keep their defaults.
    if (auto length = ReadSidecarLength(file, sidecarWhy)) {
      clip->length_ = *length;
    } else {
      Log::Warning("Audio clip \"" + detail::AssetLabel(clip->path_, file) +
                   "\": cannot tell its length (" + why + "; " + sidecarWhy +
                   "); it plays for 0 s");
    }
  }
  // A clip of unknown length is cached as well, so the warning does not come back while someone
  // holds the clip and its files stay unchanged.
  ClipCache().Put(key, stamp, clip);
  return clip;
}

// Each call makes a new clip outside the cache. A negative, infinite or NaN length becomes 0.
AudioClipPtr AudioClip::Make(std::string name, double lengthSeconds) {
  auto clip = std::make_shared<AudioClip>();
  clip->name_ = std::move(name);
  clip->length_ = std::isfinite(lengthSeconds) && lengthSeconds > 0.0 ? lengthSeconds : 0.0;
  return clip;
}

bool FieldTraits<AudioClipPtr>::FromJson(AudioClipPtr& out, const Json& in, const FieldContext& ctx,
                                         std::string& error) {
  if (in.is_null()) {
    out.reset();
    return true;
  }
  auto asset = detail::ResolveContentAsset(in, "clip", ctx, error);
  if (!asset) return false;
  out = AudioClip::Load(asset->file, asset->path);
  return true;
}

Json FieldTraits<AudioClipPtr>::ToJson(const AudioClipPtr& value) {
  // A clip without a content path, such as one from Make, is written as null and so does not
  // survive a round trip through JSON.
  if (!value || value->path().empty()) return nullptr;
  return Json{{"clip", value->path()}};
}

// --- sources ------------------------------------------------------------------------------------

void AudioSource::Play() {
  if (!isActiveAndEnabled()) {
    Log::Warning("Cannot play a disabled AudioSource on \"" + name() + "\"");
    return;
  }
  if (!clip) {
    Log::Warning("AudioSource on \"" + name() + "\" has no clip to play");
    return;
  }
  playing_ = true;
  paused_ = false;
  time_ = 0.0;
  // Advance skips this frame, so the clip is not charged for time that passed before it began:
  // started in frame 10, it stands at 0 until frame 11.
  startFrame_ = world().clock().frameCount();
  AudioSystem& system = world().GetService<AudioSystem>();
  system.Track(*this);
  system.Record(*this, *clip, volume, false);
}

// The source stays in the system's list until the next Advance drops it; a Play before then reuses
// that entry.
void AudioSource::Stop() {
  playing_ = false;
  paused_ = false;
  time_ = 0.0;
}

void AudioSource::Pause() {
  if (playing_) paused_ = true;
}

void AudioSource::UnPause() {
  if (!playing_ || !paused_) return;
  paused_ = false;
  // The frame of resuming is skipped just as the starting frame is.
  startFrame_ = world().clock().frameCount();
}

void AudioSource::PlayOneShot(const AudioClipPtr& oneShot, float volumeScale) {
  if (!isActiveAndEnabled()) {
    Log::Warning("Cannot play a disabled AudioSource on \"" + name() + "\"");
    return;
  }
  if (!oneShot) {
    Log::Warning("PlayOneShot on \"" + name() + "\" was given no clip");
    return;
  }
  // A one-shot is recorded but not tracked: it leaves the source's time and playing state alone,
  // and Stop does not affect it.
  world().GetService<AudioSystem>().Record(*this, *oneShot, UnitFloat::Clamp(volume * volumeScale),
                                           true);
}

// OnDisable stops the source, so switching it off and on again starts the clip from 0.
void AudioSource::OnEnable() {
  if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() {
  Stop();
}

// Returns whether the system should keep tracking the source; a paused one is kept, with its time
// standing still.
bool AudioSource::Advance(double seconds, std::uint64_t frame) {
  if (!playing_) return false;
  if (paused_ || frame == startFrame_) return true;
  time_ += seconds;
  // With the clip cleared during play the length is 0, so a source that does not loop ends here.
  const double length = clip ? clip->lengthSeconds() : 0.0;
  if (time_ + kEndSlack < length) return true;
  // A loop wraps instead, keeping the overshoot: 2.5 s into a 1 s clip becomes 0.5. At 0.9999999
  // the slack already counts a full turn, and the slightly negative remainder is raised to 0.
  if (!loop) {
    Stop();
    return false;
  }
  // A looping clip of no length plays on, standing at 0.
  time_ =
      length > 0.0 ? std::max(0.0, time_ - length * std::floor((time_ + kEndSlack) / length)) : 0.0;
  return true;
}

// --- listener -----------------------------------------------------------------------------------

float AudioListener::volume() const {
  return world().GetService<AudioSystem>().masterVolume();
}
void AudioListener::SetVolume(float volume) {
  world().GetService<AudioSystem>().SetMasterVolume(volume);
}
bool AudioListener::pause() const {
  return world().GetService<AudioSystem>().paused();
}
void AudioListener::SetPause(bool pause) {
  world().GetService<AudioSystem>().SetPaused(pause);
}

void AudioListener::OnEnable() {
  auto& listeners = world().GetService<AudioSystem>().listeners_;
  for (AudioListener* other : listeners.items()) {
    if (other != this && other->isActiveAndEnabled()) {
      Log::Warning("Two audio listeners are on, on \"" + other->name() + "\" and \"" + name() +
                   "\"; sound is heard from the first");
      break;
    }
  }
  listeners.Add(*this);
}

void AudioListener::OnDisable() {
  // FindService can give null, and then there is no list to leave.
  if (auto* audio = world().FindService<AudioSystem>()) audio->listeners_.Remove(*this);
}

// --- system -------------------------------------------------------------------------------------

AudioSystem::AudioSystem(World& world)
    : world_(world), listeners_(world, ComponentOrder::Creation) {
  // The hook captures this, so the destructor must remove it before the system goes away.
  hook_ = world_.AddHook(FramePhase::Animation, [this] { Advance(); });
}

AudioSystem::~AudioSystem() {
  world_.RemoveHook(hook_);
}

void AudioSystem::SetMasterVolume(float volume) {
  if (!std::isfinite(volume)) {
    Log::Warning("Master volume must be a number from 0 to 1; it stays " +
                 std::to_string(masterVolume_));
    return;
  }
  masterVolume_ = UnitFloat::Clamp(volume);
}

void AudioSystem::ClearPlayed() {
  played_.clear();
  playedCount_ = 0;
}

// Looked up afresh on each call, so when the first listener is switched off the next active one in
// creation order takes over.
AudioListener* AudioSystem::listener() const {
  for (AudioListener* l : listeners_.items()) {
    if (l->isActiveAndEnabled()) return l;
  }
  return nullptr;
}

std::vector<AudioSource*> AudioSystem::playingSources() const {
  std::vector<AudioSource*> out;
  for (const Ref<AudioSource>& ref : sources_) {
    // The list may still hold destroyed or stopped sources until the next Advance, hence both
    // tests.
    if (AudioSource* s = ref.get(); s && s->isPlaying()) out.push_back(s);
  }
  return out;
}

void AudioSystem::Track(AudioSource& source) {
  // A second entry for the same source would advance its time twice a frame.
  if (source.tracked_) return;
  source.tracked_ = true;
  sources_.emplace_back(&source);
}

void AudioSystem::Record(AudioSource& source, const AudioClip& clip, float volume, bool oneShot) {
  played_.push_back(
      {clip.name(), volume, source.mute, oneShot, source.name(), world_.clock().time()});
  // Only the log is bounded; playedCount_ goes on counting starts whose entries have been dropped.
  if (played_.size() > kPlayedLogSize) played_.pop_front();
  ++playedCount_;
  // A copy: an observer may add or remove observers.
  const auto observers = startObservers_;
  // An observer removed during this loop is still called for this start, and one added waits for
  // the next.
  for (const auto& [id, observer] : observers) observer(source, clip, volume, oneShot);
}

std::uint64_t AudioSystem::AddStartObserver(StartObserver observer) {
  const std::uint64_t id = nextObserverId_++;
  startObservers_.emplace_back(id, std::move(observer));
  return id;
}

void AudioSystem::RemoveStartObserver(std::uint64_t id) {
  std::erase_if(startObservers_, [id](const auto& entry) { return entry.first == id; });
}

void AudioSystem::Advance() {
  // A paused system also leaves the list unpruned, so stopped sources stay in it until it resumes.
  if (paused_) return;
  const double seconds = world_.clock().deltaTime();
  const std::uint64_t frame = world_.clock().frameCount();
  // The predicate does the advancing as well as the choosing. Clearing tracked_ on a dropped
  // source lets a later Play list it again.
  std::erase_if(sources_, [&](const Ref<AudioSource>& ref) {
    AudioSource* source = ref.get();
    if (source && source->Advance(seconds, frame)) return false;
    if (source) source->tracked_ = false;
    return true;
  });
}

}  // namespace lw
