/*
 * Checks how the front-end menus move between panels and what they leave behind for the next
 * scene. MenuScene supplies a world with an in-memory preference store, a fader and an event
 * system, and the derived fixtures add a character browser or a level list. Choices show up as
 * store keys such as sceneToLoad and slotLoaded_, as the fader's target and as the animator's
 * current state, so the tests read those and no level has to load. Controllers are mostly built on
 * an inactive host, given their fields, switched on and stepped once. The Lumo controllers and the
 * plain ones are separate classes, even where they share a name.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "frontend/background_changer.h"
#include "frontend/fader.h"
#include "frontend/level_select_item.h"
#include "frontend/level_select_manager.h"
#include "frontend/lumo/character_select_menu_controller.h"
#include "frontend/lumo/level_select_menu_controller.h"
#include "frontend/lumo/main_menu_controller.h"
#include "frontend/main_menu_controller.h"
#include "frontend/main_menu_keyboard_controller.h"
#include "frontend/registration.h"
#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/data/registry.h"
#include "platform/data/scene_loader.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/event_system.h"
#include "platform/ui/registration.h"
#include "platform/ui/widgets.h"

namespace lw {
namespace {

// A main menu scene with the preference store and a fader; objects are made switched off so their
// fields are set before they wake.
class MenuScene : public ::testing::Test {
 protected:
  MenuScene() {
    RegisterUi(registry);
    RegisterFrontend(registry);
    registry.InstallDispatcher(world);
    std::shared_ptr<PreferenceStore> shared(PreferenceStore::OpenInMemory());
    // A plain pointer for the tests; the world shares ownership of the store through the service
    // added next.
    store = shared.get();
    world.AddService(shared);
    world.scenes().SetBuildList({"MainMenu", "LoadingScreen", "Outpost"});
    world.scenes().LoadSceneNow("MainMenu");
    // The fader and the event system are made before any controller, because
    // Lumo::MainMenuController finds the event system by itself and is not handed one.
    fader = world.CreateObject("Fader")->AddComponent<Fader>();
    events = world.CreateObject("EventSystem")->AddComponent<EventSystem>();
  }

  SceneObject* Off(const std::string& name) {
    SceneObject* o = world.CreateObject(name);
    o->SetActive(false);
    return o;
  }
  // The states carry a name and nothing else, which is enough for the tests to see which one was
  // played.
  static void AddStates(Animator& animator, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
      AnimatorState state;
      state.name = name;
      animator.states.push_back(state);
    }
  }
  Text* Label(const std::string& name) { return world.CreateObject(name)->AddComponent<Text>(); }
  // Adding a half rounds to the nearest whole frame, so a float product just below a whole number
  // does not lose a step: 0.9 seconds gives 54 frames.
  void Run(float seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60.0f + 0.5f); ++i) world.Step();
  }

  ComponentRegistry registry;
  World world;
  LogCapture log;
  PreferenceStore* store = nullptr;
  Fader* fader = nullptr;
  EventSystem* events = nullptr;
};

// --- the character and level browsers ---------------------------------------------------------

class CharacterBrowser : public MenuScene {
 protected:
  // An empty argument leaves the key unset, which is how the default is tested. A stored name has
  // to be written before the host is switched on, since the browser opens on it.
  Lumo::CharacterSelectMenuController* Make(const std::string& stored) {
    if (!stored.empty()) store->SetString("CurrentSelectedCharacter", stored);
    SceneObject* host = Off("Characters");
    auto* b = host->AddComponent<Lumo::CharacterSelectMenuController>();
    for (const char* name : {"Ghost", "Hawk", "Viper"}) {
      SceneObject* mesh = world.CreateObject(std::string(name) + "Model");
      // The same objects are kept here and in the browser's list, so Shown can look at the models
      // without going through the browser.
      meshes.push_back(mesh);
      b->AllCharacters.push_back({name, mesh});
    }
    b->CharacterNameText = Label("Name");
    b->SelectButtonText = Label("SelectLabel");
    host->SetActive(true);
    world.Step();
    return b;
  }
  // Joins the names of all active models, so one comparison also proves that exactly one is on:
  // two would read GhostModelHawkModel before the slash, and none would leave that part empty.
  std::string Shown(const Lumo::CharacterSelectMenuController& b) const {
    std::string out;
    for (const SceneObject* m : meshes) {
      if (m->activeSelf()) out += m->name();
    }
    return out + "/" + b.CharacterNameText->text + "/" + b.SelectButtonText->text;
  }
  std::vector<SceneObject*> meshes;
};

// The order is Ghost, Hawk, Viper, so paging from Hawk goes to Viper and then wraps round to
// Ghost. The button reads Selected just for the stored character.
TEST_F(CharacterBrowser, OpensOnTheStoredCharacterAndPagesThroughTheRest) {
  auto* b = Make("Hawk");
  EXPECT_EQ(b->_totalCharacters, 3);
  EXPECT_EQ(Shown(*b), "HawkModel/Hawk/Selected");
  b->SelectNextCharacter();
  EXPECT_EQ(Shown(*b), "ViperModel/Viper/Select");
  b->SelectNextCharacter();
  EXPECT_EQ(Shown(*b), "GhostModel/Ghost/Select");
}

// Ghost is displayed as a fallback but is not the stored choice, so the button offers Select. With
// no stored name at all, the first character counts as selected.
TEST_F(CharacterBrowser, AStoredNameThatMatchesNoneOpensOnTheFirst) {
  auto* b = Make("Nobody");
  EXPECT_EQ(Shown(*b), "GhostModel/Ghost/Select");
}

TEST_F(CharacterBrowser, LeavingWithoutConfirmingShowsTheStoredOneAgain) {
  auto* b = Make("");
  EXPECT_EQ(Shown(*b), "GhostModel/Ghost/Selected") << "the default is the first character";
  // Hawk is confirmed and written to the store, then the browser moves on to Viper without
  // confirming, so the shown and the stored character differ.
  b->SelectNextCharacter();
  b->SelectCharacter();
  EXPECT_EQ(store->GetString("CurrentSelectedCharacter", ""), "Hawk");
  b->SelectNextCharacter();
  EXPECT_EQ(Shown(*b), "ViperModel/Viper/Select");

  // The menu is given neither the browser nor an animator, and no frame runs before the call, so
  // it has to find the browser and reset it within the call itself.
  auto* menu = world.CreateObject("Menu")->AddComponent<Lumo::MainMenuController>();
  menu->FromCharMenuToMainMenu();
  EXPECT_EQ(Shown(*b), "HawkModel/Hawk/Selected");
}

TEST_F(MenuScene, TheLevelBrowserAlternatesAndPlaysTheLevelOnShow) {
  SceneObject* host = Off("Levels");
  auto* b = host->AddComponent<Lumo::LevelSelectMenuController>();
  b->LevelTitleText = Label("Title");
  b->LevelDescriptionText = Label("Description");
  // The first text is the title and the second the description. With two levels, two changes lead
  // back to the first.
  b->AllLevelsData = {{"Outpost", "Take the blueprint", "Outpost", {}},
                      {"Training", "Practise", "Training", {}}};
  host->SetActive(true);
  world.Step();
  EXPECT_EQ(b->LevelTitleText->text, "Outpost");
  b->ChangeLevel();
  EXPECT_EQ(b->LevelTitleText->text, "Training");
  EXPECT_EQ(b->LevelDescriptionText->text, "Practise");
  b->ChangeLevel();
  EXPECT_EQ(b->LevelTitleText->text, "Outpost");

  // Playing does not load the level directly: its name goes into the store and the fader is sent
  // to the loading screen. The slot is read with a default of 0, so the -1 must really have been
  // written.
  b->PlayLevel();
  EXPECT_EQ(store->GetString("sceneToLoad", ""), "Outpost");
  EXPECT_EQ(store->GetInt("slotLoaded_", 0), -1);
  EXPECT_EQ(fader->sceneToLoad, "LoadingScreen");
}

// --- the flow controller ------------------------------------------------------------------------

TEST_F(MenuScene, TransitionsPlayTheNamedStatesAndANewGameGoesToTheLoadingScreen) {
  SceneObject* host = Off("Menu");
  auto* animator = host->AddComponent<Animator>();
  AddStates(*animator, {"idle", "main_to_start", "start_to_levels"});
  auto* menu = host->AddComponent<Lumo::MainMenuController>();
  // The controller takes the state names from its fields, so these strings must match the states
  // added to the animator above.
  menu->MenuButtonsAnimator = animator;
  menu->MainMenuToStartMenu = "main_to_start";
  menu->StartMenuToLevelSelectMenu = "start_to_levels";
  menu->newGameSceneName = "Outpost";
  menu->quickSaveSlotID = 3;
  host->SetActive(true);
  world.Step();
  // The slot number is published to the store when the menu starts, without any button being
  // pressed.
  EXPECT_EQ(store->GetInt("quickSaveSlot", 0), 3);
  EXPECT_EQ(menu->eventSystem.get(), events);

  menu->FromMainMenuToStartMenu();
  EXPECT_EQ(animator->currentState(), "main_to_start");

  // UseLevelSelectMenu is still off, so a new game goes straight to its scene. The slot keys are
  // absent afterwards, unlike the level browser above, which writes -1.
  menu->FromStartMenuToNewGame();
  EXPECT_EQ(store->GetString("sceneToLoad", ""), "Outpost");
  EXPECT_EQ(fader->sceneToLoad, "LoadingScreen");
  EXPECT_FALSE(store->HasKey("slotLoaded_"));
  EXPECT_FALSE(store->HasKey("playloadedGame"));
  EXPECT_EQ(animator->currentState(), "main_to_start") << "no state on this path";

  // Removed so that the last check speaks for the second call alone. That call plays a transition
  // to the level menu and leaves the choice of scene to it.
  store->DeleteKey("sceneToLoad");
  menu->UseLevelSelectMenu = true;
  menu->FromStartMenuToNewGame();
  EXPECT_EQ(animator->currentState(), "start_to_levels");
  EXPECT_FALSE(store->HasKey("sceneToLoad"));
}

// The two runs are 12 and 6 frames, so the selection is checked at 0.2 s and at 0.3 s, on either
// side of the 0.25 s delay.
TEST_F(MenuScene, ChangeSelectedGameobjectSelectsAfterAQuarterSecond) {
  auto* menu = world.CreateObject("Menu")->AddComponent<Lumo::MainMenuController>();
  SceneObject* button = world.CreateObject("Play");
  button->AddComponent<Button>();
  world.Step();
  menu->ChangeSelectedGameobject(button);
  Run(0.2f);
  EXPECT_EQ(events->selected(), nullptr);
  Run(0.1f);
  EXPECT_EQ(events->selected(), button);
}

// --- keyboard selection and the background ----------------------------------------------------

TEST_F(MenuScene, KeyboardSelectionIsNeverLeftEmpty) {
  SceneObject* first = world.CreateObject("First");
  SceneObject* second = world.CreateObject("Second");
  // Set before the controller starts, so that it has a selection to take over as the remembered
  // one.
  events->SetSelected(first);
  SceneObject* host = Off("Keys");
  auto* keys = host->AddComponent<MainMenu_KeyboardController>();
  keys->eventSystem = events;
  host->SetActive(true);
  world.Step();
  EXPECT_EQ(keys->currentSelectedGameobject.get(), first);

  events->SetSelected(nullptr);  // a touch on empty space
  // The controller works once per frame: an empty selection is filled with the remembered object,
  // and a new selection replaces the remembered one.
  world.Step();
  EXPECT_EQ(events->selected(), first);

  events->SetSelected(second);
  world.Step();
  EXPECT_EQ(keys->currentSelectedGameobject.get(), second);

  // No frame is stepped after these two calls, so SetNextSelectedGameobject has to act at once.
  keys->SetNextSelectedGameobject(nullptr);
  EXPECT_EQ(events->selected(), second) << "an empty argument is ignored";
  keys->SetNextSelectedGameobject(first);
  EXPECT_EQ(events->selected(), first);
}

TEST_F(MenuScene, TheBackgroundCyclesFromARandomStart) {
  // The seed makes a run repeatable, but the checks hold for any start because they are worked out
  // from it.
  world.random().Seed(7);
  SceneObject* host = Off("Background");
  auto* image = host->AddComponent<Image>();
  auto* changer = host->AddComponent<BackgroundChanger>();
  changer->backGround = image;
  changer->imagesAvailable.resize(4);
  for (int i = 0; i < 4; ++i)
    changer->imagesAvailable[i].path = "ui/bg" + std::to_string(i) + ".png";
  changer->startRandom = true;
  // No frame follows, so the random picture is already chosen when the object wakes.
  host->SetActive(true);
  // Despite its name this is the last valid index, 3 for four pictures, and not their number.
  EXPECT_EQ(changer->maxSize, 3);
  const int start = changer->currentImage;
  ASSERT_GE(start, 0);
  ASSERT_LE(start, 3);
  EXPECT_EQ(image->sprite.path, changer->imagesAvailable[start].path);
  std::vector<int> seen;
  for (int i = 0; i < 4; ++i) {
    changer->OnClick();
    seen.push_back(changer->currentImage);
  }
  // Four clicks visit every picture and return to the start; from 2 the order is 3, 0, 1, 2.
  EXPECT_EQ(seen, (std::vector<int>{(start + 1) % 4, (start + 2) % 4, (start + 3) % 4, start}));
}

// --- the level list ---------------------------------------------------------------------------

class LevelList : public MenuScene {
 protected:
  LevelList()
      : root(std::filesystem::temp_directory_path() / ("lw_levels_" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(root / "templates");
    // The three texts are refs to a component, while lockIcon has no component named and so points
    // at the object itself, which is switched on or off as a whole.
    std::ofstream(root / "templates/level_item.json") << R"({ "objects": [ {
      "name": "Entry",
      "components": [ { "type": "LevelSelectItem", "fields": {
        "levelCount": { "ref": "count", "component": "Text" },
        "levelName": { "ref": "title", "component": "Text" },
        "levelSubName": { "ref": "sub", "component": "Text" },
        "lockIcon": { "ref": "lock" } } } ],
      "children": [
        { "id": "count", "name": "Count", "components": [ { "type": "Text" } ] },
        { "id": "title", "name": "Title", "components": [ { "type": "Text" } ] },
        { "id": "sub", "name": "Sub", "components": [ { "type": "Text" } ] },
        { "id": "lock", "name": "Lock" } ] } ] })";
    loader = ContentLoader::Create(root, registry);
  }
  // The loader belongs to this class and is destroyed before the world in the base class. Shutting
  // the world down here lets its objects go while the loader and the folder still exist.
  ~LevelList() override {
    world.Shutdown();
    std::filesystem::remove_all(root);
  }

  // All controllers sit on one host that stays off until the list, the container and the template
  // are set. After the single step the entries have been built, if hasSelection asks for them.
  LevelSelectManager* Make(bool hasSelection, std::vector<LevelItemsConfiguration> levels) {
    SceneObject* host = Off("MainMenu");
    animator = host->AddComponent<Animator>();
    AddStates(*animator, {"idle", "LevelSelect_on", "GunSelectionOpen", "GunSelectionClose",
                          "MoreMissionOpen"});
    keys = host->AddComponent<MainMenu_KeyboardController>();
    keys->eventSystem = events;
    menu = host->AddComponent<MainMenuController>();
    auto* m = host->AddComponent<LevelSelectManager>();
    m->hasLevelSelection = hasSelection;
    container = world.CreateObject("Container");
    m->levelItemsContainer = container;
    std::vector<ContentError> errors;
    m->LevelItemPrefab = TemplateRef{loader->LoadTemplate("templates/level_item.json", errors)};
    EXPECT_TRUE(errors.empty());
    m->levelItemsConfiguration = std::move(levels);
    host->SetActive(true);
    world.Step();
    return m;
  }
  LevelSelectItem* Entry(std::size_t i) {
    return container->transform().GetChild(i)->gameObject().GetComponent<LevelSelectItem>();
  }
  // The first flag goes with the subtitle after it and the second is the lock: Outpost has a
  // subtitle, Harbour is locked and Training has neither. Each call returns a fresh list, so Make
  // can move from it and a test can still compare with another copy.
  static std::vector<LevelItemsConfiguration> ThreeLevels() {
    return {{"Outpost", true, "Night raid", false, "Outpost", {}},
            {"Training", false, "", false, "Training", {}},
            {"Harbour", false, "", true, "Harbour", {}}};
  }

  std::filesystem::path root;
  std::shared_ptr<ContentLoader> loader;
  Animator* animator = nullptr;
  MainMenu_KeyboardController* keys = nullptr;
  MainMenuController* menu = nullptr;
  SceneObject* container = nullptr;
};

TEST_F(LevelList, EntriesAreNumberedInListOrderAndTheFirstIsSelectedForKeys) {
  LevelSelectManager* m = Make(true, ThreeLevels());
  ASSERT_EQ(container->transform().childCount(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(Entry(i)->levelCount->text, std::to_string(i + 1));
    EXPECT_EQ(Entry(i)->levelName->text, ThreeLevels()[i].levelName);
  }
  // The manager remembers the entry's object, not its component, because the event system selects
  // objects.
  EXPECT_EQ(m->firstItem.get(), &Entry(0)->gameObject());
  EXPECT_EQ(Entry(0)->levelSubName->text, "Night raid");
  EXPECT_FALSE(Entry(1)->levelSubName->gameObject().activeSelf()) << "no subtitle: hidden";
  EXPECT_FALSE(Entry(0)->lockIcon->activeSelf());
  EXPECT_TRUE(Entry(2)->lockIcon->activeSelf());

  // No frame runs between the call and the checks, so both the state and the selection change
  // inside openLevelSelect.
  m->openLevelSelect();
  EXPECT_EQ(animator->currentState(), "LevelSelect_on");
  EXPECT_EQ(events->selected(), &Entry(0)->gameObject());
}

TEST_F(LevelList, ALockedLevelIgnoresTouchesAndAnOpenOneGoesToTheGuns) {
  Make(true, ThreeLevels());
  Entry(2)->loadThisLevel();
  EXPECT_FALSE(store->HasKey("sceneToLoad"));
  EXPECT_NE(animator->currentState(), "GunSelectionOpen");

  // A slot left by an earlier choice, so that the check below shows it being overwritten and not
  // merely missing.
  store->SetInt("slotLoaded_", 2);
  // Choosing a level stores its scene and opens the gun panel. The fader is sent to the loading
  // screen later, by OpenLoading.
  Entry(1)->loadThisLevel();
  EXPECT_EQ(store->GetString("sceneToLoad", ""), "Training");
  EXPECT_EQ(store->GetInt("slotLoaded_", 0), -1) << "a level from the list never restores a slot";
  EXPECT_EQ(animator->currentState(), "GunSelectionOpen");
}

// Three levels are passed in, so the empty container is due to the flag and not to an empty list.
TEST_F(LevelList, WithoutALevelSelectionNothingIsBuiltAndNewGameUsesItsScene) {
  LevelSelectManager* m = Make(false, ThreeLevels());
  EXPECT_EQ(container->transform().childCount(), 0u);
  EXPECT_FALSE(m->firstItem);
  menu->newGameSceneName = "Outpost";
  menu->newGame();
  EXPECT_EQ(store->GetString("sceneToLoad", ""), "Outpost");
  EXPECT_EQ(fader->sceneToLoad, "LoadingScreen");
}

// The player still has to pick a level, so newGame writes no scene and leaves the fader alone. The
// two keys are reset differently: playloadedGame is set to 0 and slotLoaded_ is deleted.
TEST_F(LevelList, WithALevelSelectionNewGameLoadsNothingButStillResetsTheKeys) {
  Make(true, ThreeLevels());
  store->SetInt("playloadedGame", 1);
  store->SetInt("slotLoaded_", 2);
  menu->newGameSceneName = "Outpost";
  menu->newGame();
  EXPECT_FALSE(store->HasKey("sceneToLoad"));
  EXPECT_TRUE(fader->sceneToLoad.empty());
  // The default of 9 tells a stored 0 from a missing key.
  EXPECT_EQ(store->GetInt("playloadedGame", 9), 0);
  EXPECT_FALSE(store->HasKey("slotLoaded_"));
}

// This world has no DynamicMissionScreen at all, and the manager treats that like a list with
// nothing in it.
TEST_F(LevelList, AnEmptyMoreMissionsListGivesTheSorryPopUp) {
  LevelSelectManager* m = Make(true, ThreeLevels());
  Text* title = Label("PopTitle");
  Text* details = Label("PopDetails");
  // The widgets are wired after the menu has woken, which is early enough because the texts are
  // filled in when the pop-up is shown.
  menu->tittle = title;
  menu->detailText = details;
  menu->AcceptButton = world.CreateObject("Accept")->AddComponent<Button>();
  menu->DenyButton = world.CreateObject("Deny")->AddComponent<Button>();
  m->moreMissionOpen();
  EXPECT_EQ(title->text, "Sorry");
  EXPECT_EQ(details->text, "Unable to load more missions.\nPlease check your internet connection!");
  EXPECT_NE(animator->currentState(), "MoreMissionOpen");
}

TEST_F(LevelList, OpenLoadingFadesAndClosesTheGunPanelASecondLater) {
  LevelSelectManager* m = Make(true, ThreeLevels());
  // The gun panel has to be open first, so that its closing shows as a change of state.
  m->GunSelectionOpen();
  m->OpenLoading();
  EXPECT_EQ(fader->sceneToLoad, "LoadingScreen");
  // Stays on the menu, to watch the panel close behind where the fade would be.
  fader->sceneToLoad.clear();
  // Drops the fader's own pending calls. The manager's delayed close is separate and still runs.
  fader->CancelInvoke();
  // 54 frames are 0.9 s, just before the close is due, and 12 more make 1.1 s, just after it.
  Run(0.9f);
  EXPECT_EQ(animator->currentState(), "GunSelectionOpen");
  Run(0.2f);
  EXPECT_EQ(animator->currentState(), "GunSelectionClose");
}

}  // namespace
}  // namespace lw
