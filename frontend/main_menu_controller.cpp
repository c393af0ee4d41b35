/*
 * Drives the main menu: start-up, sound switches, panels, a shared pop-up, the advert countdown
 * and the new-game launch. Awake prepares the clock, cursor, difficulty and toggle buttons; Start
 * then finds the panel animator and may open a pop-up. Panel methods go through SwitchPanels,
 * while rating, links, quitting and advert removal hand ShowPopUp an action to run on acceptance.
 * Both kinds of pop-up share one set of widgets and one pair of listener ids, so a later one
 * replaces an earlier one. Choices are kept in GameConfiguration under the keys below.
 */
#include "frontend/main_menu_controller.h"

#include <utility>

#include "ads/ads_manager.h"
#include "enemies/difficulty_settings.h"
#include "foundation/game_configuration.h"
#include "frontend/fader.h"
#include "frontend/level_select_manager.h"
#include "platform/anim/animator.h"
#include "platform/core/application.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/data/strings.h"
#include "platform/input/input.h"
#include "platform/kits/menu/easy_audio_utility.h"
#include "platform/kits/saveslots/save_slots.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/widgets.h"

namespace lw {
namespace {

// Both switches hold 1 for on; the toggles treat any other value as off and write 0 or 1 back.
constexpr std::string_view kMusicKey = "gameMusic";
constexpr std::string_view kSoundKey = "gameSound";
// The Lumo menu controller writes the quickSaveSlot and sceneToLoad keys and the LoadingScreen
// scene name as plain literals, so a change to one of them has to be made there too.
constexpr std::string_view kQuickSaveKey = "quickSaveSlot";
constexpr std::string_view kRateKey = "rate";
constexpr std::string_view kAdsLeftKey = "ads_left_removeads";
constexpr std::string_view kRemoveAdsKey = "RemoveAds";
constexpr std::string_view kDifficultyKey = "playerselectedLevel";
constexpr std::string_view kLoadedGameKey = "playloadedGame";
constexpr std::string_view kSlotLoadedKey = "slotLoaded_";
constexpr std::string_view kSceneToLoadKey = "sceneToLoad";
constexpr std::string_view kLoadingScene = "LoadingScreen";
constexpr std::string_view kClick = "Click";
constexpr std::string_view kMenuMusic = "BG";

using Config = GameConfiguration;

}  // namespace

void MainMenuController::Awake() {
  check_.RequireFields(*this);
  // Sets normal speed whatever the clock was left at, so a slowed or stopped clock does not carry
  // over into the menu.
  world().clock().SetSpeed(1.0f);
  EasyAudioUtility::EnsureExists(world());
  Input& input = world().GetService<Input>();
  input.SetCursorLocked(false);
  input.SetCursorVisible(true);
  if (difficulty) {
    difficulty->setDifficulty(Config::GetIntegerGameKeyValue(kDifficultyKey));
  }
  // The toggles are wired here in code. A second binding of OnMusic to the same button would flip
  // the setting twice per press, from 1 to 0 and back to 1.
  if (btn_Music) btn_Music->onClick.AddListener(*this, [this] { OnMusic(); });
  if (btn_Sound) btn_Sound->onClick.AddListener(*this, [this] { OnSound(); });
}

namespace {

// Set once the player has been told, this run, that nothing can be saved.
struct SavingOffNoticeShown {
  explicit SavingOffNoticeShown(World& /*world*/) {}
};

// Why nothing can be saved this run (the settings or the saved games); empty when all is well.
std::string WhySavingIsOff(World& world) {
  // An absent service counts as no problem. Settings are checked first, so when both are off the
  // player reads the settings reason.
  if (const auto* store = world.FindService<PreferenceStore>(); store && store->savingOff()) {
    return "Settings cannot be saved: " + store->savingOffReason();
  }
  if (const auto* slots = world.FindService<SaveSlots>(); slots && slots->savingOff()) {
    return "Games cannot be saved: " + slots->savingOffReason();
  }
  return {};
}

}  // namespace

void MainMenuController::Start() {
  // Panel states are played on the root's Animator; until this line has run, PlayMenuState finds
  // anim empty.
  anim = Ref<Animator>(transform().root()->gameObject().GetComponent<Animator>());
  Config::SetIntegerGameKeyValue(kQuickSaveKey, quickSaveSlotID);
  // A disk that is full, read-only or held by another copy of the game keeps everything it has,
  // but the player is told once a run, before anything else.
  if (!world().FindService<SavingOffNoticeShown>()) {
    if (const std::string why = WhySavingIsOff(world()); !why.empty()) {
      // Creating the service is what sets the mark. It belongs to the world rather than to this
      // component, so another menu controller in that world finds it and stays quiet.
      world().GetService<SavingOffNoticeShown>();
      Strings& strings = world().GetService<Strings>();
      ShowOneButtonPopUp(strings.Get("frontend.savingOff.title"),
                         strings.Format("frontend.savingOff.text", {{"reason", why}}),
                         strings.Get("frontend.popup.ok"));
      // RateUs uses the same dialog and would replace the notice, so the rating request is left
      // for a later visit.
      return;
    }
  }
  // About one visit in three asks for a rating, until the player has accepted once.
  if (Config::GetIntegerGameKeyValue(kRateKey) == 0 && world().random().Range(0, 3) == 1) RateUs();
}

// --- sound and music -------------------------------------------------------------------------

void MainMenuController::OnMusic() {
  if (Config::GetIntegerGameKeyValue(kMusicKey) == 1) {
    Config::SetIntegerGameKeyValue(kMusicKey, 0);
    SetButtonLabel(btn_Music.get(), Say("menu.toggle.off"));
    StopSound(kMenuMusic);
  } else {
    Config::SetIntegerGameKeyValue(kMusicKey, 1);
    SetButtonLabel(btn_Music.get(), Say("menu.toggle.on"));
    PlaySound(kMenuMusic);
  }
}

// Unlike OnMusic, this changes just the stored flag and the label; it starts or stops no sound
// itself.
void MainMenuController::OnSound() {
  if (Config::GetIntegerGameKeyValue(kSoundKey) == 1) {
    Config::SetIntegerGameKeyValue(kSoundKey, 0);
    SetButtonLabel(btn_Sound.get(), Say("menu.toggle.off"));
  } else {
    Config::SetIntegerGameKeyValue(kSoundKey, 1);
    SetButtonLabel(btn_Sound.get(), Say("menu.toggle.on"));
  }
}

// Brings the labels and the music into line with the stored switches without changing them,
// whereas OnMusic and OnSound flip the value on each call.
void MainMenuController::InitSoundAndMusic() {
  SetButtonLabel(
      btn_Sound.get(),
      Say(Config::GetIntegerGameKeyValue(kSoundKey) == 1 ? "menu.toggle.on" : "menu.toggle.off"));
  if (Config::GetIntegerGameKeyValue(kMusicKey) == 1) {
    PlaySound(kMenuMusic);
    SetButtonLabel(btn_Music.get(), Say("menu.toggle.on"));
  } else {
    SetButtonLabel(btn_Music.get(), Say("menu.toggle.off"));
    StopSound(kMenuMusic);
  }
}

// --- panels ----------------------------------------------------------------------------------

void MainMenuController::openOptions() {
  // Main options, start-game options and reconfig form one group; game, controls, graphics and
  // load form another. Opening a panel hides the rest of its own group and leaves the other group
  // alone, so a new panel has to join the hidden list of each sibling.
  SwitchPanels({StartGameOptionsPanel.get(), ReconfigPanel.get()}, MainOptionsPanel.get(),
               "buttonTweenAnims_on");
}
void MainMenuController::openStartGameOptions() {
  SwitchPanels({MainOptionsPanel.get(), ReconfigPanel.get()}, StartGameOptionsPanel.get(),
               "buttonTweenAnims_on");
}
void MainMenuController::openReconfig() {
  SwitchPanels({MainOptionsPanel.get(), StartGameOptionsPanel.get()}, ReconfigPanel.get(),
               "OptTweenAnim_off");
}
void MainMenuController::openOptions_Game() {
  SwitchPanels({ControlsPanel.get(), GfxPanel.get(), LoadGamePanel.get()}, GamePanel.get(),
               "OptTweenAnim_on");
}
void MainMenuController::openOptions_Controls() {
  SwitchPanels({GamePanel.get(), GfxPanel.get(), LoadGamePanel.get()}, ControlsPanel.get(),
               "OptTweenAnim_on");
}
void MainMenuController::openOptions_Gfx() {
  SwitchPanels({GamePanel.get(), ControlsPanel.get(), LoadGamePanel.get()}, GfxPanel.get(),
               "OptTweenAnim_on");
}
void MainMenuController::openContinue_Load() {
  SwitchPanels({GamePanel.get(), ControlsPanel.get(), GfxPanel.get()}, LoadGamePanel.get(),
               "OptTweenAnim_on");
}
// Going back passes no panels: their active flags stay as they are, and just the animator state
// and the click are played.
void MainMenuController::back_options() {
  SwitchPanels({}, nullptr, "buttonTweenAnims_off");
}
void MainMenuController::back_options_panels() {
  SwitchPanels({}, nullptr, "OptTweenAnim_off");
}

void MainMenuController::SwitchPanels(std::initializer_list<SceneObject*> hidden,
                                      SceneObject* shown, std::string_view state) {
  if (shown) shown->SetActive(true);
  for (SceneObject* panel : hidden) {
    if (panel) panel->SetActive(false);
  }
  PlayMenuState(state);
  PlaySound(kClick);
}

void MainMenuController::PlayMenuState(std::string_view state) {
  if (check_.Require(anim, *this, "MainMenuController.anim (an Animator on the menu's root)",
                     "panel transitions do not play")) {
    anim->Play(std::string(state));
  }
}

// --- the pop-up --------------------------------------------------------------------------

void MainMenuController::ShowPopUp(std::string title, std::string details,
                                   std::function<void()> toPerform) {
  // Both buttons are needed before anything is touched, so a missing one leaves the texts, the
  // current listeners and the animator as they were.
  if (!AcceptButton || !DenyButton) return;
  if (tittle) tittle->text = std::move(title);
  // A one-button pop-up shown earlier leaves Accept hidden and Deny with another label, so both
  // are set again.
  AcceptButton->gameObject().SetActive(true);
  SetButtonLabel(DenyButton.get(), Say("frontend.popup.no"));
  if (detailText) detailText->text = std::move(details);
  // A pop-up shown over another replaces its action.
  RemovePopUpListeners();
  // The old listeners must be gone by now: storing the new id loses the old one, and its action
  // would stay attached. An empty toPerform is allowed; Accept then just closes the pop-up.
  acceptListener_ = AcceptButton->onClick.AddListener(*this, [this, action = std::move(toPerform)] {
    if (action) action();
    DismisPopUp();
    PlaySound(kClick);
  });
  denyListener_ = DenyButton->onClick.AddListener(*this, [this] { DismisPopUp(); });
  if (animPopup) animPopup->Play("ShowPopup");
}

void MainMenuController::ShowOneButtonPopUp(std::string title, std::string details,
                                            std::string buttonText) {
  if (!AcceptButton || !DenyButton) return;
  if (tittle) tittle->text = std::move(title);
  AcceptButton->gameObject().SetActive(false);
  SetButtonLabel(DenyButton.get(), buttonText);
  if (detailText) detailText->text = std::move(details);
  RemovePopUpListeners();
  denyListener_ = DenyButton->onClick.AddListener(*this, [this] { DismisPopUp(); });
  if (animPopup) animPopup->Play("ShowPopup");
}

void MainMenuController::DismisPopUp() {
  // The listeners go first, so a press during the closing animation does not run the action again.
  RemovePopUpListeners();
  PlaySound(kClick);
  if (animPopup) animPopup->Play("DismissPopUp");
}

void MainMenuController::RemovePopUpListeners() {
  // Only ours: other code may listen to the same buttons.
  if (AcceptButton) AcceptButton->onClick.RemoveListener(acceptListener_);
  if (DenyButton) DenyButton->onClick.RemoveListener(denyListener_);
  acceptListener_ = 0;
  denyListener_ = 0;
}

void MainMenuController::RateUs() {
  ShowPopUp(Say("frontend.rate.title"), Say("frontend.rate.text"), [this] {
    world().app().OpenURL("market://details?id=" + world().app().identifier());
    // Stored when the player accepts, whether or not a rating follows; Start stops asking once
    // this is no longer 0.
    Config::SetIntegerGameKeyValue(kRateKey, 1);
  });
}

void MainMenuController::PrivacyPolicy() {
  ShowPopUp(Say("frontend.privacy.title"), Say("frontend.privacy.text"),
            [this] { world().app().OpenURL(privacyPolicyUrl); });
}

void MainMenuController::MoreGames() {
  ShowPopUp(Say("frontend.moreGames.title"), Say("frontend.moreGames.text"),
            [this] { world().app().OpenURL(developerPageUrl); });
}

void MainMenuController::Quit() {
  ShowPopUp(Say("frontend.exit.title"), Say("frontend.exit.text"),
            [this] { world().app().Quit(); });
}

// --- removing adverts ------------------------------------------------------------------------

namespace {
int AdsLeft() {
  const World* world = World::Current();
  // Without a world or a store, the full kRemoveAdsVideos is assumed, that is 5 videos still to
  // watch.
  const PreferenceStore* store = world ? world->FindService<PreferenceStore>() : nullptr;
  return store ? store->GetInt(kAdsLeftKey, MainMenuController::kRemoveAdsVideos)
               : MainMenuController::kRemoveAdsVideos;
}
}  // namespace

void MainMenuController::RemoveAds() {
  const int left = AdsLeft();
  if (left < 1) return;
  ShowPopUp(Say("frontend.removeAds.title"),
            world().GetService<Strings>().Format("frontend.removeAds.text",
                                                 {{"count", std::to_string(left)}}),
            [this] {
              if (!AdsManager::Instance) return;
              // The advert ends later, perhaps after this menu is gone, so the callback holds a
              // Ref and tests it instead of using this.
              Ref<MainMenuController> self(this);
              AdsManager::Instance->ShowRewarded([self] {
                if (self) self->OnSuccessWatchedAd();
              });
            });
}

void MainMenuController::OnSuccessWatchedAd() {
  // Each finished video takes one off: from 5 the stored counts run 4, 3, 2, 1, 0, and reaching 0
  // sets the RemoveAds text. The offer then stops, because RemoveAds returns early when the count
  // is below 1.
  const int left = AdsLeft() - 1;
  Config::SetIntegerGameKeyValue(kAdsLeftKey, left);
  if (left == 0) Config::SetStringGameKeyValue(kRemoveAdsKey, "true");
}

// --- new game --------------------------------------------------------------------------------

void MainMenuController::newGame() {
  Config::SetIntegerGameKeyValue(kLoadedGameKey, 0);
  // With a level list the player chooses the scene there; without one the designers' new-game
  // scene goes to the loading screen.
  const auto* levels = gameObject().GetComponent<LevelSelectManager>();
  // The manager is looked for on this same object. When it has hasLevelSelection set, no scene is
  // stored or loaded here, but the steps after the block still run.
  if (!levels || !levels->hasLevelSelection) {
    Config::SetStringGameKeyValue(kSceneToLoadKey, newGameSceneName);
    if (Fader* fader = Fader::FindFirst(world())) {
      fader->FadeIntoLevel(std::string(kLoadingScene));
    } else {
      Log::Info("MainMenuController: no Fader in the scene; opening the loading screen directly");
      world().scenes().LoadScene(kLoadingScene);
    }
  }
  if (PreferenceStore* store = world().FindService<PreferenceStore>()) {
    store->DeleteKey(kSlotLoadedKey);
  }
  if (AdsManager::Instance) AdsManager::Instance->ShowInterstitial();
  PlaySound(kClick);
}

// --- helpers ---------------------------------------------------------------------------------

void MainMenuController::playClickSound() {
  PlaySound(kClick);
}

void MainMenuController::PlaySound(std::string_view name) {
  if (EasyAudioUtility* sounds = EasyAudioUtility::Current()) sounds->Play(name);
}

void MainMenuController::StopSound(std::string_view name) {
  if (EasyAudioUtility* sounds = EasyAudioUtility::Current()) sounds->Stop(name);
}

std::string MainMenuController::Say(std::string_view key) {
  return world().GetService<Strings>().Get(key);
}

void MainMenuController::SetButtonLabel(Button* button, std::string_view label) {
  if (!button) return;
  if (auto* text = button->GetComponentInChildren<Text>()) text->text = std::string(label);
}

}  // namespace lw
