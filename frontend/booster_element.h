#pragma once

// One row of the booster store. Its advert button offers a rewarded video towards the pack; the
// pack is complete when "BV" + sku reaches its count, and then becomes the configuration's active
// booster with both buttons disabled, on this visit and every later build of the store.

#include <string>

#include "frontend/booster.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace lw {

class Button;
class Image;
class Text;

class BoosterElement : public Component {
 public:
  static constexpr const char* kVideoPrefix = "Watch Ad :";

  Ref<Text> healthAmount;
  Ref<Text> riffleAmmo;
  Ref<Text> pistolAmmo;
  Ref<Text> purchaseText;  // not written
  Ref<Text> videoText;
  Ref<Image> gunImage;
  Ref<Image> endingLine;  // the separator after the row; hidden on the last
  Ref<Button> watchad_btn;
  Ref<Button> inapp_btn;
  // Run-time: copied from the pack.
  std::string sku;
  int totalVideo = 0;
  int remainingVideo = 0;
  Booster booster;

  // `_image` is true for the last row.
  void setInformation(bool _image, const Booster& _booster);
  void WatchVideo();
  void PurchaseProduct();
  void VideoWatched();

 private:
  // The pack as the active booster, and both buttons off.
  void Complete();
  void SetButtons(bool interactable);
};

}  // namespace lw
