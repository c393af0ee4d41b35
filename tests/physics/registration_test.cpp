/*
 * Drives the physics component types through the name-based registry, the way scene data reaches
 * them. The fixture fills its own registry with RegisterPhysics, and FromScene creates an object,
 * adds a component by type name and writes parsed JSON into its fields. The tests then check the
 * result from the C++ side through a cast to the concrete type, or from the registry side through
 * GetField, SetField and FindComponent. Registration has to come first, because the lookups by
 * name use the same registry.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/data/registry.h"
#include "platform/physics/registration.h"
#include "tests/physics/physics_test_util.h"

namespace lw {
namespace {

class Registration : public test::PhysicsTest {
 protected:
  // Runs before each test body, so the physics type names are known by the time FromScene asks for
  // one.
  Registration() { RegisterPhysics(registry); }

  // Adds a component by its registered name and writes scene data into it.
  Component* FromScene(const std::string& type, const char* fields) {
    SceneObject* o = world.CreateObject(type);
    Component* c = registry.AddComponent(*o, type);
    EXPECT_NE(c, nullptr) << type;
    // EXPECT_NE records a failure but carries on, so the null has to stop here before SetFields
    // dereferences it. Callers repeat the check with ASSERT_NE.
    if (!c) return nullptr;
    std::vector<FieldError> errors;
    EXPECT_TRUE(registry.SetFields(*c, Json::parse(fields), FieldContext{}, errors));
    // Reports each field error as a failure of its own, so the output names the field problem and
    // not just a false result.
    for (const FieldError& e : errors) ADD_FAILURE() << type << ": " << e.ToString();
    return c;
  }

  ComponentRegistry registry;
};

TEST_F(Registration, SceneDataReachesEveryField) {
  auto* box = dynamic_cast<BoxCollider*>(
      FromScene("BoxCollider", R"({"isTrigger": true, "center": [0, 1, 0], "size": [2, 3, 4]})"));
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->isTrigger);
  EXPECT_EQ(box->center, glm::vec3(0, 1, 0));
  EXPECT_EQ(box->size, glm::vec3(2, 3, 4));

  auto* sphere = dynamic_cast<SphereCollider*>(FromScene("SphereCollider", R"({"radius": 2})"));
  ASSERT_NE(sphere, nullptr);
  EXPECT_EQ(sphere->radius, 2.0f);

  auto* capsule = dynamic_cast<CapsuleCollider*>(
      FromScene("CapsuleCollider", R"({"radius": 0.3, "height": 1.8, "direction": 2})"));
  ASSERT_NE(capsule, nullptr);
  EXPECT_EQ(capsule->radius, 0.3f);
  EXPECT_EQ(capsule->height, 1.8f);
  EXPECT_EQ(capsule->direction, 2);

  auto* controller = dynamic_cast<CharacterController*>(
      FromScene("CharacterController", R"({"radius": 0.4, "height": 1.8, "center": [0, 0.9, 0],
          "stepOffset": 0.25, "slopeLimit": 50, "skinWidth": 0.03})"));
  ASSERT_NE(controller, nullptr);
  EXPECT_EQ(controller->radius, 0.4f);
  EXPECT_EQ(controller->height, 1.8f);
  EXPECT_EQ(controller->center, glm::vec3(0, 0.9f, 0));
  EXPECT_EQ(controller->stepOffset, 0.25f);
  EXPECT_EQ(controller->slopeLimit, 50.0f);
  EXPECT_EQ(controller->skinWidth, 0.03f);
}

TEST_F(Registration, ControllerDefaultsAndState) {
  Component* c = FromScene("CharacterController", "{}");
  ASSERT_NE(c, nullptr);
  const std::vector<std::pair<const char*, Json>> defaults = {
      {"radius", 0.5},      {"height", 2.0},      {"center", Json::array({0.0, 1.0, 0.0})},
      {"stepOffset", 0.3},  {"slopeLimit", 45.0}, {"skinWidth", 0.02},
      {"isGrounded", false}};
  for (const auto& [field, value] : defaults) {
    std::optional<Json> read = registry.GetField(*c, field);
    // ASSERT ends the test here, because the comparisons below dereference the optional.
    ASSERT_TRUE(read.has_value()) << field;
    if (value.is_number()) {
      // The tolerance absorbs float storage: 0.3 held as a float reads back as about 0.30000001,
      // which is not equal to the double 0.3.
      EXPECT_NEAR(read->get<double>(), value.get<double>(), 1e-6) << field;
    } else if (value.is_array()) {
      for (int i = 0; i < 3; ++i)
        EXPECT_NEAR((*read)[i].get<double>(), value[i].get<double>(), 1e-6);
    } else {
      EXPECT_EQ(*read, value) << field;
    }
  }
  // A controller is always solid and upright: those capsule fields are not offered.
  std::vector<FieldError> errors;
  EXPECT_FALSE(registry.SetField(*c, "isTrigger", Json(true), FieldContext{}, errors));
  EXPECT_FALSE(registry.SetField(*c, "direction", Json(0), FieldContext{}, errors));
}

TEST_F(Registration, ColliderIsAnAbstractBaseFoundByItsName) {
  SceneObject* o = world.CreateObject("Crate");
  EXPECT_EQ(registry.AddComponent(*o, "Collider"), nullptr);
  Component* sphere = registry.AddComponent(*o, "SphereCollider");
  // Asking for the base name gives back the very SphereCollider added above, although "Collider"
  // itself could not be added.
  EXPECT_EQ(registry.FindComponent(*o, "Collider"), sphere);
  std::vector<FieldError> errors;
  EXPECT_TRUE(registry.SetField(*sphere, "isTrigger", Json(true), FieldContext{}, errors));
  EXPECT_TRUE(static_cast<Collider*>(sphere)->isTrigger);
}

}  // namespace
}  // namespace lw
