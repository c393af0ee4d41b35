/*
 * Logs an error naming the object when a VideoImage starts without a player, then carries on.
 */
#include "platform/render/video_image.h"

#include "platform/core/log.h"
#include "platform/core/scene_object.h"

namespace lw {

void VideoImage::Start() {
  if (videoPlayer) return;
  Log::Error("Designer error: \"" + gameObject().name() +
             "\": VideoImage.videoPlayer is not set; no film is shown there");
}

}  // namespace lw
