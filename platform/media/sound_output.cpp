#include "platform/media/sound_output.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <string_view>

#include "platform/core/clock.h"
#include "platform/core/log.h"

namespace lw {

namespace {

// SDL_mixer is one per process: a second output (a second world) stays silent rather than
// share or close the first one's channels.
bool gMixerHeld = false;

bool TryOpenMixer(std::string& why) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    why = SDL_GetError();
    return false;
  }
  if (Mix_OpenAudio(SoundOutput::kFrequency, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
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
  const char* driver = SDL_GetCurrentAudioDriver();
  driver_ = driver ? driver : "";
  return true;
}

void SoundOutput::CloseDevice() {
  Mix_HaltChannel(-1);
  for (auto& [file, chunk] : chunks_) {
    if (chunk) Mix_FreeChunk(chunk);
  }
  chunks_.clear();
  Mix_CloseAudio();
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
