/*
 * Checks operations whose argument is an object or component of the scene and not a plain value.
 * The fixture registers two component types, writes a small scene around a given list of calls and
 * loads it through the ContentLoader, so the bindings pass through the same steps as real content:
 * they are resolved while the scene loads and run when onUse is invoked. The last test skips the
 * bindings and calls the registry by operation name. In both ways an object can stand for its
 * component and a component for its object, and a misfit is refused with a message.
 */
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/data/action_event.h"
#include "platform/data/registry.h"
#include "platform/data/scene_loader.h"

// Operations that take an object or component of the scene, called from scene bindings and by
// name.
namespace lw {
namespace {

class Machine : public Component {
 public:
  int count = 0;
};

// Has one operation for each way of taking a reference (a Ref, a component reference and an object
// reference) and one taking a number for contrast. Each stores what it received so the tests can
// look at it.
class Panel : public Component {
 public:
  ActionEvent onUse;
  Ref<Machine> registered;
  Machine* byReference = nullptr;
  SceneObject* shown = nullptr;
  int number = 0;

  void Register(Ref<Machine> machine) { registered = std::move(machine); }
  // Keeps a bare pointer, which, unlike a Ref, does not turn null when the machine is destroyed.
  void Touch(Machine& machine) { byReference = &machine; }
  void Show(SceneObject& object) { shown = &object; }
  void SetNumber(int n) { number = n; }
};

class ReferenceArgumentTest : public ::testing::Test {
 protected:
  ReferenceArgumentTest()
      : root(std::filesystem::temp_directory_path() /
             ("lw_refarg_" + std::to_string(::getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    std::filesystem::create_directories(root / "scenes");
    // The names given here are the ones the scene text uses for types, fields and methods, so they
    // must be registered before a scene is loaded.
    registry.Register<Machine>("Machine").Field("count", &Machine::count);
    registry.Register<Panel>("Panel")
        .Field("onUse", &Panel::onUse)
        .Op("Register", &Panel::Register)
        .Op("Touch", &Panel::Touch)
        .Op("Show", &Panel::Show)
        .Op("SetNumber", &Panel::SetNumber);
    loader = ContentLoader::Create(root, registry);
    world.scenes().SetSource(loader);
    // Set by hand, so no build.json is needed in the folder.
    world.scenes().SetBuildList({"Main"});
  }
  ~ReferenceArgumentTest() override { std::filesystem::remove_all(root); }

  // A panel whose onUse runs `calls`, a machine object "m1" and a plain object "plain".
  bool LoadWith(const std::string& calls) {
    // `calls` is pasted in unquoted and therefore has to be a JSON list itself. The temporary
    // stream closes the file at the end of this statement, before the load below reads it.
    std::ofstream(root / "scenes/Main.json") << R"({ "objects": [
      { "id": "panel", "name": "Panel", "components": [
          { "type": "Panel", "fields": { "onUse": )" +
                                                    calls + R"( } } ] },
      { "id": "m1", "name": "Machine1", "components": [ { "type": "Machine" } ] },
      { "id": "plain", "name": "Plain" } ] })";
    return world.scenes().LoadSceneNow("Main");
  }
  // Looked up on each call, since the panel comes into being with LoadWith and not with the
  // fixture.
  Panel* panel() { return world.FindFirst<Panel>(); }

  // Members are destroyed from the last to the first, so the world with its components goes before
  // the registry that describes them.
  std::filesystem::path root;
  ComponentRegistry registry;
  World world;
  std::shared_ptr<ContentLoader> loader;
};

TEST_F(ReferenceArgumentTest, BindingsHandTheNamedObjectOrComponentToTheOperation) {
  // The second call names an object where a Machine is wanted, and the third names a component
  // where an object is wanted. The third also leaves out the target's component, so the operation
  // is looked for on the object.
  ASSERT_TRUE(LoadWith(R"([
    { "target": "panel", "component": "Panel", "method": "Register",
      "arg": { "ref": "m1", "component": "Machine" } },
    { "target": "panel", "component": "Panel", "method": "Touch", "arg": { "ref": "m1" } },
    { "target": "panel", "method": "Show", "arg": { "ref": "m1", "component": "Machine" } } ])"));
  Machine* machine = world.FindFirst<Machine>();
  ASSERT_NE(machine, nullptr);
  panel()->onUse.Invoke();
  EXPECT_EQ(panel()->registered.get(), machine);
  EXPECT_EQ(panel()->byReference, machine);           // an object gives its component
  EXPECT_EQ(panel()->shown, &machine->gameObject());  // a component gives its object
}

TEST_F(ReferenceArgumentTest, TheLoaderRefusesArgumentsThatDoNotFit) {
  struct Case {
    const char* what;
    const char* calls;
    const char* problem;
  };
  // Each row breaks one rule: the id must exist, the object must have the wanted component, a
  // reference and a plain value cannot replace each other, and the argument cannot be left out.
  const Case cases[] = {
      {"no such id", R"([{"target": "panel", "component": "Panel", "method": "Register",
                         "arg": {"ref": "m9"}}])",
       "no object with id \"m9\""},
      {"object without the component", R"([{"target": "panel", "component": "Panel",
                         "method": "Register", "arg": {"ref": "plain"}}])",
       "is not a reference to Machine"},
      {"reference to a number operation", R"([{"target": "panel", "component": "Panel",
                         "method": "SetNumber", "arg": {"ref": "m1"}}])",
       "Panel.SetNumber takes int, not a reference"},
      {"plain value to a reference operation", R"([{"target": "panel", "component": "Panel",
                         "method": "Register", "arg": 3}])",
       "Panel.Register takes reference to Machine, given as {\"ref\": id}"},
      {"missing reference argument", R"([{"target": "panel", "component": "Panel",
                         "method": "Register"}])",
       "Panel.Register needs an \"arg\" (reference to Machine)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LogCapture log;
    // One bad binding makes the load of the whole scene fail.
    EXPECT_FALSE(LoadWith(c.calls));
    EXPECT_TRUE(log.Contains(LogLevel::Error, c.problem));
  }
}

TEST_F(ReferenceArgumentTest, AnArgumentDestroyedBeforeTheCallIsSkippedWithAWarning) {
  ASSERT_TRUE(LoadWith(R"([{ "target": "panel", "method": "Register",
                             "arg": { "ref": "m1", "component": "Machine" } }])"));
  // Removes just the component; its object \"m1\" stays. The binding was resolved during the load,
  // so the loss can come to light no sooner than the call.
  world.DestroyImmediate(world.FindFirst<Machine>());
  LogCapture log;
  panel()->onUse.Invoke();
  // The operation is not called with a null argument; it is not called at all.
  EXPECT_EQ(panel()->registered, nullptr);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "its argument was destroyed"));
}

TEST_F(ReferenceArgumentTest, CallByNameNarrowsAndRefuses) {
  ASSERT_TRUE(LoadWith("[]"));
  Machine* machine = world.FindFirst<Machine>();
  SceneObject* plain = world.FindByName("Plain");
  std::string error;
  // Register wants a Machine, so the registry looks for one on the object it is given.
  EXPECT_TRUE(registry.CallWithReference(*panel(), "Register", &machine->gameObject(), &error));
  EXPECT_EQ(panel()->registered.get(), machine);

  // Three refusals follow: an object without a Machine, no argument, and a reference for an
  // operation that takes an int. Each has its own text.
  EXPECT_FALSE(registry.CallWithReference(*panel(), "Register", plain, &error));
  EXPECT_NE(error.find("reference to Machine"), std::string::npos) << error;
  EXPECT_FALSE(registry.CallWithReference(*panel(), "Register", nullptr, &error));
  EXPECT_NE(error.find("needs an argument"), std::string::npos) << error;
  EXPECT_FALSE(registry.CallWithReference(*panel(), "SetNumber", machine, &error));
  EXPECT_NE(error.find("not a reference"), std::string::npos) << error;
  // A JSON value cannot name an object.
  const Json three = 3;
  EXPECT_FALSE(registry.Call(*panel(), "Register", &three, &error));
  // None of the refused calls has changed what the first one stored.
  EXPECT_EQ(panel()->registered.get(), machine);
}

}  // namespace
}  // namespace lw
