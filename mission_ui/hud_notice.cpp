#include "mission_ui/hud_notice.h"

#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/data/strings.h"
#include "platform/ui/widgets.h"

namespace lw {

void HudNotice::Start() {
  if (shownText.empty() && notice) notice->SetActive(false);
}

void HudNotice::Show(const std::string& text) {
  // Scenes pass a key of the string table; a text of their own is shown as it is.
  Strings& strings = world().GetService<Strings>();
  if (check_.Require(label, *this, "HudNotice.label", "the message is not written"))
    label->text = strings.Has(text) ? strings.Get(text) : text;
  if (check_.Require(notice, *this, "HudNotice.notice", "the message is not shown"))
    notice->SetActive(true);
  shownText = text;
  hideAt_ = world().clock().unscaledTime() + seconds;
}

void HudNotice::Hide() {
  if (notice) notice->SetActive(false);
  shownText.clear();
}

void HudNotice::Update() {
  if (!shownText.empty() && world().clock().unscaledTime() >= hideAt_) Hide();
}

}  // namespace lw
