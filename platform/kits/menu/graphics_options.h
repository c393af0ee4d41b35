#pragma once

// The graphics options of the menus: full screen on or off, and the window size. Each choice is
// stored at once, and the game's window follows the stored values:
//
//   "toggleFullscreenDorvy"  integer, 1 = full screen
//   "screenWidth", "screenHeight"  integers, the windowed size
//
// Buttons bind `ToggleFullscreen`, `NextResolution` and `PreviousResolution`; `Refresh` (also run
// when the options are shown) brings the labels in line with the store.
//
// Main thread only.

#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/ui/widgets.h"

namespace lw {

class GraphicsOptions : public Component {
 public:
  static constexpr std::string_view kFullscreenKey = "toggleFullscreenDorvy";
  static constexpr std::string_view kWidthKey = "screenWidth";
  static constexpr std::string_view kHeightKey = "screenHeight";

  // Designer data: the window sizes offered, in order, and the labels (all optional).
  std::vector<glm::vec2> resolutions{{1280, 720}, {1600, 900}, {1920, 1080}};
  Ref<Text> txt_fullscreen;  // "ON" / "OFF"
  Ref<Text> txt_resolution;  // "1600 x 900"

  void ToggleFullscreen();
  void NextResolution();
  void PreviousResolution();
  void Refresh();

  // Position in `resolutions` of the stored size; the first entry when it is none of them.
  int CurrentResolution() const;

  void OnEnable() override;

 private:
  void StepResolution(int step);
};

}  // namespace lw
