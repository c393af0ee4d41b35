#include "platform/media/sound_output.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string_view>

#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/media/output_limiter.h"
#include "platform/media/probe.h"
#include "platform/media/vorbis_track.h"

namespace lw {

namespace {

// SDL_mixer is one per process: a second output (a second world) stays silent rather than
// share or close the first one's channels.
bool gMixerHeld = false;

bool Exists(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

}  // namespace

// SDL tries PulseAudio, PipeWire and ALSA in turn, and on a machine with none of them ALSA's
// library prints its own complaints on stderr before SDL gives up. True only when no sound
// server and no sound card can be seen, so a machine that has either is always tried.
bool SoundOutput::NoSoundDeviceInSight() {
  for (const char* name : {"PULSE_SERVER", "PIPEWIRE_REMOTE", "JACK_DEFAULT_SERVER"}) {
    if (const char* v = std::getenv(name); v && *v) return false;
  }
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
    const std::filesystem::path dir(runtime);
    if (Exists(dir / "pulse" / "native") || Exists(dir / "pipewire-0")) return false;
  }
  if (Exists("/run/pulse/native") || Exists("/var/run/pulse/native") || Exists("/dev/dsp")) {
    return false;
  }
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/snd", ec)) {
    if (entry.path().filename().string().starts_with("pcm")) return false;
  }
  return true;
}

namespace {

bool TryOpenMixer(std::string& why) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    why = SDL_GetError();
    return false;
  }
  // Floating point, so channels add up without clipping and the limiter sees the true sum.
  if (Mix_OpenAudio(SoundOutput::kFrequency, AUDIO_F32SYS, 2, 1024) != 0) {
    why = Mix_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  return true;
}

// Converts interleaved 16-bit samples to the mixer's format in pieces, so the converter never
// holds a whole track twice.
bool Convert(const VorbisTrack& track, const MixerFormat& format, std::vector<std::uint8_t>& out,
             std::string& why) {
  SDL_AudioStream* stream =
      SDL_NewAudioStream(AUDIO_S16SYS, static_cast<Uint8>(track.channels), track.sampleRate,
                         format.format, static_cast<Uint8>(format.channels), format.frequency);
  if (!stream) {
    why = std::string("no converter to the mixer's format: ") + SDL_GetError();
    return false;
  }
  const double ratio = static_cast<double>(format.frequency) / track.sampleRate;
  out.reserve(static_cast<std::size_t>(static_cast<double>(track.frames()) * ratio + 1024) *
              static_cast<std::size_t>(format.frameBytes()));
  auto drain = [&] {
    while (const int available = SDL_AudioStreamAvailable(stream)) {
      const std::size_t at = out.size();
      out.resize(at + static_cast<std::size_t>(available));
      const int got = SDL_AudioStreamGet(stream, out.data() + at, available);
      out.resize(at + static_cast<std::size_t>(std::max(got, 0)));
      if (got <= 0) break;
    }
  };
  constexpr std::size_t kPiece = 16384;  // samples
  bool ok = true;
  for (std::size_t at = 0; at < track.samples.size() && ok; at += kPiece) {
    const std::size_t count = std::min(kPiece, track.samples.size() - at);
    ok = SDL_AudioStreamPut(stream, track.samples.data() + at,
                            static_cast<int>(count * sizeof(std::int16_t))) == 0;
    drain();
  }
  if (ok) ok = SDL_AudioStreamFlush(stream) == 0;
  drain();
  if (!ok) why = std::string("converting to the mixer's format failed: ") + SDL_GetError();
  SDL_FreeAudioStream(stream);
  // Whole frames only, so every start lands on one.
  out.resize(out.size() - out.size() % static_cast<std::size_t>(format.frameBytes()));
  return ok;
}

}  // namespace

int MixerFormat::frameBytes() const {
  return std::max(1, static_cast<int>(SDL_AUDIO_BITSIZE(format)) / 8 * channels);
}

FilmSound DecodeFilmSound(const std::filesystem::path& file, const MixerFormat& format,
                          const std::atomic<bool>* cancel) {
  FilmSound result;
  FileSource source(file);
  if (!source.isOpen()) {
    result.error = "cannot open the file";
    return result;
  }
  auto track = DecodeVorbisTrack(source, result.error, cancel);
  if (!track) return result;
  result.problem = track->problem;
  if (!Convert(*track, format, result.pcm, result.error)) result.pcm.clear();
  return result;
}

SoundOutput::SoundOutput(World& world) : world_(world), audio_(world.GetService<AudioSystem>()) {
  // Asking for the AudioSystem first makes it arrive before this service, so it outlives us.
  open_ = OpenDevice();
  if (!open_) return;
  observer_ =
      audio_.AddStartObserver([this](AudioSource& source, const AudioClip& clip, float volume,
                                     bool oneShot) { OnStarted(source, clip, volume, oneShot); });
  // Render runs after Animation, where the AudioSystem advances: we see this frame's state.
  hook_ = world_.AddHook(FramePhase::Render, [this] { Sync(); });
}

SoundOutput::~SoundOutput() {
  if (!open_) return;
  world_.RemoveHook(hook_);
  audio_.RemoveStartObserver(observer_);
  CloseDevice();
}

bool SoundOutput::OpenDevice() {
  if (gMixerHeld) {
    Log::Warning("A second sound output stays silent: the mixer is already in use");
    return false;
  }
  std::string why;
  // A driver asked for by name (SDL_AUDIODRIVER) is always tried.
  const char* named = SDL_GetHint(SDL_HINT_AUDIODRIVER);
  if (!(named && *named) && NoSoundDeviceInSight()) {
    Log::Warning(
        "No sound device (no sound card or sound server found); sound plays into "
        "SDL's dummy driver");
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
  }
  if (!TryOpenMixer(why)) {
    const char* asked = SDL_GetHint(SDL_HINT_AUDIODRIVER);
    if (asked && std::string_view(asked) == "dummy") {
      Log::Warning("Sound is off: the dummy audio driver cannot open (" + why + ")");
      return false;
    }
    Log::Warning("No sound device (" + why + "); sound plays into SDL's dummy driver");
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    if (!TryOpenMixer(why)) {
      Log::Warning("Sound is off: the dummy audio driver cannot open either (" + why + ")");
      return false;
    }
  }
  // Ogg Vorbis clips decode through the music codecs; WAV needs nothing.
  Mix_Init(MIX_INIT_OGG);
  Mix_AllocateChannels(kChannelCount);
  gMixerHeld = true;
  int frequency = 0;
  Uint16 format = 0;
  int channels = 0;
  Mix_QuerySpec(&frequency, &format, &channels);
  format_ = {frequency, format, channels};
  if (format == AUDIO_F32SYS) {
    limiter_ = std::make_unique<OutputLimiter>(frequency, channels);
    Mix_SetPostMix(
        [](void* limiter, Uint8* stream, int bytes) {
          auto* l = static_cast<OutputLimiter*>(limiter);
          const auto frames = static_cast<std::size_t>(bytes) / sizeof(float) /
                              static_cast<std::size_t>(l->channels());
          l->Process(reinterpret_cast<float*>(stream), frames);
        },
        limiter_.get());
  }
  const char* driver = SDL_GetCurrentAudioDriver();
  driver_ = driver ? driver : "";
  return true;
}

void SoundOutput::CloseDevice() {
  cancelDecoding_ = true;
  for (auto& [file, track] : filmTracks_) {
    if (track.pending.valid()) track.pending.wait();
  }
  for (FilmVoice& voice : filmVoices_) StopFilm(voice);
  filmVoices_.clear();
  Mix_HaltChannel(-1);
  Mix_SetPostMix(nullptr, nullptr);
  for (auto& [file, chunk] : chunks_) {
    if (chunk) Mix_FreeChunk(chunk);
  }
  chunks_.clear();
  Mix_CloseAudio();
  limiter_.reset();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  gMixerHeld = false;
}

int SoundOutput::channelOf(const AudioSource& source) const {
  for (const SourceVoice& voice : sources_) {
    if (voice.source.get() == &source) return voice.channel;
  }
  return -1;
}

int SoundOutput::channelOf(const VideoPlayer& player) const {
  for (const FilmVoice& voice : filmVoices_) {
    if (voice.player.get() == &player) return voice.channel;
  }
  return -1;
}

std::vector<int> SoundOutput::oneShotChannels() const {
  std::vector<int> out;
  for (const OneShotVoice& voice : oneShots_) out.push_back(voice.channel);
  return out;
}

int SoundOutput::MixVolume(float volume, float masterVolume, bool mute) {
  if (mute) return 0;
  const float scaled = UnitFloat::Clamp(volume) * UnitFloat::Clamp(masterVolume);
  return static_cast<int>(std::lround(scaled * MIX_MAX_VOLUME));
}

void SoundOutput::OnStarted(AudioSource& source, const AudioClip& clip, float volume,
                            bool oneShot) {
  if (oneShot) {
    pendingOneShots_.push_back({&source, clip.file().string(), volume, source.mute});
    return;
  }
  auto it = std::find_if(sources_.begin(), sources_.end(),
                         [&](const SourceVoice& voice) { return voice.source.get() == &source; });
  if (it == sources_.end()) it = sources_.insert(sources_.end(), SourceVoice{.source = &source});
  it->file = clip.file().string();
  it->restart = true;
}

void SoundOutput::Sync() {
  // Channels that ran out are free before anything new takes one.
  ReleaseFinished();
  const bool listenerPaused = audio_.paused();
  // At the game's pause speed the model's sources stand still; so do their channels.
  const bool clockStill = world_.clock().speed() <= GameClock::kPausedSpeed;
  const float master = audio_.masterVolume();

  std::erase_if(sources_, [&](SourceVoice& voice) {
    AudioSource* source = voice.source.get();
    if (!source || !(source->isPlaying() || source->isPaused())) {
      Halt(voice.channel);
      return true;
    }
    const int volume = MixVolume(source->volume, master, source->mute);
    const bool paused = source->isPaused() || listenerPaused || clockStill;
    // A looping source whose channel ran out (its loop was switched on after Play, or no
    // channel was free) picks up again.
    const bool start = voice.restart || (voice.channel < 0 && source->loop);
    if (start) {
      Halt(voice.channel);
      voice.restart = false;
      if (Mix_Chunk* chunk = ChunkFor(voice.file)) {
        voice.channel = Start(chunk, source->loop, volume, paused);
        voice.paused = paused;
      }
    } else if (voice.channel >= 0) {
      Mix_Volume(voice.channel, volume);
      SetPaused(voice.channel, voice.paused, paused);
    }
    return false;
  });

  for (OneShotVoice& voice : oneShots_) {
    if (AudioSource* source = voice.source.get()) voice.muted = source->mute;
    Mix_Volume(voice.channel, MixVolume(voice.volume, master, voice.muted));
    SetPaused(voice.channel, voice.paused, listenerPaused);
  }
  for (OneShotVoice& voice : pendingOneShots_) {
    Mix_Chunk* chunk = ChunkFor(voice.file);
    if (!chunk) continue;
    voice.channel =
        Start(chunk, false, MixVolume(voice.volume, master, voice.muted), listenerPaused);
    voice.paused = listenerPaused;
    if (voice.channel >= 0) oneShots_.push_back(std::move(voice));
  }
  pendingOneShots_.clear();
  SyncFilms(listenerPaused, master);
}

void SoundOutput::SyncFilms(bool listenerPaused, float master) {
  std::vector<VideoPlayer*> playing;
  if (auto* videos = world_.FindService<VideoSystem>()) playing = videos->playingPlayers();
  // The track plays at its own rate, so a film shown faster or slower is silent.
  const auto audible = [](const VideoPlayer& p) {
    return p.clip && p.clip->soundLength() > 0.0 && !p.clip->file().empty() &&
           std::abs(p.playbackSpeed - 1.0f) < 1e-3f;
  };
  std::erase_if(filmVoices_, [&](FilmVoice& voice) {
    VideoPlayer* p = voice.player.get();
    const bool keep = p && !listenerPaused && audible(*p) &&
                      std::find(playing.begin(), playing.end(), p) != playing.end() &&
                      p->clip->file().string() == voice.file;
    if (!keep) StopFilm(voice);
    return !keep;
  });
  if (listenerPaused) return;

  const auto now = std::chrono::steady_clock::now();
  const int volume = MixVolume(1.0f, master, false);
  for (VideoPlayer* p : playing) {
    if (!audible(*p)) continue;
    FilmTrack* track = TrackFor(*p->clip);
    if (!track || !track->ready || track->pcm.empty()) continue;
    auto it = std::find_if(filmVoices_.begin(), filmVoices_.end(),
                           [&](const FilmVoice& v) { return v.player.get() == p; });
    if (it == filmVoices_.end()) {
      it = filmVoices_.insert(filmVoices_.end(),
                              FilmVoice{.player = p, .file = p->clip->file().string()});
      it->lastTime = p->timeSeconds();
    }
    FilmVoice& voice = *it;
    const double time = p->timeSeconds();
    // Going back (a loop, Play after the end) starts the track again.
    if (time + 1e-9 < voice.lastTime) voice.ranOut = false;
    voice.lastTime = time;
    if (voice.channel >= 0) {
      const double heard =
          voice.startTime + std::chrono::duration<double>(now - voice.startedAt).count();
      if (std::abs(heard - time) <= kFilmResyncSeconds) {
        Mix_Volume(voice.channel, volume);
        continue;
      }
      StopFilm(voice);
    }
    if (!voice.ranOut) StartFilm(voice, *track, time, volume);
  }
}

SoundOutput::FilmTrack* SoundOutput::TrackFor(const VideoClip& clip) {
  if (clip.file().empty() || clip.soundLength() <= 0.0) return nullptr;
  auto [it, added] = filmTracks_.try_emplace(clip.file().string());
  FilmTrack& track = it->second;
  FilmSound sound;
  if (added) {
    try {
      track.pending =
          std::async(std::launch::async, DecodeFilmSound, clip.file(), format_, &cancelDecoding_);
    } catch (const std::exception& e) {
      sound.error = std::string("no thread to decode it on: ") + e.what();
    }
  }
  bool done = !sound.error.empty();
  if (!done && !track.ready && track.pending.valid() &&
      track.pending.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
    done = true;
    try {
      sound = track.pending.get();
    } catch (const std::exception& e) {  // out of memory for a long track
      sound.error = e.what();
    }
  }
  if (done) {
    track.ready = true;
    track.pcm = std::move(sound.pcm);
    const std::string label = clip.path().empty() ? clip.file().string() : clip.path();
    if (!sound.error.empty()) {
      Log::Warning("Film sound \"" + label + "\" cannot be decoded (" + sound.error +
                   "); the film plays silent");
    } else if (!sound.problem.empty()) {
      Log::Warning("Film sound \"" + label + "\": " + sound.problem + "; the rest is silent");
    }
  }
  return &track;
}

void SoundOutput::StartFilm(FilmVoice& voice, FilmTrack& track, double time, int volume) {
  const auto frameBytes = static_cast<std::size_t>(format_.frameBytes());
  const auto frame = static_cast<std::size_t>(std::max(0.0, time) * format_.frequency);
  const std::size_t offset = frame * frameBytes;
  if (offset + frameBytes > track.pcm.size()) {
    voice.ranOut = true;
    return;
  }
  // The mixer reads the track in place; the chunk is only a header.
  voice.chunk =
      Mix_QuickLoad_RAW(track.pcm.data() + offset, static_cast<Uint32>(track.pcm.size() - offset));
  if (!voice.chunk) return;
  voice.channel = Start(voice.chunk, false, volume, false);
  if (voice.channel < 0) {
    Mix_FreeChunk(voice.chunk);
    voice.chunk = nullptr;
    return;
  }
  voice.startTime = time;
  voice.startedAt = std::chrono::steady_clock::now();
}

void SoundOutput::StopFilm(FilmVoice& voice) {
  Halt(voice.channel);
  if (voice.chunk) Mix_FreeChunk(voice.chunk);
  voice.chunk = nullptr;
}

void SoundOutput::ReleaseFinished() {
  const auto finished = [](int channel) { return channel >= 0 && Mix_Playing(channel) == 0; };
  for (SourceVoice& voice : sources_) {
    if (finished(voice.channel)) {
      taken_[static_cast<std::size_t>(voice.channel)] = false;
      voice.channel = -1;
    }
  }
  std::erase_if(oneShots_, [&](const OneShotVoice& voice) {
    if (!finished(voice.channel)) return false;
    taken_[static_cast<std::size_t>(voice.channel)] = false;
    return true;
  });
  for (FilmVoice& voice : filmVoices_) {
    if (!finished(voice.channel)) continue;
    StopFilm(voice);
    voice.ranOut = true;
  }
}

int SoundOutput::Start(Mix_Chunk* chunk, bool loop, int volume, bool paused) {
  // Channels are handed out here rather than by the mixer, so one that finishes on the audio
  // thread is never given away while a voice still thinks it holds it.
  const auto free = std::find(taken_.begin(), taken_.end(), false);
  if (free == taken_.end()) {
    if (!warnedFull_) {
      Log::Warning("All " + std::to_string(kChannelCount) +
                   " sound channels are in use; further sounds are not heard until one ends");
      warnedFull_ = true;
    }
    return -1;
  }
  const int channel = static_cast<int>(free - taken_.begin());
  // A sound started paused must not be heard for the moment before the pause lands.
  Mix_Volume(channel, paused ? 0 : volume);
  if (Mix_PlayChannel(channel, chunk, loop ? -1 : 0) < 0) {
    Log::Warning(std::string("A sound cannot start: ") + Mix_GetError());
    return -1;
  }
  if (paused) {
    Mix_Pause(channel);
    Mix_Volume(channel, volume);
  }
  *free = true;
  return channel;
}

void SoundOutput::Halt(int& channel) {
  if (channel < 0) return;
  Mix_HaltChannel(channel);
  taken_[static_cast<std::size_t>(channel)] = false;
  channel = -1;
}

void SoundOutput::SetPaused(int channel, bool& current, bool wanted) {
  if (channel < 0 || current == wanted) return;
  if (wanted) {
    Mix_Pause(channel);
  } else {
    Mix_Resume(channel);
  }
  current = wanted;
}

Mix_Chunk* SoundOutput::ChunkFor(const std::string& file) {
  // Clips made in code have no file: they are timed but never heard.
  if (file.empty()) return nullptr;
  if (auto it = chunks_.find(file); it != chunks_.end()) return it->second;
  Mix_Chunk* chunk = Mix_LoadWAV(file.c_str());
  if (!chunk) {
    Log::Warning("Sound \"" + file + "\" cannot be decoded (" + Mix_GetError() +
                 "); it stays silent");
  }
  chunks_.emplace(file, chunk);
  return chunk;
}

}  // namespace lw
