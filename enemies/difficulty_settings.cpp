/*
 * Keeps the preference store, the button colours and the button locks in agreement about one
 * selected row. Awake reads the stored index, replaces it with 0 when the table has no such row,
 * and sends it through setDifficulty, the same path a later selection takes. That method gets the
 * old index from the store before overwriting it, because no member remembers the selection.
 * HasRow guards the indexes before ButtonOf uses them on the table.
 */
#include "enemies/difficulty_settings.h"

#include <cstdio>
#include <string>

#include "foundation/game_configuration.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/kits/menu/easy_audio_utility.h"
#include "platform/ui/widgets.h"

namespace lw {
namespace {

constexpr std::string_view kRows = "DifficultySettings.gameDifficulty";

// Up to seven significant digits, no trailing zeros: 100, 2.5.
std::string General(float value) {
  // Seven digits suit a float: 0.8f widens to about 0.80000001 as a double and still prints as
  // 0.8.
  char text[32];
  std::snprintf(text, sizeof text, "%.7g", static_cast<double>(value));
  return text;
}

// Reads the value back from the store, so the log shows what was kept there.
void LogStored(std::string_view label, std::string_view key) {
  Log::Info(std::string(label) + General(GameConfiguration::GetFloatGameKeyValue(key)));
}

}  // namespace

void DifficultySettings::Awake() {
  check_.RequireFields(*this);
  // Row 0 is the fallback below, so an empty table has to stop here, with the store untouched.
  if (gameDifficulty.empty()) return;
  int stored = GameConfiguration::GetIntegerGameKeyValue(kSelectedKey);
  if (!HasRow(stored)) {
    // Only an edited store gets here; the first row puts every key back in step with a real row.
    Log::Warning("DifficultySettings: stored difficulty " + std::to_string(stored) +
                 " has no row; the first row is selected");
    stored = 0;
  }
  // Selecting the stored row again leaves every button as the start-up wants it: all of them
  // interactable but the stored one, which is red.
  setDifficulty(stored);
}

void DifficultySettings::setDifficulty(int difficultyLevel) {
  if (!check_.Require(HasRow(difficultyLevel), *this, {kRows, difficultyLevel},
                      "the difficulty is left as it was"))
    return;

  // Read before the new index is stored. It can lie outside the table when Awake falls back: with
  // three rows and a stored 7, Paint(7) returns at once.
  const int previous = GameConfiguration::GetIntegerGameKeyValue(kSelectedKey);
  for (int i = 0; i < static_cast<int>(gameDifficulty.size()); ++i) {
    if (Button* button = ButtonOf(i)) button->interactable = true;
  }
  // The old row is painted before the new one: when both are the same row, as from Awake, red has
  // to be the last colour written.
  Paint(previous, kUnselectedColor);

  GameConfiguration::SetIntegerGameKeyValue(kSelectedKey, difficultyLevel);
  Paint(difficultyLevel, kSelectedColor);
  if (Button* button = ButtonOf(difficultyLevel)) button->interactable = false;

  const difficulty& row = gameDifficulty[static_cast<std::size_t>(difficultyLevel)];
  GameConfiguration::SetFloatGameKeyValue(kHealthKey, row.enemySoldierHealth);
  GameConfiguration::SetFloatGameKeyValue(kAttackRangeKey, row.enemySoldierAttackRange);
  GameConfiguration::SetFloatGameKeyValue(kListenRangeKey, row.enemySoldierListenRange);
  GameConfiguration::SetFloatGameKeyValue(kDamageKey, row.enemySoldierDamage);
  GameConfiguration::SetFloatGameKeyValue(kNoticeKey, row.enemySoldierNoticeSeconds);
  GameConfiguration::SetFloatGameKeyValue(kAimKey, row.enemySoldierAimSeconds);
  GameConfiguration::SetFloatGameKeyValue(kAccuracyKey, row.enemySoldierAccuracy);

  Log::Info("difficultlevel " +
            std::to_string(GameConfiguration::GetIntegerGameKeyValue(kSelectedKey)));
  LogStored("enemy hit points :  ", kHealthKey);
  LogStored("enemy attack range :  ", kAttackRangeKey);
  LogStored("enemy listen range :  ", kListenRangeKey);
  LogStored("enemy damage :  ", kDamageKey);

  // The start-up can come before the main menu has made the sound player.
  if (EasyAudioUtility* sounds = EasyAudioUtility::Current())
    sounds->Play(EasyAudioUtility::kClickName);
}

bool DifficultySettings::HasRow(int index) const {
  return index >= 0 && static_cast<std::size_t>(index) < gameDifficulty.size();
}

// Precondition: HasRow(index), since the table is indexed here without a check.
Button* DifficultySettings::ButtonOf(int index) {
  Ref<Button>& button = gameDifficulty[static_cast<std::size_t>(index)]._button;
  return check_.Require(button, *this, {kRows, index, "_button"}, "its selection is not shown")
             ? button.get()
             : nullptr;
}

void DifficultySettings::Paint(int index, const Color& color) {
  if (!HasRow(index)) return;
  Button* button = ButtonOf(index);
  if (!button) return;
  // An Image on the button's own object wins over its targetGraphic.
  Image* image = button->GetComponent<Image>();
  if (!image) image = button->targetGraphic.get();
  if (!check_.Require(image != nullptr, *this, {kRows, index, "_button (its Image)"},
                      "its selection is not shown"))
    return;
  image->color = color;
}

}  // namespace lw
