#include "platform/media/sound_output.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/data/content_file.h"
#include "platform/media/output_limiter.h"
#include "platform/media/probe.h"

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

}  // namespace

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
  // Long enough that the mixer seldom starts it again within one of its buffers.
  silence_.assign(4096 * static_cast<std::size_t>(format_.frameBytes()),
                  format == AUDIO_U8 ? 0x80 : 0);
  silenceChunk_ = Mix_QuickLoad_RAW(silence_.data(), static_cast<Uint32>(silence_.size()));
  const char* driver = SDL_GetCurrentAudioDriver();
  driver_ = driver ? driver : "";
  return true;
}

void SoundOutput::CloseDevice() {
  for (FilmVoice& voice : filmVoices_) StopFilm(voice);
  filmVoices_.clear();
  Mix_HaltChannel(-1);
  if (silenceChunk_) Mix_FreeChunk(silenceChunk_);
  silenceChunk_ = nullptr;
  Mix_SetPostMix(nullptr, nullptr);
  FinishDecodes();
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

double SoundOutput::filmStartTime(const VideoPlayer& player) const {
  for (const FilmVoice& voice : filmVoices_) {
    if (voice.player.get() == &player && voice.channel >= 0) return voice.startTime;
  }
  return -1.0;
}

const FilmSoundFeed* SoundOutput::filmFeedOf(const VideoPlayer& player) const {
  for (const FilmVoice& voice : filmVoices_) {
    if (voice.player.get() == &player) return voice.feed.get();
  }
  return nullptr;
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
      Mix_Chunk* chunk = ChunkFor(voice.file);
      // A clip still decoding is tried again next frame.
      voice.restart = !chunk && StillDecoding(voice.file);
      if (chunk) {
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
  std::vector<OneShotVoice> waiting;
  for (OneShotVoice& voice : pendingOneShots_) {
    Mix_Chunk* chunk = ChunkFor(voice.file);
    if (!chunk) {
      if (StillDecoding(voice.file)) waiting.push_back(std::move(voice));
      continue;
    }
    voice.channel =
        Start(chunk, false, MixVolume(voice.volume, master, voice.muted), listenerPaused);
    voice.paused = listenerPaused;
    if (voice.channel >= 0) oneShots_.push_back(std::move(voice));
  }
  pendingOneShots_ = std::move(waiting);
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

  const int volume = MixVolume(1.0f, master, false);
  for (VideoPlayer* p : playing) {
    if (!audible(*p)) continue;
    auto it = std::find_if(filmVoices_.begin(), filmVoices_.end(),
                           [&](const FilmVoice& v) { return v.player.get() == p; });
    FilmVoice* found = it != filmVoices_.end() ? &*it : VoiceFor(*p);
    if (!found) continue;
    FilmVoice& voice = *found;
    const double time = p->timeSeconds();
    // Going back (a loop, Play after the end) starts the track again.
    if (time + 1e-9 < voice.lastTime) voice.ranOut = false;
    voice.lastTime = time;
    if (voice.channel >= 0) {
      // What the mixer took is what was heard: a frame that left the feed empty falls behind.
      const double heard =
          voice.startTime + static_cast<double>(voice.feed->pulledFrames()) / format_.frequency;
      if (std::abs(heard - time) <= kFilmResyncSeconds) {
        Mix_Volume(voice.channel, volume);
        voice.feed->Fill();
        ReportProblem(voice);
        continue;
      }
      StopFilm(voice);
    }
    if (!voice.ranOut) StartFilm(voice, time, volume);
  }
}

SoundOutput::FilmVoice* SoundOutput::VoiceFor(VideoPlayer& player) {
  const VideoClip& clip = *player.clip;
  const std::string file = clip.file().string();
  if (silentFilms_.contains(file)) return nullptr;
  auto feed = std::make_unique<FilmSoundFeed>(format_);
  auto source = std::make_unique<FileSource>(clip.file());
  std::string why = "cannot open the file";
  if (!source->isOpen() || !feed->Open(std::move(source), why)) {
    const std::string label = clip.path().empty() ? file : clip.path();
    Log::Warning("Film sound \"" + label + "\" cannot be decoded (" + why +
                 "); the film plays silent");
    silentFilms_.insert(file);
    return nullptr;
  }
  FilmVoice& voice =
      filmVoices_.emplace_back(FilmVoice{.player = &player, .file = file, .feed = std::move(feed)});
  voice.lastTime = player.timeSeconds();
  return &voice;
}

void SoundOutput::ReportProblem(const FilmVoice& voice) {
  const std::string& problem = voice.feed->problem();
  if (problem.empty() || !warnedFilms_.insert(voice.file).second) return;
  const VideoPlayer* p = voice.player.get();
  const std::string label = p && p->clip && !p->clip->path().empty() ? p->clip->path() : voice.file;
  Log::Warning("Film sound \"" + label + "\": " + problem + "; the rest is silent");
}

// The channel plays silence on a loop; the feed, as the channel's effect, writes the track over
// it before the channel's volume is applied.
void SoundOutput::StartFilm(FilmVoice& voice, double time, int volume) {
  if (!silenceChunk_ || !voice.feed->Seek(time)) {
    voice.ranOut = true;
    ReportProblem(voice);
    return;
  }
  voice.feed->Fill();
  ReportProblem(voice);
  voice.channel = Start(silenceChunk_, true, volume, false);
  if (voice.channel < 0) return;
  const auto pull = [](int, void* stream, int bytes, void* feed) {
    static_cast<FilmSoundFeed*>(feed)->Pull(
        std::span(static_cast<std::uint8_t*>(stream), static_cast<std::size_t>(bytes)));
  };
  if (Mix_RegisterEffect(voice.channel, pull, nullptr, voice.feed.get()) == 0) {
    Log::Warning(std::string("A film's sound cannot reach the mixer: ") + Mix_GetError());
    Halt(voice.channel);
    voice.ranOut = true;
    return;
  }
  voice.startTime = time;
}

void SoundOutput::StopFilm(FilmVoice& voice) {
  if (voice.channel < 0) return;
  // Both wait for the audio thread to leave the mix, so the feed is no longer read after this.
  Mix_UnregisterAllEffects(voice.channel);
  Halt(voice.channel);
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
    if (voice.channel < 0 || !(finished(voice.channel) || voice.feed->drained())) continue;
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

namespace {

// Decoded from memory: the mixer keeps its own copy.
Mix_Chunk* DecodeChunk(const std::string& bytes, std::string& why) {
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  Mix_Chunk* chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
  if (!chunk) why = Mix_GetError();
  return chunk;
}

// Only plain WAV goes to a worker: the mixer reads other formats through decoders it sets up
// on first use, which is not safe beside the main thread.
bool IsWav(const std::string& bytes) {
  return bytes.size() >= 12 && bytes.compare(0, 4, "RIFF") == 0 && bytes.compare(8, 4, "WAVE") == 0;
}

}  // namespace

Mix_Chunk* SoundOutput::ChunkFor(const std::string& file) {
  // Clips made in code have no file: they are timed but never heard.
  if (file.empty()) return nullptr;
  if (auto it = chunks_.find(file); it != chunks_.end()) return it->second;
  std::string why;
  Mix_Chunk* chunk = nullptr;
  if (auto it = decoding_.find(file); it != decoding_.end()) {
    if (it->second.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return nullptr;
    Decoded done = it->second.get();
    decoding_.erase(it);
    chunk = done.chunk;
    why = std::move(done.why);
  } else if (auto bytes = ReadContentFile(file, why)) {
    if (bytes->size() >= kBackgroundDecodeBytes && IsWav(*bytes)) {
      decoding_.emplace(file, std::async(std::launch::async, [bytes = std::move(*bytes)] {
                          Decoded done;
                          done.chunk = DecodeChunk(bytes, done.why);
                          // SDL's data for this thread (its last error) goes with it.
                          SDL_TLSCleanup();
                          return done;
                        }));
      return nullptr;
    }
    chunk = DecodeChunk(*bytes, why);
  }
  if (!chunk) {
    Log::Warning("Sound \"" + file + "\" cannot be decoded (" + why + "); it stays silent");
  }
  chunks_.emplace(file, chunk);
  return chunk;
}

void SoundOutput::FinishDecodes() {
  for (auto& [file, decode] : decoding_) {
    Decoded done = decode.get();
    chunks_.emplace(file, done.chunk);
  }
  decoding_.clear();
}

}  // namespace lw
