#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/scene_object.h"
#include "platform/data/designer_check.h"
#include "platform/data/scene_loader.h"
#include "platform/services/banner_board.h"
#include "platform/ui/widgets.h"

namespace lw::services {

// One simulated banner on screen, made from the overlay's banner template. The overlay fills in
// what it shows; the read-only fields say so for checks.
class AdBanner : public Component {
 public:
  Ref<Text> label;

  std::string network;   // "AdMob"
  std::string sizeName;  // "medium rectangle"
  std::string size;      // "300x250"
  std::string position;  // "bottomLeft"
};

// Draws the simulated adverts over the game, as a phone does: each banner that is loaded and
// shown at its position and size on the `banners` canvas (reference pixels), and a full-screen
// advert over everything with the network and format, a countdown, and the close button once it
// is offered. Lives on a persistent object made from the resource "Prefabs/AdOverlay"; `screen`
// is switched on while a full-screen advert is up.
//
// The clients change their banners on any thread; the overlay reads them on the main thread in
// LateUpdate, so a show, hide, move or destroy made before then is on screen in the same frame.
class AdOverlay : public Component {
 public:
  Ref<SceneObject> screen;
  Ref<Text> title;
  Ref<Text> countdown;
  Ref<Button> closeButton;
  Ref<SceneObject> banners;
  TemplateRef bannerTemplate;

  void Start() override;
  void LateUpdate() override;
  void OnDestroy() override;
  void CloseAdvert();

 private:
  struct Drawn {
    Ref<SceneObject> object;
    ShownBanner shown;
  };
  void DrawBanners(const std::vector<ShownBanner>& shown);
  void Place(SceneObject& object, const ShownBanner& banner);

  bool listening_ = false;
  std::map<std::uint64_t, Drawn> drawn_;
  // The banner fields are asked about as they are used: the overlay clears a template that
  // cannot be built, and a scene may change them.
  DesignerCheck check_;
};

}  // namespace lw::services
