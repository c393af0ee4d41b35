#pragma once

// Sound through the speakers. The AudioSystem decides what plays, how loud and for how long; this
// plays along with it through SDL_mixer, one mixer channel per sound, and never writes back. Only
// windowed runs make one: headless runs and tests of game logic never open an audio device.
//
// Each frame, after sound has advanced, every source the model has playing (or paused) holds a
// channel at volume x master volume (0 when muted); one-shots get a channel of their own and play
// once. A playing film's Vorbis sound track sounds on a channel too, following the film's time:
// it is streamed, decoded a few hundred milliseconds ahead of the mixer (film_sound_feed.h).
// Channels are mixed in floating point and the sum goes through an OutputLimiter, so many loud
// sounds at once are turned down together instead of clipping.
// Without a sound device the mixer runs on SDL's "dummy" driver, which plays into nothing, so the
// game behaves the same either way.

#include <array>
#include <cstdint>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/core/ref.h"
#include "platform/core/world.h"
#include "platform/media/audio.h"
#include "platform/media/film_sound_feed.h"
#include "platform/media/video.h"

struct Mix_Chunk;

namespace lw {

class OutputLimiter;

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
  // The channel a playing film's sound track is on; -1 while it is silent: paused, stopped, at
  // a speed other than 1, without a track (or one that cannot be decoded), past the track's end.
  int channelOf(const VideoPlayer& player) const;
  // Where in its track the film's channel started, in seconds; -1 while it is silent.
  double filmStartTime(const VideoPlayer& player) const;
  // The film's sound on its way to the mixer; null while it has none.
  const FilmSoundFeed* filmFeedOf(const VideoPlayer& player) const;
  const MixerFormat& mixerFormat() const { return format_; }

  // Picture and sound may drift apart (a frame-time cap, a run on fixed frame times) by this
  // much before the sound starts again at the picture's time.
  static constexpr double kFilmResyncSeconds = 0.25;

  // 0..1 source volume times 0..1 master volume, as SDL_mixer's 0..128.
  static int MixVolume(float volume, float masterVolume, bool mute);
  // No sound server and no sound card can be seen: the output opens SDL's dummy driver at once
  // instead of letting ALSA complain on stderr about every card it cannot find.
  static bool NoSoundDeviceInSight();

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

  struct FilmVoice {
    Ref<VideoPlayer> player;
    std::string file{};
    // Its own place in the track; the audio thread reads it while `channel` plays.
    std::unique_ptr<FilmSoundFeed> feed{};
    int channel = -1;
    double startTime = 0.0;  // the track's time when the channel started
    double lastTime = 0.0;   // the film's time last frame
    bool ranOut = false;     // the channel played to the track's end
  };

  bool OpenDevice();
  void CloseDevice();
  void SyncFilms(bool listenerPaused, float master);
  // A new voice for the film's track; null (after one warning) when it cannot be decoded.
  FilmVoice* VoiceFor(VideoPlayer& player);
  void StartFilm(FilmVoice& voice, double time, int volume);
  // Logs once per file why its track stopped early.
  void ReportProblem(const FilmVoice& voice);
  void StopFilm(FilmVoice& voice);
  void OnStarted(AudioSource& source, const AudioClip& clip, float volume, bool oneShot);
  void Sync();
  void ReleaseFinished();
  // Starts `chunk` on a free channel at `volume` (0..128), paused if asked; -1 when none free.
  int Start(Mix_Chunk* chunk, bool loop, int volume, bool paused);
  void Halt(int& channel);
  void SetPaused(int channel, bool& current, bool wanted);
  // Decoded once per file; null (after one warning) when it cannot be, and null while a long
  // clip is still being decoded (see decoding_).
  Mix_Chunk* ChunkFor(const std::string& file);
  bool StillDecoding(const std::string& file) const { return decoding_.contains(file); }
  void FinishDecodes();

  World& world_;
  AudioSystem& audio_;
  World::HookId hook_ = 0;
  std::uint64_t observer_ = 0;
  bool open_ = false;
  std::string driver_;
  // Holds the mixed output under full scale; the audio thread reads it until the device closes.
  std::unique_ptr<OutputLimiter> limiter_;
  std::vector<SourceVoice> sources_;
  std::vector<OneShotVoice> oneShots_;
  std::vector<OneShotVoice> pendingOneShots_;
  std::array<bool, kChannelCount> taken_{};
  std::unordered_map<std::string, Mix_Chunk*> chunks_;
  struct Decoded {
    Mix_Chunk* chunk = nullptr;
    std::string why{};
  };
  // WAV files this large or larger (the menu's music: a second converted to the mixer's rate
  // costs it about 2 ms) are decoded on a worker thread, so the first play does not hold its
  // frame; the sound starts a frame or two late instead. Waited for before the mixer closes.
  static constexpr std::size_t kBackgroundDecodeBytes = 256 * 1024;
  std::unordered_map<std::string, std::future<Decoded>> decoding_;
  MixerFormat format_;
  std::vector<FilmVoice> filmVoices_;
  // Films' tracks play as mixer channels looping this silence, which the feed writes over.
  std::vector<std::uint8_t> silence_;
  Mix_Chunk* silenceChunk_ = nullptr;
  std::unordered_set<std::string> silentFilms_;  // tracks that cannot be decoded, warned of
  std::unordered_set<std::string> warnedFilms_;  // tracks that stopped early, warned of
  bool warnedFull_ = false;
};

}  // namespace lw
