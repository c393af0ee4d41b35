/*
 * Checks that security components added and filled through the registry, by type and field name,
 * come out as ready to use as ones set up in code. Load creates the object and writes its JSON
 * fields, and the fixture's resolver turns each "ref" name into a world object at that moment, so
 * referenced objects must exist before Load is called. The tests then look at the result from both
 * sides: directly on the typed component, and by name through GetField and Call.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mission/camera_controller.h"
#include "mission/objective_machine.h"
#include "mission/registration.h"
#include "mission/unlock_security_button.h"
#include "platform/core/world.h"
#include "platform/data/registry.h"

namespace lw {
namespace {

// Scene data reaches the security components by the names designers write.
class SecurityRegistrationTest : public ::testing::Test {
 protected:
  SecurityRegistrationTest() {
    world.scenes().SetBuildList({"Mission"});
    world.scenes().LoadSceneNow("Mission");
    RegisterMissionSecurity(registry);
    context.resolveReference = [this](const Json& ref, std::string& error) -> Object* {
      SceneObject* found = world.FindByName(ref.at("ref").get<std::string>());
      if (!found) error = "no such object";
      return found;
    };
  }

  // Adds `type` to a new object and writes `fields` before it wakes, as the scene loader does.
  Component* Load(const std::string& type, const Json& fields) {
    // Lives until the function returns, which is after SetFields, so the component wakes with its
    // fields and references already in place.
    World::LifecycleBatch batch(world);
    SceneObject* object = world.CreateObject(type);
    Component* component = registry.AddComponent(*object, type);
    EXPECT_NE(component, nullptr);
    // EXPECT_NE records a failure but does not stop the function, so this return guards the
    // dereference below.
    if (!component) return nullptr;
    EXPECT_TRUE(registry.SetFields(*component, fields, context, errors));
    return component;
  }

  World world;
  ComponentRegistry registry;
  FieldContext context;
  std::vector<FieldError> errors;
};

TEST_F(SecurityRegistrationTest, DoorReadsItsPartsFromSceneData) {
  world.CreateObject("Leaf");
  world.CreateObject("LeafOpen");
  auto* door = dynamic_cast<ObjectiveMachine*>(
      Load("ObjectiveMachine",
           Json::parse(R"({"isDoor": true, "objectiveIndex": 4, "completedObjectIndex": 2,
                      "isObjectivesToComplete": true, "count": 12, "speed": 2.5,
                      "movingObjects": [{"movingObject": {"ref": "Leaf"},
                                         "targetPosition": {"ref": "LeafOpen"},
                                         "initialPostion": null}]})")));
  ASSERT_NE(door, nullptr);
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(door->objectiveIndex, 4);
  EXPECT_EQ(door->count, 12);
  ASSERT_EQ(door->movingObjects.size(), 1u);
  EXPECT_EQ(door->movingObjects[0].targetPosition->name(), "LeafOpen");
  // The JSON gives null for this field; on waking the door fills it in from the moving object.
  EXPECT_EQ(door->movingObjects[0].initialPostion->name(), "Leaf") << "set when it woke";

  // A separate list takes the expected refusal. The field can be read by name but not written, so
  // the lock state changes through the operation called below.
  std::vector<FieldError> refused;
  EXPECT_FALSE(registry.SetField(*door, "isUnLocked", true, context, refused));
  EXPECT_EQ(registry.GetField(*door, "isUnLocked"), Json(false));
  // Call takes its argument by pointer, hence the named variable; operations without an argument
  // get nullptr.
  const Json on = true;
  EXPECT_TRUE(registry.Call(*door, "SetSecurityMachineStatus", &on));
  EXPECT_TRUE(door->IsSecurityUnlocked());
}

TEST_F(SecurityRegistrationTest, CameraTypeAndOperationsByName) {
  auto* camera = dynamic_cast<CameraController*>(
      Load("CameraController", Json::parse(R"({"cameraType": "moving", "hitPoints": 0})")));
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(camera->cameraType, CameraType::moving);
  EXPECT_TRUE(registry.Call(*camera, "DestroyCamera", nullptr));
  // The count goes up: one call takes hitPoints from 0 to 1.
  EXPECT_EQ(camera->hitPoints, 1);

  auto* button = dynamic_cast<UnlockSecurityButton*>(Load("UnlockSecurityButton", Json::object()));
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(registry.Call(*button, "SetPressed", nullptr));
  EXPECT_EQ(registry.GetField(*button, "isPressed"), Json(true));
  const Json released = false;
  EXPECT_TRUE(registry.Call(*button, "SetIsPressed", &released));
  EXPECT_FALSE(button->isPressed);
}

}  // namespace
}  // namespace lw
