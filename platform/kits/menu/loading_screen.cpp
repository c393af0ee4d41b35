#include "platform/kits/menu/loading_screen.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/core/scene_manager.h"
#include "platform/core/world.h"
#include "platform/data/strings.h"
#include "platform/kits/saveslots/save_slots.h"
#include "platform/prefs/preference_store.h"

namespace lw {
namespace {

// The scene manager reports 0.9 once a scene is read, checked and built, waiting to be shown.
constexpr float kReadyProgress = 0.9f;

}  // namespace

std::string LoadingScreen::ChooseScene(std::string_view requested, const SceneManager& scenes) {
  if (requested.empty()) {
    Log::Info("LoadingScreen: no scene to load; opening " + std::string(kFallbackScene));
    return std::string(kFallbackScene);
  }
  if (!scenes.IndexOf(requested)) {
    Log::Warning("LoadingScreen: scene \"" + std::string(requested) +
                 "\" is not in the build list; opening " + std::string(kFallbackScene));
    return std::string(kFallbackScene);
  }
  Log::Info("LoadingScreen: opening " + std::string(requested));
  return std::string(requested);
}

float LoadingScreen::progress() const {
  if (!load_) return 0.0f;
  if (load_->isDone()) return 1.0f;
  return std::clamp(load_->progress() / kReadyProgress, 0.0f, 1.0f);
}

void LoadingScreen::Start() {
  std::string requested;
  int slot = kNoSlot;
  if (auto* store = world().FindService<PreferenceStore>()) {
    requested = store->GetString(kSceneKey);
    store->DeleteKey(kSceneKey);
    if (store->KindOf(kSlotKey) == PrefKind::Int) slot = store->GetInt(kSlotKey);
  } else {
    Log::Error("LoadingScreen: no preference store");
  }

  targetScene = ChooseScene(requested, world().scenes());
  if (slot != kNoSlot && targetScene != requested) {
    // A slot belongs to the scene that was asked for, never to the fallback.
    Log::Warning("LoadingScreen: slot " + std::to_string(slot) + " not restored in " + targetScene);
    slot = kNoSlot;
  }
  slotToRestore = slot;

  Show(0.0f);
  load_ = world().scenes().LoadSceneAsync(targetScene);
  if (!load_) return;  // the scene manager has logged why
  // Held back one frame so the bar shows the built scene as complete before it replaces this one.
  load_->allowSceneActivation = false;
  if (slotToRestore != kNoSlot) RestoreAfterLoad(slotToRestore);
}

void LoadingScreen::Update() {
  if (!load_) return;
  Show(progress());
  if (load_->progress() >= kReadyProgress) load_->allowSceneActivation = true;
}

void LoadingScreen::Show(float amount) {
  if (progressBar) progressBar->SetFillAmount(amount);
  if (progressText) {
    const int percent = static_cast<int>(std::floor(amount * 100.0f));
    progressText->text = world().GetService<Strings>().Format(
        "menu.loading.progress", {{"percent", std::to_string(percent)}});
  }
}

void LoadingScreen::RestoreAfterLoad(int slot) {
  // This component goes with its scene, so the check outlives it as an end-of-frame hook: the
  // new scene is built by then and none of its components has started.
  World& w = world();
  std::shared_ptr<SceneLoadOperation> load = load_;
  auto hook = std::make_shared<World::HookId>(0);
  *hook = w.AddHook(FramePhase::EndOfFrame, [&w, load, slot, hook] {
    if (!load->isDone()) return;
    w.RemoveHook(*hook);
    if (!load->failed()) w.GetService<SaveSlots>().Restore(slot);
  });
}

}  // namespace lw
