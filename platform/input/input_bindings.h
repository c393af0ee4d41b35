#pragma once

// The player's controls: named actions ("MoveForward", "Fire", "Pause", ...), each bound to
// keyboard keys and mouse buttons and to gamepad buttons. The game asks the Input service for an
// action (GetAction("Jump")) instead of a key, so a rebind in the options takes effect at once.
//
// The defaults come from content/input/bindings.json (a broken file logs each problem with its
// JSON path and leaves the built-in defaults); the player's changes are stored in the preference
// store under "inputBindings" as the actions that differ from the defaults.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/data/content.h"

namespace lw {

class PreferenceStore;

struct InputAction {
  std::string name;                  // "MoveForward"
  std::string label;                 // "Move forward", shown in the options and the hints
  std::vector<std::string> keys;     // keyboard keys and mouse buttons, first is the main one
  std::vector<std::string> buttons;  // gamepad buttons, first is the main one
};

// What a rebind did.
struct RebindResult {
  enum class Outcome { Bound, Swapped, Refused, Unchanged };
  Outcome outcome = Outcome::Unchanged;
  std::string otherAction;  // the action that held the key (Swapped) or keeps it (Refused)
  // For the player: what happened and why, as a key of the string table and the values of its
  // placeholders (key names already as KeyLabel gives them).
  std::string messageKey;
  std::vector<std::pair<std::string_view, std::string>> messageValues;
};

class InputBindings {
 public:
  static constexpr std::string_view kPreferenceKey = "inputBindings";
  static constexpr std::string_view kContentPath = "input/bindings.json";

  // The built-in defaults: the controls the game had before any file, also the fallback.
  static const std::vector<InputAction>& BuiltIn();

  InputBindings();

  // Reads defaults from a parsed document. Every problem is added to `errors` with its JSON path
  // and nothing changes unless the whole document is good.
  bool LoadDefaults(const nlohmann::json& doc, std::string_view file,
                    std::vector<ContentError>& errors);
  // The same from a file; a missing or broken file logs why and keeps the built-in defaults.
  bool LoadDefaultsFile(const std::filesystem::path& file);

  // The player's overrides: applied over the defaults. Bad entries are logged and skipped (that
  // action keeps its default), so one broken key never costs the rest.
  void LoadOverrides(const PreferenceStore& store);
  void SaveOverrides(PreferenceStore& store) const;
  nlohmann::json OverridesJson() const;
  void ApplyOverrides(const nlohmann::json& overrides, std::string_view source);

  const std::vector<InputAction>& actions() const { return actions_; }
  const std::vector<InputAction>& defaults() const { return defaults_; }
  // Case is ignored; null for an unknown action.
  const InputAction* Find(std::string_view action) const;
  // Whether `key` (any case, gamepad button or not) is one of the action's bindings.
  bool IsBound(std::string_view action, std::string_view key) const;

  // Binds `key` as the action's main key (a gamepad button as its main button). A key another
  // action has is swapped: that action takes the one this action gives up. Keys the game keeps
  // for itself (Escape, F11) are refused, and so is an action that does not exist.
  RebindResult Rebind(std::string_view action, std::string_view key);
  void ResetToDefaults();

  // A short name for the player: "W", "Left shift", "Right mouse", "A button".
  static std::string KeyLabel(std::string_view key);
  // The action's main binding for the device, as a KeyLabel; empty when it has none.
  std::string MainLabel(std::string_view action, bool gamepad) const;
  // Keys no action may take.
  static bool IsReserved(std::string_view key);

  // Goes up with every change, so labels built from the table know to rebuild.
  std::uint64_t revision() const { return revision_; }

 private:
  InputAction* FindMutable(std::string_view action);

  std::vector<InputAction> defaults_;
  std::vector<InputAction> actions_;
  std::uint64_t revision_ = 0;
};

}  // namespace lw
