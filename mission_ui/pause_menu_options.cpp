#include "mission_ui/pause_menu_options.h"

#include <array>
#include <string_view>

#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/data/strings.h"
#include "platform/ui/widgets.h"

namespace lw {
namespace {

// `name` is what the scene's buttons pass; what the player reads comes from the string table.
struct Caption {
  std::string_view name;
  std::string_view titleKey;
  std::string_view infoKey;
  bool showsOptions;
};

constexpr std::array<Caption, 5> kCaptions{{
    {"Resume", "mission.pause.resume", "mission.pause.resume.info", false},
    {"Options", "mission.pause.options", "mission.pause.options.info", true},
    {"Main Menu", "mission.pause.mainMenu", "mission.pause.mainMenu.info", false},
    {"Load Game", "mission.pause.loadGame", "mission.pause.loadGame.info", false},
    {"Save Game", "mission.pause.saveGame", "mission.pause.saveGame.info", false},
}};

}  // namespace

void PauseMenuOptions::SetText(const Ref<Text>& label, const std::string& text) {
  if (label) label->text = text;
}

void PauseMenuOptions::ShowOptions(bool shown) {
  if (OptionsContainer) OptionsContainer->SetActive(shown);
}

void PauseMenuOptions::Init() {
  Strings& strings = world().GetService<Strings>();
  SetText(SelectedItemText, strings.Get(kCaptions[0].titleKey));
  SetText(SelectedItemInfoText, strings.Get(kCaptions[0].infoKey));
  ShowOptions(false);
}

void PauseMenuOptions::OnHoverTextChange(const std::string& name) {
  for (const Caption& caption : kCaptions) {
    if (caption.name != name) continue;  // exact: case and spaces count
    Strings& strings = world().GetService<Strings>();
    SetText(SelectedItemText, strings.Get(caption.titleKey));
    SetText(SelectedItemInfoText, strings.Get(caption.infoKey));
    ShowOptions(caption.showsOptions);
    return;
  }
  SetText(SelectedItemText, name);  // a caption of the scene's own is shown as it is given
}

}  // namespace lw
