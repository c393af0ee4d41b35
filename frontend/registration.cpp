#include "frontend/registration.h"

#include "enemies/difficulty_settings.h"
#include "frontend/dummy_loading.h"
#include "frontend/fader.h"
#include "frontend/main_menu_controller.h"
#include "platform/anim/animator.h"
#include "platform/data/registry.h"
#include "platform/ui/widgets.h"

namespace lw {

void RegisterFrontend(ComponentRegistry& registry) {
  using M = MainMenuController;
  registry.Register<M>("MainMenuController")
      .Field("animPopup", &M::animPopup)
      .Field("newGameSceneName", &M::newGameSceneName)
      .Field("quickSaveSlotID", &M::quickSaveSlotID)
      .Field("ButtonClickSFX", &M::ButtonClickSFX)
      .Field("MainOptionsPanel", &M::MainOptionsPanel)
      .Field("StartGameOptionsPanel", &M::StartGameOptionsPanel)
      .Field("ReconfigPanel", &M::ReconfigPanel)
      .Field("GamePanel", &M::GamePanel)
      .Field("ControlsPanel", &M::ControlsPanel)
      .Field("GfxPanel", &M::GfxPanel)
      .Field("LoadGamePanel", &M::LoadGamePanel)
      .Field("tittle", &M::tittle)
      .Field("detailText", &M::detailText)
      .Field("AcceptButton", &M::AcceptButton)
      .Field("DenyButton", &M::DenyButton)
      .Field("difficulty", &M::difficulty)
      .Field("btn_Sound", &M::btn_Sound)
      .Field("btn_Music", &M::btn_Music)
      .Field("privacyPolicyUrl", &M::privacyPolicyUrl)
      .Field("developerPageUrl", &M::developerPageUrl)
      .Op("OnMusic", &M::OnMusic)
      .Op("OnSound", &M::OnSound)
      .Op("InitSoundAndMusic", &M::InitSoundAndMusic)
      .Op("openOptions", &M::openOptions)
      .Op("openStartGameOptions", &M::openStartGameOptions)
      .Op("openReconfig", &M::openReconfig)
      .Op("openOptions_Game", &M::openOptions_Game)
      .Op("openOptions_Controls", &M::openOptions_Controls)
      .Op("openOptions_Gfx", &M::openOptions_Gfx)
      .Op("openContinue_Load", &M::openContinue_Load)
      .Op("back_options", &M::back_options)
      .Op("back_options_panels", &M::back_options_panels)
      .Op("DismisPopUp", &M::DismisPopUp)
      .Op("RateUs", &M::RateUs)
      .Op("PrivacyPolicy", &M::PrivacyPolicy)
      .Op("MoreGames", &M::MoreGames)
      .Op("Quit", &M::Quit)
      .Op("RemoveAds", &M::RemoveAds)
      .Op("OnSuccessWatchedAd", &M::OnSuccessWatchedAd)
      .Op("newGame", &M::newGame)
      .Op("playClickSound", &M::playClickSound)
      .Op("playHoverClip", &M::playHoverClip);
  registry.Register<Fader>("Fader")
      .Field("sceneToLoad", &Fader::sceneToLoad)
      .Op("FadeIntoLevel", &Fader::FadeIntoLevel)
      .Op("load", &Fader::load);
  registry.Register<DummyLoading>("DummyLoading").Op("TurnOff", &DummyLoading::TurnOff);
}

}  // namespace lw
