#pragma once

// The difficulty screen of the main menu: one button per difficulty row, the chosen one painted
// red and locked, and the chosen row's enemy-soldier values written to the preference store,
// where the first-person kit reads them as each soldier starts. The results screen and the main
// menu read the chosen row index back from "playerselectedLevel".
//
// Main thread only.

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/color.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/data/designer_check.h"

namespace lw {

class Button;

class DifficultySettings : public Component {
 public:
  static constexpr std::string_view kSelectedKey = "playerselectedLevel";
  static constexpr std::string_view kHealthKey = "enemySoldierHealth";
  static constexpr std::string_view kAttackRangeKey = "enemySoldierAttackRange";
  static constexpr std::string_view kListenRangeKey = "enemySoldierListenRange";
  static constexpr std::string_view kDamageKey = "enemySoldierDamage";
  static constexpr std::string_view kNoticeKey = "enemySoldierNoticeSeconds";
  static constexpr std::string_view kAimKey = "enemySoldierAimSeconds";
  static constexpr std::string_view kAccuracyKey = "enemySoldierAccuracy";
  static constexpr Color kSelectedColor{1.0f, 0.0f, 0.0f, 1.0f};
  static constexpr Color kUnselectedColor = Color::Black();

  // One row of the table; a new row has the values of a normal soldier.
  struct difficulty {
    std::string Level;  // the designers' label only
    Ref<Button> _button;
    float enemySoldierHealth = 100.0f;
    float enemySoldierAttackRange = 30.0f;
    float enemySoldierListenRange = 20.0f;
    float enemySoldierDamage = 2.0f;
    // How quickly a soldier notices the player, how long it aims before its first shot, and its
    // hit chance up close.
    float enemySoldierNoticeSeconds = 0.8f;
    float enemySoldierAimSeconds = 0.6f;
    float enemySoldierAccuracy = 0.6f;
  };

  // Designer data: the rows in the order of their index.
  std::vector<difficulty> gameDifficulty;

  // Selects row `difficultyLevel`: stores the index and the row's values, shows the selection and
  // plays the click. An index outside the table changes nothing.
  void setDifficulty(int difficultyLevel);

  void Awake() override;

 private:
  bool HasRow(int index) const;
  // The row's button when the designers set it, with the problem logged once when not.
  Button* ButtonOf(int index);
  void Paint(int index, const Color& color);

  DesignerCheck check_;
};

}  // namespace lw
