#include "mission_ui/pause_menu_options.h"

#include <array>
#include <string_view>

#include "platform/core/scene_object.h"
#include "platform/ui/widgets.h"

namespace lw {
namespace {

struct Caption {
  std::string_view name;
  std::string_view info;
  bool showsOptions;
};

constexpr std::array<Caption, 5> kCaptions{{
    {"Resume", "Resumes the Game.", false},
    {"Options", "Change graphics Options.", true},
    {"Main Menu", "Go back to Main Menu.", false},
    {"Load Game", "Load previously Saved Game.", false},
    {"Save Game", "Save your game progression.", false},
}};

}  // namespace

void PauseMenuOptions::SetText(const Ref<Text>& label, const std::string& text) {
  if (label) label->text = text;
}

void PauseMenuOptions::ShowOptions(bool shown) {
  if (OptionsContainer) OptionsContainer->SetActive(shown);
}

void PauseMenuOptions::Init() {
  SetText(SelectedItemText, "Resume");
  SetText(SelectedItemInfoText, "Resumes the Game.");
  ShowOptions(false);
}

void PauseMenuOptions::OnHoverTextChange(const std::string& name) {
  SetText(SelectedItemText, name);
  if (name.empty()) return;
  for (const Caption& caption : kCaptions) {
    if (caption.name != name) continue;  // exact: case and spaces count
    SetText(SelectedItemInfoText, std::string(caption.info));
    ShowOptions(caption.showsOptions);
    return;
  }
}

}  // namespace lw
