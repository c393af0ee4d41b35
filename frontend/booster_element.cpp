/*
 * Fills one store row from a booster pack and counts rewarded adverts towards it. setInformation
 * copies the pack and sets the labels and buttons; WatchVideo asks through a pop-up and then
 * requests the advert, whose callback, VideoWatched, raises the stored count. Once the count meets
 * the target, on either path, Complete hands the pack to the live GameConfiguration and switches
 * the buttons off.
 */
#include "frontend/booster_element.h"

#include <memory>

#include "ads/ads_manager.h"
#include "foundation/game_configuration.h"
#include "frontend/main_menu_controller.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/data/strings.h"
#include "platform/kits/menu/easy_audio_utility.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/widgets.h"

namespace lw {

namespace {
void SetBoosterLabel(const Ref<Text>& label, const std::string& text) {
  if (label) label->text = text;
}
}  // namespace

void BoosterElement::SetButtons(bool interactable) {
  if (watchad_btn) watchad_btn->interactable = interactable;
  if (inapp_btn) inapp_btn->interactable = interactable;
}

void BoosterElement::Complete() {
  if (GameConfiguration* config = GameConfiguration::instance.get()) {
    // The configuration gets its own copy, so the pack stays available after this row is
    // destroyed.
    config->booster = std::make_shared<const Booster>(booster);
    config->ActiveBooster = true;
  } else {
    Log::Warning("BoosterElement: no GameConfiguration; pack \"" + sku +
                 "\" is complete but cannot be made the active booster");
  }
  SetButtons(false);
}

void BoosterElement::setInformation(bool _image, const Booster& _booster) {
  booster = _booster;
  sku = booster.sku;
  totalVideo = booster.videoToWatch;
  remainingVideo = booster.videoToWatch - booster.videoWatched;
  // Must come before the ActiveBooster test below: the flag Complete sets keeps that test from
  // enabling the buttons again.
  if (booster.videoToWatch == booster.videoWatched) Complete();
  SetBoosterLabel(healthAmount, "+" + std::to_string(booster.HealthAmount));
  SetBoosterLabel(riffleAmmo, "+" + std::to_string(booster.RiffleAmmo));
  SetBoosterLabel(pistolAmmo, "+" + std::to_string(booster.PistolAmmo));
  const GameConfiguration* config = GameConfiguration::instance.get();
  // The flag may come from another row's pack; this row's buttons then keep the state they had.
  if (!config || !config->ActiveBooster) SetButtons(true);
  SetBoosterLabel(videoText,
                  kVideoPrefix + std::to_string(booster.videoToWatch - booster.videoWatched));
  if (gunImage) gunImage->sprite = booster.gunImage;
  if (_image && endingLine) endingLine->gameObject().SetActive(false);
}

void BoosterElement::WatchVideo() {
  if (AdsManager* ads = AdsManager::Instance.get()) {
    auto* menu = world().FindFirst<MainMenuController>(true);
    if (ads->IsRewardedAvailable()) {
      // Both callbacks run later, when the row may be gone, so each captures a Ref and tests it
      // before use.
      Ref<BoosterElement> self(this);
      if (menu) {
        Strings& strings = world().GetService<Strings>();
        menu->ShowPopUp(strings.Get("frontend.popup.confirm"),
                        strings.Get("frontend.booster.watch"), [self] {
                          if (self && AdsManager::Instance) {
                            AdsManager::Instance->ShowRewarded([self] {
                              if (self) self->VideoWatched();
                            });
                          }
                        });
      }
    } else if (menu) {
      Strings& strings = world().GetService<Strings>();
      menu->ShowOneButtonPopUp(strings.Get("frontend.popup.sorry"),
                               strings.Get("frontend.booster.noAd"),
                               strings.Get("frontend.popup.ok"));
    }
  }
  if (EasyAudioUtility* sounds = EasyAudioUtility::Current()) sounds->Play("Click");
}

void BoosterElement::PurchaseProduct() {
  // Packs are earned by adverts only.
  if (EasyAudioUtility* sounds = EasyAudioUtility::Current()) sounds->Play("Click");
}

void BoosterElement::VideoWatched() {
  auto* store = world().FindService<PreferenceStore>();
  // The stored count is the base when there is a store; without one, counting goes on in this
  // row's copy only.
  const int watched = (store ? store->GetInt(booster.WatchedKey(), 0) : booster.videoWatched) + 1;
  GameConfiguration::SetIntegerGameKeyValue(booster.WatchedKey(), watched);
  // Read back so that the row shows what the store really holds.
  booster.videoWatched = store ? store->GetInt(booster.WatchedKey(), 0) : watched;
  remainingVideo = booster.videoToWatch - booster.videoWatched;
  SetBoosterLabel(videoText, kVideoPrefix + std::to_string(remainingVideo));
  // For a pack of 3 with 2 stored, watched becomes 3, the label shows 0 and the pack completes.
  if (remainingVideo == 0) Complete();
}

}  // namespace lw
