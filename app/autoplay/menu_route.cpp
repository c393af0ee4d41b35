#include "app/autoplay/menu_route.h"

#include <utility>

#include "app/autoplay/bot_controls.h"
#include "app/autoplay/screen_reader.h"

namespace lw::autoplay {
namespace {

std::function<SceneObject*(const ScreenReader&)> Labelled(std::string label) {
  return [label = std::move(label)](const ScreenReader& s) { return s.ShownButton(label); };
}

// A question the menu puts up on its own (rate the game, a notice) is answered no, as a player
// in a hurry does; these are the labels such answers carry.
constexpr const char* kDeclineLabels[] = {"NO", "NOT NOW", "LATER", "NO THANKS", "OK", "CLOSE"};

}  // namespace

MenuRoute::MenuRoute(std::string mission, int difficulty) {
  steps_.push_back({"the OPTIONS button", Labelled("OPTIONS"), nullptr});
  steps_.push_back(
      {"difficulty row " + std::to_string(difficulty),
       [difficulty](const ScreenReader& s) { return s.DifficultyButton(difficulty); },
       [difficulty](const ScreenReader& s) { return s.DifficultyChosen(difficulty); }});
  steps_.push_back({"the options' BACK button", Labelled("BACK"), nullptr});
  steps_.push_back({"the NEW GAME button", Labelled("NEW GAME"), nullptr});
  steps_.push_back({"the level list's entry for " + mission,
                    [mission](const ScreenReader& s) { return s.LevelEntry(mission); }, nullptr});
  steps_.push_back({"the gun selection's Start Game button", Labelled("Start Game"), nullptr});
  steps_.push_back({"the boosters' START MISSION button", Labelled("START MISSION"), nullptr});
}

bool MenuRoute::Tick(const ScreenReader& screen, BotControls& controls, float dt) {
  if (finished()) return true;
  if (settle_ > 0.0f) {
    settle_ -= dt;
    return true;
  }
  const Step& step = steps_[step_];
  waited_ += dt;
  for (const char* label : kDeclineLabels) {
    if (SceneObject* answer = screen.ShownButton(label)) {
      std::string why;
      if (controls.Click(*answer, why)) {
        settle_ = kSettle;
        return true;
      }
    }
  }
  if (step.alreadyDone && step.alreadyDone(screen)) {
    ++step_;
    waited_ = 0.0f;
    return true;
  }
  if (SceneObject* button = step.find(screen)) {
    // A button the pointer cannot reach (something drawn over it) is reached with the keys:
    // Tab moves the selection along the buttons, Return presses the selected one.
    if (byKeys_) {
      if (screen.SelectedButton() == button) {
        controls.Tap("Return");
        byKeys_ = false;
        tabs_ = 0;
        ++step_;
        waited_ = 0.0f;
        settle_ = kSettle;
      } else if (tabs_ < kMaxTabs) {
        controls.Tap("Tab");
        ++tabs_;
        settle_ = kKeySettle;
      }
      return true;
    }
    std::string why;
    if (!controls.Click(*button, why)) {
      lastRefusal_ = why;
      byKeys_ = why.find("covered") != std::string::npos;
    } else {
      ++step_;
      waited_ = 0.0f;
      settle_ = kSettle;
      return true;
    }
  }
  if (waited_ > kStepTimeout) {
    problem_ = "the menu never showed " + step.what +
               (lastRefusal_.empty() ? std::string() : " (" + lastRefusal_ + ")");
    return false;
  }
  return true;
}

}  // namespace lw::autoplay
