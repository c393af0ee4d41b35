/*
 * Writes a mission scene as JSON, loads it through the content loader, and checks that the values
 * reach the live components. LoadMission does the shared setup and leaves gm pointing at the
 * loaded manager, so each test calls it first. One test reads the fields straight from the
 * components; the other goes through the registry, running operations and reading or refusing
 * fields by their string names.
 */
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "mission/blueprintpack.h"
#include "mission/objective_trigger.h"
#include "tests/mission/objectives_fixture.h"

namespace lw {
namespace {

// The components as designers write them: every field by its scene name.
class SceneData : public test::ObjectivesScene {
 protected:
  // The whole scene comes from the file rather than from Build, so gm is set only at the end, from
  // the manager that the load created.
  void LoadMission() {
    std::filesystem::create_directories(root / "scenes");
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before the load. The null in spawners holds objective 1's place, which puts group2 in the
    // second entry, the one objective 2 uses. Enemy2 and the objective screen start inactive, so
    // the tests below can see them activated.
    std::ofstream(root / "scenes/Mission.json") << R"({"objects": [
      {"id": "hud", "name": "HUD", "components": [{"type": "StatusBar"}]},
      {"id": "screens", "name": "Screens", "components": [{"type": "UIController"}]},
      {"id": "objScreen", "name": "ObjectiveScreen", "active": false,
       "children": [{"id": "rows", "name": "Rows"}]},
      {"id": "objButton", "name": "ObjectiveButton", "active": false,
       "components": [{"type": "Button"}]},
      {"id": "tab", "name": "ObjectivesTab", "components": [{"type": "Button"}]},
      {"id": "panel", "name": "ObjectivePanel", "active": false, "scale": [0, 0, 0],
       "components": [
         {"type": "AudioSource", "fields": {"playOnAwake": false}},
         {"type": "InteractionPanel", "fields": {
           "description": {"ref": "panelText", "component": "Text"},
           "typeCharacterOffset": 0.02, "timeToScale": 0.1}}],
       "children": [{"id": "panelText", "name": "Message", "components": [{"type": "Text"}]}]},
      {"id": "m1", "name": "Marker1", "components": [{"type": "MinimapMarker"}]},
      {"id": "m2", "name": "Marker2", "components": [{"type": "MinimapMarker"}]},
      {"id": "enemy2", "name": "Enemy2", "active": false},
      {"id": "group2", "name": "Group2", "components": [
        {"type": "EnemySpawnersController", "fields": {"spawners": [{"ref": "enemy2"}]}}]},
      {"id": "gm", "name": "GameManager", "components": [{"type": "myGameManager", "fields": {
        "objectiveMarkers": [{"ref": "m1", "component": "MinimapMarker"},
                             {"ref": "m2", "component": "MinimapMarker"}],
        "objectiveButton": {"ref": "objButton", "component": "Button"},
        "uIController": {"ref": "screens", "component": "UIController"},
        "objectivePanel": {"ref": "panel", "component": "InteractionPanel"},
        "totalCameras": 2,
        "scrn_Objectives": {"ref": "objScreen"},
        "itemObjective": {"template": "templates/row.json"},
        "pnl_Objectives": {"ref": "rows"},
        "btn_Objective": {"ref": "tab", "component": "Button"},
        "objectives": [
          {"description": "Reach the gate.", "des_Completed": "Done.", "index": 1},
          {"description": "Take the plans.", "index": 2, "spawnEnemy": true, "isShowAD": true}],
        "spawners": [null, {"ref": "group2", "component": "EnemySpawnersController"}]}}]},
      {"id": "gate", "name": "Gate", "components": [
        {"type": "BoxCollider", "fields": {"isTrigger": true}},
        {"type": "ObjectiveTrigger", "fields": {"objective": {"ref": "objScreen"},
                                                "lastObjective": true}}]},
      {"id": "plans", "name": "Plans", "components": [
        {"type": "BoxCollider", "fields": {"isTrigger": true}},
        {"type": "blueprintpack", "fields": {
          "map2": {"ref": "m2", "component": "MinimapMarker"}, "objectiveNum": 2}}]}
    ]})";
    // The loader has to be the scene source before the name "Mission" can lead to
    // scenes/Mission.json.
    world.scenes().SetSource(loader);
    ASSERT_TRUE(world.scenes().LoadSceneNow("Mission"));
    // The tests read state after one frame, so start-up work such as building the objective rows
    // is done.
    world.Step();
    gm = myGameManager::Instance.get();
    ASSERT_NE(gm, nullptr);
  }
};

TEST_F(SceneData, EveryDesignerFieldReadsFromTheScene) {
  LoadMission();
  ASSERT_EQ(gm->objectives.size(), 2u);
  EXPECT_EQ(gm->objectives[0].des_Completed, "Done.");
  EXPECT_TRUE(gm->objectives[1].spawnEnemy);
  EXPECT_TRUE(gm->objectives[1].isShowAD);
  EXPECT_EQ(gm->totalCameras, 2);
  ASSERT_EQ(gm->ref_Objectives.size(), 2u);
  // A row's second child holds the description, so row 1, which is objective 2, must show "Take
  // the plans."
  EXPECT_EQ(gm->ref_Objectives[1]->transform().GetChild(1)->gameObject().GetComponent<Text>()->text,
            "Take the plans.");

  ASSERT_TRUE(gm->objectivePanel);
  EXPECT_EQ(gm->objectivePanel->typeCharacterOffset, 0.02f);
  EXPECT_EQ(gm->objectivePanel->timeToScale, 0.1f);
  EXPECT_TRUE(gm->objectivePanel->description);

  const auto* pack = world.FindByName("Plans")->GetComponent<blueprintpack>();
  EXPECT_EQ(pack->objectiveNum, 2);
  EXPECT_TRUE(pack->map2);
  EXPECT_TRUE(world.FindByName("Gate")->GetComponent<ObjectiveTrigger>()->lastObjective);
}

TEST_F(SceneData, OperationsAndRunTimeFieldsAnswerByName) {
  LoadMission();
  const Json two(2);
  // Arguments are passed as JSON. The 2 is the objective's own number, not its position, so it is
  // objectives[1] that changes below.
  ASSERT_TRUE(registry.Call(*gm, "CompleteObjective", &two));
  EXPECT_TRUE(gm->GetStatusOfObjective(2));
  // FindByName finds active objects only, so a result for Enemy2 means that it was activated.
  EXPECT_TRUE(world.FindByName("Enemy2") != nullptr) << "objective 2's group came to life";
  EXPECT_EQ(registry.GetField(*gm, "ClearedObjectives"), Json(1));
  ASSERT_TRUE(registry.Call(*gm, "DestroyCamera", nullptr));
  EXPECT_EQ(registry.GetField(*gm, "camerasDestroyed"), Json(1));
  ASSERT_TRUE(registry.Call(*gm, "OnObjectiveScreen", nullptr));
  EXPECT_TRUE(world.FindByName("ObjectiveScreen") != nullptr);

  // Read after the completion above, because the JSON is a copy and would not follow later
  // changes.
  const Json objectives = *registry.GetField(*gm, "objectives");
  EXPECT_EQ(objectives[1]["status"], Json(true));
  EXPECT_EQ(registry.GetField(*gm->objectivePanel, "message"),
            Json("Congratulation Soldier! \nYour Objective 2 is completed."));

  // Run-time state is not designer data.
  std::vector<std::string> errors;
  // camerasDestroyed was readable by name above, yet a write is refused, so reading and writing
  // are allowed separately.
  EXPECT_FALSE(registry.SetField(*gm, "camerasDestroyed", Json(3), FieldContext{}, errors));
  auto* trigger = world.FindByName("Gate")->GetComponent<ObjectiveTrigger>();
  EXPECT_FALSE(registry.SetField(*trigger, "once", Json(true), FieldContext{}, errors));
}

}  // namespace
}  // namespace lw
