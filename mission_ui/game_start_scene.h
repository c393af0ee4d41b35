#pragma once

// A mission's intro, on the object that carries the intro film's VideoPlayer: the film, then the
// offer of extra health for a rewarded advert, then the mission map; closing the map shows the
// playable part and removes the intro's object a second later (the film goes with it).
//
// The first time the film must be watched to its end; once it has been ("ww" is 1, one key for
// the whole game) every mission's intro offers the skip button. Skipping never sets "ww". A
// reward stores "doubleHealth" = 1, which the next player to start takes as 30 extra hit points.
//
// Main thread only.

#include <functional>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/data/designer_check.h"

namespace lw {

class SceneObject;
class VideoPlayer;

class GameStartScene : public Component {
 public:
  static constexpr const char* kWatchedKey = "ww";
  static constexpr const char* kDoubleHealthKey = "doubleHealth";
  static constexpr float kRemoveDelaySeconds = 1.0f;

  // Designer data.
  Ref<SceneObject> skipButton;   // shown only once the film has been watched to its end
  Ref<SceneObject> GamePlay;     // the playable part, hidden during the intro
  Ref<SceneObject> MapUi;        // the mission map panel
  Ref<SceneObject> doublePower;  // the extra-health offer panel

  // The skip button: leaves the film for the offer without marking it watched.
  void SkipVideo();
  // The offer's accept button: asks the advertising manager for a rewarded video. Without a
  // manager nothing happens and the offer stays up.
  void DoubleHealth();
  // The offer's refuse button: on to the map.
  void close2x();
  void showMap();
  // The map's close button: the playable part shows and the intro goes.
  void closeMap();
  // The film reached its end: marked watched, then on to the offer.
  void UIController_loopPointReached();

  // What DoubleHealth hands the advertising manager; it runs when the reward is earned. It holds
  // only a reference to this component, so a reward paid after the intro is gone does nothing.
  std::function<void()> RewardCallback();

  void Awake() override;

 private:
  void LeaveFilm();
  void RewardEarned();
  void Show(const Ref<SceneObject>& object, bool shown);

  Ref<VideoPlayer> video_;
  DesignerCheck check_;
};

}  // namespace lw
