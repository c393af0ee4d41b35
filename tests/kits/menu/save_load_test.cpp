/*
 * Follows a saved game through the menu: a save screen writes a slot, a row shows it, loading it
 * goes through the loading screen, and a load manager puts the player back. The state is split
 * between the save-slot kit, which holds the scene's objects, and the preference store, which
 * holds labels, mission records and the keys passed from one scene to the next. Hooks on
 * MenuGameLink stand in for the game, and their order during a save is part of what is checked.
 * SaveLoadTest runs the whole flow; LoadManagerTest leaves out the kit to test placement alone.
 */
#include <sqlite3.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/data/registry.h"
#include "platform/kits/menu/load_manager.h"
#include "platform/kits/menu/load_slot_entry.h"
#include "platform/kits/menu/loading_screen.h"
#include "platform/kits/menu/menu_game_link.h"
#include "platform/kits/menu/registration.h"
#include "platform/kits/menu/save_screen.h"
#include "platform/kits/saveslots/save_slots.h"
#include "platform/media/audio.h"
#include "platform/physics/character_controller.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/widgets.h"
#include "tests/foundation/scripted_scenes.h"

namespace lw {
namespace {

using testing::ScriptedScenes;

// Deliberately not the origin: a missing saved place that was read as zeros would move the player
// and be noticed.
constexpr glm::vec3 kStart{1, 0, 1};

// A mission scene as the save and load flow sees it: a player the save-slot kit keeps, the
// screens object with the save screen and its animator, a load manager and two load rows.
void BuildMission(World& w, Scene& s) {
  SceneObject* player = w.CreateObject("Player", s);
  player->SetTag("Player");
  player->transform().SetPosition(kStart);
  player->AddComponent<TransformSaver>();

  SceneObject* screens = w.CreateObject("Screens", s);
  auto* animator = screens->AddComponent<Animator>();
  // Two states are enough to tell whether the confirm dialog was closed: a successful save must
  // end in confirmUI_close, and a failed one must not.
  for (const char* name : {"idle", "confirmUI_close"}) {
    AnimatorState state;
    state.name = name;
    state.duration = 0.5f;
    animator->states.push_back(state);
  }
  screens->AddComponent<SaveScreen>();

  w.CreateObject("Loader", s)->AddComponent<LoadManager>();
  // Rows are filled in while active, so their labels are not set by being shown here. Tests call
  // Init() or hide a row and show it again. The child names matter, as label() looks them up by
  // path, for example "Row2/Name".
  for (int slot : {1, 2}) {
    SceneObject* row = w.CreateObject("Row" + std::to_string(slot), s);
    auto* entry = row->AddComponent<LoadSlotEntry>();
    entry->slot = slot;
    entry->txt_saveName = w.CreateObject("Name", &row->transform())->AddComponent<Text>();
    entry->txt_sceneName = w.CreateObject("Scene", &row->transform())->AddComponent<Text>();
    entry->txt_percentage = w.CreateObject("Percent", &row->transform())->AddComponent<Text>();
  }
}

class SaveLoadTest : public ::testing::Test {
 protected:
  SaveLoadTest() : store(PreferenceStore::OpenInMemory()) {
    world.AddService(store);
    world.MakeCurrent();
    // Makes the menu's methods callable by name, which the save order test uses to press a slot
    // button.
    RegisterMenu(registry);
    ScriptedScenes::Install(
        world,
        {{"LoadingScreen",
          [](World& w, Scene& s) { w.CreateObject("Loading", s)->AddComponent<LoadingScreen>(); }},
         {"MainMenu", nullptr},
         {"Mission01", BuildMission},
         {"Mission02", BuildMission}});
    world.GetService<SaveSlots>().Open({});
    Enter("Mission01");
    // The game's side of a button click.
    world.GetService<MenuGameLink>().onButtonClick.Add([this] { ++clicks; });
  }

  // Loads at once and then runs one frame, so the scene's components have started when the test
  // goes on.
  void Enter(const std::string& scene) {
    world.scenes().LoadSceneNow(scene);
    world.Step();
  }
  // Frames until the loading screen has opened its scene, then that scene's first frame.
  void RunLoad() {
    // Without this frame the loop below would end at once, because the old scene is still active
    // until the requested switch happens.
    world.Step();  // the switch to the loading screen
    for (int i = 0; i < 10 && world.scenes().activeSceneName() == "LoadingScreen"; ++i) {
      world.Step();
    }
    world.Step();
  }

  // These helpers search the world on each call, so they follow scene changes. A reference kept
  // from one must not be used after the scene it came from has gone.
  SaveScreen& screen() { return *world.FindFirst<SaveScreen>(); }
  SceneObject& player() { return *world.FindWithTag("Player"); }
  LoadSlotEntry& row(int slot) {
    return *world.FindByName("Row" + std::to_string(slot))->GetComponent<LoadSlotEntry>();
  }
  std::string label(int slot, const std::string& which) {
    return world.FindByName("Row" + std::to_string(slot) + "/" + which)->GetComponent<Text>()->text;
  }
  AudioSystem& audio() { return world.GetService<AudioSystem>(); }

  // The game's side of a save as the status bar does it: the player's place, then the progress.
  void LinkPlayerPlace(float percent) {
    // The player is looked up when the save runs, not when the hook is added, so the place belongs
    // to the scene being saved. Only x, y and z of the rotation are stored, and the load manager
    // has to work out w.
    world.GetService<MenuGameLink>().onMissionPercent.Add([this, percent](int slot) {
      const std::string base = "saveTriggerId_" + std::to_string(slot);
      const glm::vec3 p = player().transform().position();
      const glm::quat q = player().transform().rotation();
      store->SetFloat(base + "_posX", p.x);
      store->SetFloat(base + "_posY", p.y);
      store->SetFloat(base + "_posZ", p.z);
      store->SetFloat(base + "_rotX", q.x);
      store->SetFloat(base + "_rotY", q.y);
      store->SetFloat(base + "_rotZ", q.z);
      return percent;
    });
  }

  std::shared_ptr<PreferenceStore> store;
  ComponentRegistry registry;
  World world;
  int clicks = 0;
};

// Each step of a save sees exactly the steps before it done.
TEST_F(SaveLoadTest, SaveWritesTheSlotInOrder) {
  // Each hook adds its name here, and the list is compared at the end. The checks inside the hooks
  // also look at what is already stored and what is still missing at that moment.
  std::vector<std::string> steps;
  SaveSlots& slots = world.GetService<SaveSlots>();
  auto& link = world.GetService<MenuGameLink>();
  link.onSaveMissionState.Add([&](int slot) {
    steps.push_back("state " + std::to_string(slot));
    EXPECT_EQ(store->GetInt("saveSlot"), 3);
    EXPECT_FALSE(slots.HasSavedGame(3)) << "the mission's records come before the kit's slot";
    EXPECT_FALSE(store->HasKey("slot_3"));
  });
  link.onMissionPercent.Add([&](int slot) {
    steps.push_back("percent " + std::to_string(slot));
    EXPECT_TRUE(slots.HasSavedGame(3));
    EXPECT_EQ(store->GetInt("slot_3"), 3);
    EXPECT_EQ(store->GetString("slot_saveName_3"), "Save Point 3");
    // The percentage cannot be there yet, since this hook's own return value supplies it.
    EXPECT_FALSE(store->HasKey("slot_savePercentage_3"));
    EXPECT_FALSE(store->HasKey("saveTriggerId_3"));
    return 36.5f;
  });
  // A second game listener: the slot keeps the highest progress.
  link.onMissionPercent.Add([](int) { return 12.0f; });
  link.onSaveMissionCounters.Add([&](int slot) {
    steps.push_back("counters " + std::to_string(slot));
    // With 36.5 and 12 returned by the two listeners, the larger is stored, whichever was added
    // last.
    EXPECT_FLOAT_EQ(store->GetFloat("slot_savePercentage_3"), 36.5f);
    EXPECT_EQ(store->GetInt("saveTriggerId_3"), 3);
    EXPECT_EQ(store->GetString("slot_sceneName_3"), "Mission01");
  });
  Animator& animator = *screen().GetComponent<Animator>();
  // Listeners are told of the save before the closing animation and the click, so at this point
  // neither may have happened.
  screen().onSaveComplete.AddListener([&] {
    steps.push_back("complete");
    EXPECT_NE(animator.currentState(), "confirmUI_close");
    EXPECT_EQ(clicks, 0);
  });

  const Json slot(3);
  // The call goes through the registry by method name with a JSON argument, so the test also fails
  // if SaveToSlot is not registered or does not take a number.
  ASSERT_TRUE(registry.Call(screen(), "SaveToSlot", &slot));  // as a slot button calls it
  EXPECT_EQ(steps, (std::vector<std::string>{"state 3", "percent 3", "counters 3", "complete"}));
  EXPECT_EQ(animator.currentState(), "confirmUI_close");
  EXPECT_EQ(clicks, 1);
}

TEST_F(SaveLoadTest, ConfirmStepSavesTheChosenSlotOnly) {
  struct Case {
    std::string name;
    std::vector<int> chosen;  // SelectSlot calls before ConfirmSave
    std::optional<int> saved;
  };
  const std::vector<Case> cases = {
      {"nothing chosen", {}, std::nullopt},
      {"one choice", {2}, 2},
      {"changed mind", {1, 4}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Entering the scene again builds a new save screen, so a slot chosen in the case before is
    // forgotten.
    Enter("Mission01");
    store->DeleteAll();
    for (int slot : c.chosen) screen().SelectSlot(slot);
    screen().ConfirmSave();
    for (int slot : {1, 2, 4}) {
      // An empty optional equals no slot, so in the "nothing chosen" case every slot is expected
      // to be unsaved.
      const bool expected = c.saved == slot;
      EXPECT_EQ(store->HasKey("slot_saveName_" + std::to_string(slot)), expected) << slot;
      EXPECT_EQ(world.GetService<SaveSlots>().HasSavedGame(slot), expected) << slot;
      // DeleteAll() clears the preferences but not the kit's slots. Without this, slot 2 from the
      // "one choice" case would still count as saved in "changed mind".
      world.GetService<SaveSlots>().Delete(slot);
    }
  }
}

TEST_F(SaveLoadTest, SaveWithoutTheGameStillLabelsTheSlot) {
  // A scene with no mission in it: the hooks are unset and the progress reads 0.
  screen().SaveToSlot(1);
  EXPECT_EQ(store->GetInt("saveSlot"), 1);
  EXPECT_EQ(store->GetString("slot_saveName_1"), "Save Point 1");
  EXPECT_FLOAT_EQ(store->GetFloat("slot_savePercentage_1"), 0.0f);
  // Reading 0 would not tell a stored zero from a missing key; the kind shows that a float was
  // really written.
  EXPECT_EQ(store->KindOf("slot_savePercentage_1"), PrefKind::Float);
  EXPECT_EQ(store->GetString("slot_sceneName_1"), "Mission01");
}

TEST_F(SaveLoadTest, SlotZeroSavesLikeAnyOtherAndOutOfRangeSlotsAreRefused) {
  struct Case {
    int slot;
    bool saved;
  };
  // The values lie on both sides of each limit: 0 and kMaxSlot are the first and last slots
  // accepted, and -1 and kMaxSlot + 1 are the nearest ones refused.
  const Case cases[] = {
      {0, true}, {SaveSlots::kMaxSlot, true}, {-1, false}, {SaveSlots::kMaxSlot + 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot);
    store->DeleteAll();
    EXPECT_EQ(screen().SaveToSlot(c.slot), c.saved);
    EXPECT_EQ(world.GetService<SaveSlots>().HasSavedGame(c.slot), c.saved);
    EXPECT_EQ(store->HasKey("slot_saveName_" + std::to_string(c.slot)), c.saved);
    // A refused slot must not become the current one either, so the store is left without this
    // key.
    EXPECT_EQ(store->HasKey("saveSlot"), c.saved);
  }
}

// The failure text of a save screen, inactive until a save fails.
Text& AddFailureText(World& w, SaveScreen& screen) {
  SceneObject* object = w.CreateObject("Failure", &screen.transform());
  // Starts hidden, so finding it active later means that the save screen has shown it.
  object->SetActive(false);
  auto* text = object->AddComponent<Text>();
  screen.txt_saveFailed = text;
  return *text;
}

// The mission's side of a save: a record of its own, one that an earlier save wrote, and a count
// of its saves (so that every save changes something).
void LinkMissionRecords(World& w, PreferenceStore& store) {
  // The listener keeps a reference to the store, so no save may run once that store is gone.
  w.GetService<MenuGameLink>().onSaveMissionState.Add([&store](int slot) {
    store.SetInt("guard_dead" + std::to_string(slot), 1);
    store.SetInt("totalenemieskilled" + std::to_string(slot), 5);
    store.SetInt("mission_saves", store.GetInt("mission_saves") + 1);
  });
}

// A slot that cannot be written takes its records and labels with it, and the player is told:
// the failure text shows, onSaveFailed runs, and the screen stays open so that OK still works.
TEST_F(SaveLoadTest, FailedSlotSaveKeepsNoRecordsAndShowsTheFailure) {
  // The process id keeps test runs that overlap from sharing this directory.
  const std::filesystem::path scratch =
      std::filesystem::temp_directory_path() / ("lw-save-screen-" + std::to_string(::getpid()));
  struct Case {
    const char* name;
    std::function<void(SaveSlots&)> breakSlots;
  };
  const Case cases[] = {
      {"saving is off: the data directory cannot be made",
       [&](SaveSlots& slots) {
         std::filesystem::create_directories(scratch);
         std::ofstream(scratch / "file") << "a file, not a directory";
         // A path that passes through an ordinary file cannot be created as a directory, so
         // opening fails without any change of permissions.
         slots.Open(scratch / "file" / "data");
       }},
      {"the slot's write fails: its file was removed",
       [&](SaveSlots& slots) {
         slots.Open(scratch / "data");
         std::filesystem::remove(scratch / "data" / "slots.db");
       }},
  };
  Text& failure = AddFailureText(world, screen());
  LinkMissionRecords(world, *store);
  int failed = 0;
  int completed = 0;
  screen().onSaveFailed.AddListener([&] { ++failed; });
  screen().onSaveComplete.AddListener([&] { ++completed; });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The first case leaves a file and the second a data directory, so each starts from a cleared
    // place.
    std::filesystem::remove_all(scratch);
    store->DeleteAll();
    // Stands for a record from an earlier save. The hook overwrites it with 5 before the slot
    // fails, so the undo has to bring back 2 and not merely delete the key.
    store->SetInt("totalenemieskilled3", 2);
    failed = completed = 0;
    // The successful save at the end of the previous case leaves the animator in confirmUI_close,
    // which would spoil the check below that a failed save does not close the dialog.
    screen().GetComponent<Animator>()->Play("idle");
    c.breakSlots(world.GetService<SaveSlots>());

    EXPECT_FALSE(screen().SaveToSlot(3));
    EXPECT_TRUE(failure.gameObject().activeSelf());
    // A position of 0 from rfind means that the text begins with this prefix; what follows it may
    // differ from case to case.
    EXPECT_EQ(failure.text.rfind("Not saved: ", 0), 0u) << failure.text;
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(completed, 0);
    EXPECT_NE(screen().GetComponent<Animator>()->currentState(), "confirmUI_close");
    // This key and the next did not exist before the save, so undoing it must remove them. Setting
    // them to zero would not be enough.
    EXPECT_FALSE(store->HasKey("guard_dead3"));
    EXPECT_FALSE(store->HasKey("mission_saves"));
    EXPECT_EQ(store->GetInt("totalenemieskilled3"), 2);
    EXPECT_FALSE(store->HasKey("slot_saveName_3"));
    EXPECT_FALSE(store->HasKey("saveSlot"));

    // Saving works again: the same button saves, and the failure text goes.
    world.GetService<SaveSlots>().Open({});
    // Goes through the choose and confirm steps this time, which shows that a failure does not
    // leave the dialog unusable.
    screen().SelectSlot(3);
    screen().ConfirmSave();
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(failure.gameObject().activeSelf());
    EXPECT_EQ(store->GetInt("guard_dead3"), 1);
    EXPECT_EQ(store->GetString("slot_saveName_3"), "Save Point 3");
  }
  std::filesystem::remove_all(scratch);
}

// Preferences that cannot reach the disk undo the slot: neither half of the save is kept.
TEST_F(SaveLoadTest, PreferencesThatCannotBeCommittedUndoTheSlot) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("lw-save-screen-db-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::shared_ptr<PreferenceStore> disk = PreferenceStore::Open(dir);
  // Replaces the in-memory store in the world for this test. The fixture still holds that one, and
  // it is put back at the end.
  world.AddService(disk);
  Text& failure = AddFailureText(world, screen());
  LinkMissionRecords(world, *disk);
  SaveSlots& slots = world.GetService<SaveSlots>();
  world.FindWithTag("Player")->transform().SetPosition({3, 0, 3});
  // A good first save gives slot 1 something to lose: the place (3, 0, 3), and a mission_saves
  // count of 1.
  ASSERT_TRUE(screen().SaveToSlot(1));

  // Another connection holds the write lock: every commit fails as busy.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((dir / "prefs.db").c_str(), &other), SQLITE_OK);
  // BEGIN IMMEDIATE takes SQLite's write lock without changing any data, so the rollback further
  // down releases it and leaves the file as it was.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  // Moves the player, so that slot 1 wrongly overwritten would be seen as (7, 0, 7).
  world.FindWithTag("Player")->transform().SetPosition({7, 0, 7});
  // The two failing saves need different undoing: slot 1 must get its earlier contents back, while
  // slot 2 must become empty again.
  EXPECT_FALSE(screen().SaveToSlot(1));
  EXPECT_FALSE(screen().SaveToSlot(2));
  EXPECT_TRUE(failure.gameObject().activeSelf());
  EXPECT_FALSE(slots.HasSavedGame(2)) << "the slot went back to empty";
  EXPECT_FALSE(disk->HasKey("slot_saveName_2"));
  // The hook ran in both failed saves as well. Had their changes been kept, the count would be 3.
  EXPECT_EQ(disk->GetInt("mission_saves"), 1);
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);

  // The lock is gone by now, so what is loaded here is what the failed save left in slot 1.
  ASSERT_TRUE(slots.Load(1));
  world.Step();
  EXPECT_EQ(world.FindWithTag("Player")->transform().position(), glm::vec3(3, 0, 3))
      << "slot 1 still holds its first save";
  world.AddService(store);
  // The world is back on the in-memory store, so the test can drop its own handle before it
  // removes the directory.
  disk.reset();
  std::filesystem::remove_all(dir);
}

TEST_F(SaveLoadTest, RowShowsItsSlotOrTheEmptyLabel) {
  // The fraction is chosen to show rounding: 36.7 appears as 37%, where cutting it off would give
  // 36%.
  LinkPlayerPlace(36.7f);
  screen().SaveToSlot(2);
  // Labels without a saved game behind them (the kit's slot went): the row reads empty.
  store->SetString("slot_saveName_1", "Save Point 1");
  store->SetString("slot_sceneName_1", "Mission01");

  struct Case {
    int slot;
    std::string name, scene, percent;
  };
  // Slot 1 has its labels in the store but no game in the kit. The kit decides, so the row shows
  // the empty text and blanks the other two fields.
  const std::vector<Case> cases = {{2, "Save Point 2", "Mission01", "37%"},
                                   {1, "Empty Slot", "", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot);
    row(c.slot).Init();
    EXPECT_EQ(label(c.slot, "Name"), c.name);
    EXPECT_EQ(label(c.slot, "Scene"), c.scene);
    EXPECT_EQ(label(c.slot, "Percent"), c.percent);
  }
}

// A menu opening its load screen shows what the slots hold now, with no call of its own.
TEST_F(SaveLoadTest, RowRefreshesWhenShown) {
  SceneObject& row2 = row(2).gameObject();
  // Hidden before the save, so the new label can only come from the row reading the slot when it
  // is shown again.
  row2.SetActive(false);
  LinkPlayerPlace(50.0f);
  screen().SaveToSlot(2);
  row2.SetActive(true);
  EXPECT_EQ(label(2, "Name"), "Save Point 2");
}

TEST_F(SaveLoadTest, LoadingASavedSlotResumesItsScene) {
  const glm::vec3 savedAt{5, 0, -3};
  player().transform().SetPosition(savedAt);
  // A quarter turn about Y makes the player face +X, which the last check uses to prove that the
  // rotation came back as well as the position.
  player().transform().SetEulerAngles({0, 90, 0});
  LinkPlayerPlace(50.0f);
  int menusHidden = 0;
  world.GetService<MenuGameLink>().onMissionSceneStarted.Add([&] { ++menusHidden; });
  screen().SaveToSlot(2);

  // With the label gone, LoadSlot() has to take the scene from the kit, and "sceneToLoad" must
  // still come out as Mission01.
  store->DeleteKey("slot_sceneName_2");  // the kit still knows which scene the slot is of
  Enter("Mission02");                    // somewhere else, paused
  store->SetInt("playloadedGame", 0);
  world.clock().SetSpeed(GameClock::kPausedSpeed);
  // Entering Mission02 is a mission start too and may already have been counted. The reset makes
  // the 1 expected below belong to the load.
  menusHidden = 0;
  row(2).LoadSlot();
  // Loading from a paused game has to set the clock running again. This and the keys below are
  // checked before any frame has run, so LoadSlot() does it all itself.
  EXPECT_FLOAT_EQ(world.clock().speed(), 1.0f);
  EXPECT_EQ(store->GetInt("slotLoaded_"), 2);
  EXPECT_EQ(store->GetString("sceneToLoad"), "Mission01");
  EXPECT_EQ(store->GetInt("playloadedGame"), 1);
  EXPECT_EQ(store->GetInt("saveSlot"), 2);

  RunLoad();
  ASSERT_EQ(world.scenes().activeSceneName(), "Mission01");
  EXPECT_EQ(menusHidden, 1);
  EXPECT_EQ(world.FindFirst<LoadManager>()->loadedSlot, 2);
  const Transform& t = player().transform();
  EXPECT_LT(glm::distance(t.position(), savedAt), 1e-4f);
  EXPECT_LT(glm::distance(t.forward(), glm::vec3(1, 0, 0)), 1e-4f) << "still facing +X";
}

TEST_F(SaveLoadTest, LoadingAnUnsavedSlotOpensItsSceneFresh) {
  // The slot holds no game, but the row names a scene, and that is enough to open it. A row with
  // neither does nothing, as a later test shows.
  row(1).sceneName = "Mission02";
  store->SetInt("playloadedGame", 1);
  // An arbitrary earlier slot. A fresh start must not claim slot 1 as the one being played, so the
  // 7 has to survive.
  store->SetInt("saveSlot", 7);
  world.clock().SetSpeed(GameClock::kPausedSpeed);
  // A Ref becomes empty when its object is destroyed, so it can be tested after the scene change,
  // where a plain pointer could not.
  Ref<SceneObject> oldPlayer = &player();

  row(1).LoadSlot();
  EXPECT_FLOAT_EQ(world.clock().speed(), 1.0f);
  EXPECT_EQ(store->GetInt("slotLoaded_"), 1);
  EXPECT_EQ(store->GetString("sceneToLoad"), "Mission02");
  EXPECT_EQ(store->GetInt("playloadedGame"), 1) << "left as it was";
  EXPECT_EQ(store->GetInt("saveSlot"), 7) << "left as it was";

  world.Step();
  EXPECT_FALSE(oldPlayer) << "the old scene's player is removed";
  EXPECT_EQ(world.scenes().activeSceneName(), "LoadingScreen");
  // The switch to the loading screen has already happened, so RunLoad's first frame is here the
  // loading screen's own. The loop then runs only as long as that screen is still open.
  RunLoad();
  ASSERT_EQ(world.scenes().activeSceneName(), "Mission02");
  EXPECT_EQ(player().transform().position(), kStart) << "no saved place to go to";
}

// The game's fader takes the switch to the loading screen, so it fades like every scene change;
// one that declines leaves it to the next listener, and with none taking it the kit switches.
TEST_F(SaveLoadTest, LoadingASlotGoesThroughTheGamesFade) {
  LinkPlayerPlace(20.0f);
  screen().SaveToSlot(2);
  auto& link = world.GetService<MenuGameLink>();
  std::vector<std::string> asked;
  // Returning false means "not taken". The list of calls shows that listeners are asked in the
  // order they were added, and that both are given the loading screen and not the mission.
  link.onFadeToScene.Add([&](std::string_view scene) {
    asked.push_back("declines " + std::string(scene));
    return false;
  });
  // The handle is kept, so that this listener alone can be removed later.
  const auto fader = link.onFadeToScene.Add([&](std::string_view scene) {
    asked.push_back("fades to " + std::string(scene));
    return true;
  });
  row(2).LoadSlot();
  world.Step();
  EXPECT_EQ(asked, (std::vector<std::string>{"declines LoadingScreen", "fades to LoadingScreen"}));
  EXPECT_EQ(world.scenes().activeSceneName(), "Mission01") << "the fade decides when to switch";
  EXPECT_EQ(store->GetInt("slotLoaded_"), 2) << "the keys are in before the fade starts";

  // Only the listener that declines is left, so the same row must now lead to the loading screen
  // without a fade.
  link.onFadeToScene.Remove(fader);
  row(2).LoadSlot();
  world.Step();
  EXPECT_EQ(world.scenes().activeSceneName(), "LoadingScreen");
}

// Row 1 has neither a saved game nor a scene name here. No key may be written, because a later
// loading screen would act on it, and no switch may be asked for.
TEST_F(SaveLoadTest, LoadingAnEmptyRowDoesNothing) {
  store->SetInt("playloadedGame", 0);
  row(1).LoadSlot();
  EXPECT_FALSE(store->HasKey("slotLoaded_"));
  EXPECT_FALSE(store->HasKey("sceneToLoad"));
  world.Step();
  EXPECT_EQ(world.scenes().activeSceneName(), "Mission01");
}

// A scene with a player the kit does not keep, so only the load manager moves it.
class LoadManagerTest : public ::testing::Test {
 protected:
  LoadManagerTest() : store(PreferenceStore::OpenInMemory()) {
    world.AddService(store);
    world.MakeCurrent();
    ScriptedScenes::Install(world, {{"Mission", [](World& w, Scene& s) {
                                       SceneObject* p = w.CreateObject("Player", s);
                                       p->SetTag("Player");
                                       p->transform().SetPosition(kStart);
                                       // Gives the player a controller, so that one test can move
                                       // it after it has been placed.
                                       p->AddComponent<CharacterController>();
                                       w.CreateObject("Loader", s)->AddComponent<LoadManager>();
                                     }}});
    // Added before a scene is loaded, so that the first mission start is counted.
    world.GetService<MenuGameLink>().onMissionSceneStarted.Add([this] { ++menusHidden; });
  }

  // Writes the same six keys as the game's hook in SaveLoadTest, and leaves out w in the same way.
  void SavePlace(int slot, const glm::vec3& p, const glm::quat& q) {
    const std::string base = "saveTriggerId_" + std::to_string(slot);
    store->SetFloat(base + "_posX", p.x);
    store->SetFloat(base + "_posY", p.y);
    store->SetFloat(base + "_posZ", p.z);
    store->SetFloat(base + "_rotX", q.x);
    store->SetFloat(base + "_rotY", q.y);
    store->SetFloat(base + "_rotZ", q.z);
  }
  SceneObject& player() { return *world.FindWithTag("Player"); }

  std::shared_ptr<PreferenceStore> store;
  World world;
  int menusHidden = 0;
};

// Every mission start hides the in-mission menus, fresh or loaded; only a loaded game moves the
// player.
TEST_F(LoadManagerTest, PlacesThePlayerOnlyInALoadedGame) {
  const glm::vec3 place{-4, 2, 9};
  const glm::quat facing = QuaternionFromEuler({0, 135, 0});
  SavePlace(2, place, facing);
  // Slot 5 is a trap. It has a place of its own and "saveSlot" is set to 5 below, so a player
  // found at (7, 7, 7) would mean that the wrong key was followed.
  SavePlace(5, {7, 7, 7}, facing);
  struct Case {
    std::string name;
    std::optional<int> playLoaded;
    std::optional<int> slotLoaded;
    bool placed;
  };
  // Placement needs three things together: "playloadedGame" set to 1, a slot in "slotLoaded_", and
  // a stored place for that slot. Each row after the first takes one of them away.
  const std::vector<Case> cases = {
      {"loaded slot 2", 1, 2, true},
      {"new game", 0, 2, false},
      {"no playloadedGame", std::nullopt, 2, false},
      {"level select", 1, -1, false},
      {"no slot", 1, std::nullopt, false},
      {"slot without a place", 1, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both keys are removed first, so an empty optional really means a missing key and not the
    // value from the case before.
    store->DeleteKey("playloadedGame");
    store->DeleteKey("slotLoaded_");
    if (c.playLoaded) store->SetInt("playloadedGame", *c.playLoaded);
    if (c.slotLoaded) store->SetInt("slotLoaded_", *c.slotLoaded);
    store->SetInt("saveSlot", 5);  // the slot placement follows is the one loaded, not this
    menusHidden = 0;
    world.scenes().LoadSceneNow("Mission");
    world.Step();
    // Expected in every case, placed or not, and exactly once for each scene start.
    EXPECT_EQ(menusHidden, 1);
    const Transform& t = player().transform();
    if (c.placed) {
      EXPECT_LT(glm::distance(t.position(), place), 1e-4f);
      // Two unit quaternions stand for the same rotation when their dot product is 1 or -1, hence
      // the absolute value. The two checks together hold it within 1e-5 of 1.
      EXPECT_LT(std::abs(glm::dot(t.rotation(), facing)), 1.0f + 1e-5f);
      EXPECT_GT(std::abs(glm::dot(t.rotation(), facing)), 1.0f - 1e-5f);
    } else {
      // An exact comparison, since a player that is not placed must not be touched at all.
      EXPECT_EQ(t.position(), kStart);
    }
  }
}

TEST_F(LoadManagerTest, ThePlayerWalksOnFromWhereItWasPlaced) {
  SavePlace(1, {10, 0, 10}, glm::quat(1, 0, 0, 0));
  store->SetInt("playloadedGame", 1);
  store->SetInt("slotLoaded_", 1);
  world.scenes().LoadSceneNow("Mission");
  world.Step();
  // A controller that still held the starting place would move on from (1, 0, 1) and end near (1,
  // 0, 1.5), not half a unit beyond (10, 0, 10).
  player().GetComponent<CharacterController>()->Move({0, 0, 0.5f});
  EXPECT_LT(glm::distance(player().transform().position(), glm::vec3(10, 0, 10.5f)), 1e-3f);
}

// A unit quaternion has squares that add up to 1, so w is the square root of what x, y and z leave
// over. The sign of w is not stored; the result takes the positive root.
TEST(LoadManagerRotation, RebuildsWFromTheStoredThree) {
  struct Case {
    glm::vec3 xyz;
    glm::quat expected;
  };
  // The value for a quarter turn about Y: h squared is 0.5, which leaves 0.5 for w squared, so w
  // is h again. In glm's constructor w comes first, so the expected value reads (h, 0, h, 0).
  const float h = std::sqrt(0.5f);
  const std::vector<Case> cases = {
      {{0, 0, 0}, glm::quat(1, 0, 0, 0)},
      {{0, h, 0}, glm::quat(h, 0, h, 0)},
      {{0, 1, 0}, glm::quat(0, 0, 1, 0)},
      // Rounding can leave x² + y² + z² a hair above 1: w is 0, not NaN.
      {{0, 1.0001f, 0}, glm::quat(0, 0, 1, 0)},
  };
  for (const Case& c : cases) {
    const glm::quat q = LoadManager::RotationFromXyz(c.xyz);
    // The cases differ only in y, so y is enough to name the one that failed.
    SCOPED_TRACE(c.xyz.y);
    EXPECT_NEAR(q.w, c.expected.w, 1e-4f);
    EXPECT_NEAR(q.x, c.expected.x, 1e-4f);
    EXPECT_NEAR(q.y, c.expected.y, 1e-4f);
    EXPECT_NEAR(q.z, c.expected.z, 1e-4f);
  }
}

}  // namespace
}  // namespace lw
