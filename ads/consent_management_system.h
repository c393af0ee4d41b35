#pragma once

// The consent scene's step: on its first frame, asks the consent platform whether this user must
// give consent to personalised adverts, shows the form when one is required, then loads the
// scene with build index 1. Every error, and a device without a connection, go straight on; only
// a user who ends the form without allowing adverts at all stays here.
//
// It also turns on AdMob's option to raise ad events on the main thread, which the advertising
// manager relies on.

#include <optional>

#include "platform/core/component.h"
#include "platform/services/consent.h"

namespace lw {

class ConsentManagementSystem : public Component {
 public:
  void OnConsentInfoUpdated(std::optional<services::FormError> consentError);
  void ChangeScene();

  void Start() override;
};

}  // namespace lw
