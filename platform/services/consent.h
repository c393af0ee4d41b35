#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/services/simulated_mobile_ads.h"

namespace lw::services {

// The consent platform that comes with the AdMob-style client. Its completions reach the game
// the way the AdMob events do (see MobileAds::SetRaiseAdEventsOnMainThread).

enum class ConsentStatus { Unknown, Required, NotRequired, Obtained };
std::string_view ToString(ConsentStatus status);

struct ConsentRequestParameters {
  bool tagForUnderAgeOfConsent = false;
};

struct FormError {
  int code = 0;
  std::string message;
};

using ConsentCompletion = std::function<void(std::optional<FormError> error)>;

class ConsentInformation {
 public:
  virtual ~ConsentInformation() = default;
  // Asks whether this user must be asked; completes with no error when the status is known.
  virtual void Update(const ConsentRequestParameters& parameters, ConsentCompletion completion) = 0;
  virtual ConsentStatus consentStatus() const = 0;
  // Obtained or not required. A declined user may still get ads, not personalised ones.
  virtual bool CanRequestAds() const = 0;
  virtual bool personalizedAdsAllowed() const = 0;
  // Forgets the answer, as a settings-screen "reset consent" would.
  virtual void Reset() = 0;
};

class ConsentForm {
 public:
  virtual ~ConsentForm() = default;
  // Shows the form when the status is Required; completes at once (no error) otherwise.
  virtual void LoadAndShowConsentFormIfRequired(ConsentCompletion completion) = 0;
};

class SimulatedConsent final : public ConsentInformation,
                               public ConsentForm,
                               public std::enable_shared_from_this<SimulatedConsent> {
 public:
  explicit SimulatedConsent(std::shared_ptr<AdMobDelivery> delivery);

  void Update(const ConsentRequestParameters& parameters, ConsentCompletion completion) override;
  ConsentStatus consentStatus() const override;
  bool CanRequestAds() const override;
  bool personalizedAdsAllowed() const override;
  void Reset() override;
  void LoadAndShowConsentFormIfRequired(ConsentCompletion completion) override;

 private:
  void Complete(ConsentCompletion completion, std::optional<FormError> error);

  std::shared_ptr<AdMobDelivery> delivery_;
  mutable std::mutex mutex_;
  ConsentStatus status_ = ConsentStatus::Unknown;
  bool answered_ = false;
  bool personalized_ = false;
};

}  // namespace lw::services
