/*
 * Checks how a spawner turns a template into one configured enemy, and when it refuses. The
 * fixture writes small templates to a temporary folder, and AddSpawner builds a spawner object
 * around one of them. The enemy is placed on the spawner's first frame or by a direct call to
 * InstanitateEnemy, and PlacedBy finds it through the name of the spawner's object. On the enemy's
 * own first frame a soldier swaps the spawner's numbers for the stored difficulty, so set-up is
 * checked before that step and the difficulty after it.
 */
#include "enemies/enemy_spawner.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "enemies/enemy_spawners_controller.h"
#include "enemies/registration.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/data/registry.h"
#include "platform/data/scene_loader.h"
#include "platform/kits/fps/enemy_ai.h"
#include "platform/kits/fps/enemy_damage.h"
#include "platform/kits/fps/registration.h"
#include "platform/nav/registration.h"
#include "platform/nav/waypoint_group.h"
#include "platform/physics/registration.h"
#include "platform/prefs/preference_store.h"

namespace lw {
namespace {

// A content folder with enemy templates, a scene, and the difficulty keys a mission finds.
class EnemySpawnerTest : public ::testing::Test {
 protected:
  // The process id and the test's name keep the folders of tests running side by side apart.
  EnemySpawnerTest()
      : root(std::filesystem::temp_directory_path() /
             ("lw_enemies_" + std::to_string(::getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    std::filesystem::create_directories(root / "templates");
    // As the kit's prefabs are laid out: a rig whose first child is the soldier itself, its AI
    // off until the spawner sets it up.
    Write("soldier", R"({"objects": [{"name": "SoldierRig", "position": [9, 9, 9],
        "children": [
          {"name": "Soldier", "components": [{"type": "EnemyDamage"},
                                             {"type": "EnemyAI", "enabled": false}]},
          {"name": "Radio"}]}]})");
    // Two templates that hold no enemy: this one has no child at all, and the dummy below has a
    // child without an EnemyAI.
    Write("crate", R"({"objects": [{"name": "Crate"}]})");
    Write("dummy", R"({"objects": [{"name": "DummyRig", "children": [{"name": "Dummy"}]}]})");
    RegisterPhysics(registry);
    RegisterNavigation(registry);
    RegisterFps(registry);
    RegisterEnemies(registry);
    loader = ContentLoader::Create(root, registry);

    world.scenes().SetBuildList({"Main"});
    world.scenes().LoadSceneNow("Main");
    std::shared_ptr<PreferenceStore> store(PreferenceStore::OpenInMemory());
    // A plain pointer that owns nothing. The local shared pointer ends with the constructor, so
    // this one relies on the share handed to the world.
    prefs = store.get();
    world.AddService(store);
    // The spawner's required template is checked against this registry when it wakes.
    registry.InstallDispatcher(world);
    world.MakeCurrent();
    // These numbers differ from the 80 hit points and 7 damage a test gives its spawner, so an
    // enemy's values show which source they came from.
    prefs->SetFloat("enemySoldierHealth", 55.0f);
    prefs->SetFloat("enemySoldierAttackRange", 24.0f);
    prefs->SetFloat("enemySoldierListenRange", 18.0f);
    prefs->SetFloat("enemySoldierDamage", 3.0f);
  }
  ~EnemySpawnerTest() override { std::filesystem::remove_all(root); }

  void Write(const std::string& name, const std::string& text) {
    // The temporary stream closes at the end of the statement, so the template is complete on disk
    // before anything loads it.
    std::ofstream(root / "templates" / (name + ".json")) << text;
  }
  // The path is relative to the content folder given to the loader, so a name works only after
  // Write has made its file.
  TemplateRef Template(const std::string& name) {
    return {loader->LoadTemplate("templates/" + name + ".json")};
  }

  // Fields set while the object is off, as the loader sets them before anything wakes.
  EnemySpawner* AddSpawner(const std::string& name, const glm::vec3& at, bool active = true) {
    SceneObject* object = world.CreateObject(name);
    object->SetActive(false);
    object->transform().SetPosition(at);
    auto* spawner = object->AddComponent<EnemySpawner>();
    // The template is set before the object wakes because that is when it is checked. A test that
    // wants another one must ask for an inactive spawner and replace it first.
    spawner->enemy = Template("soldier");
    // Even an active spawner places nothing until the world steps, so a test can still set the
    // remaining fields after this returns. Passing false lets it choose the moment of waking too.
    object->SetActive(active);
    return spawner;
  }

  WaypointGroup* AddRoute() {
    SceneObject* route = world.CreateObject("Route");
    // The route gets its one point before the group component is added, so the group never exists
    // without a point.
    world.CreateObject("Point", &route->transform())->transform().SetPosition({5, 0, 0});
    return route->AddComponent<WaypointGroup>();
  }

  // Enemies placed with the given name key.
  std::vector<EnemyAI*> PlacedBy(const std::string& key) {
    std::vector<EnemyAI*> out;
    for (EnemyAI* ai : world.FindAll<EnemyAI>(true)) {
      // The key is the name of the spawner's object, not the enemy's own name, so several spawners
      // with one name share a result.
      if (ai->nameKey == key) out.push_back(ai);
    }
    return out;
  }

  std::filesystem::path root;
  ComponentRegistry registry;
  std::shared_ptr<ContentLoader> loader;
  // Declared last and so destroyed first, before the loader and the registry it was set up with.
  World world;
  PreferenceStore* prefs = nullptr;
};

TEST_F(EnemySpawnerTest, SetsUpTheEnemyWhereItStandsAndSoldiersThenTakeTheDifficulty) {
  struct Case {
    const char* name;
    bool isSniper;
    float hitPointsAfterStart;
    float damageAfterStart;
    float attackRangeAfterStart;
  };
  // A default component gives the attack range that a sniper should keep, as the spawner sets
  // none.
  const float kitAttackRange = EnemyAI().attackRange;
  // The rifleman ends with the stored 55, 3 and 24. The marksman keeps the spawner's 80 and 7 and
  // the default range, as the difficulty applies to soldiers and not to snipers.
  for (const Case& c : {Case{"Rifleman", false, 55.0f, 3.0f, 24.0f},
                        Case{"Marksman", true, 80.0f, 7.0f, kitAttackRange}}) {
    SCOPED_TRACE(c.name);
    WaypointGroup* route = AddRoute();
    // Each case has its own object name, so PlacedBy does not pick up the enemy left by the case
    // before.
    EnemySpawner* spawner = AddSpawner(std::string("Post_") + c.name, {3, 0, -2});
    spawner->transform().SetEulerAngles({0, 90, 0});  // the enemy does not take this turn
    spawner->waypoints = route;
    spawner->enemyName = c.name;
    spawner->walkOnPatrol = true;
    spawner->standWatch = true;
    spawner->huntPlayer = false;
    spawner->patrolOnce = true;
    spawner->isSniper = c.isSniper;
    spawner->hitPoints = 80.0f;
    spawner->damage = 7.0f;

    // The direct call places the enemy at once, so its set-up can be read before any frame has
    // run.
    spawner->InstanitateEnemy();
    const std::vector<EnemyAI*> placed = PlacedBy(spawner->gameObject().name());
    ASSERT_EQ(placed.size(), 1u);
    EnemyAI* ai = placed[0];
    ASSERT_NE(ai->transform().parent(), nullptr);
    SceneObject& rig = ai->transform().parent()->gameObject();
    EXPECT_EQ(rig.name(), "SoldierRig");
    // The rig is a root object, not a child of the spawner, so switching the spawner off does not
    // take the enemy with it.
    EXPECT_EQ(rig.transform().parent(), nullptr);
    // The template's own position of 9, 9, 9 is replaced by the spawner's.
    EXPECT_EQ(rig.transform().position(), glm::vec3(3, 0, -2));
    EXPECT_EQ(rig.transform().rotation(), glm::quat(1, 0, 0, 0));

    EXPECT_EQ(ai->route, route);
    EXPECT_TRUE(ai->walkOnPatrol);
    EXPECT_TRUE(ai->standWatch);
    EXPECT_FALSE(ai->huntPlayer);
    EXPECT_TRUE(ai->patrolOnce);
    EXPECT_EQ(ai->enemyName, c.name);
    EXPECT_EQ(ai->kind, c.isSniper ? EnemyKind::Sniper : EnemyKind::Soldier);
    EXPECT_TRUE(ai->enabled()) << "switched on to start acting";
    Ref<EnemyDamage> record = ai->GetComponent<EnemyDamage>();
    ASSERT_TRUE(record);
    // The hit points go to the EnemyDamage record and the damage to the AI, and both kinds start
    // with the spawner's values. The difference comes only with the step below.
    EXPECT_EQ(record->hitPoints, 80.0f);
    EXPECT_EQ(ai->damage, 7.0f);

    world.Step();  // the enemy's first frame
    EXPECT_EQ(record->hitPoints, c.hitPointsAfterStart);
    EXPECT_EQ(ai->damage, c.damageAfterStart);
    EXPECT_EQ(ai->attackRange, c.attackRangeAfterStart);
  }
}

TEST_F(EnemySpawnerTest, PlacesOneEnemyInItsLifeOnItsFirstFrame) {
  EnemySpawner* spawner = AddSpawner("Post", {0, 0, 0}, false);
  spawner->huntPlayer = true;
  world.Step();
  EXPECT_TRUE(PlacedBy("Post").empty()) << "not before its object is on";

  spawner->gameObject().SetActive(true);
  world.Step();
  EXPECT_EQ(PlacedBy("Post").size(), 1u);

  // Switching the object off and on and then calling the method directly are two ways to ask for a
  // second enemy. Both must leave the count at one.
  spawner->gameObject().SetActive(false);
  world.Step();
  spawner->gameObject().SetActive(true);
  world.Step();
  spawner->InstanitateEnemy();
  world.Step();
  EXPECT_EQ(PlacedBy("Post").size(), 1u);
}

TEST_F(EnemySpawnerTest, OnlyPatrollingEnemiesNeedARoute) {
  struct Case {
    const char* name;
    bool walkOnPatrol, patrolOnce, huntPlayer, standWatch, hasRoute;
    bool placed;
  };
  // Either patrol flag calls for a route, and hunting as well does not lift that need. Hunting or
  // standing watch alone works without one.
  const Case cases[] = {
      {"PatrolNoRoute", true, false, false, false, false, false},
      {"OnceNoRoute", false, true, false, false, false, false},
      {"PatrolAndHuntNoRoute", true, false, true, false, false, false},
      {"HuntNoRoute", false, false, true, false, false, true},
      {"WatchNoRoute", false, false, false, true, false, true},
      {"PatrolWithRoute", true, false, false, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EnemySpawner* spawner = AddSpawner(c.name, {0, 0, 0}, false);
    spawner->walkOnPatrol = c.walkOnPatrol;
    spawner->patrolOnce = c.patrolOnce;
    spawner->huntPlayer = c.huntPlayer;
    spawner->standWatch = c.standWatch;
    WaypointGroup* route = c.hasRoute ? AddRoute() : nullptr;
    spawner->waypoints = route;
    // The reference reads as false once the object is gone. A refused spawner destroys itself, so
    // its plain pointer must not be used after the step.
    Ref<SceneObject> object = &spawner->gameObject();

    LogCapture log;
    // The flags and the route are set by now, so the spawner wakes with the full case, and the
    // capture above holds only this case's messages.
    object->SetActive(true);
    world.Step();
    const std::vector<EnemyAI*> placed = PlacedBy(c.name);
    EXPECT_EQ(log.Contains(LogLevel::Error, EnemySpawner::kNoRouteError), !c.placed);
    if (c.placed) {
      ASSERT_EQ(placed.size(), 1u);
      // An enemy that needs no route gets a null one, which this comparison covers too.
      EXPECT_EQ(placed[0]->route, route);
      EXPECT_TRUE(object) << "a spawner that placed its enemy stays";
    } else {
      EXPECT_TRUE(placed.empty());
      EXPECT_FALSE(object) << "the spawner removes its own object";
    }
  }
}

TEST_F(EnemySpawnerTest, TheNameKeyIsTheSpawnerObjectsName) {
  for (const char* enemyName : {"Alpha", "Bravo"}) {
    EnemySpawner* spawner = AddSpawner("Sentry", {0, 0, 0});
    // Both spawners are already active here, but placing waits for the first step, so these fields
    // still arrive in time.
    spawner->standWatch = true;
    spawner->enemyName = enemyName;
  }
  world.Step();
  const std::vector<EnemyAI*> placed = PlacedBy("Sentry");
  // Two objects share the name Sentry, so both enemies are found under one key, and only their own
  // names tell them apart.
  ASSERT_EQ(placed.size(), 2u);
  EXPECT_NE(placed[0]->enemyName, placed[1]->enemyName);
}

TEST_F(EnemySpawnerTest, ATemplateWithoutAnEnemyIsReportedOnce) {
  struct Case {
    const char* name;
    const char* templ;  // empty: none set
  };
  for (const Case& c :
       {Case{"NoTemplate", ""}, Case{"NoChild", "crate"}, Case{"ChildWithoutAI", "dummy"}}) {
    SCOPED_TRACE(c.name);
    EnemySpawner* spawner = AddSpawner(c.name, {0, 0, 0}, false);
    // An empty text means no template is set, which the first character being zero shows. The
    // spawner is still off, so this replaces the soldier template before the check on waking.
    spawner->enemy = *c.templ ? Template(c.templ) : TemplateRef{};
    spawner->standWatch = true;
    LogCapture log;
    spawner->gameObject().SetActive(true);
    world.Step();
    // The first frame has already failed to place an enemy. Trying again must neither place one
    // nor log a second error.
    spawner->InstanitateEnemy();
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "EnemySpawner.enemy"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, c.name)) << "names the spawner's object";
    EXPECT_TRUE(PlacedBy(c.name).empty());
  }
}

// A group entry that carries a spawner places its enemy the first time the group comes on.
TEST_F(EnemySpawnerTest, AGroupEntryWithASpawnerPlacesItsEnemyOnce) {
  EnemySpawner* spawner = AddSpawner("Entry", {4, 0, 4}, false);
  spawner->huntPlayer = true;
  // The entry carries a disabled EnemyAI of its own beside the spawner. PlacedBy must not count
  // it, so the single result below is the enemy from the template.
  spawner->gameObject().AddComponent<EnemyAI>()->SetEnabled(false);
  SceneObject* area = world.CreateObject("Area");
  area->SetActive(false);
  auto* controller = area->AddComponent<EnemySpawnersController>();
  // The list is filled while the area is off, so the controller has its entry before it wakes.
  controller->spawners = {&spawner->gameObject()};
  area->SetActive(true);

  // This switches the entry on, and the step after it is the spawner's first frame, on which the
  // enemy is placed.
  controller->InitEnemies();
  world.Step();
  ASSERT_EQ(PlacedBy("Entry").size(), 1u);
  EXPECT_EQ(PlacedBy("Entry")[0]->transform().parent()->position(), glm::vec3(4, 0, 4));

  controller->StartRoutine(controller->WaitBeforedestroyEnemy());
  // No step lies between starting the routine and this check, so the entry goes off in the part
  // that runs at once.
  EXPECT_FALSE(spawner->gameObject().activeSelf());
  world.Step();
  controller->InitEnemies();
  world.Step();
  EXPECT_TRUE(spawner->gameObject().activeSelf());
  // The group has come on a second time and its entry with it, but the spawner has already placed
  // its one enemy and adds no other.
  EXPECT_EQ(PlacedBy("Entry").size(), 1u);
}

}  // namespace
}  // namespace lw
