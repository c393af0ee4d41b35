#include "foundation/game_configuration.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/prefs/preference_store.h"

namespace lw {
namespace {

// Switches kept under their own texts, not under the "sound"/"music" constants.
constexpr std::string_view kGameSound = "gameSound";
constexpr std::string_view kGameMusic = "gameMusic";
constexpr std::string_view kFullscreen = "toggleFullscreenDorvy";
constexpr std::string_view kAbsentText = "null";

PreferenceStore* CurrentStore() {
  World* world = World::Current();
  return world ? world->FindService<PreferenceStore>() : nullptr;
}

// The store for a write, or null after saying why the write is dropped.
PreferenceStore* StoreForWrite(std::string_view key) {
  PreferenceStore* store = CurrentStore();
  if (!store) {
    Log::Warning("GameConfiguration: no preference store; \"" + std::string(key) +
                 "\" not written");
  }
  return store;
}

}  // namespace

int GameConfiguration::GetIntegerGameKeyValue(std::string_view keyname) {
  const PreferenceStore* store = CurrentStore();
  return store ? store->GetInt(keyname, 0) : 0;
}

void GameConfiguration::SetIntegerGameKeyValue(std::string_view keyName, int value) {
  if (PreferenceStore* store = StoreForWrite(keyName)) store->SetInt(keyName, value);
}

float GameConfiguration::GetFloatGameKeyValue(std::string_view keyName) {
  const PreferenceStore* store = CurrentStore();
  return store ? store->GetFloat(keyName, 0.0f) : 0.0f;
}

void GameConfiguration::SetFloatGameKeyValue(std::string_view keyName, float value) {
  if (PreferenceStore* store = StoreForWrite(keyName)) store->SetFloat(keyName, value);
}

std::string GameConfiguration::GetStringGameKeyValue(std::string_view keyName) {
  const PreferenceStore* store = CurrentStore();
  return store ? store->GetString(keyName, kAbsentText) : std::string(kAbsentText);
}

void GameConfiguration::SetStringGameKeyValue(std::string_view keyName, std::string_view value) {
  if (PreferenceStore* store = StoreForWrite(keyName)) store->SetString(keyName, value);
}

void GameConfiguration::SetVariableIntegerGameKeyValue(std::string_view keyName, int value) {
  PreferenceStore* store = StoreForWrite(keyName);
  if (!store) return;
  // In 64 bits: a large balance plus a large reward must not wrap round to a debt.
  const std::int64_t sum = std::int64_t{store->GetInt(keyName, 0)} + value;
  const std::int64_t kept = std::clamp<std::int64_t>(sum, 0, std::numeric_limits<int>::max());
  store->SetInt(keyName, static_cast<int>(kept));
}

void GameConfiguration::SetGameObjectStatus(SceneObject* obj, bool val) {
  if (obj) obj->SetActive(val);
}

void GameConfiguration::PlayButtonSound() {
  if (GetIntegerGameKeyValue(kGameSound) != 1) return;
  GameConfiguration* live = instance.get();
  if (!live) return;
  AudioSource* source = live->clickSource_.get();
  if (!source) return;
  // The field may have been set after Awake, by code rather than scene data.
  if (live->buttonClickSound) source->clip = live->buttonClickSound;
  // A missing clip or a switched-off source would only warn on every click.
  if (!source->clip || !source->isActiveAndEnabled()) return;
  source->Play();
}

void GameConfiguration::Awake() {
  GameConfiguration* live = instance.get();
  const bool duplicate = live && live != this && &live->world() == &world();
  if (duplicate) {
    world().Destroy(&gameObject());
  } else {
    instance = this;
    SetUpClickSource();
  }
  // The copy on its way out still writes: the start-up values do not depend on which copy wins.
  world().DontDestroyOnLoad(&gameObject());
  if (PreferenceStore* store = world().FindService<PreferenceStore>()) {
    WriteStartupValues(*store);
  } else {
    Log::Warning("GameConfiguration: no preference store; first-run defaults not written");
  }
}

void GameConfiguration::WriteStartupValues(PreferenceStore& store) {
  if (store.GetInt(defaultValueKey, 0) == 0) {
    store.SetInt(defaultValueKey, 1);
    store.SetInt(selectedWeapon, 0);
    store.SetInt(grenadeAmo, 5);
    store.SetInt(gameCashKey, 300);
    store.SetString(selectedLastWeaponTypeKey, "SideArms");
    store.SetInt(kGameSound, 1);
    store.SetInt(kGameMusic, 1);
    Log::Info(std::to_string(store.GetInt(kGameSound, 0)));
  }
  store.SetInt(selectedLevelKey, 1);
  store.SetInt(kFullscreen, 1);
}

void GameConfiguration::SetUpClickSource() {
  AudioSource* source = GetComponent<AudioSource>();
  if (!source) {
    // Built before it is added, so it does not wake up playing.
    auto made = std::make_unique<AudioSource>();
    made->playOnAwake = false;
    made->clip = buttonClickSound;
    source = static_cast<AudioSource*>(gameObject().AddComponent(std::move(made)));
  } else if (buttonClickSound) {
    source->clip = buttonClickSound;
  }
  clickSource_ = source;
}

}  // namespace lw
