#pragma once

// The game's configuration: the names of the main preference keys, the first-run defaults, thin
// class-wide reads and writes over the preference store, the button click sound, and the booster
// pack the booster store unlocked during this run. The live configuration answers the menu kit's
// button clicks (MenuGameLink::onButtonClick) with PlayButtonSound.
//
// One configuration component lives for the whole run and survives scene loads; a later copy
// removes its own scene object. Everything but the booster fields lives in the preference
// store, so callers use the class-wide operations without holding the component.
//
// The class-wide operations use the preference store of World::Current(). Without one, reads
// give their fixed default and each write is dropped with a warning.
//
// Main thread only.

#include <memory>
#include <string>
#include <string_view>

#include "platform/core/component.h"
#include "platform/core/link_event.h"
#include "platform/core/ref.h"

namespace lw {

class PreferenceStore;
class SceneObject;
class World;
// A booster pack record; defined with the booster store.
struct Booster;

class GameConfiguration : public Component {
 public:
  // Key names. Those marked reserved are neither read nor written anywhere in the game.
  static constexpr std::string_view radarKey = "radar";               // reserved
  static constexpr std::string_view pistolKey = "pistol";             // reserved
  static constexpr std::string_view SMGKey = "smg";                   // reserved
  static constexpr std::string_view SniperKey = "sniper";             // reserved
  static constexpr std::string_view grenade = "grenade";              // reserved
  static constexpr std::string_view selectedWeapon = "playerWeapon";  // integer, gun number
  static constexpr std::string_view grenadeAmo = "Grenades";          // integer
  static constexpr std::string_view pistolAmo = "pistolAmo";          // reserved
  static constexpr std::string_view smgAmo = "smgAmo";                // reserved
  static constexpr std::string_view sniperAmo = "sniperAmo";          // reserved
  static constexpr std::string_view selectedLastWeaponTypeKey = "weaponType";            // text
  static constexpr std::string_view selectedLastPrimaryWeaponKey = "primaryWeapon";      // reserved
  static constexpr std::string_view selectedLastSecondaryWeaponKey = "secondaryWeapon";  // reserved
  static constexpr std::string_view gameCashKey = "Dollars";                             // integer
  static constexpr std::string_view selectedSecondaryWeapon = "playerSecondaryWeapon";   // reserved
  static constexpr std::string_view gameSoundKey = "sound";  // reserved: sound is "gameSound"
  static constexpr std::string_view gameMusicKey = "music";  // reserved: music is "gameMusic"
  static constexpr std::string_view selectedLevelKey = "selectedLevel";  // integer
  static constexpr std::string_view levelKey = "level";                  // reserved
  static constexpr std::string_view sensitivityKey = "sensitivity";      // look sensitivity
  static constexpr std::string_view objectivesKey = "objectives";        // reserved
  static constexpr std::string_view slotIDKey = "saveSlot";       // integer, current save slot
  static constexpr std::string_view defaultValueKey = "default";  // integer, first-run guard

  // The live configuration component; empty until the first one wakes.
  static inline Ref<GameConfiguration> instance;

  // Run-time only, never stored: the pack the booster store unlocked, and whether it did.
  std::shared_ptr<const Booster> booster;
  bool ActiveBooster = false;

  // Stored integer, 0 when absent.
  static int GetIntegerGameKeyValue(std::string_view keyname);
  static void SetIntegerGameKeyValue(std::string_view keyName, int value);
  // Stored float, 0 when absent.
  static float GetFloatGameKeyValue(std::string_view keyName);
  static void SetFloatGameKeyValue(std::string_view keyName, float value);
  // Stored text; "null" when absent.
  static std::string GetStringGameKeyValue(std::string_view keyName);
  static void SetStringGameKeyValue(std::string_view keyName, std::string_view value);
  // Adds `value` to the stored integer (absent is 0). Never leaves less than 0, and a sum beyond
  // the integer range stays at its largest value.
  static void SetVariableIntegerGameKeyValue(std::string_view keyName, int value);

  // Shows or hides `obj`; nothing for no object.
  static void SetGameObjectStatus(SceneObject* obj, bool val);
  // The scene object that carries the click: its AudioSource plays.
  static constexpr std::string_view kButtonClickObject = "ButtonClick";
  // When "gameSound" is 1, plays the AudioSource of the scene object named "ButtonClick" (in the
  // current world). Without that object, a source on it or a clip, nothing plays (logged once).
  static void PlayButtonSound();

  void Awake() override;
  void OnDestroy() override;

 private:
  void WriteStartupValues(PreferenceStore& store);
  static void PlayClickIn(World& world);

  LinkEvent<void()>::ListenerId clickListener_ = LinkEvent<void()>::kNoListener;
  bool reportedSilentClick_ = false;
};

}  // namespace lw
