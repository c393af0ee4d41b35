/*
 * Steps and toggles the display settings held in the preference store and shows them on labels. A
 * change reads the stored value, works out the next one, writes it and calls Refresh, which
 * rebuilds the labels from the store, so the component keeps no copy of the current choice. The UI
 * scale is the exception: its live value belongs to the UiScale service and is copied to the
 * store. Without a store, changes and label updates are skipped.
 */
#include "platform/kits/menu/graphics_options.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "platform/core/world.h"
#include "platform/data/strings.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/canvas.h"

namespace lw {
namespace {

std::string SizeLabel(Strings& strings, const glm::vec2& size) {
  return strings.Format("menu.graphics.resolution",
                        {{"width", std::to_string(static_cast<int>(size.x))},
                         {"height", std::to_string(static_cast<int>(size.y))}});
}

}  // namespace

void GraphicsOptions::OnEnable() {
  Refresh();
}

float GraphicsOptions::RenderScaleFor(int quality) {
  static constexpr float kScales[kQualityLevels] = {0.5f, 0.75f, 1.0f};
  // Clamping comes before the lookup, so no argument reads outside the table: -1 gives 0.5 and 7
  // gives 1.0.
  return kScales[std::clamp(quality, 0, kQualityLevels - 1)];
}

int GraphicsOptions::StoredQuality(const PreferenceStore& store) {
  // An out-of-range stored number is pulled to the nearest level, 9 to 2 for example, so callers
  // can use the result as an index.
  return std::clamp(store.GetInt(kQualityKey, kDefaultQuality), 0, kQualityLevels - 1);
}

void GraphicsOptions::NextQuality() {
  PreferenceStore* store = world().FindService<PreferenceStore>();
  if (!store) return;
  // The step starts from the clamped level and stops at the top: 1 becomes 2, and 2 stays 2.
  store->SetInt(kQualityKey, std::min(StoredQuality(*store) + 1, kQualityLevels - 1));
  Refresh();
}

void GraphicsOptions::PreviousQuality() {
  PreferenceStore* store = world().FindService<PreferenceStore>();
  if (!store) return;
  store->SetInt(kQualityKey, std::max(StoredQuality(*store) - 1, 0));
  Refresh();
}

void GraphicsOptions::ToggleFullscreen() {
  PreferenceStore* store = world().FindService<PreferenceStore>();
  if (!store) return;
  // Only 1 counts as on, the same test Refresh uses for the label; any other stored number becomes
  // 1.
  store->SetInt(kFullscreenKey, store->GetInt(kFullscreenKey) == 1 ? 0 : 1);
  Refresh();
}

void GraphicsOptions::LargerUi() {
  StepUiScale(kUiScaleStep);
}

void GraphicsOptions::SmallerUi() {
  StepUiScale(-kUiScaleStep);
}

void GraphicsOptions::StepUiScale(float step) {
  PreferenceStore* store = world().FindService<PreferenceStore>();
  if (!store) return;
  UiScale& scale = world().GetService<UiScale>();
  scale.Set(scale.value() + step);
  // Read back from the service after Set, so the store receives the scale in force rather than the
  // requested sum.
  store->SetFloat(UiScale::kPreferenceKey, scale.value());
  Refresh();
}

void GraphicsOptions::NextResolution() {
  StepResolution(1);
}
void GraphicsOptions::PreviousResolution() {
  StepResolution(-1);
}

void GraphicsOptions::StepResolution(int step) {
  PreferenceStore* store = world().FindService<PreferenceStore>();
  // An empty list must stop here, because the count is the divisor below.
  if (!store || resolutions.empty()) return;
  const int count = static_cast<int>(resolutions.size());
  // Wraps at both ends. The remainder of a negative number is negative in C++, hence the added
  // count: with three sizes, stepping back from 0 gives -1, then 2; stepping on from 2 gives 0.
  const int next = ((CurrentResolution() + step) % count + count) % count;
  const glm::vec2& size = resolutions[static_cast<std::size_t>(next)];
  store->SetInt(kWidthKey, static_cast<int>(size.x));
  store->SetInt(kHeightKey, static_cast<int>(size.y));
  Refresh();
}

void GraphicsOptions::NextFrameRate() {
  StepFrameRate(1);
}
void GraphicsOptions::PreviousFrameRate() {
  StepFrameRate(-1);
}

// The caps stop at the ends, as the quality does: "unlimited" is the last step up.
void GraphicsOptions::StepFrameRate(int step) {
  PreferenceStore* store = world().FindService<PreferenceStore>();
  // With an empty list the upper bound of the clamp below would be -1, under its lower bound, and
  // there would be no entry to read.
  if (!store || frameRates.empty()) return;
  const int count = static_cast<int>(frameRates.size());
  // With the default list, a step up from 120 at position 2 reaches position 3, no cap, and
  // further steps stay there.
  const int next = std::clamp(CurrentFrameRate() + step, 0, count - 1);
  store->SetInt(kMaxFrameRateKey, std::max(0, frameRates[static_cast<std::size_t>(next)]));
  Refresh();
}

int GraphicsOptions::CurrentFrameRate() const {
  const PreferenceStore* store = world().FindService<PreferenceStore>();
  const int stored = store ? store->GetInt(kMaxFrameRateKey, kDefaultFrameRate) : kDefaultFrameRate;
  for (std::size_t i = 0; i < frameRates.size(); ++i) {
    if (frameRates[i] == stored) return static_cast<int>(i);
  }
  // Position 0 is valid only for a list with entries, so callers check for an empty one before
  // indexing.
  return 0;
}

void GraphicsOptions::ToggleVsync() {
  PreferenceStore* store = world().FindService<PreferenceStore>();
  if (!store) return;
  // An absent value counts as on, so the first press stores 0. Any nonzero number is on, unlike
  // the full-screen and colour switches, where only 1 is.
  store->SetInt(kVsyncKey, store->GetInt(kVsyncKey, 1) != 0 ? 0 : 1);
  Refresh();
}

void GraphicsOptions::ToggleColourSafe() {
  PreferenceStore* store = world().FindService<PreferenceStore>();
  if (!store) return;
  store->SetInt(kColourSafeKey, store->GetInt(kColourSafeKey, 0) == 1 ? 0 : 1);
  Refresh();
}

int GraphicsOptions::CurrentResolution() const {
  const PreferenceStore* store = world().FindService<PreferenceStore>();
  if (!store) return 0;
  const int width = store->GetInt(kWidthKey);
  const int height = store->GetInt(kHeightKey);
  for (std::size_t i = 0; i < resolutions.size(); ++i) {
    // The listed sizes are floats and the stored ones integers, so each side is rounded before the
    // comparison.
    if (std::lround(resolutions[i].x) == width && std::lround(resolutions[i].y) == height) {
      return static_cast<int>(i);
    }
  }
  return 0;
}

void GraphicsOptions::Refresh() {
  const PreferenceStore* store = world().FindService<PreferenceStore>();
  if (!store) return;
  const auto quality = static_cast<std::size_t>(StoredQuality(*store));
  Strings& strings = world().GetService<Strings>();
  static constexpr const char* kQualityKeys[] = {
      "menu.graphics.quality.low", "menu.graphics.quality.medium", "menu.graphics.quality.high"};
  // Designer names replace the string table as a whole. If the list is too short for the level,
  // say two names at level 2, neither branch runs and the label keeps its text.
  if (txt_quality && !qualityNames.empty() && quality < qualityNames.size()) {
    txt_quality->text = qualityNames[quality];
  } else if (txt_quality && qualityNames.empty() && quality < std::size(kQualityKeys)) {
    txt_quality->text = strings.Get(kQualityKeys[quality]);
  }
  if (txt_fullscreen) {
    txt_fullscreen->text =
        strings.Get(store->GetInt(kFullscreenKey) == 1 ? "menu.graphics.fullscreen.on"
                                                       : "menu.graphics.fullscreen.off");
  }
  if (txt_uiScale) {
    const float shown = world().GetService<UiScale>().value();
    // Rounded rather than cut off, so a product that lands just under a whole percent still shows
    // it: 1.25 gives 125.
    txt_uiScale->text = strings.Format("menu.graphics.uiScale",
                                       {{"percent", std::to_string(std::lround(shown * 100.0f))}});
  }
  if (txt_resolution && !resolutions.empty()) {
    txt_resolution->text =
        SizeLabel(strings, resolutions[static_cast<std::size_t>(CurrentResolution())]);
  }
  if (txt_frameRate && !frameRates.empty()) {
    const int fps = frameRates[static_cast<std::size_t>(CurrentFrameRate())];
    txt_frameRate->text =
        fps <= 0 ? strings.Get("menu.graphics.frameRate.unlimited")
                 : strings.Format("menu.graphics.frameRate", {{"fps", std::to_string(fps)}});
  }
  auto onOff = [&](bool on) { return strings.Get(on ? "menu.toggle.on" : "menu.toggle.off"); };
  // The defaults here, 1 for this switch and 0 for the next, must match those in the toggle
  // methods, or with nothing stored a label would disagree with what the next press does.
  if (txt_vsync) txt_vsync->text = onOff(store->GetInt(kVsyncKey, 1) != 0);
  if (txt_colourSafe) txt_colourSafe->text = onOff(store->GetInt(kColourSafeKey, 0) == 1);
}

}  // namespace lw
