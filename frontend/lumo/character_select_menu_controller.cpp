/*
 * Shows one character model at a time and saves the chosen one by name.
 * `_currentSelectedCharCount` runs one ahead of the display: SelectNextCharacter shows that index
 * and then advances it. `_currentSelectedCharName` holds the character on show, and that is what
 * SelectCharacter stores. Start finds the stored character's index and goes through the same
 * display step.
 */
#include "frontend/lumo/character_select_menu_controller.h"

#include "foundation/game_configuration.h"
#include "frontend/lumo/main_menu_controller.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/data/strings.h"
#include "platform/kits/menu/easy_audio_utility.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/widgets.h"

namespace lw::Lumo {

void CharacterSelectMenuController::Start() {
  _totalCharacters = static_cast<int>(AllCharacters.size());
  GetCharacter();
}

// With nothing stored, or no preference service, the first character counts as the selected one.
std::string CharacterSelectMenuController::StoredName() const {
  const std::string first = AllCharacters.empty() ? std::string() : AllCharacters[0].CharacterName;
  const PreferenceStore* store = world().FindService<PreferenceStore>();
  return store ? store->GetString(kSelectedKey, first) : first;
}

void CharacterSelectMenuController::GetCharacter() {
  if (AllCharacters.empty()) {
    Log::Error("Lumo::CharacterSelectMenuController on '" + gameObject().name() +
               "': AllCharacters is empty; there is nothing to show");
    return;
  }
  _currentSelectedCharName = StoredName();
  // A stored name that matches no character leaves the index as it was, 0 by default.
  for (std::size_t k = 0; k < AllCharacters.size(); ++k) {
    if (AllCharacters[k].CharacterName == _currentSelectedCharName) {
      _currentSelectedCharCount = static_cast<int>(k);
      break;
    }
  }
  SelectNextCharacter();
}

void CharacterSelectMenuController::SelectNextCharacter() {
  if (AllCharacters.empty()) return;
  const int count = static_cast<int>(AllCharacters.size());
  if (_currentSelectedCharCount < 0 || _currentSelectedCharCount >= count) {
    _currentSelectedCharCount = 0;
  }
  // All models are hidden first, so one is left on show even if the scene began with several
  // active.
  for (AllCharactersData& c : AllCharacters) {
    if (c.CharacterMesh) c.CharacterMesh->SetActive(false);
  }
  AllCharactersData& shown = AllCharacters[static_cast<std::size_t>(_currentSelectedCharCount)];
  if (shown.CharacterMesh) shown.CharacterMesh->SetActive(true);
  _currentSelectedCharName = shown.CharacterName;
  if (CharacterNameText) CharacterNameText->text = _currentSelectedCharName;
  // Compared with the stored name, so browsing past a character does not mark it as selected.
  if (SelectButtonText) {
    SelectButtonText->text = world().GetService<Strings>().Get(
        _currentSelectedCharName == StoredName() ? "frontend.character.selected"
                                                 : "frontend.character.select");
  }
  // With three characters, showing index 2 gives (2 + 1) % 3 = 0, so the next press returns to the
  // first.
  _currentSelectedCharCount = (_currentSelectedCharCount + 1) % count;
  PlayClickSound();
}

void CharacterSelectMenuController::SelectCharacter() {
  // Storing the name instead of the index keeps the choice when the list is reordered.
  GameConfiguration::SetStringGameKeyValue(kSelectedKey, _currentSelectedCharName);
  if (SelectButtonText)
    SelectButtonText->text = world().GetService<Strings>().Get("frontend.character.selected");
  PlayClickSound();
}

void CharacterSelectMenuController::PlayClickSound() {
  EasyAudioUtility* sounds = EasyAudioUtility::Current();
  MainMenuController* menu = MainMenuController::FindFirst(world());
  if (sounds && menu) sounds->Play(menu->ButtonClickSFX);
}

}  // namespace lw::Lumo
