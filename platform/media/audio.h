#pragma once

// Sound: clips, sources that play them and the listener that hears them. Nothing is decoded or
// heard yet; what is real is the state (what plays, how loud, from where in the clip) and its
// timing, so game logic and scenario checks behave as they will with sound.
//
// Playback time runs on the game clock's scaled time, in the Animation phase of the frame: at
// the game's pause speed a playing source stands nearly still. Time counts from the frame after
// Play was called, so a 1 s clip started before a frame has played 1 s after 60 frames of 1/60 s.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/component_list.h"
#include "platform/core/ref.h"
#include "platform/core/world.h"
#include "platform/data/field_traits.h"

namespace lw {

// A float kept in [0, 1]: volumes. Anything outside is clamped, NaN reads as 0.
class UnitFloat {
 public:
  UnitFloat(float value = 0.0f) : value_(Clamp(value)) {}  // NOLINT(google-explicit-constructor)
  UnitFloat& operator=(float value) {
    value_ = Clamp(value);
    return *this;
  }
  operator float() const { return value_; }  // NOLINT(google-explicit-constructor)
  float value() const { return value_; }

  static float Clamp(float value) {
    if (!(value > 0.0f)) return 0.0f;  // also NaN
    return value < 1.0f ? value : 1.0f;
  }

 private:
  float value_;
};

template <>
struct FieldTraits<UnitFloat> {
  static constexpr FieldKind kind = FieldKind::Float;
  static std::string Describe() { return "float"; }
  static bool FromJson(UnitFloat& out, const Json& in, const FieldContext& ctx, std::string& error);
  static Json ToJson(const UnitFloat& value) { return value.value(); }
};

// A sound file as the game knows it before decoding: its name and how long it plays.
class AudioClip {
 public:
  // Reads the length from a WAV or Ogg (Vorbis, Opus) header, else from the sidecar
  // `<file>.json` {"length": seconds}; failing both it is 0 s and a warning is logged. Never
  // fails: a clip that cannot be measured still plays (for no time). Shared by absolute path.
  static std::shared_ptr<const AudioClip> Load(const std::filesystem::path& file,
                                               std::string contentPath = {});
  // A clip made in code (tests, generated sounds).
  static std::shared_ptr<const AudioClip> Make(std::string name, double lengthSeconds);

  // The file name without its extension: "gunshot" for "sfx/gunshot.ogg".
  const std::string& name() const { return name_; }
  // Relative to the content folder; empty for clips made in code.
  const std::string& path() const { return path_; }
  const std::filesystem::path& file() const { return file_; }
  float length() const { return static_cast<float>(length_); }
  double lengthSeconds() const { return length_; }
  int frequency() const { return frequency_; }  // samples per second; 0 when unknown
  int channels() const { return channels_; }    // 0 when unknown

 private:
  std::string name_;
  std::string path_;
  std::filesystem::path file_;
  double length_ = 0.0;
  int frequency_ = 0;
  int channels_ = 0;
};

using AudioClipPtr = std::shared_ptr<const AudioClip>;

// {"clip": "sfx/gunshot.ogg"} or null. Expects the content loader's plain ContentAsset for
// "clip" (no asset loader of its own registered for the kind).
template <>
struct FieldTraits<AudioClipPtr> {
  static constexpr FieldKind kind = FieldKind::Asset;
  static std::string Describe() { return "clip"; }
  static bool FromJson(AudioClipPtr& out, const Json& in, const FieldContext& ctx,
                       std::string& error);
  static Json ToJson(const AudioClipPtr& value);
};

class AudioSystem;

// Plays a clip. Disabling the component (or switching its object off) stops it; with
// playOnAwake it starts again each time it is switched on.
class AudioSource : public Component {
 public:
  AudioClipPtr clip;
  UnitFloat volume{1.0f};
  bool loop = false;
  bool playOnAwake = true;
  bool mute = false;

  // From the start of the clip. Refused with a warning while disabled or without a clip.
  void Play();
  void Stop();
  // Keeps the place in the clip; UnPause goes on from it.
  void Pause();
  void UnPause();
  // A fire-and-forget sound over whatever plays: recorded in AudioSystem::played(), no effect
  // on isPlaying or time.
  void PlayOneShot(const AudioClipPtr& oneShot, float volumeScale = 1.0f);

  // Playing and not paused.
  bool isPlaying() const { return playing_ && !paused_; }
  bool isPaused() const { return playing_ && paused_; }
  // Seconds into the clip.
  float time() const { return static_cast<float>(time_); }

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class AudioSystem;
  // Returns false once the source has nothing left to play.
  bool Advance(double seconds, std::uint64_t frame);

  bool playing_ = false;
  bool paused_ = false;
  bool tracked_ = false;  // in the audio system's list of sources to advance
  double time_ = 0.0;
  std::uint64_t startFrame_ = 0;
};

// Where sound is heard from: the camera, usually the player's. Master volume and pause belong to
// every listener at once, so they live on the world's AudioSystem; these read and write them.
class AudioListener : public Component {
 public:
  float volume() const;
  void SetVolume(float volume);
  bool pause() const;
  void SetPause(bool pause);

  // Join and leave the audio system's listeners.
  void OnEnable() override;
  void OnDisable() override;
};

// One sound started: by Play or PlayOneShot.
struct PlayedSound {
  std::string clip;     // the clip's name
  float volume = 1.0f;  // the source's volume, times the one-shot's scale; before master volume
  bool muted = false;   // the source was muted
  bool oneShot = false;
  std::string source;  // the source's object name
  double time = 0.0;   // game time it started
};

// The world's sound: advances playing sources each frame and keeps the log of what was played.
// A service: world.GetService<AudioSystem>().
class AudioSystem {
 public:
  explicit AudioSystem(World& world);
  ~AudioSystem();
  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;

  // Every source is heard at its volume times this; clamped to [0, 1].
  float masterVolume() const { return masterVolume_; }
  void SetMasterVolume(float volume);
  // While paused no source advances; Play and one-shots are still taken.
  bool paused() const { return paused_; }
  void SetPaused(bool paused) { paused_ = paused; }

  // The most recent sounds started, oldest first; at most kPlayedLogSize are kept.
  static constexpr std::size_t kPlayedLogSize = 256;
  const std::deque<PlayedSound>& played() const { return played_; }
  // Every sound started since the world began (or the last ClearPlayed).
  std::uint64_t playedCount() const { return playedCount_; }
  void ClearPlayed();

  // The enabled listener on an active object, if any: the first made when several are.
  AudioListener* listener() const;
  // Sources playing now (paused ones left out).
  std::vector<AudioSource*> playingSources() const;

  // Told of every sound started, by Play or PlayOneShot, right after it is logged: `volume` as
  // logged. Sound output hears one-shots only this way; observers must not change the model.
  using StartObserver =
      std::function<void(AudioSource& source, const AudioClip& clip, float volume, bool oneShot)>;
  std::uint64_t AddStartObserver(StartObserver observer);
  void RemoveStartObserver(std::uint64_t id);

 private:
  friend class AudioSource;
  friend class AudioListener;
  void Track(AudioSource& source);
  void Record(AudioSource& source, const AudioClip& clip, float volume, bool oneShot);
  void Advance();

  World& world_;
  World::HookId hook_ = 0;
  float masterVolume_ = 1.0f;
  bool paused_ = false;
  std::vector<Ref<AudioSource>> sources_;
  ComponentList<AudioListener> listeners_;
  std::deque<PlayedSound> played_;
  std::uint64_t playedCount_ = 0;
  std::vector<std::pair<std::uint64_t, StartObserver>> startObservers_;
  std::uint64_t nextObserverId_ = 1;
};

}  // namespace lw
