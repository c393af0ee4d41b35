#pragma once

// A small scene component that screens use to show and hide the large banner without holding the
// advertising manager. Both operations do nothing when there is no advertising manager.

#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace lw {

class BannerManager : public Component {
 public:
  // The most recently started banner manager.
  static inline Ref<BannerManager> instance;

  // The large banner at the bottom left.
  void ShowLargeBanner();
  void HideLargeBanner();

  void Start() override;
  void OnDestroy() override;
};

}  // namespace lw
