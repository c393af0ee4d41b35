#include "mission_ui/game_finish_stats.h"

#include <array>
#include <string_view>

#include "ads/ads_manager.h"
#include "mission_ui/status_bar.h"
#include "platform/core/application.h"
#include "platform/core/scene_manager.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/prefs/preference_store.h"

namespace lw {
namespace {

constexpr std::string_view kDifficultyKey = "playerselectedLevel";
constexpr std::array<std::string_view, 4> kDifficultyTitles = {"Recruit", "Regular", "Hardened",
                                                               "Veteran"};

}  // namespace

void GameFinishStats::OnEnable() {
  int kills = 0;
  int headShots = 0;
  int health = 0;
  bool failed = false;
  if (check_.Require(StatusBar::instance, *this, "StatusBar.instance",
                     "the results show no figures")) {
    StatusBar::instance->GetGameOverStats(kills, headShots, health, failed);
  }
  if (failed) {
    GameOver(kills, headShots, health);
  } else {
    GameComplete(kills, headShots, health);
  }
}

void GameFinishStats::GameOver(int enemyKilled, int headShoots, int remainingHealth) {
  Show(Title, "Game Over");
  Show(SubTitle, "Better Luck!");
  Show(Discription, "Don't Falter Soldier! Try Achieving Mission Objective Again!");
  if (NextGame) NextGame->SetActive(false);
  giveReward(enemyKilled, headShoots, remainingHealth);
}

void GameFinishStats::GameComplete(int enemyKilled, int headShoots, int remainingHealth) {
  Show(Title, "Game Finished");
  Show(SubTitle, "Congrats!");
  Show(Discription,
       "Congratulation you have cleared the mission successfully.for next mission download next "
       "part from app store.");
  if (NextGame) NextGame->SetActive(true);
  giveReward(enemyKilled, headShoots, remainingHealth);
}

void GameFinishStats::giveReward(int enemyKilled, int headShoots, int remainingHealth) {
  Show(reward_enenmyKilled, std::to_string(enemyKilled));
  Show(reward_headShoot, std::to_string(headShoots));
  Show(reward_remainingHealth, std::to_string(remainingHealth));
  const PreferenceStore* store = world().FindService<PreferenceStore>();
  const int level = store ? store->GetInt(kDifficultyKey, 0) : 0;
  // Any other index leaves the designers' text in place.
  if (level >= 0 && level < static_cast<int>(kDifficultyTitles.size())) {
    Show(Total, std::string(kDifficultyTitles[static_cast<std::size_t>(level)]));
  }
}

void GameFinishStats::Restart() {
  if (AdsManager::Instance) AdsManager::Instance->ShowInterstitial();
  world().scenes().LoadScene(world().scenes().activeSceneIndex());
}

void GameFinishStats::MainMenu() {
  if (AdsManager::Instance) {
    AdsManager::Instance->HideBanner();
    AdsManager::Instance->ShowInterstitial();
  }
  world().scenes().LoadScene("MainMenu");
}

void GameFinishStats::ShowNextPopup() {
  if (nextGamePopup) nextGamePopup->SetActive(true);
}

void GameFinishStats::onNextClicked() {
  if (AdsManager::Instance) AdsManager::Instance->ShowInterstitial();
  if (check_.Require(!nextEpisodeUrl.empty(), *this, "GameFinishStats.nextEpisodeUrl",
                     "no page opens")) {
    world().app().OpenURL(nextEpisodeUrl);
  }
  if (nextGamePopup) nextGamePopup->SetActive(false);
}

void GameFinishStats::Show(const Ref<Text>& label, const std::string& text) {
  if (label) label->text = text;
}

}  // namespace lw
