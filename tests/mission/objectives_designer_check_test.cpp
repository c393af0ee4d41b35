#include <fstream>
#include <map>
#include <string>

#include "mission/objective_machine.h"
#include "objectives_fixture.h"

namespace lw {
namespace {

using test::ObjectivesScene;

// A scene left half filled in by its designer: each object misses one reference its component
// needs. The loader's check and the component's wake report it once, naming object and field;
// the component then skips what needs it, every frame, without a word more.
class DesignerCheckTest : public ObjectivesScene {
 protected:
  DesignerCheckTest() {
    std::filesystem::create_directories(root / "scenes");
    std::ofstream(root / "scenes/Checks.json") << R"({"objects": [
      {"id": "target", "name": "Target"},
      {"name": "Cam", "components": [{"type": "CameraController", "fields": {"hitPoints": 1}}]},
      {"name": "Options", "components": [{"type": "PauseMenuOptions"}]},
      {"name": "Spawner", "components": [{"type": "EnemySpawner"}]},
      {"name": "Menu", "components": [{"type": "Lumo::GameplayMenuController"}]},
      {"name": "Door", "components": [{"type": "ObjectiveMachine", "fields": {
        "isDoor": true, "speed": 1,
        "movingObjects": [{"movingObject": null, "targetPosition": {"ref": "target"}}]}}]}
    ]})";
    world.scenes().SetBuildList({"Mission", "Next", "Checks"});
    world.scenes().SetSource(loader);
  }
};

TEST_F(DesignerCheckTest, AMissingReferenceIsReportedOnceAndSkippedEveryFrame) {
  struct Case {
    const char* object;
    const char* type;
    const char* field;      // as the message names it
    bool registered;        // a required field, so the loader's check reports it too
    const char* operation;  // called every frame, when given
  };
  const Case cases[] = {
      {"Cam", "CameraController", "CameraController.haloRed", true, "DestroyCamera"},
      {"Options", "PauseMenuOptions", "PauseMenuOptions.OptionsContainer", true, "Init"},
      {"Spawner", "EnemySpawner", "EnemySpawner.enemy", true, "InstanitateEnemy"},
      {"Menu", "Lumo::GameplayMenuController", "Lumo::GameplayMenuController.SoundSlider", true,
       "SetSounds"},
      // One element of a list, asked about as the door moves, every frame.
      {"Door", "ObjectiveMachine", "ObjectiveMachine.movingObjects[0].movingObject", false,
       nullptr},
  };

  log.Clear();
  ASSERT_TRUE(world.scenes().LoadSceneNow("Checks"));
  auto* door = dynamic_cast<ObjectiveMachine*>(
      registry.FindComponent(*world.FindByName("Door"), "ObjectiveMachine"));
  ASSERT_NE(door, nullptr);
  door->UnlockedSecurity();  // the door starts moving its parts
  world.Step();

  auto awakeMessage = [](const Case& c) {
    return "\"" + std::string(c.object) + "\": " + c.field + " is not set";
  };
  auto loadMessage = [](const Case& c) {
    const std::string name = std::string(c.field).substr(std::string(c.field).rfind('.') + 1);
    return "required field \"" + name + "\" is not set";
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.object);
    EXPECT_EQ(log.CountContaining(awakeMessage(c)), 1u);
    EXPECT_TRUE(log.Contains(LogLevel::Error, awakeMessage(c)));
    EXPECT_EQ(log.CountContaining(loadMessage(c)), c.registered ? 1u : 0u)
        << "the loader's check names the file and field once";
  }

  const std::size_t before = log.Records().size();
  for (int frame = 0; frame < 120; ++frame) {
    for (const Case& c : cases) {
      if (!c.operation) continue;
      Component* component = registry.FindComponent(*world.FindByName(c.object), c.type);
      ASSERT_NE(component, nullptr) << c.object;
      std::string error;
      EXPECT_TRUE(registry.Call(*component, c.operation, nullptr, &error)) << error;
    }
    world.Step();
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.object);
    EXPECT_EQ(log.CountContaining(awakeMessage(c)), 1u) << "never again, however many frames";
  }
  // Whatever else the frames found missing was said once too.
  std::map<std::string, int> errors;
  const std::vector<LogRecord> records = log.Records();
  for (std::size_t i = before; i < records.size(); ++i) {
    if (records[i].level == LogLevel::Error) ++errors[records[i].message];
  }
  for (const auto& [message, count] : errors) EXPECT_EQ(count, 1) << message;
}

}  // namespace
}  // namespace lw
