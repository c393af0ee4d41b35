#pragma once

// Sound through the speakers. The AudioSystem decides what plays, how loud and for how long; this
// plays along with it through SDL_mixer, one mixer channel per sound, and never writes back. Only
// windowed runs make one: headless runs and tests of game logic never open an audio device.
//
// Each frame, after sound has advanced, every source the model has playing (or paused) holds a
// channel at volume x master volume (0 when muted); one-shots get a channel of their own and play
// once. Without a sound device the mixer runs on SDL's "dummy" driver, which plays into nothing,
// so the game behaves the same either way.

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/ref.h"
#include "platform/core/world.h"
#include "platform/media/audio.h"

struct Mix_Chunk;

namespace lw {

// A service for windowed runs: world.GetService<SoundOutput>() once the window is open.
class SoundOutput {
 public:
  static constexpr int kFrequency = 44100;
  static constexpr int kChannelCount = 32;

  explicit SoundOutput(World& world);
  ~SoundOutput();
  SoundOutput(const SoundOutput&) = delete;
  SoundOutput& operator=(const SoundOutput&) = delete;

  // False when not even the dummy driver could be opened, or another SoundOutput holds the
  // mixer; then nothing is played and nothing else changes.
  bool isOpen() const { return open_; }
  // SDL's name of the driver in use ("pulseaudio", "alsa", "dummy"); empty when not open.
  const std::string& driver() const { return driver_; }

  // The mixer channel `source` plays on; -1 when it has none (not playing, its clip cannot be
  // decoded, or every channel is taken).
  int channelOf(const AudioSource& source) const;
  // Channels held by one-shots still sounding, oldest first.
  std::vector<int> oneShotChannels() const;

  // 0..1 source volume times 0..1 master volume, as SDL_mixer's 0..128.
  static int MixVolume(float volume, float masterVolume, bool mute);

 private:
  struct SourceVoice {
    Ref<AudioSource> source;
    std::string file{};  // of the clip as Play found it
    int channel = -1;
    bool restart = false;  // Play was called since the last frame
    bool paused = false;   // as the mixer has it
  };
  struct OneShotVoice {
    Ref<AudioSource> source;  // for mute; the sound goes on without it
    std::string file{};
    float volume = 1.0f;  // before master volume
    bool muted = false;   // the source's, while it lives
    int channel = -1;
    bool paused = false;
  };

  bool OpenDevice();
  void CloseDevice();
  void OnStarted(AudioSource& source, const AudioClip& clip, float volume, bool oneShot);
  void Sync();
  void ReleaseFinished();
  // Starts `chunk` on a free channel at `volume` (0..128), paused if asked; -1 when none free.
  int Start(Mix_Chunk* chunk, bool loop, int volume, bool paused);
  void Halt(int& channel);
  void SetPaused(int channel, bool& current, bool wanted);
  // Decoded once per file; null (after one warning) when it cannot be.
  Mix_Chunk* ChunkFor(const std::string& file);

  World& world_;
  AudioSystem& audio_;
  World::HookId hook_ = 0;
  std::uint64_t observer_ = 0;
  bool open_ = false;
  std::string driver_;
  std::vector<SourceVoice> sources_;
  std::vector<OneShotVoice> oneShots_;
  std::vector<OneShotVoice> pendingOneShots_;
  std::array<bool, kChannelCount> taken_{};
  std::unordered_map<std::string, Mix_Chunk*> chunks_;
  bool warnedFull_ = false;
};

}  // namespace lw
