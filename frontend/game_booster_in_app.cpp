/*
 * Fills the store panel with one row for each configured booster pack, a short delay after the
 * component wakes.
 */
#include "frontend/game_booster_in_app.h"

#include "frontend/booster_element.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/layout.h"

namespace lw {

void GameBoosterInApp::Awake() {
  // The method is named by string, so a rename of StartStore must change this text too.
  Invoke("StartStore", kBuildDelaySeconds);
}

void GameBoosterInApp::StartStore() {
  if (boosters.empty()) return;
  if (!viewPanel) {
    Log::Error("GameBoosterInApp on '" + gameObject().name() +
               "': viewPanel is not set; the store has no rows");
    return;
  }
  const auto* store = world().FindService<PreferenceStore>();
  for (std::size_t i = 0; i < boosters.size(); ++i) {
    SceneObject* row = Instantiate(boosterElementPrefab, world(), &viewPanel->transform());
    if (!row) return;  // the loader has said why
    auto* element = row->GetComponent<BoosterElement>();
    if (!element) {
      Log::Error("GameBoosterInApp on '" + gameObject().name() +
                 "': boosterElementPrefab has no BoosterElement; the store has no rows");
      // The unusable row is removed at once so that it does not stay in the panel.
      world().DestroyImmediate(row);
      return;
    }
    Booster& pack = boosters[i];
    // The saved count goes into the pack before the row receives it; without a preference service
    // it is 0.
    pack.videoWatched = store ? store->GetInt(pack.WatchedKey(), 0) : 0;
    // True for the last pack: with three packs, i = 2 gives 3 == 3.
    element->setInformation(i + 1 == boosters.size(), pack);
  }
}

}  // namespace lw
