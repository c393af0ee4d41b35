#pragma once

// Cycles the menu's background picture: one press, the next picture; after the last, the first.

#include <vector>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/ui/picture_ref.h"

namespace lw {

class Image;

class BackgroundChanger : public Component {
 public:
  Ref<Image> backGround;
  std::vector<PictureRef> imagesAvailable;
  int maxSize = 0;
  int currentImage = 0;
  bool startRandom = false;

  void OnClick();

  void Awake() override;

 private:
  void Show();
};

}  // namespace lw
