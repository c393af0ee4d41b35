#pragma once

// The gun panel after the level list: the arrows page through `guns` by sliding the gun strip
// sideways and the skin strip up and down; the action button either starts (storing the gun in
// view as "playerWeapon" and opening the booster store) or, for a locked skin, offers a rewarded
// advert towards unlocking it. Each gun's chosen skin goes on its material and its entry is
// enlarged.

#include <functional>
#include <string>
#include <vector>

#include "frontend/gun_name.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/media/texture.h"
#include "platform/ui/picture_ref.h"

namespace lw {

class Button;
class Image;
class MeshRenderer;
class RectTransform;
class SceneObject;
class SkinItem;
class Text;

class GunSelection : public Component {
 public:
  struct Guns {
    GunName name = GunName::none;
    Ref<Image> image;               // the big preview
    int rectPosition = 0;           // gun strip x that brings this gun into view
    int subRectPosition = 0;        // skin strip y that brings its skins into view
    Ref<MeshRenderer> gunMaterial;  // its material's texture is the chosen skin's
  };

  static constexpr const char* kStartLabel = "Start Game";
  static constexpr const char* kWatchLabel = "Watch Ad";
  static constexpr const char* kAdsLeftCaption = "Ads left to unlock skin";

  int currentGun = 0;  // designer data, not used
  Ref<RectTransform> sliderRect;
  Ref<RectTransform> sliderSubRect;
  Ref<SceneObject> leftButton;
  Ref<SceneObject> rightButton;
  Ref<Button> PurcahseButton;
  Ref<Text> PurcahseText;
  Ref<Text> PriceText;
  Ref<Text> AmountText;
  std::vector<Guns> guns;
  // Run-time: the highlighted entry of each gun that has one (none for mp5).
  Ref<SkinItem> Ak47;
  Ref<SkinItem> M4;
  Ref<SkinItem> SNIPER;
  Ref<SkinItem> M1911;
  Ref<SkinItem> SHOTGUN;
  Ref<SkinItem> lastItem;
  int currentGunNumber = 0;
  float speed = 2.0f;

  // Shows a skin: a locked one wires the action button to `purchaseAction` with the count left,
  // an open one to StartGame and puts `texture` on the gun's material. Either way the preview
  // shows `image`.
  void SelectGun(GunName gun, const PictureRef& image, const TexturePtr& texture, bool locked,
                 const std::string& price, std::function<void()> purchaseAction);
  // Marks `item` as the gun's chosen skin.
  void SetGun(GunName gun, SkinItem* item);
  void clickRight();
  void clickLeft();
  void StartGame();

  void Update() override;

 private:
  void Page(int step);
  Ref<SkinItem>* HighlightSlot(GunName gun);
};

}  // namespace lw
