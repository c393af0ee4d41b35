/*
 * Simulates the consent flow: Update finds out whether the user must be asked, and the form then
 * records the answer. Both run on the scheduler after a delay and hand their completion to the
 * AdMob delivery. status_, answered_ and personalized_ change together under mutex_, and
 * completions are handed over after it is released. Update has to succeed before the form can be
 * shown, since an Unknown status is refused.
 */
#include "platform/services/consent.h"

#include <string>

#include "platform/core/log.h"

namespace lw::services {
namespace {

void Say(std::string_view what) {
  Log::Info("[Consent] " + std::string(what));
}

}  // namespace

std::string_view ToString(ConsentStatus status) {
  switch (status) {
    case ConsentStatus::Unknown:
      return "unknown";
    case ConsentStatus::Required:
      return "required";
    case ConsentStatus::NotRequired:
      return "not required";
    case ConsentStatus::Obtained:
      return "obtained";
  }
  return "unknown";
}

SimulatedConsent::SimulatedConsent(std::shared_ptr<AdMobDelivery> delivery)
    : delivery_(std::move(delivery)) {}

// An empty completion is dropped here, so callers may pass none.
void SimulatedConsent::Complete(ConsentCompletion completion, std::optional<FormError> error) {
  if (!completion) return;
  delivery_->Deliver([completion, error] { completion(error); });
}

void SimulatedConsent::Update(const ConsentRequestParameters& parameters,
                              ConsentCompletion completion) {
  Say(std::string("update requested (under age of consent: ") +
      (parameters.tagForUnderAgeOfConsent ? "yes" : "no") + ")");
  AdSimulation& sim = delivery_->simulation();
  const double delay = sim.settings().Consent().delaySeconds;
  std::weak_ptr<SimulatedConsent> weak = weak_from_this();
  sim.scheduler().Schedule(delay, [weak, completion] {
    auto self = weak.lock();
    if (!self) return;
    // Settings are read again when the delay ends, so a change made meanwhile counts. If the
    // update fails, the earlier status and answer stay as they were.
    const ConsentSettings settings = self->delivery_->simulation().settings().Consent();
    if (settings.updateFails) {
      Say("update failed");
      return self->Complete(completion, FormError{1, "Simulated consent update failure."});
    }
    ConsentStatus status = ConsentStatus::NotRequired;
    {
      std::lock_guard lock(self->mutex_);
      if (settings.required) {
        // The answer outlives an update: a user who declined earlier gets Obtained here, not
        // Required, and personalized_ stays false.
        status = self->answered_ ? ConsentStatus::Obtained : ConsentStatus::Required;
      } else {
        self->personalized_ = true;
      }
      self->status_ = status;
    }
    Say("status " + std::string(ToString(status)));
    self->Complete(completion, std::nullopt);
  });
}

ConsentStatus SimulatedConsent::consentStatus() const {
  std::lock_guard lock(mutex_);
  return status_;
}

bool SimulatedConsent::CanRequestAds() const {
  std::lock_guard lock(mutex_);
  return status_ == ConsentStatus::Obtained || status_ == ConsentStatus::NotRequired;
}

bool SimulatedConsent::personalizedAdsAllowed() const {
  std::lock_guard lock(mutex_);
  // The status is tested as well because personalized_ can be left over. If one update says not
  // required and the next says required with no answer yet, the flag is still true but the status
  // is Required, so the result is false. The test is written out because CanRequestAds would lock
  // mutex_ a second time.
  return personalized_ &&
         (status_ == ConsentStatus::Obtained || status_ == ConsentStatus::NotRequired);
}

void SimulatedConsent::Reset() {
  {
    std::lock_guard lock(mutex_);
    status_ = ConsentStatus::Unknown;
    answered_ = false;
    personalized_ = false;
  }
  Say("reset");
}

// The status is read once, at the call, and picks one of three paths: Unknown completes with error
// code 2, NotRequired and Obtained complete without an error, and Required goes on to the form.
void SimulatedConsent::LoadAndShowConsentFormIfRequired(ConsentCompletion completion) {
  ConsentStatus status = consentStatus();
  Say("form requested (status " + std::string(ToString(status)) + ")");
  AdSimulation& sim = delivery_->simulation();
  std::weak_ptr<SimulatedConsent> weak = weak_from_this();
  if (status == ConsentStatus::Unknown) {
    sim.scheduler().Schedule(0.0, [weak, completion] {
      if (auto self = weak.lock()) {
        Say("form refused: consent information not updated");
        self->Complete(completion, FormError{2, "Consent information was not updated."});
      }
    });
    return;
  }
  if (status != ConsentStatus::Required) {
    sim.scheduler().Schedule(0.0, [weak, completion] {
      if (auto self = weak.lock()) self->Complete(completion, std::nullopt);
    });
    return;
  }
  const double delay = sim.settings().Consent().delaySeconds;
  sim.scheduler().Schedule(delay, [weak, completion] {
    auto self = weak.lock();
    if (!self) return;
    const ConsentSettings settings = self->delivery_->simulation().settings().Consent();
    if (settings.formLoadFails) {
      Say("form load failed");
      return self->Complete(completion, FormError{1, "Simulated consent form load failure."});
    }
    std::string answer;
    {
      std::lock_guard lock(self->mutex_);
      switch (settings.userAnswer) {
        case ConsentAnswer::Consent:
          self->status_ = ConsentStatus::Obtained;
          self->answered_ = true;
          self->personalized_ = true;
          answer = "consented";
          break;
        case ConsentAnswer::Decline:
          self->status_ = ConsentStatus::Obtained;
          self->answered_ = true;
          self->personalized_ = false;
          answer = "declined";
          break;
        // Dismissing leaves the status at Required, so CanRequestAds stays false and the form can
        // be requested again. It still completes without an error, so callers must look at the
        // status and not only at the error.
        case ConsentAnswer::Dismiss:
          answer = "dismissed the form";
          break;
      }
    }
    // Logged after the lock is released; the text was chosen inside it, along with the state
    // change.
    Say("user " + answer);
    self->Complete(completion, std::nullopt);
  });
}

}  // namespace lw::services
