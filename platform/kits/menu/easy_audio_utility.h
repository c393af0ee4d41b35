#pragma once

// The named-sound player: the menus and screens play and stop sounds by name ("BG", "Click", ...)
// without holding the sources. One lives for the whole run and survives scene loads; a later copy
// removes its own scene object. Callers that can run without it check Current() first.
//
// "Click" never plays from the list: it goes to the game through MenuGameLink::onButtonClick, so
// every button click sounds the way the game decides (its sound switch, its click source).
//
// Main thread only.

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/media/audio.h"

namespace lw {

class World;

// One sound of the player. `source` is made on Awake, a child object named after the sound.
struct NamedSound {
  std::string name;
  AudioClipPtr clip;
  UnitFloat volume{1.0f};
  bool loop = false;
  Ref<AudioSource> source;  // run-time only
};

class EasyAudioUtility : public Component {
 public:
  static constexpr std::string_view kResourcePath = "Prefabs/EasyAudioUtility";
  static constexpr std::string_view kClickName = "Click";
  // Each sound's volume is stored as a float under this prefix plus its name: "soundVolume_BG".
  static constexpr std::string_view kVolumeKeyPrefix = "soundVolume_";

  // Designer field.
  std::vector<NamedSound> sounds;

  // The live player of World::Current(), or null.
  static EasyAudioUtility* Current();
  // The live player of `world`; when there is none, one is made from the resource
  // "Prefabs/EasyAudioUtility" and kept across scene loads. Null (logged) when the resource is
  // missing or carries no player.
  static EasyAudioUtility* EnsureExists(World& world);
  static std::string VolumeKey(std::string_view soundName);

  // An unknown name logs a warning and plays or stops nothing.
  void Play(std::string_view soundName);
  void Stop(std::string_view soundName);
  // Sets the sound's volume, on its source and in the preference store.
  void SetVolume(std::string_view soundName, float value);
  // The same for every sound (the options screen's sound slider).
  void SetAllVolumes(float value);

  NamedSound* Find(std::string_view soundName);

  void Awake() override;
  void OnDestroy() override;

 private:
  void MakeSource(NamedSound& sound);
  void ApplyVolume(NamedSound& sound, float value);

  static inline Ref<EasyAudioUtility> instance_;
};

}  // namespace lw
