/*
 * Runs the gun panel around one index, `currentGunNumber`: paging changes it and Update eases both
 * strips toward that gun's positions. SelectGun shows a skin and rewires the action button, while
 * SetGun moves the highlight and remembers the touched entry. Page asks that remembered entry to
 * check itself again. StartGame saves the index and then has the level manager open the booster
 * store.
 */
#include "frontend/gun_selection.h"

#include <algorithm>

#include "foundation/game_configuration.h"
#include "frontend/level_select_manager.h"
#include "frontend/skin_item.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/kits/menu/easy_audio_utility.h"
#include "platform/render/mesh_renderer.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/widgets.h"

namespace lw {

namespace {
void PlayClick() {
  if (EasyAudioUtility* sounds = EasyAudioUtility::Current()) sounds->Play("Click");
}
void SetLabel(const Ref<Text>& label, const std::string& text) {
  if (label) label->text = text;
}
}  // namespace

void GunSelection::SelectGun(GunName gun, const PictureRef& image, const TexturePtr& texture,
                             bool locked, const std::string& price,
                             std::function<void()> purchaseAction) {
  // A gun that is not in `guns` leaves the button, labels and preview as they were.
  auto it = std::find_if(guns.begin(), guns.end(), [gun](const Guns& g) { return g.name == gun; });
  if (it == guns.end()) return;
  if (PurcahseButton) {
    // AddListener adds to what is already there, so without this one press would also run the
    // action of a skin shown earlier.
    PurcahseButton->onClick.RemoveAllListeners();
    if (locked) {
      if (purchaseAction) PurcahseButton->onClick.AddListener(std::move(purchaseAction));
    } else {
      // The listener holds a Ref and tests it on each press, so a press after the panel is gone
      // does nothing.
      Ref<GunSelection> self(this);
      PurcahseButton->onClick.AddListener([self] {
        if (self) self->StartGame();
      });
    }
  }
  // For a locked skin `price` is the number of adverts left. The gun's material keeps its earlier
  // texture, and just the preview below changes.
  if (locked) {
    SetLabel(PriceText, kAdsLeftCaption);
    SetLabel(AmountText, price);
    SetLabel(PurcahseText, kWatchLabel);
  } else {
    SetLabel(PriceText, "");
    SetLabel(AmountText, "");
    SetLabel(PurcahseText, kStartLabel);
    if (it->gunMaterial) it->gunMaterial->material.mainTexture = texture;
  }
  if (it->image) it->image->sprite = image;
}

// Returns the address of the member so that SetGun can read the old entry and replace it in place.
Ref<SkinItem>* GunSelection::HighlightSlot(GunName gun) {
  switch (gun) {
    case GunName::m1911:
      return &M1911;
    case GunName::ak47:
      return &Ak47;
    case GunName::m4:
      return &M4;
    case GunName::shotgun:
      return &SHOTGUN;
    case GunName::sniper:
      return &SNIPER;
    case GunName::none:
    case GunName::mp5:
      return nullptr;
  }
  return nullptr;
}

void GunSelection::SetGun(GunName gun, SkinItem* item) {
  // Set before the slot test, so a touched mp5 skin is remembered for Page although it has no
  // highlight.
  lastItem = item;
  Ref<SkinItem>* slot = HighlightSlot(gun);
  if (!slot) return;
  // The pistol's entries are drawn smaller than the long guns'.
  const bool pistol = gun == GunName::m1911;
  const float normal = pistol ? 0.9f : 1.0f;
  const float enlarged = pistol ? 1.2f : 1.5f;
  // The old entry shrinks before the new one grows; when both are the same entry, it still ends
  // enlarged.
  if (SkinItem* previous = slot->get()) {
    previous->transform().SetLocalScale(glm::vec3(normal));
    if (auto* button = previous->gameObject().GetComponent<Button>()) button->interactable = true;
  }
  *slot = item;
  if (item) item->transform().SetLocalScale(glm::vec3(enlarged));
}

void GunSelection::Page(int step) {
  const int next = currentGunNumber + step;
  // With three guns, index 2 and step 1 give 3, which is refused: the view stays, but the click
  // still sounds.
  if (next >= 0 && next < static_cast<int>(guns.size())) {
    // The last touched skin is checked again, which wires the button to it, and the label then
    // reads as for a gun that can start.
    if (SkinItem* item = lastItem.get()) item->CheckPurchase();
    SetLabel(PriceText, "");
    SetLabel(AmountText, "");
    SetLabel(PurcahseText, kStartLabel);
    currentGunNumber = next;
  }
  PlayClick();
}

void GunSelection::clickRight() {
  Page(1);
}
void GunSelection::clickLeft() {
  Page(-1);
}

void GunSelection::StartGame() {
  // The saved number is the position in `guns`, not the GunName value, so reordering that list
  // changes what is stored for a gun.
  GameConfiguration::SetIntegerGameKeyValue(GameConfiguration::selectedWeapon, currentGunNumber);
  if (auto* levels = world().FindFirst<LevelSelectManager>(true)) {
    levels->StoreOpen();
  } else {
    Log::Error("GunSelection: no LevelSelectManager in the scene; the booster store stays shut");
  }
  PlayClick();
}

void GunSelection::Update() {
  if (guns.empty()) return;
  // The clamp needs the empty test above, since an empty list would make its upper bound -1, below
  // the lower one.
  const std::size_t index =
      static_cast<std::size_t>(std::clamp(currentGunNumber, 0, static_cast<int>(guns.size()) - 1));
  const Guns& target = guns[index];
  // At speed 2 a frame of 0.02 s gives t = 0.04, so the strips cover 4% of the remaining distance.
  // The upper limit stops a frame longer than 0.5 s from overshooting.
  const float t = std::clamp(world().clock().deltaTime() * speed, 0.0f, 1.0f);
  if (sliderRect) {
    const float x = sliderRect->anchoredPosition.x;
    sliderRect->anchoredPosition = {x + (static_cast<float>(target.rectPosition) - x) * t, 0.0f};
  }
  if (sliderSubRect) {
    const float y = sliderSubRect->anchoredPosition.y;
    sliderSubRect->anchoredPosition = {0.0f,
                                       y + (static_cast<float>(target.subRectPosition) - y) * t};
  }
}

}  // namespace lw
