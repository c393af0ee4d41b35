#include "platform/kits/menu/graphics_options.h"

#include <cmath>

#include "platform/core/world.h"
#include "platform/prefs/preference_store.h"

namespace lw {
namespace {

std::string SizeLabel(const glm::vec2& size) {
  return std::to_string(static_cast<int>(size.x)) + " x " +
         std::to_string(static_cast<int>(size.y));
}

}  // namespace

void GraphicsOptions::OnEnable() {
  Refresh();
}

void GraphicsOptions::ToggleFullscreen() {
  PreferenceStore* store = world().FindService<PreferenceStore>();
  if (!store) return;
  store->SetInt(kFullscreenKey, store->GetInt(kFullscreenKey) == 1 ? 0 : 1);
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
  if (!store || resolutions.empty()) return;
  const int count = static_cast<int>(resolutions.size());
  const int next = ((CurrentResolution() + step) % count + count) % count;
  const glm::vec2& size = resolutions[static_cast<std::size_t>(next)];
  store->SetInt(kWidthKey, static_cast<int>(size.x));
  store->SetInt(kHeightKey, static_cast<int>(size.y));
  Refresh();
}

int GraphicsOptions::CurrentResolution() const {
  const PreferenceStore* store = world().FindService<PreferenceStore>();
  if (!store) return 0;
  const int width = store->GetInt(kWidthKey);
  const int height = store->GetInt(kHeightKey);
  for (std::size_t i = 0; i < resolutions.size(); ++i) {
    if (std::lround(resolutions[i].x) == width && std::lround(resolutions[i].y) == height) {
      return static_cast<int>(i);
    }
  }
  return 0;
}

void GraphicsOptions::Refresh() {
  const PreferenceStore* store = world().FindService<PreferenceStore>();
  if (!store) return;
  if (txt_fullscreen) txt_fullscreen->text = store->GetInt(kFullscreenKey) == 1 ? "ON" : "OFF";
  if (txt_resolution && !resolutions.empty()) {
    txt_resolution->text = SizeLabel(resolutions[static_cast<std::size_t>(CurrentResolution())]);
  }
}

}  // namespace lw
