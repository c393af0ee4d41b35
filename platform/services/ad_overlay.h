#pragma once

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/scene_object.h"
#include "platform/ui/widgets.h"

namespace lw::services {

// Draws the simulated full-screen advert over the game, as a phone's advert takes the whole
// screen: the network and format, a countdown, and the close button once it is offered. Lives
// on a persistent object made from the resource "Prefabs/AdOverlay"; `screen` is switched on
// while an advert is up.
class AdOverlay : public Component {
 public:
  Ref<SceneObject> screen;
  Ref<Text> title;
  Ref<Text> countdown;
  Ref<Button> closeButton;

  void Start() override;
  void LateUpdate() override;
  void CloseAdvert();

 private:
  bool listening_ = false;
};

}  // namespace lw::services
