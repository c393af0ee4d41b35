#pragma once

// Films: cut-scenes and screens showing video. The player's state and timing are the model every
// run shares; pictures (theora_decoder.h) and the sound track (sound_output.h) follow it only in
// windowed runs.
//
// A video plays on unscaled time (times its playbackSpeed), in the Animation phase of the frame:
// a cut-scene runs on while the game sits at its pause speed. Like sound, time counts from the
// frame after the player started.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/world.h"
#include "platform/data/action_event.h"
#include "platform/data/field_traits.h"

namespace lw {

// An Ogg Theora film as the game knows it before decoding.
class VideoClip {
 public:
  // Reads the length from the Theora header and the last pages of the picture and of its Vorbis
  // sound track (the longer of the two), else from the sidecar `<file>.json` {"length": seconds};
  // failing both it is 0 s and a warning is logged. Never fails. Shared by absolute path.
  static std::shared_ptr<const VideoClip> Load(const std::filesystem::path& file,
                                               std::string contentPath = {});
  static std::shared_ptr<const VideoClip> Make(std::string name, double lengthSeconds,
                                               double frameRate = 0.0);

  const std::string& name() const { return name_; }
  const std::string& path() const { return path_; }
  const std::filesystem::path& file() const { return file_; }
  // Seconds until the end-of-video event: the longer of picture and sound.
  double length() const { return length_; }
  // Seconds of the Vorbis sound track; 0 for a silent film or one whose header cannot tell.
  double soundLength() const { return soundLength_; }
  double frameRate() const { return frameRate_; }  // 0 when unknown
  std::uint64_t frameCount() const { return frameCount_; }
  int width() const { return width_; }  // 0 when unknown
  int height() const { return height_; }

 private:
  std::string name_;
  std::string path_;
  std::filesystem::path file_;
  double length_ = 0.0;
  double soundLength_ = 0.0;
  double frameRate_ = 0.0;
  std::uint64_t frameCount_ = 0;
  int width_ = 0;
  int height_ = 0;
};

using VideoClipPtr = std::shared_ptr<const VideoClip>;

// {"video": "films/intro.ogv"} or null; expects the content loader's plain ContentAsset.
template <>
struct FieldTraits<VideoClipPtr> {
  static constexpr FieldKind kind = FieldKind::Asset;
  static std::string Describe() { return "video"; }
  static bool FromJson(VideoClipPtr& out, const Json& in, const FieldContext& ctx,
                       std::string& error);
  static Json ToJson(const VideoClipPtr& value);
};

// Plays a film. Switching it on starts from the beginning (and plays, with playOnAwake);
// switching it off stops it, and while off nothing advances and no event fires.
class VideoPlayer : public Component {
 public:
  VideoClipPtr clip;
  bool isLooping = false;
  bool playOnAwake = true;
  float playbackSpeed = 1.0f;  // negative or not a number plays as 0
  // Each time the end of the clip is reached: once at the end of a film that stops there, at
  // every wrap of a looping one.
  ActionEvent loopPointReached;

  // Goes on from a pause; after Stop or the end of the clip, from the start. Refused with a
  // warning while disabled or without a clip.
  void Play();
  // Back to the start.
  void Stop();
  void Pause();

  bool isPlaying() const { return playing_; }
  bool isPaused() const { return paused_; }
  float time() const { return static_cast<float>(time_); }
  double timeSeconds() const { return time_; }
  float length() const { return clip ? static_cast<float>(clip->length()) : 0.0f; }

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class VideoSystem;
  // Moves on; true when the end was reached this time.
  bool Advance(double seconds, std::uint64_t frame);

  bool playing_ = false;
  bool paused_ = false;
  bool tracked_ = false;
  double time_ = 0.0;
  std::uint64_t startFrame_ = 0;
};

// Advances the world's playing films and fires their loop points. world.GetService<VideoSystem>().
class VideoSystem {
 public:
  explicit VideoSystem(World& world);
  ~VideoSystem();
  VideoSystem(const VideoSystem&) = delete;
  VideoSystem& operator=(const VideoSystem&) = delete;

  std::vector<VideoPlayer*> playingPlayers() const;

 private:
  friend class VideoPlayer;
  void Track(VideoPlayer& player);
  void Advance();

  World& world_;
  World::HookId hook_ = 0;
  std::vector<Ref<VideoPlayer>> players_;
};

}  // namespace lw
