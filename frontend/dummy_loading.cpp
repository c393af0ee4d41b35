/*
 * Ties the large banner to the panel's enabled state: the timer's TurnOff deactivates the object,
 * and OnDisable hides the banner.
 */
#include "frontend/dummy_loading.h"

#include "ads/ads_manager.h"
#include "platform/core/scene_object.h"

namespace lw {

void DummyLoading::OnEnable() {
  if (AdsManager::Instance) AdsManager::Instance->ShowLargeBanner(services::AdPosition::BottomLeft);
  Invoke("TurnOff", kShownSeconds);
}

void DummyLoading::TurnOff() {
  gameObject().SetActive(false);
}

void DummyLoading::OnDisable() {
  if (AdsManager::Instance) AdsManager::Instance->HideLargeBanner();
}

}  // namespace lw
