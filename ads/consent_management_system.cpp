/*
 * Works as a chain in which each completion starts the next step: update the consent information,
 * load the form, then ask whether adverts may be requested. The completions hold a Ref and test it
 * first, so one that arrives after the component has gone does nothing.
 */
#include "ads/consent_management_system.h"

#include "platform/core/application.h"
#include "platform/core/log.h"
#include "platform/core/scene_manager.h"
#include "platform/core/world.h"
#include "platform/services/ad_services.h"

namespace lw {

void ConsentManagementSystem::Start() {
  services::AdServices& ads = world().GetService<services::AdServices>();
  // Has to come before the Update call, whose completion already counts on it.
  ads.mobileAds().SetRaiseAdEventsOnMainThread(true);
  if (world().app().internetReachability() == InternetReachability::NotReachable) {
    ChangeScene();
    return;
  }
  services::ConsentRequestParameters parameters;
  parameters.tagForUnderAgeOfConsent = false;
  Ref<ConsentManagementSystem> self(this);
  // Completions come through the main-thread queue (the option set above), so `self` is only
  // read on the main thread.
  ads.consentInformation().Update(parameters, [self](std::optional<services::FormError> error) {
    if (self) self->OnConsentInfoUpdated(std::move(error));
  });
}

void ConsentManagementSystem::OnConsentInfoUpdated(
    std::optional<services::FormError> consentError) {
  if (consentError) {
    ChangeScene();
    Log::Error(consentError->message);
    return;
  }
  Ref<ConsentManagementSystem> self(this);
  services::AdServices& ads = world().GetService<services::AdServices>();
  ads.consentForm().LoadAndShowConsentFormIfRequired(
      [self](std::optional<services::FormError> formError) {
        ConsentManagementSystem* c = self.get();
        if (!c) return;
        // A failed form must not strand the player, so the scene changes here without asking
        // CanRequestAds.
        if (formError) {
          c->ChangeScene();
          Log::Error(formError->message);
          return;
        }
        if (c->world().GetService<services::AdServices>().consentInformation().CanRequestAds()) {
          c->ChangeScene();
        }
      });
}

void ConsentManagementSystem::ChangeScene() {
  // The same build index that AdsManager's `canShow` waits for.
  world().scenes().LoadScene(1);
}

}  // namespace lw
