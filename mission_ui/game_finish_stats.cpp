/*
 * Fills the results panel each time it is enabled. The status bar supplies the figures and the
 * outcome, the outcome picks the won or lost texts, and both paths end in giveReward, which writes
 * the figures and the difficulty title. The button handlers ask for an advert where an ads manager
 * exists, then carry on without waiting for it here.
 */
#include "mission_ui/game_finish_stats.h"

#include <array>
#include <string_view>

#include "ads/ads_manager.h"
#include "mission_ui/status_bar.h"
#include "platform/core/application.h"
#include "platform/core/scene_manager.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/data/strings.h"
#include "platform/prefs/preference_store.h"

namespace lw {
namespace {

constexpr std::string_view kDifficultyKey = "playerselectedLevel";
// Indexed by the stored difficulty, so the order matters: 0 is recruit and 3 is veteran.
constexpr std::array<std::string_view, 4> kDifficultyTitles = {
    "mission.difficulty.recruit", "mission.difficulty.regular", "mission.difficulty.hardened",
    "mission.difficulty.veteran"};

}  // namespace

void GameFinishStats::OnEnable() {
  // These defaults stand when there is no status bar: zero figures and failed left false.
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
  Strings& strings = world().GetService<Strings>();
  Show(Title, strings.Get("mission.results.lost.title"));
  Show(SubTitle, strings.Get("mission.results.lost.subtitle"));
  Show(Discription, strings.Get("mission.results.lost.text"));
  // The next-mission button is switched explicitly in both outcomes, so a panel shown again does
  // not keep the earlier state.
  if (NextGame) NextGame->SetActive(false);
  giveReward(enemyKilled, headShoots, remainingHealth);
}

void GameFinishStats::GameComplete(int enemyKilled, int headShoots, int remainingHealth) {
  Strings& strings = world().GetService<Strings>();
  Show(Title, strings.Get("mission.results.won.title"));
  Show(SubTitle, strings.Get("mission.results.won.subtitle"));
  Show(Discription, strings.Get("mission.results.won.text"));
  if (NextGame) NextGame->SetActive(true);
  giveReward(enemyKilled, headShoots, remainingHealth);
}

void GameFinishStats::giveReward(int enemyKilled, int headShoots, int remainingHealth) {
  Show(reward_enenmyKilled, std::to_string(enemyKilled));
  Show(reward_headShoot, std::to_string(headShoots));
  Show(reward_remainingHealth, std::to_string(remainingHealth));
  const PreferenceStore* store = world().FindService<PreferenceStore>();
  // A missing store or key gives 0, the recruit title. A stored 2 gives hardened, while 4 or -1
  // fails the range check below, which also keeps a negative number from being cast to a huge
  // index.
  const int level = store ? store->GetInt(kDifficultyKey, 0) : 0;
  // Any other index leaves the designers' text in place.
  if (level >= 0 && level < static_cast<int>(kDifficultyTitles.size())) {
    Show(Total,
         world().GetService<Strings>().Get(kDifficultyTitles[static_cast<std::size_t>(level)]));
  }
}

void GameFinishStats::Restart() {
  if (AdsManager::Instance) AdsManager::Instance->ShowInterstitial();
  // Loads the active scene again by its index, so the same handler serves any mission.
  world().scenes().LoadScene(world().scenes().activeSceneIndex());
}

void GameFinishStats::MainMenu() {
  // The banner is hidden before leaving for the menu. The scene change sits outside this check, so
  // the button works without an ads manager.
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
  // An empty address is reported and opens nothing; the pop-up closes either way.
  if (check_.Require(!nextEpisodeUrl.empty(), *this, "GameFinishStats.nextEpisodeUrl",
                     "no page opens")) {
    world().app().OpenURL(nextEpisodeUrl);
  }
  if (nextGamePopup) nextGamePopup->SetActive(false);
}

void GameFinishStats::Show(const Ref<Text>& label, const std::string& text) {
  // Labels are optional: an unset one is skipped and the others are still filled.
  if (label) label->text = text;
}

}  // namespace lw
