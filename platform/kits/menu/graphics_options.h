#pragma once

// The graphics options of the menus: the quality, full screen on or off, and the window size. Each
// choice is stored at once, and the game's window follows the stored values:
//
//   "graphicsQuality"  integer, 0 Low .. 2 High (absent: High); the 3D view is drawn at a half,
//                      three quarters or all of the window's pixels
//   "toggleFullscreenDorvy"  integer, 1 = full screen
//   "screenWidth", "screenHeight"  integers, the windowed size
//   "uiScale"  float, 0.75 .. 1.5 (absent: 1), how large the UI is drawn (see UiScale)
//   "maxFrameRate"     integer, frames a second at most (0 = no cap; absent: 60)
//   "vsync"            integer, 1 = the screen paces the frames (absent: on)
//
// Buttons bind `NextQuality`, `PreviousQuality`, `ToggleFullscreen`, `NextResolution` and
// `PreviousResolution`, `LargerUi` and `SmallerUi` (a quarter at a time), `NextFrameRate`,
// `PreviousFrameRate`, `ToggleVsync` and `ToggleColourSafe` ("colourBlindSafe", 1 or 0); `Refresh`
// (also run when the options are shown) brings the labels in line with the store.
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

class PreferenceStore;

class GraphicsOptions : public Component {
 public:
  static constexpr std::string_view kFullscreenKey = "toggleFullscreenDorvy";
  static constexpr std::string_view kWidthKey = "screenWidth";
  static constexpr std::string_view kHeightKey = "screenHeight";
  static constexpr std::string_view kQualityKey = "graphicsQuality";
  static constexpr std::string_view kMaxFrameRateKey = "maxFrameRate";
  static constexpr std::string_view kVsyncKey = "vsync";
  // 1: colours that carry meaning show their colour-blind-safe stand-ins (see ColourCue).
  static constexpr std::string_view kColourSafeKey = "colourBlindSafe";
  static constexpr int kQualityLevels = 3;
  static constexpr int kDefaultQuality = 2;
  static constexpr int kDefaultFrameRate = 60;
  // The share of the window's pixels the 3D view is drawn at, by quality level.
  static float RenderScaleFor(int quality);
  // The stored quality, kept in 0..kQualityLevels - 1.
  static int StoredQuality(const PreferenceStore& store);

  // Designer data: the window sizes offered, in order, and the labels (all optional).
  std::vector<glm::vec2> resolutions{{1280, 720}, {1600, 900}, {1920, 1080}};
  // Left empty, the names come from the string table (menu.graphics.quality.low, ...).
  std::vector<std::string> qualityNames;
  // The frame caps offered, in order; 0 is no cap.
  std::vector<int> frameRates{30, 60, 120, 0};
  Ref<Text> txt_quality;
  Ref<Text> txt_fullscreen;  // "ON" / "OFF"
  Ref<Text> txt_resolution;  // "1600 x 900"
  Ref<Text> txt_uiScale;     // "125%"
  Ref<Text> txt_frameRate;   // "60 FPS", "UNLIMITED"
  Ref<Text> txt_vsync;       // "ON" / "OFF"
  Ref<Text> txt_colourSafe;  // "ON" / "OFF"
  static constexpr float kUiScaleStep = 0.25f;

  void NextQuality();
  void PreviousQuality();
  void ToggleFullscreen();
  void NextResolution();
  void PreviousResolution();
  void LargerUi();
  void SmallerUi();
  void NextFrameRate();
  void PreviousFrameRate();
  void ToggleVsync();
  void ToggleColourSafe();
  void Refresh();

  // Position in `resolutions` of the stored size; the first entry when it is none of them.
  int CurrentResolution() const;
  // Position in `frameRates` of the stored cap (absent: 60); the first entry when it is none.
  int CurrentFrameRate() const;

  void OnEnable() override;

 private:
  void StepResolution(int step);
  void StepUiScale(float step);
  void StepFrameRate(int step);
};

}  // namespace lw
