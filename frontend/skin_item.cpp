/*
 * Lets the player preview a gun's skins and earn locked ones by watching rewarded adverts. A click
 * leads to CheckPurchase, which shows the skin in the gun panel and hands over purchaseSkin as the
 * action to run; the advert's callback reaches OnSuccessWatchedAd, which ends in CheckPurchase
 * again. Stored preferences hold the choice, the unlocks and the adverts left.
 */
#include "frontend/skin_item.h"

#include <charconv>

#include "ads/ads_manager.h"
#include "foundation/game_configuration.h"
#include "frontend/gun_selection.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/widgets.h"

namespace lw {

namespace {
using Config = GameConfiguration;

int StoredInt(const std::string& key, int fallback) {
  const World* world = World::Current();
  const PreferenceStore* store = world ? world->FindService<PreferenceStore>() : nullptr;
  return store ? store->GetInt(key, fallback) : fallback;
}
}  // namespace

int SkinItem::SkuNumber() const {
  int value = 0;
  const char* end = sku.data() + sku.size();
  auto [ptr, ec] = std::from_chars(sku.data(), end, value);
  // The whole text must be a number: "12" gives 12, while "12a" and an empty text give -1.
  if (ec != std::errc() || ptr != end || sku.empty()) return -1;
  return value;
}

int SkinItem::AdsLeft() const {
  return StoredInt(AdsLeftKey(), rewardedAds);
}

void SkinItem::Awake() {
  gunSelection = world().FindFirst<GunSelection>(true);
  if (!gunSelection) {
    Log::Error("SkinItem on '" + gameObject().name() +
               "': no GunSelection in the scene; the skin cannot be shown");
  }
  if (SkuNumber() < 0) {
    Log::Error("SkinItem on '" + gameObject().name() + "': sku \"" + sku +
               "\" is not a whole number; the skin is never restored as the chosen one");
  }
  if (auto* button = gameObject().GetComponent<Button>()) {
    Ref<SkinItem> self(this);
    clickListener_ = button->onClick.AddListener([self] {
      if (self) self->CheckPurchase();
    });
  }
  // The lock is read first because CheckPurchase below branches on it. With nothing stored the
  // choice reads as 0, so the standard skin is the one put on.
  if (sku != "0") locked = StoredInt(UnlockedKey(), 0) == 0;
  if (StoredInt(ChosenKey(), 0) == SkuNumber()) CheckPurchase();
}

void SkinItem::OnDestroy() {
  if (auto* button = gameObject().GetComponent<Button>())
    button->onClick.RemoveListener(clickListener_);
}

void SkinItem::CheckPurchase() {
  rewardedAds = AdsLeft();
  GunSelection* panel = gunSelection.get();
  if (!panel) return;
  if (!locked) {
    Config::SetIntegerGameKeyValue(ChosenKey(), SkuNumber());
    panel->SetGun(Name, this);
  }
  Ref<SkinItem> self(this);
  panel->SelectGun(Name, image, texture, locked, std::to_string(rewardedAds), [self] {
    if (self) self->purchaseSkin();
  });
}

void SkinItem::purchaseSkin() {
  if (AdsLeft() < 1 || !AdsManager::Instance) return;
  Ref<SkinItem> self(this);
  AdsManager::Instance->ShowRewarded([self] {
    if (self) self->OnSuccessWatchedAd();
  });
}

void SkinItem::OnSuccessWatchedAd() {
  // With 3 adverts set and none watched yet, successive calls store 2, 1 and 0; at 0 the skin is
  // unlocked, and CheckPurchase then makes it the gun's choice.
  const int left = AdsLeft() - 1;
  Config::SetIntegerGameKeyValue(AdsLeftKey(), left);
  if (left == 0) {
    locked = false;
    Config::SetIntegerGameKeyValue(UnlockedKey(), 1);
  }
  CheckPurchase();
}

}  // namespace lw
