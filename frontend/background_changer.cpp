/*
 * Awake chooses the first picture and OnClick the next; both end in Show, which puts it on the
 * image.
 */
#include "frontend/background_changer.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/ui/widgets.h"

namespace lw {

void BackgroundChanger::Awake() {
  // The last valid index, not a count. An empty list gives -1, so Show must return before its
  // clamp, whose bounds would be reversed.
  maxSize = static_cast<int>(imagesAvailable.size()) - 1;
  if (startRandom && !imagesAvailable.empty()) {
    currentImage = world().random().Range(0, static_cast<int>(imagesAvailable.size()));
  }
  Show();
}

void BackgroundChanger::OnClick() {
  currentImage = currentImage >= maxSize ? 0 : currentImage + 1;
  Show();
}

void BackgroundChanger::Show() {
  if (imagesAvailable.empty()) return;
  if (!backGround) {
    Log::Error("BackgroundChanger on '" + gameObject().name() + "': backGround is not set");
    return;
  }
  currentImage = std::clamp(currentImage, 0, maxSize);
  backGround->sprite = imagesAvailable[static_cast<std::size_t>(currentImage)];
}

}  // namespace lw
