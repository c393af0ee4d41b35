#pragma once

// One skin entry of the gun panel. Skins other than a gun's standard one ("0") stay locked until
// their count of rewarded adverts ("ads_" + gun + sku) runs out; the gun's chosen skin is
// remembered under "cs_" + gun and put back on the gun when the entries are made.

#include <string>

#include "frontend/gun_name.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/data/action_event.h"
#include "platform/media/texture.h"
#include "platform/ui/picture_ref.h"

namespace lw {

class GunSelection;

class SkinItem : public Component {
 public:
  GunName Name = GunName::none;
  PictureRef image;
  TexturePtr texture;
  std::string price;  // designer text, not shown
  std::string sku = "0";
  bool locked = false;
  int rewardedAds = 0;
  Ref<GunSelection> gunSelection;  // run-time: the first in the scene

  void CheckPurchase();
  void purchaseSkin();
  void OnSuccessWatchedAd();

  // The preference keys of this skin.
  std::string ChosenKey() const { return "cs_" + GunKeyName(Name); }
  std::string UnlockedKey() const { return GunKeyName(Name) + "_" + sku; }
  std::string AdsLeftKey() const { return "ads_" + GunKeyName(Name) + sku; }
  // `sku` as a number; a bad one reads as -1 (logged at creation) so it never matches a choice.
  int SkuNumber() const;

  void Awake() override;
  void OnDestroy() override;

 private:
  int AdsLeft() const;

  ActionEvent::ListenerId clickListener_ = 0;
};

}  // namespace lw
