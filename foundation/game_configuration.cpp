/*
 * Reads and writes game settings through the preference store of the current world, which is
 * looked up again on each call, so no store pointer outlives its world. Awake settles which
 * configuration is live, subscribes the click sound to the menu link and writes the start-up
 * values; OnDestroy drops the subscription. A button click comes in through the link and ends in
 * PlayClickIn, which consults the stored sound switch before playing.
 */
#include "foundation/game_configuration.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/kits/menu/menu_game_link.h"
#include "platform/media/audio.h"
#include "platform/prefs/preference_store.h"

namespace lw {
namespace {

// Switches kept under their own texts, not under the "sound"/"music" constants.
constexpr std::string_view kGameSound = "gameSound";
constexpr std::string_view kGameMusic = "gameMusic";
constexpr std::string_view kFullscreen = "toggleFullscreenDorvy";
constexpr std::string_view kAbsentText = "null";

// Null when there is no current world or it has no store. Reads fall back silently on that; writes
// go through StoreForWrite, which logs.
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
  // Absent text comes back as the four letters "null", so a test for an empty string does not
  // detect a missing key.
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
  // With 300 stored, adding -500 gives -200 and keeps 0; 2147483647 plus 10 keeps 2147483647. The
  // clamp also makes the narrowing cast below lossless.
  const std::int64_t kept = std::clamp<std::int64_t>(sum, 0, std::numeric_limits<int>::max());
  store->SetInt(keyName, static_cast<int>(kept));
}

void GameConfiguration::SetGameObjectStatus(SceneObject* obj, bool val) {
  if (obj) obj->SetActive(val);
}

void GameConfiguration::PlayButtonSound() {
  if (World* world = World::Current()) PlayClickIn(*world);
}

void GameConfiguration::PlayClickIn(World& world) {
  const PreferenceStore* store = world.FindService<PreferenceStore>();
  // An absent switch reads as 0, so clicks stay silent until the start-up values have been
  // written.
  if (!store || store->GetInt(kGameSound, 0) != 1) return;
  SceneObject* holder = world.FindByName(kButtonClickObject);
  AudioSource* source = holder ? holder->GetComponent<AudioSource>() : nullptr;
  if (!source || !source->clip || !source->isActiveAndEnabled()) {
    // Once per live configuration: a scene without its click would otherwise log on every press.
    GameConfiguration* live = instance.get();
    // The flag lives on the live configuration; with none there is nowhere to remember the report,
    // and the warning repeats.
    if (!live || !live->reportedSilentClick_) {
      if (live) live->reportedSilentClick_ = true;
      Log::Warning(
          "GameConfiguration: no active \"ButtonClick\" object with an AudioSource and a "
          "clip; button clicks are silent");
    }
    return;
  }
  source->Play();
}

void GameConfiguration::Awake() {
  GameConfiguration* live = instance.get();
  // A live configuration from another world is no duplicate: this one then takes over `instance`.
  const bool duplicate = live && live != this && &live->world() == &world();
  if (duplicate) {
    world().Destroy(&gameObject());
  } else {
    instance = this;
    // The listener captures the world, not this component, and plays in that world even if another
    // is current. The id is kept so that OnDestroy can remove exactly this listener.
    clickListener_ =
        world().GetService<MenuGameLink>().onButtonClick.Add([&w = world()] { PlayClickIn(w); });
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
  // The guard key is set to 1 on the first run, so later runs keep the player's cash, grenades,
  // weapon and sound choices.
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
  // Outside the guard: each Awake puts the selected level and the fullscreen switch back to 1,
  // whatever was stored.
  store.SetInt(selectedLevelKey, 1);
  store.SetInt(kFullscreen, 1);
}

void GameConfiguration::OnDestroy() {
  // FindService, unlike the GetService in Awake, is tested for null here. A duplicate arrives with
  // kNoListener, because it never subscribed.
  if (auto* link = world().FindService<MenuGameLink>()) link->onButtonClick.Remove(clickListener_);
}

}  // namespace lw
