/*
 * Keeps the table that ties named actions to keyboard, mouse and gamepad keys, and changes it from
 * documents, stored preferences and single rebinds. Two lists carry the state: the defaults, and
 * the live actions that lookups read and rebinds edit. Defaults have to be loaded before the
 * player's overrides, because a successful load replaces both lists. Names from documents and
 * rebinds pass through Input::CanonicalKey before they are stored, so stored keys can be compared
 * exactly, while action names are matched without regard to case. Saving writes only the actions
 * that differ from the defaults.
 */
#include "platform/input/input_bindings.h"

#include <algorithm>
#include <set>

#include "platform/core/log.h"
#include "platform/data/content_file.h"
#include "platform/input/input.h"
#include "platform/prefs/preference_store.h"

namespace lw {
namespace {

// LoadDefaults folds names with the same LowerKeyName to spot duplicates, so two names that lookup
// would confuse can't both enter the table.
bool SameName(std::string_view a, std::string_view b) {
  return LowerKeyName(a) == LowerKeyName(b);
}

// The reference points into the action itself, so Rebind edits the stored list in place.
std::vector<std::string>& ListFor(InputAction& action, bool gamepad) {
  return gamepad ? action.buttons : action.keys;
}

// Reads one list of key names at `where`; every bad entry is an error.
bool ReadKeys(const nlohmann::json& value, bool gamepad, const std::string& file,
              const std::string& where, std::vector<std::string>& out,
              std::vector<ContentError>& errors) {
  if (!value.is_array()) {
    errors.push_back({file, where, "must be a list of key names"});
    return false;
  }
  // Good entries still reach `out` when others fail. Callers therefore look at `errors` before
  // they use the list.
  bool good = true;
  for (std::size_t i = 0; i < value.size(); ++i) {
    // The path grows by one index: for `where` "actions[2].keys" and i = 1 it is
    // "actions[2].keys[1]".
    const std::string at = where + "[" + std::to_string(i) + "]";
    if (!value[i].is_string()) {
      errors.push_back({file, at, "must be a key name"});
      good = false;
      continue;
    }
    // Stored in canonical form because Rebind and OverridesJson compare key names with plain ==.
    const std::string name = Input::CanonicalKey(value[i].get<std::string>());
    if (name.empty()) {
      errors.push_back({file, at, "unknown key \"" + value[i].get<std::string>() + "\""});
      good = false;
    } else if (Input::IsGamepadButton(name) != gamepad) {
      errors.push_back({file, at,
                        "\"" + name + "\" is " +
                            (gamepad ? "not a gamepad button"
                                     : "a gamepad "
                                       "button")});
      good = false;
    } else if (InputBindings::IsReserved(name)) {
      errors.push_back({file, at, "\"" + name + "\" is kept by the game and cannot be bound"});
      good = false;
    } else {
      out.push_back(name);
    }
  }
  return good;
}

}  // namespace

// Built once, on the first call. These entries skip ReadKeys, so each key must be spelled the way
// CanonicalKey returns it, or the exact comparisons in Rebind miss it. An action added here also
// becomes mandatory in every document given to LoadDefaults.
const std::vector<InputAction>& InputBindings::BuiltIn() {
  // "Fire", "NextWeapon" and "PreviousWeapon" are keys the mouse (locked pointer, wheel) and the
  // pad press; they keep the wheel and the left button working however the rest is bound.
  static const std::vector<InputAction> actions = {
      {"MoveForward", "Move forward", {"W", "UpArrow"}, {"GamepadDpadUp"}},
      {"MoveBack", "Move back", {"S", "DownArrow"}, {"GamepadDpadDown"}},
      {"MoveLeft", "Move left", {"A", "LeftArrow"}, {"GamepadDpadLeft"}},
      {"MoveRight", "Move right", {"D", "RightArrow"}, {"GamepadDpadRight"}},
      {"Sprint", "Sprint", {"LeftShift"}, {"GamepadLeftStick"}},
      {"Crouch", "Crouch", {"C", "LeftControl"}, {"GamepadB"}},
      {"Jump", "Jump", {"Space"}, {"GamepadA"}},
      {"Fire", "Fire", {"Fire"}, {"GamepadRightTrigger"}},
      {"Aim", "Aim", {"Mouse1"}, {"GamepadLeftTrigger"}},
      {"Reload", "Reload", {"R"}, {"GamepadX"}},
      {"Grenade", "Grenade", {"G"}, {"GamepadRightStick"}},
      {"NextWeapon", "Next weapon", {"NextWeapon"}, {"GamepadY", "GamepadRightShoulder"}},
      {"PreviousWeapon", "Previous weapon", {"PreviousWeapon"}, {"GamepadLeftShoulder"}},
      {"PickUp", "Pick up", {"E"}, {}},
      {"Interact", "Interact", {"F"}, {}},
      {"Objectives", "Objectives", {"O"}, {}},
      {"Thermal", "Thermal vision", {"T"}, {}},
      {"NightVision", "Night vision", {"J"}, {}},
      {"AutoShoot", "Auto shoot", {"Q"}, {}},
      {"Pause", "Pause", {"P"}, {"GamepadStart"}},
  };
  return actions;
}

// Both lists start equal, so OverridesJson is an empty object until something is changed.
InputBindings::InputBindings() : defaults_(BuiltIn()), actions_(BuiltIn()) {}

// Asked by both ReadKeys and Rebind, so a reserved key is turned away from documents and from the
// options alike.
bool InputBindings::IsReserved(std::string_view key) {
  // Escape cancels a rebind and frees the cursor; F11 switches full screen.
  return SameName(key, "Escape") || SameName(key, "F11");
}

// Collects everything into a local list and commits only at the end, so a failed load leaves the
// table and the revision as they were.
bool InputBindings::LoadDefaults(const nlohmann::json& doc, std::string_view fileName,
                                 std::vector<ContentError>& errors) {
  const std::string file(fileName);
  // The caller's vector may already hold errors; only those added after this point make the load
  // fail.
  const std::size_t before = errors.size();
  // The `contains` test has to come before the indexing: operator[] on a const JSON object must
  // not be given a missing key.
  if (!doc.is_object() || !doc.contains("actions") || !doc["actions"].is_array()) {
    errors.push_back({file, "actions", "must be a list of actions"});
    return false;
  }
  const nlohmann::json& list = doc["actions"];
  std::vector<InputAction> read;
  std::set<std::string> names;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::string where = "actions[" + std::to_string(i) + "]";
    const nlohmann::json& entry = list[i];
    if (!entry.is_object()) {
      errors.push_back({file, where, "must be an object"});
      continue;
    }
    InputAction action;
    if (!entry.contains("name") || !entry["name"].is_string() ||
        entry["name"].get<std::string>().empty()) {
      errors.push_back({file, where + ".name", "must be a non-empty text"});
      continue;
    }
    action.name = entry["name"].get<std::string>();
    // The set holds lower-case names, so "Jump" and "jump" count as the same action. The name goes
    // in before the keys are read, so an action with a bad key isn't reported as missing as well.
    if (!names.insert(LowerKeyName(action.name)).second) {
      errors.push_back({file, where + ".name", "\"" + action.name + "\" is listed twice"});
      continue;
    }
    // The label is optional and falls back to the name.
    action.label = action.name;
    if (entry.contains("label")) {
      if (entry["label"].is_string()) {
        action.label = entry["label"].get<std::string>();
      } else {
        errors.push_back({file, where + ".label", "must be a text"});
      }
    }
    // A missing list is no error: the action simply has no binding on that device.
    if (entry.contains("keys"))
      ReadKeys(entry["keys"], false, file, where + ".keys", action.keys, errors);
    if (entry.contains("gamepad"))
      ReadKeys(entry["gamepad"], true, file, where + ".gamepad", action.buttons, errors);
    read.push_back(std::move(action));
  }
  // The game's code asks for the built-in actions: a file that drops one would leave it dead.
  for (const InputAction& builtIn : BuiltIn()) {
    if (names.count(LowerKeyName(builtIn.name)) == 0) {
      errors.push_back({file, "actions", "the action \"" + builtIn.name + "\" is missing"});
    }
  }
  // Entries with bad keys were still added to `read`; this check is what keeps them out of the
  // table.
  if (errors.size() != before) return false;
  defaults_ = read;
  // The live table is replaced too, which drops any overrides applied earlier.
  actions_ = std::move(read);
  ++revision_;
  return true;
}

bool InputBindings::LoadDefaultsFile(const std::filesystem::path& path) {
  std::vector<ContentError> errors;
  const std::string file = path.generic_string();
  std::string why;
  const auto text = ReadContentFile(path, why);
  if (!text) {
    Log::Error("Input: cannot read " + file + "; the built-in controls are used");
    return false;
  }
  // Parsing and reading report into the same vector, so the one check below covers both.
  if (const auto doc = ParseJsonText(*text, file, errors)) LoadDefaults(*doc, file, errors);
  if (errors.empty()) return true;
  LogContentErrors(errors);
  Log::Error("Input: " + file + " has errors; the built-in controls are used");
  return false;
}

// Compares each live action with its default, list by list and in order, so a mere change of main
// key counts as a difference.
nlohmann::json InputBindings::OverridesJson() const {
  nlohmann::json out = nlohmann::json::object();
  for (const InputAction& action : actions_) {
    const auto same = std::find_if(defaults_.begin(), defaults_.end(),
                                   [&](const InputAction& d) { return d.name == action.name; });
    if (same != defaults_.end() && same->keys == action.keys && same->buttons == action.buttons)
      continue;
    // Both lists are written even if one differs. With the built-in defaults, Jump rebound to "B"
    // gives {"keys": ["B"], "gamepad": ["GamepadA"]}.
    out[action.name] = {{"keys", action.keys}, {"gamepad", action.buttons}};
  }
  return out;
}

// Works on the live table as it stands and doesn't reset it first: actions that `overrides`
// doesn't name keep their current bindings.
void InputBindings::ApplyOverrides(const nlohmann::json& overrides, std::string_view source) {
  const std::string file(source);
  if (!overrides.is_object()) {
    Log::Error("Input: " + file + " must be an object of actions; the default controls are used");
    return;
  }
  for (const auto& [name, entry] : overrides.items()) {
    InputAction* action = FindMutable(name);
    // A fresh list for each entry, so a bad one doesn't cause the next to be skipped.
    std::vector<ContentError> errors;
    if (!action) {
      errors.push_back({file, name, "no such action"});
    } else if (!entry.is_object()) {
      errors.push_back({file, name, "must be an object with \"keys\" and \"gamepad\""});
    }
    // Read into temporaries first: if either list has an error, neither is applied.
    std::vector<std::string> keys;
    std::vector<std::string> buttons;
    if (errors.empty()) {
      if (entry.contains("keys"))
        ReadKeys(entry["keys"], false, file, name + ".keys", keys, errors);
      if (entry.contains("gamepad"))
        ReadKeys(entry["gamepad"], true, file, name + ".gamepad", buttons, errors);
    }
    if (!errors.empty()) {
      LogContentErrors(errors);
      Log::Warning("Input: the stored controls for \"" + name + "\" are skipped");
      continue;
    }
    // An absent list keeps the current binding, while a list that is present but empty removes it.
    if (entry.contains("keys")) action->keys = std::move(keys);
    if (entry.contains("gamepad")) action->buttons = std::move(buttons);
  }
  // Goes up once per call, even if every entry was skipped.
  ++revision_;
}

// No stored key is the normal state of a player without changes and is not logged. Text that can't
// be parsed leaves the table untouched.
void InputBindings::LoadOverrides(const PreferenceStore& store) {
  if (!store.HasKey(kPreferenceKey)) return;
  const std::string source = "preference " + std::string(kPreferenceKey);
  std::vector<ContentError> errors;
  const auto doc = ParseJsonText(store.GetString(kPreferenceKey), source, errors);
  if (!doc) {
    LogContentErrors(errors);
    Log::Error("Input: the " + source + " is not valid JSON; the default controls are used");
    return;
  }
  ApplyOverrides(*doc, source);
}

void InputBindings::SaveOverrides(PreferenceStore& store) const {
  const nlohmann::json overrides = OverridesJson();
  if (overrides.empty()) {
    // With nothing changed the key is removed, so LoadOverrides returns early and the defaults
    // apply in full.
    store.DeleteKey(kPreferenceKey);
  } else {
    store.SetString(kPreferenceKey, overrides.dump());
  }
}

// The pointer leads into `actions_`, so don't keep it across LoadDefaults or ResetToDefaults,
// which replace the contents.
InputAction* InputBindings::FindMutable(std::string_view action) {
  for (InputAction& a : actions_) {
    if (SameName(a.name, action)) return &a;
  }
  return nullptr;
}

const InputAction* InputBindings::Find(std::string_view action) const {
  // Shares one search between both versions; FindMutable itself changes nothing, and the result
  // goes out as const again.
  return const_cast<InputBindings*>(this)->FindMutable(action);
}

// Only case is ignored here; `key` isn't passed through CanonicalKey. An unknown action counts as
// not bound.
bool InputBindings::IsBound(std::string_view action, std::string_view key) const {
  const InputAction* a = Find(action);
  if (!a) return false;
  auto has = [key](const std::vector<std::string>& list) {
    return std::any_of(list.begin(), list.end(),
                       [key](const std::string& k) { return SameName(k, key); });
  };
  return has(a->keys) || has(a->buttons);
}

// Settles the other action's list first and this action's list last, so a refusal can still return
// with the table as it was. Example with the built-in defaults: binding Jump to "C" gives up
// "Space", Crouch goes from C, LeftControl to Space, LeftControl, and Jump holds C.
RebindResult InputBindings::Rebind(std::string_view actionName, std::string_view key) {
  RebindResult result;
  InputAction* action = FindMutable(actionName);
  const std::string name = Input::CanonicalKey(key);
  if (!action) {
    result.outcome = RebindResult::Outcome::Refused;
    result.messageKey = "menu.controls.noSuchControl";
    result.messageValues = {{"action", std::string(actionName)}};
    return result;
  }
  if (name.empty() || IsReserved(name)) {
    result.outcome = RebindResult::Outcome::Refused;
    result.messageKey = "menu.controls.cannotBind";
    // An unknown key has no canonical name, so the player sees the text that was passed in.
    result.messageValues = {{"key", name.empty() ? std::string(key) : KeyLabel(name)}};
    return result;
  }
  const bool gamepad = Input::IsGamepadButton(name);
  std::vector<std::string>& list = ListFor(*action, gamepad);
  // The outcome stays Unchanged, with no message and no new revision.
  if (!list.empty() && list.front() == name) return result;  // already its main binding

  // What this action gives up: its main binding, taken over by whoever had the new key.
  const std::string given = list.empty() ? std::string() : list.front();
  for (InputAction& other : actions_) {
    if (&other == action) continue;
    std::vector<std::string>& theirs = ListFor(other, gamepad);
    auto it = std::find(theirs.begin(), theirs.end(), name);
    if (it == theirs.end()) continue;
    result.otherAction = other.name;
    // If the other action already has the given key, or nothing is given, the taken key is just
    // removed; writing `given` there would make a duplicate or an empty name.
    if (given.empty() || std::find(theirs.begin(), theirs.end(), given) != theirs.end()) {
      theirs.erase(it);
    } else {
      *it = given;
    }
    // Reached when PickUp, without a gamepad button, asks for GamepadX: it is Reload's only button
    // and nothing can be given back. The button is put back, and the early return skips the
    // revision. GamepadY would be granted, since NextWeapon still has GamepadRightShoulder.
    if (theirs.empty() && given.empty()) {
      // Taking the key would leave the other action with no way to press it.
      result.outcome = RebindResult::Outcome::Refused;
      theirs.push_back(name);
      result.messageKey = "menu.controls.onlyBinding";
      result.messageValues = {{"key", KeyLabel(name)}, {"other", other.label}};
      return result;
    }
    break;
  }
  // A key this action already has as a second binding moves to the front.
  std::erase(list, name);
  // Only the main binding is replaced; further ones stay, so W, UpArrow bound to "X" becomes X,
  // UpArrow.
  if (list.empty()) {
    list.push_back(name);
  } else {
    list.front() = name;
  }
  ++revision_;
  if (result.otherAction.empty()) {
    result.outcome = RebindResult::Outcome::Bound;
    result.messageKey = "menu.controls.bound";
    result.messageValues = {{"action", action->label}, {"key", KeyLabel(name)}};
  } else {
    result.outcome = RebindResult::Outcome::Swapped;
    const InputAction* other = Find(result.otherAction);
    if (given.empty()) {
      result.messageKey = "menu.controls.swappedToNothing";
      result.messageValues = {{"key", KeyLabel(name)}, {"other", other->label}};
    } else {
      result.messageKey = "menu.controls.swapped";
      result.messageValues = {
          {"key", KeyLabel(name)}, {"other", other->label}, {"given", KeyLabel(given)}};
    }
  }
  return result;
}

// Leaves the preference store alone; the next SaveOverrides finds no differences and deletes the
// stored key.
void InputBindings::ResetToDefaults() {
  actions_ = defaults_;
  ++revision_;
}

// Tries the table first, then the canonical name, and last returns the text as given, so an
// unknown key still shows something.
std::string InputBindings::KeyLabel(std::string_view key) {
  static const std::vector<std::pair<std::string_view, std::string_view>> names = {
      {"Space", "Space"},
      {"Return", "Enter"},
      {"LeftShift", "Left shift"},
      {"LeftControl", "Left ctrl"},
      {"UpArrow", "Up"},
      {"DownArrow", "Down"},
      {"LeftArrow", "Left"},
      {"RightArrow", "Right"},
      {"Mouse1", "Right mouse"},
      {"Mouse2", "Middle mouse"},
      {"Fire", "Left mouse"},
      {"NextWeapon", "Wheel down"},
      {"PreviousWeapon", "Wheel up"},
      {"GamepadA", "A"},
      {"GamepadB", "B"},
      {"GamepadX", "X"},
      {"GamepadY", "Y"},
      {"GamepadBack", "Back"},
      {"GamepadStart", "Start"},
      {"GamepadLeftStick", "L3"},
      {"GamepadRightStick", "R3"},
      {"GamepadLeftShoulder", "LB"},
      {"GamepadRightShoulder", "RB"},
      {"GamepadDpadUp", "D-pad up"},
      {"GamepadDpadDown", "D-pad down"},
      {"GamepadDpadLeft", "D-pad left"},
      {"GamepadDpadRight", "D-pad right"},
      {"GamepadLeftTrigger", "LT"},
      {"GamepadRightTrigger", "RT"},
  };
  for (const auto& [name, label] : names) {
    if (SameName(name, key)) return std::string(label);
  }
  const std::string canonical = Input::CanonicalKey(key);
  return canonical.empty() ? std::string(key) : canonical;
}

// An unknown action and an action without a binding both give an empty text.
std::string InputBindings::MainLabel(std::string_view action, bool gamepad) const {
  const InputAction* a = Find(action);
  if (!a) return {};
  const std::vector<std::string>& list = gamepad ? a->buttons : a->keys;
  return list.empty() ? std::string() : KeyLabel(list.front());
}

}  // namespace lw
