#pragma once

// The results panel of a mission, won or lost. Each time it is shown it fills itself from the
// status bar: the outcome's title, subtitle and description, the kills, head-shots and remaining
// health, and the title of the difficulty played. Its buttons play again, go to the main menu,
// or open the next episode's page.
//
// Main thread only.

#include <string>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/data/designer_check.h"
#include "platform/ui/widgets.h"

namespace lw {

class SceneObject;

class GameFinishStats : public Component {
 public:
  // Designer data: the labels, the next-mission button and its pop-up, and where it leads.
  Ref<Text> Title;
  Ref<Text> SubTitle;
  Ref<Text> Discription;
  Ref<Text> reward_enenmyKilled;
  Ref<Text> reward_headShoot;
  Ref<Text> reward_remainingHealth;
  Ref<Text> Total;  // holds the difficulty's title
  Ref<SceneObject> NextGame;
  Ref<SceneObject> nextGamePopup;
  std::string nextEpisodeUrl;

  void GameOver(int enemyKilled, int headShoots, int remainingHealth);
  void GameComplete(int enemyKilled, int headShoots, int remainingHealth);
  void giveReward(int enemyKilled, int headShoots, int remainingHealth);
  void Restart();
  void MainMenu();
  void ShowNextPopup();
  void onNextClicked();

  void OnEnable() override;

 private:
  static void Show(const Ref<Text>& label, const std::string& text);

  DesignerCheck check_;
};

}  // namespace lw
