/*
 * Checks that JSON scene data reaches the fields of the render components by way of the registry.
 * The fixture registers the render types, and its Make helper creates an object, adds a component
 * by type name, applies the JSON and returns the component as its concrete class. One test feeds
 * valid data and compares the resulting members; the other feeds unknown names and counts the
 * reported errors.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/world.h"
#include "platform/data/registry.h"
#include "platform/render/camera.h"
#include "platform/render/effects.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/registration.h"

namespace lw {
namespace {

class RenderFieldsTest : public ::testing::Test {
 protected:
  // Registration has to come before Make, which looks components up by name. A new fixture is
  // built for each test, so neither registry nor world carries over.
  RenderFieldsTest() { RegisterRender(registry); }

  // Adds the named component to a fresh object and writes `fields` as a scene would.
  template <class T>
  T* Make(const char* type, const char* fields, std::vector<FieldError>* errorsOut = nullptr) {
    SceneObject* o = world.CreateObject(type);
    Component* c = registry.AddComponent(*o, type);
    EXPECT_NE(c, nullptr) << type;
    // A fresh list for each call, so a caller that passes the same errorsOut twice sees only the
    // latest call's errors.
    std::vector<FieldError> errors;
    registry.SetFields(*c, Json::parse(fields), FieldContext{}, errors);
    if (errorsOut) {
      *errorsOut = errors;
    } else {
      // A caller that did not ask for the errors expects none, so each one fails the test.
      for (const FieldError& e : errors) ADD_FAILURE() << type << ": " << e.ToString();
    }
    // Gives null when the type name is registered to a class other than T.
    return dynamic_cast<T*>(c);
  }

  ComponentRegistry registry;
  World world;
};

TEST_F(RenderFieldsTest, SceneDataReachesEveryDesignerField) {
  auto* cam = Make<Camera>("Camera", R"({"fieldOfView": 25, "nearClipPlane": 0.3,
      "farClipPlane": 500, "backgroundColor": [0, 0, 0, 1], "depth": -1})");
  EXPECT_FLOAT_EQ(cam->fieldOfView, 25.0f);
  EXPECT_FLOAT_EQ(cam->nearClipPlane, 0.3f);
  EXPECT_FLOAT_EQ(cam->farClipPlane, 500.0f);
  EXPECT_EQ(cam->backgroundColor, Color::Black());
  EXPECT_FLOAT_EQ(cam->depth, -1.0f);

  // Fields with no comparison below, such as emission, are covered only by Make failing the test
  // on a reported error.
  auto* mr = Make<MeshRenderer>("MeshRenderer", R"({"mesh": "Capsule", "warm": true,
      "castShadows": false, "enabled": false,
      "material": {"color": [1, 0, 0], "emission": [0, 1, 0], "emissionEnabled": true}})");
  EXPECT_EQ(mr->mesh, PrimitiveMesh::Capsule);
  EXPECT_TRUE(mr->warm);
  EXPECT_FALSE(mr->castShadows);
  EXPECT_FALSE(mr->enabled());
  // Three numbers are enough for a colour; the alpha left out becomes 1.
  EXPECT_EQ(mr->material.color, (Color{1, 0, 0, 1}));
  EXPECT_TRUE(mr->material.emissionEnabled);

  // The colour is given here as a hex string instead of an array, and must be accepted without an
  // error.
  auto* light =
      Make<Light>("Light", R"({"type": "Point", "color": "#FF8000", "intensity": 2, "range": 4,
      "shadows": false})");
  EXPECT_EQ(light->type, LightType::Point);
  EXPECT_FLOAT_EQ(light->intensity, 2.0f);
  EXPECT_FLOAT_EQ(light->range, 4.0f);
  EXPECT_FALSE(light->shadows);

  auto* rs = Make<RenderSettings>("RenderSettings", R"({"ambientLight": [0.1, 0.1, 0.1],
      "fog": true, "fogColor": [0.3, 0.3, 0.4], "fogDensity": 0.05, "sky": true,
      "skyZenithColor": [0, 0, 1], "skyHorizonColor": [1, 1, 1], "shadowDistance": 60,
      "shadowStrength": 0.5})");
  EXPECT_TRUE(rs->fog);
  EXPECT_FLOAT_EQ(rs->fogDensity, 0.05f);
  EXPECT_TRUE(rs->sky);
  EXPECT_EQ(rs->skyZenithColor, (Color{0, 0, 1, 1}));
  EXPECT_EQ(rs->skyHorizonColor, Color::White());
  EXPECT_FLOAT_EQ(rs->shadowDistance, 60.0f);
  EXPECT_FLOAT_EQ(rs->shadowStrength, 0.5f);

  auto* nv = Make<NightVisionEffect>("NightVisionEffect", R"({"brightness": 2, "noise": 0})");
  EXPECT_FLOAT_EQ(nv->brightness, 2.0f);
  EXPECT_FLOAT_EQ(nv->noise, 0.0f);
  auto* th = Make<ThermalVisionEffect>("ThermalVisionEffect", R"({"enabled": false})");
  EXPECT_FALSE(th->enabled());
  auto* bc =
      Make<BrightnessContrast>("BrightnessContrast", R"({"brightness": 1.2, "contrast": 0.8})");
  EXPECT_FLOAT_EQ(bc->brightness, 1.2f);
  EXPECT_FLOAT_EQ(bc->contrast, 0.8f);
}

// A name that is not recognised is reported as an error, while the component is still created and
// returned.
TEST_F(RenderFieldsTest, UnknownMeshAndLightNamesAreProblems) {
  std::vector<FieldError> errors;
  auto* mr = Make<MeshRenderer>("MeshRenderer", R"({"mesh": "Cone"})", &errors);
  // The rejected name leaves the mesh at Cube.
  EXPECT_EQ(mr->mesh, PrimitiveMesh::Cube);
  EXPECT_EQ(errors.size(), 1u);
  Make<Light>("Light", R"({"type": "Spot"})", &errors);
  // Still one and not two, because Make replaced the list: this error is the light's alone.
  EXPECT_EQ(errors.size(), 1u);
}

}  // namespace
}  // namespace lw
