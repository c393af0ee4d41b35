/*
 * Plays, stops and sets the volume of sounds looked up by name, through one player recorded in a
 * static reference. Awake records the player and builds a child audio source for each list entry,
 * so Play and Stop find a source only after it has run; OnDestroy clears the record. A volume
 * change goes to the entry, its source and the preference store, where a later player's Awake
 * picks it up again.
 */
#include "platform/kits/menu/easy_audio_utility.h"

#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/data/scene_loader.h"
#include "platform/kits/menu/menu_game_link.h"
#include "platform/prefs/preference_store.h"

namespace lw {
namespace {

// The recorded player when it is alive and belongs to `world`.
EasyAudioUtility* LiveIn(const World* world, EasyAudioUtility* recorded) {
  // The reference is static and so shared by all worlds; without the world check a player of
  // another world would be returned.
  return recorded && world && &recorded->world() == world ? recorded : nullptr;
}

}  // namespace

EasyAudioUtility* EasyAudioUtility::Current() {
  return LiveIn(World::Current(), instance_.get());
}

EasyAudioUtility* EasyAudioUtility::EnsureExists(World& world) {
  if (EasyAudioUtility* live = LiveIn(&world, instance_.get())) return live;
  // One placed in the scene that has not woken yet counts too.
  if (auto* placed = world.FindFirst<EasyAudioUtility>()) return placed;

  TemplateRef prefab = Resources::Load(kResourcePath);
  if (!prefab) {
    Log::Error("EasyAudioUtility: no resource \"" + std::string(kResourcePath) + "\"");
    return nullptr;
  }
  SceneObject* object = Instantiate(prefab, world);
  if (!object) return nullptr;
  auto* made = object->GetComponentInChildren<EasyAudioUtility>(true);
  if (!made) {
    Log::Error("EasyAudioUtility: resource \"" + std::string(kResourcePath) +
               "\" has no EasyAudioUtility");
    world.Destroy(object);
    return nullptr;
  }
  // The instantiated object is kept, not just the player: the player may sit on a child, and Awake
  // asks for this only when its own object has no parent.
  world.DontDestroyOnLoad(object);
  return made;
}

std::string EasyAudioUtility::VolumeKey(std::string_view soundName) {
  return std::string(kVolumeKeyPrefix) + std::string(soundName);
}

void EasyAudioUtility::Awake() {
  if (EasyAudioUtility* live = LiveIn(&world(), instance_.get()); live && live != this) {
    // The copy in a scene loaded later: the first one keeps playing.
    world().Destroy(&gameObject());
    // Leaving here keeps `instance_` on the first player and builds no sources for this copy.
    return;
  }
  instance_ = this;
  if (gameObject().transform().parent() == nullptr) world().DontDestroyOnLoad(&gameObject());
  for (NamedSound& sound : sounds) MakeSource(sound);
}

void EasyAudioUtility::OnDestroy() {
  // A copy rejected by Awake is destroyed too, and must not clear the first player's record.
  if (instance_.get() == this) instance_.reset();
}

void EasyAudioUtility::MakeSource(NamedSound& sound) {
  if (const auto* store = world().FindService<PreferenceStore>()) {
    const std::string key = VolumeKey(sound.name);
    // A stored float wins over the designer's volume; with no value, or one of another kind, the
    // list's volume stands.
    if (store->KindOf(key) == PrefKind::Float) sound.volume = store->GetFloat(key);
  }
  SceneObject* child = world().CreateObject(sound.name, &transform());
  // Off while it is set up, or playOnAwake would start it the moment it is added.
  child->SetActive(false);
  auto* source = child->AddComponent<AudioSource>();
  source->playOnAwake = false;
  source->clip = sound.clip;
  source->loop = sound.loop;
  source->volume = sound.volume;
  child->SetActive(true);
  sound.source = source;
}

NamedSound* EasyAudioUtility::Find(std::string_view soundName) {
  for (NamedSound& sound : sounds) {
    // With duplicate names the first entry wins. The pointer leads into `sounds`, so it must not
    // be held while that list changes size.
    if (sound.name == soundName) return &sound;
  }
  return nullptr;
}

void EasyAudioUtility::Play(std::string_view soundName) {
  if (soundName == kClickName) {
    MenuGameLink::ButtonClick(world());
    return;
  }
  NamedSound* sound = Find(soundName);
  if (!sound || !sound->source) {
    Log::Warning("EasyAudioUtility: no sound named \"" + std::string(soundName) + "\" to play");
    return;
  }
  sound->source->Play();
}

void EasyAudioUtility::Stop(std::string_view soundName) {
  if (soundName == kClickName) return;  // a click is too short to stop
  NamedSound* sound = Find(soundName);
  if (!sound || !sound->source) {
    Log::Warning("EasyAudioUtility: no sound named \"" + std::string(soundName) + "\" to stop");
    return;
  }
  sound->source->Stop();
}

void EasyAudioUtility::SetVolume(std::string_view soundName, float value) {
  // No source is needed here: a volume set before Awake is stored, and MakeSource then reads it
  // back.
  NamedSound* sound = Find(soundName);
  if (!sound) {
    Log::Warning("EasyAudioUtility: no sound named \"" + std::string(soundName) + "\"");
    return;
  }
  ApplyVolume(*sound, value);
}

void EasyAudioUtility::SetAllVolumes(float value) {
  for (NamedSound& sound : sounds) ApplyVolume(sound, value);
}

void EasyAudioUtility::ApplyVolume(NamedSound& sound, float value) {
  sound.volume = value;
  // The source and the store get the field's value after the assignment, not the raw argument, so
  // all three agree.
  if (sound.source) sound.source->volume = sound.volume;
  if (auto* store = world().FindService<PreferenceStore>()) {
    store->SetFloat(VolumeKey(sound.name), sound.volume);
  }
}

}  // namespace lw
