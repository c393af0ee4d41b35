/*
 * Binds three media component types to string names in the registry, each through one chained call
 * that separates writable fields, read-only values and callable operations.
 */
#include "platform/media/registration.h"

#include "platform/data/registry.h"
#include "platform/media/audio.h"
#include "platform/media/video.h"

namespace lw {

// The names are string literals, so renaming a C++ member leaves its registered name unchanged.
void RegisterMedia(ComponentRegistry& registry) {
  // SoundOutput rereads volume and mute each frame, but loop only when a channel starts or has run
  // out.
  registry.Register<AudioSource>("AudioSource")
      .Field("clip", &AudioSource::clip)
      .Field("volume", &AudioSource::volume)
      .Field("loop", &AudioSource::loop)
      .Field("playOnAwake", &AudioSource::playOnAwake)
      .Field("mute", &AudioSource::mute)
      .ReadOnly("isPlaying", &AudioSource::isPlaying)
      .ReadOnly("isPaused", &AudioSource::isPaused)
      .ReadOnly("time", &AudioSource::time)
      .Op("Play", &AudioSource::Play)
      .Op("Stop", &AudioSource::Stop)
      .Op("Pause", &AudioSource::Pause)
      .Op("UnPause", &AudioSource::UnPause);
  // Both values are read-only here; changes go through SetVolume and SetPause.
  registry.Register<AudioListener>("AudioListener")
      .ReadOnly("volume", &AudioListener::volume)
      .ReadOnly("pause", &AudioListener::pause)
      .Op("SetVolume", &AudioListener::SetVolume)
      .Op("SetPause", &AudioListener::SetPause);
  // Film sound needs playbackSpeed within 0.001 of 1, so 1.5 plays silent. Unlike AudioSource, no
  // UnPause is registered.
  registry.Register<VideoPlayer>("VideoPlayer")
      .Field("clip", &VideoPlayer::clip)
      .Field("isLooping", &VideoPlayer::isLooping)
      .Field("playOnAwake", &VideoPlayer::playOnAwake)
      .Field("playbackSpeed", &VideoPlayer::playbackSpeed)
      .Field("loopPointReached", &VideoPlayer::loopPointReached)
      .ReadOnly("isPlaying", &VideoPlayer::isPlaying)
      .ReadOnly("isPaused", &VideoPlayer::isPaused)
      .ReadOnly("time", &VideoPlayer::time)
      .ReadOnly("length", &VideoPlayer::length)
      .Op("Play", &VideoPlayer::Play)
      .Op("Stop", &VideoPlayer::Stop)
      .Op("Pause", &VideoPlayer::Pause);
}

}  // namespace lw
