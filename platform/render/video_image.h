#pragma once

// A film on a canvas: the user interface's screen for a VideoPlayer.

#include "platform/core/ref.h"
#include "platform/media/video.h"
#include "platform/ui/widgets.h"

namespace lw {

// Shows the picture its `videoPlayer` is at, stretched over its rect and tinted by `color`,
// in the canvas's drawing order like any graphic. It shows nothing while the player is missing
// or switched off, or before the film has a picture (a clip without a file), so a cut-scene's
// screen goes blank when its player is switched off. A player that is paused, stopped or at its
// end shows the frame at its time.
//
// Only windowed runs decode pictures (see UiRenderer); headless runs never touch the film's
// data, and the player keeps the same time and end-of-video event either way.
class VideoImage : public Graphic {
 public:
  VideoImage() : Graphic(true) {}

  Ref<VideoPlayer> videoPlayer;

  // An empty `videoPlayer` is a designer error, logged here so every run (headless too) says so.
  void Start() override;
};

}  // namespace lw
