#pragma once

// The main menu ("MainMenu"): prepares the menu when the scene opens (clock, named sounds, cursor,
// difficulty, sound and music switches), switches music and sound effects, shows the option
// panels through animator states, owns the menu's pop-up dialog (two buttons, or one), offers
// rate-us, privacy policy, more games and quit, removes adverts after five rewarded videos, and
// starts a new game.
//
// Main thread only.

#include <functional>
#include <string>
#include <string_view>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/data/action_event.h"
#include "platform/data/designer_check.h"

namespace lw {

class Animator;
class Button;
class DifficultySettings;
class SceneObject;
class Text;

class MainMenuController : public Component {
 public:
  static constexpr int kRemoveAdsVideos = 5;

  Ref<Animator> anim;  // run-time: the root object's animator, taken on the first frame
  Ref<Animator> animPopup;
  std::string newGameSceneName;
  int quickSaveSlotID = 0;
  std::string ButtonClickSFX;  // not used: the menu always plays "Click"
  Ref<SceneObject> MainOptionsPanel;
  Ref<SceneObject> StartGameOptionsPanel;
  Ref<SceneObject> ReconfigPanel;
  Ref<SceneObject> GamePanel;
  Ref<SceneObject> ControlsPanel;
  Ref<SceneObject> GfxPanel;
  Ref<SceneObject> LoadGamePanel;
  Ref<Text> tittle;
  Ref<Text> detailText;
  Ref<Button> AcceptButton;
  Ref<Button> DenyButton;
  Ref<DifficultySettings> difficulty;
  Ref<Button> btn_Sound;
  Ref<Button> btn_Music;
  // Where the privacy-policy and more-games pop-ups lead.
  std::string privacyPolicyUrl;
  std::string developerPageUrl;

  void OnMusic();
  void OnSound();
  void InitSoundAndMusic();
  void openOptions();
  void openStartGameOptions();
  void openReconfig();
  void openOptions_Game();
  void openOptions_Controls();
  void openOptions_Gfx();
  void openContinue_Load();
  void back_options();
  void back_options_panels();
  void ShowPopUp(std::string title, std::string details, std::function<void()> toPerform);
  void ShowOneButtonPopUp(std::string title, std::string details, std::string buttonText);
  void DismisPopUp();
  void RateUs();
  void PrivacyPolicy();
  void MoreGames();
  void Quit();
  void RemoveAds();
  void OnSuccessWatchedAd();
  void newGame();
  void playClickSound();
  void playHoverClip() {}

  void Awake() override;
  void Start() override;

 private:
  // Shows `shown` and hides the others of the list (empty entries skipped), then plays `state`.
  void SwitchPanels(std::initializer_list<SceneObject*> hidden, SceneObject* shown,
                    std::string_view state);
  void PlayMenuState(std::string_view state);
  void PlaySound(std::string_view name);
  void StopSound(std::string_view name);
  static void SetButtonLabel(Button* button, std::string_view label);
  // The text under `key` in the string table.
  std::string Say(std::string_view key);
  void RemovePopUpListeners();

  DesignerCheck check_;
  ActionEvent::ListenerId acceptListener_ = 0;
  ActionEvent::ListenerId denyListener_ = 0;
};

}  // namespace lw
