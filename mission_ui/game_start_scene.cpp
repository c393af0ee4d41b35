/*
 * Runs the intro as a chain of panels: film, extra-health offer, map, then play. The film's end
 * and the skip button meet in LeaveFilm, and accepting or refusing the offer both lead to showMap.
 * Objects left unset are skipped, so the chain still advances.
 */
#include "mission_ui/game_start_scene.h"

#include "ads/ads_manager.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/media/video.h"
#include "platform/prefs/preference_store.h"

namespace lw {

void GameStartScene::Awake() {
  check_.RequireFields(*this);
  // The intro's buttons need the pointer.
  if (Input* input = world().FindService<Input>()) input->SetCursorLocked(false);

  const PreferenceStore* prefs = world().FindService<PreferenceStore>();
  // Without a preference store the film counts as unwatched, and so does any stored value other
  // than 1.
  const bool watched = prefs && prefs->GetInt(kWatchedKey) == 1;
  // Hidden unless the film has been seen, whatever the scene left it as.
  Show(skipButton, watched);

  video_ = GetComponent<VideoPlayer>();
  if (!check_.Require(video_, *this, "GameStartScene's VideoPlayer",
                      "no film plays; the skip button leads on"))
    return;
  // Owned: never called once this component is gone.
  video_->loopPointReached.AddListener(*this, [this] { UIController_loopPointReached(); });
  // Enabled after the listener is added, so the end of the film cannot be missed.
  video_->SetEnabled(true);
}

void GameStartScene::Show(const Ref<SceneObject>& object, bool shown) {
  if (object) object->SetActive(shown);
}

void GameStartScene::LeaveFilm() {
  Show(skipButton, false);
  // There may be no player here: skipping still leads on when Awake found none.
  if (video_) video_->SetEnabled(false);
  Show(doublePower, true);
}

void GameStartScene::UIController_loopPointReached() {
  if (auto* prefs = world().FindService<PreferenceStore>()) prefs->SetInt(kWatchedKey, 1);
  LeaveFilm();
}

void GameStartScene::SkipVideo() {
  LeaveFilm();
}

void GameStartScene::DoubleHealth() {
  if (!AdsManager::Instance) return;
  AdsManager::Instance->ShowRewarded(RewardCallback());
}

std::function<void()> GameStartScene::RewardCallback() {
  // The reference is tested when the reward arrives, which may be after closeMap has removed this
  // object.
  return [self = Ref<GameStartScene>(this)] {
    if (self) self->RewardEarned();
  };
}

void GameStartScene::RewardEarned() {
  // Only ever 1: two rewards before a player starts still make one bonus.
  if (auto* prefs = world().FindService<PreferenceStore>()) prefs->SetInt(kDoubleHealthKey, 1);
  Show(doublePower, false);
  showMap();
}

void GameStartScene::close2x() {
  Show(doublePower, false);
  showMap();
}

void GameStartScene::showMap() {
  Show(MapUi, true);
}

void GameStartScene::closeMap() {
  Show(MapUi, false);
  Show(GamePlay, true);
  // The playable part is already shown by now, so the delayed removal leaves no gap.
  world().Destroy(&gameObject(), kRemoveDelaySeconds);
}

}  // namespace lw
