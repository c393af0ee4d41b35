/*
 * Exercises the main menu controller: what it applies on opening, its pop-ups, the sound switches,
 * the option panels and the start of a new game. All pop-ups share one title, one text and one
 * pair of buttons, so showing one has to replace the previous one's listeners and dismissing it
 * has to take them away. Results are read from the preference store, the animators' current
 * states, the recorded links and the application's quit flag. Preferences that affect opening are
 * set before MakeMenu, which wakes the controller and runs one step.
 */
#include "frontend/main_menu_controller.h"

#include <memory>
#include <string>

#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "ads/ads_manager.h"
#include "enemies/difficulty_settings.h"
#include "platform/anim/animator.h"
#include "platform/core/application.h"
#include "platform/core/world.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/widgets.h"

namespace lw {
namespace {

// Gives each state nothing but a name, which is enough for the tests to play it and to read it
// back through currentState.
Animator* AddAnimator(SceneObject* object, std::initializer_list<const char*> states) {
  auto* animator = object->AddComponent<Animator>();
  for (const char* name : states) {
    AnimatorState state;
    state.name = name;
    animator->states.push_back(state);
  }
  return animator;
}

// The Text sits on the button's own object because the label is looked up there.
Button* AddButton(World& world, const std::string& name, Transform* parent) {
  SceneObject* object = world.CreateObject(name, parent);
  object->AddComponent<Text>();
  return object->AddComponent<Button>();
}

// Works for buttons whose Text is on the same object, as AddButton makes them.
std::string Label(const Ref<Button>& button) {
  return button->GetComponent<Text>()->text;
}

// The menu scene: a root with its animator and the controller, the pop-up with its two buttons,
// and the sound switches. Fields are set before the controller wakes, as the loader does.
class MainMenuTest : public ::testing::Test {
 protected:
  MainMenuTest() : store(PreferenceStore::OpenInMemory()) {
    world.AddService(store);
    // Records the addresses the menu opens, so a test can read them back and no real link is
    // followed.
    links = std::make_shared<RecordingLinkHandler>();
    world.app().SetLinkHandler(links);
    world.scenes().SetBuildList({"MainMenu", "LoadingScreen", "Outpost"});
    world.scenes().LoadSceneNow("MainMenu");
    // In both switches 1 means on, which gives the toggle tests a known start.
    store->SetInt("gameSound", 1);
    store->SetInt("gameMusic", 1);
    store->SetInt("rate", 1);  // no rate-us pop-up at start unless a test asks for one
  }

  // Builds the whole menu under one root and returns the controller after its first step. Since
  // everything hangs below that root, destroying the root takes the pop-up and panels with it.
  MainMenuController* MakeMenu() {
    SceneObject* root = world.CreateObject("MenuRoot");
    root->SetActive(false);
    AddAnimator(root, {"buttonTweenAnims_on", "buttonTweenAnims_off", "OptTweenAnim_on",
                       "OptTweenAnim_off"});
    SceneObject* popup = world.CreateObject("PopUp", &root->transform());
    // The pop-up has an animator of its own, so showing or dismissing it leaves the root's panel
    // animation alone.
    popupAnimator = AddAnimator(popup, {"ShowPopup", "DismissPopUp"});
    menu = root->AddComponent<MainMenuController>();
    menu->animPopup = popupAnimator;
    menu->newGameSceneName = "Outpost";
    menu->quickSaveSlotID = 4;
    menu->tittle = world.CreateObject("Title", &popup->transform())->AddComponent<Text>();
    menu->detailText = world.CreateObject("Detail", &popup->transform())->AddComponent<Text>();
    menu->AcceptButton = AddButton(world, "Accept", &popup->transform());
    menu->DenyButton = AddButton(world, "Deny", &popup->transform());
    menu->btn_Sound = AddButton(world, "Sound", &root->transform());
    menu->btn_Music = AddButton(world, "Music", &root->transform());
    menu->privacyPolicyUrl = "https://example.org/privacy";
    // The order fixes the indexes the tests use: panels[2] is graphics and panels[3] is loading.
    // All four start hidden, so an active one must have been opened by the menu.
    for (const char* name : {"Game", "Controls", "Gfx", "Load"}) {
      SceneObject* panel = world.CreateObject(name, &root->transform());
      panel->SetActive(false);
      panels.push_back(panel);
    }
    menu->GamePanel = panels[0];
    menu->ControlsPanel = panels[1];
    menu->GfxPanel = panels[2];
    menu->LoadGamePanel = panels[3];
    SceneObject* rows = world.CreateObject("Difficulty", &root->transform());
    auto* difficulty = rows->AddComponent<DifficultySettings>();
    difficulty->gameDifficulty.resize(2);
    for (auto& row : difficulty->gameDifficulty) {
      row._button = AddButton(world, "Row", &rows->transform());
      row._button->gameObject().AddComponent<Image>();
    }
    // Only the second row gets 250, so finding that value in the store proves that row 1 was the
    // one applied.
    difficulty->gameDifficulty[1].enemySoldierHealth = 250.0f;
    menu->difficulty = difficulty;
    root->SetActive(true);
    world.Step();
    return menu;
  }

  std::shared_ptr<PreferenceStore> store;
  World world;
  std::shared_ptr<RecordingLinkHandler> links;
  MainMenuController* menu = nullptr;
  Animator* popupAnimator = nullptr;
  std::vector<SceneObject*> panels;
};

TEST_F(MainMenuTest, OpeningAppliesClockCursorDifficultyAndQuickSaveSlot) {
  // A nearly stopped clock stands for one left over from earlier play; opening the menu has to
  // bring it back to normal speed.
  world.clock().SetSpeed(0.0001f);
  store->SetInt("playerselectedLevel", 1);
  MakeMenu();
  EXPECT_FLOAT_EQ(world.clock().speed(), 1.0f);
  EXPECT_FLOAT_EQ(store->GetFloat("enemySoldierHealth"), 250.0f);
  EXPECT_EQ(store->GetInt("quickSaveSlot"), 4);
  EXPECT_NE(menu->anim, nullptr);
}

TEST_F(MainMenuTest, RemoveAdsCountsDownFromFiveAndStopsAtZero) {
  MakeMenu();
  menu->RemoveAds();
  EXPECT_EQ(menu->detailText->text, "Would you like to watch 5 more ads to remove ads completely?");
  menu->DismisPopUp();
  // Three finished videos take the count from 5 to 2, which the next pop-up must quote.
  for (int i = 0; i < 3; ++i) menu->OnSuccessWatchedAd();
  menu->RemoveAds();
  EXPECT_EQ(menu->detailText->text, "Would you like to watch 2 more ads to remove ads completely?");
  menu->DismisPopUp();
  // The key must be absent while videos remain; it appears, as the text "true", only when the
  // count reaches zero.
  EXPECT_FALSE(store->HasKey("RemoveAds"));
  menu->OnSuccessWatchedAd();
  menu->OnSuccessWatchedAd();
  EXPECT_EQ(store->GetString("RemoveAds"), "true");
  EXPECT_EQ(store->GetInt("ads_left_removeads"), 0);

  // Text and animator state are set by hand to values a new pop-up would overwrite, so finding
  // them unchanged proves that RemoveAds did nothing.
  menu->detailText->text = "untouched";
  popupAnimator->Play("DismissPopUp");
  menu->RemoveAds();
  EXPECT_EQ(menu->detailText->text, "untouched");
  EXPECT_EQ(popupAnimator->currentState(), "DismissPopUp");
}

TEST_F(MainMenuTest, AcceptRunsTheActionOnceAndEveryPopUpCarriesItsOwn) {
  MakeMenu();
  menu->RateUs();
  EXPECT_EQ(menu->tittle->text, "Rate us");
  EXPECT_EQ(popupAnimator->currentState(), "ShowPopup");
  menu->AcceptButton->Click();
  EXPECT_EQ(store->GetInt("rate"), 1);
  ASSERT_EQ(links->opened().size(), 1u);
  // The address is built from the application's identifier, so the test does the same instead of
  // fixing a name.
  EXPECT_EQ(links->opened()[0], "market://details?id=" + world.app().identifier());
  EXPECT_EQ(popupAnimator->currentState(), "DismissPopUp");

  menu->AcceptButton->Click();  // the listeners left with the dismissal
  EXPECT_EQ(links->opened().size(), 1u);

  // One more link and not two: the rating's action did not come back with the second pop-up.
  menu->PrivacyPolicy();
  menu->AcceptButton->Click();
  ASSERT_EQ(links->opened().size(), 2u);
  EXPECT_EQ(links->opened()[1], "https://example.org/privacy");
}

TEST_F(MainMenuTest, RefusingTheRatingLeavesItToAskAgain) {
  MakeMenu();
  // Cleared only after the menu has opened, because a 0 at opening would bring up the rating
  // pop-up by itself.
  store->SetInt("rate", 0);
  menu->RateUs();
  menu->DenyButton->Click();
  EXPECT_EQ(store->GetInt("rate"), 0);
  EXPECT_TRUE(links->opened().empty());
}

TEST_F(MainMenuTest, WhenNothingCanBeSavedThePlayerIsToldOnceARun) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("lw_saving_off_" + std::to_string(::getpid()));
  // Opening the folder read-only is what turns saving off. The process id keeps the folder apart
  // from that of another test run.
  std::shared_ptr<PreferenceStore> readOnly(PreferenceStore::Open(dir, StoreAccess::ReadOnly));
  ASSERT_TRUE(readOnly->savingOff());
  readOnly->SetInt("rate", 1);
  // Takes the place of the fixture's store and has to be in the world before the menu wakes and
  // looks at it.
  world.AddService(readOnly);
  MakeMenu();
  world.Step();
  EXPECT_EQ(menu->tittle->text, "Saving is off");
  EXPECT_NE(menu->detailText->text.find("another copy of the game"), std::string::npos)
      << menu->detailText->text;
  // A pop-up with one button uses the deny button for it, so the label is checked there.
  EXPECT_EQ(Label(menu->DenyButton), "Ok");
  EXPECT_EQ(popupAnimator->currentState(), "ShowPopup");
  menu->DenyButton->Click();

  // Back on the menu later in the same run: not again.
  world.DestroyImmediate(&menu->gameObject());
  MakeMenu();
  world.Step();
  // The second menu has a new title object, so the old words could appear here only if the message
  // were shown again.
  EXPECT_NE(menu->tittle->text, "Saving is off");
  std::filesystem::remove_all(dir);
}

TEST_F(MainMenuTest, OneButtonPopUpThenTwoButtonPopUp) {
  MakeMenu();
  menu->ShowOneButtonPopUp("Locked", "Finish the first mission.", "OK");
  // The accept button is hidden for the single-button form; Quit below has to show it again and
  // put its own label on the deny button.
  EXPECT_FALSE(menu->AcceptButton->gameObject().activeSelf());
  EXPECT_EQ(Label(menu->DenyButton), "OK");
  menu->DenyButton->Click();
  menu->Quit();
  EXPECT_TRUE(menu->AcceptButton->gameObject().activeSelf());
  EXPECT_EQ(Label(menu->DenyButton), "NO");
  EXPECT_EQ(menu->detailText->text, "Are you sure you want to quit?");
  menu->AcceptButton->Click();
  EXPECT_TRUE(world.app().quitRequested());
}

TEST_F(MainMenuTest, APopUpShownOverAnotherCarriesOnlyItsOwnAction) {
  MakeMenu();
  menu->PrivacyPolicy();
  // Shown without dismissing the first pop-up, so the listeners have to be replaced at this point
  // and not only on dismissal.
  menu->Quit();
  menu->AcceptButton->Click();
  EXPECT_TRUE(world.app().quitRequested());
  EXPECT_TRUE(links->opened().empty()) << "the privacy policy's action went with its pop-up";
}

TEST_F(MainMenuTest, DismissingThePopUpKeepsOtherListenersOnItsButtons) {
  MakeMenu();
  int accepts = 0;
  int denies = 0;
  // Counting listeners from outside the controller, added before the pop-up adds its own, show
  // whether dismissal removes more than it should.
  menu->AcceptButton->onClick.AddListener([&accepts] { ++accepts; });
  menu->DenyButton->onClick.AddListener([&denies] { ++denies; });
  menu->Quit();
  // The first refusal dismisses the pop-up. The accept click after it reaches only the outside
  // listener, so nothing quits, and the second refusal brings that count to 2.
  menu->DenyButton->Click();
  menu->AcceptButton->Click();
  menu->DenyButton->Click();
  EXPECT_EQ(accepts, 1);
  EXPECT_EQ(denies, 2);
  EXPECT_FALSE(world.app().quitRequested());
}

// The switches and the pop-up's buttons may outlive the controller (a designer removes it, or
// the buttons sit on an object of their own): their clicks must no longer reach it.
TEST_F(MainMenuTest, ButtonsOutlivingTheControllerCallNothing) {
  struct Case {
    const char* name;
    // A pointer to member lets one loop test four different buttons of whichever menu the round
    // has just built.
    Ref<Button> MainMenuController::*button;
    // Accept and deny carry the controller's listeners only while a pop-up is up, so those rounds
    // open one first.
    bool popUpOpen;
  };
  const Case cases[] = {
      {"music", &MainMenuController::btn_Music, false},
      {"sound", &MainMenuController::btn_Sound, false},
      {"accept", &MainMenuController::AcceptButton, true},
      {"deny", &MainMenuController::DenyButton, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    panels.clear();  // the last round's went with its menu
    MakeMenu();
    if (c.popUpOpen) menu->Quit();
    Ref<Button> button = menu->*c.button;
    // Taken out of the menu's tree so that destroying the root leaves the button alive.
    button->transform().SetParent(nullptr);
    world.Destroy(&menu->transform().root()->gameObject());
    // Destroy takes effect during a step, so the controller is really gone only after this one.
    world.Step();
    ASSERT_TRUE(button);
    button->gameObject().SetActive(true);
    button->Click();
    world.Step();
    // The switches started at 1, so a listener that still ran would have turned one to 0, and a
    // live accept action would have asked to quit.
    EXPECT_EQ(store->GetInt("gameMusic"), 1);
    EXPECT_EQ(store->GetInt("gameSound"), 1);
    EXPECT_FALSE(world.app().quitRequested());
    // The button no longer belongs to a menu, so it has to be removed separately before the next
    // round.
    world.DestroyImmediate(&button->gameObject());
  }
}

TEST_F(MainMenuTest, MusicAndSoundSwitchesToggleTheirKeysAndLabels) {
  MakeMenu();
  // Each click flips the stored value between 1 and 0 and rewrites the label at once.
  menu->btn_Music->Click();
  EXPECT_EQ(store->GetInt("gameMusic"), 0);
  EXPECT_EQ(Label(menu->btn_Music), "OFF");
  menu->btn_Music->Click();
  EXPECT_EQ(store->GetInt("gameMusic"), 1);
  EXPECT_EQ(Label(menu->btn_Music), "ON");

  menu->btn_Sound->Click();
  EXPECT_EQ(store->GetInt("gameSound"), 0);
  EXPECT_EQ(Label(menu->btn_Sound), "OFF");
  store->SetInt("gameMusic", 3);  // anything but 1 is off
  // The value was changed behind the menu's back, so the labels have to be read again from the
  // store.
  menu->InitSoundAndMusic();
  EXPECT_EQ(Label(menu->btn_Sound), "OFF");
  EXPECT_EQ(Label(menu->btn_Music), "OFF");
}

TEST_F(MainMenuTest, SecondLevelPanelsShowOneAtATime) {
  MakeMenu();
  menu->openContinue_Load();
  EXPECT_TRUE(panels[3]->activeSelf());
  // Opening a second panel closes the first without a step back in between.
  menu->openOptions_Gfx();
  EXPECT_TRUE(panels[2]->activeSelf());
  EXPECT_FALSE(panels[3]->activeSelf());
  EXPECT_EQ(menu->anim->currentState(), "OptTweenAnim_on");
  menu->back_options_panels();
  EXPECT_EQ(menu->anim->currentState(), "OptTweenAnim_off");
}

TEST_F(MainMenuTest, NewGameStartsFreshThroughTheLoadingScreen) {
  MakeMenu();
  SceneObject* ads = world.CreateObject("Ads");
  ads->AddComponent<AdsManager>();
  // Keeps the advertising manager alive through the change of scene, so the test has to destroy it
  // itself at the end.
  world.DontDestroyOnLoad(ads);
  // Traces of an earlier loaded game: a new game must set the flag to 0 and remove the slot key
  // altogether.
  store->SetInt("playloadedGame", 1);
  store->SetInt("slotLoaded_", 2);
  menu->newGame();
  // With -1 as the default, the 0 has to come from a stored value and not from a missing key.
  EXPECT_EQ(store->GetInt("playloadedGame", -1), 0);
  // The first mission is only noted here; the scene actually opened is LoadingScreen, and the
  // change shows after the next step.
  EXPECT_EQ(store->GetString("sceneToLoad"), "Outpost");
  EXPECT_FALSE(store->HasKey("slotLoaded_"));
  EXPECT_EQ(AdsManager::Instance->requests().interstitial, 1);
  world.Step();
  EXPECT_EQ(world.scenes().activeSceneName(), "LoadingScreen");
  world.DestroyImmediate(ads);
}

}  // namespace
}  // namespace lw
