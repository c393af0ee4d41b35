/*
 * Takes JSON text all the way to live objects: tests write small scene, template or asset files
 * into a scratch content folder, then load them through the world's scene manager or ask the
 * loader directly for its error list. The fixture's registry, world and loader are shared by these
 * steps, and a component type must be registered before a scene names it. Good scenes are judged
 * by the fields and Awake records of their components, refused ones by the place and reason of the
 * errors and by the previous scene staying active.
 */
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/core/log.h"
#include "platform/data/designer_check.h"
#include "platform/data/registry.h"
#include "platform/data/scene_loader.h"

namespace lw {
namespace {

// Has one field of each kind the loader must fill: number, text, object reference, component
// reference and template. awoken and peerCountAtAwake are not registered, so scene files cannot
// set them; Awake does, and tests read them to learn what was already in place at that moment.
class Holder : public Component {
 public:
  int count = 0;
  std::string label;
  Ref<SceneObject> target;
  Ref<Holder> peer;
  TemplateRef prefab;
  bool awoken = false;
  // No scene here gives count the value -1, so it means Awake has not run or found no peer.
  int peerCountAtAwake = -1;
  void Awake() override {
    awoken = true;
    // Fields and references are all set before anything wakes.
    if (peer) peerCountAtAwake = peer->count;
  }
};

class Marker : public Component {};

// Gives each test its own content folder, registry and world. Members are destroyed in reverse
// order, so the world goes before the registry it was set up with. The folder is deleted earlier
// still, because the destructor body runs first.
class SceneLoaderTest : public ::testing::Test {
 protected:
  // The process id and test name keep the folder apart from those of tests running in parallel
  // processes.
  SceneLoaderTest()
      : root(std::filesystem::temp_directory_path() /
             ("lw_loader_" + std::to_string(::getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    std::filesystem::create_directories(root / "scenes");
    std::filesystem::create_directories(root / "templates");
    std::filesystem::create_directories(root / "resources/Prefabs");
    std::filesystem::create_directories(root / "pictures");
    registry.Register<Holder>("Holder")
        .Field("count", &Holder::count)
        .Field("label", &Holder::label)
        .Field("target", &Holder::target)
        .Field("peer", &Holder::peer)
        .Field("prefab", &Holder::prefab);
    registry.Register<Marker>("Marker");
    // Scene loading goes through the world, so the dispatcher and the scene source both have to be
    // in place before the first LoadSceneNow.
    registry.InstallDispatcher(world);
    loader = ContentLoader::Create(root, registry);
    world.scenes().SetSource(loader);
  }
  ~SceneLoaderTest() override { std::filesystem::remove_all(root); }

  // The temporary stream closes at the end of the statement, so the text is written out before the
  // loader opens the file. An existing file is replaced, which lets the case loops reuse
  // scenes/Bad.json.
  void Write(const std::string& relative, const std::string& text) {
    std::ofstream(root / relative) << text;
  }
  // Loads scenes/<name>.json through the world's scene manager.
  bool Load(const std::string& name) {
    // Start is loaded first so that there is a live scene to replace. The caller must have written
    // the named scene's file already.
    world.scenes().SetBuildList({"Start", name});
    Write("scenes/Start.json", R"({"objects": [{"name": "StartRoot"}]})");
    world.scenes().LoadSceneNow("Start");
    return world.scenes().LoadSceneNow(name);
  }

  std::filesystem::path root;
  ComponentRegistry registry;
  World world;
  std::shared_ptr<ContentLoader> loader;
};

// The object gm refers to ui, which comes later in the file, so references can be resolved only
// after the objects they name exist.
TEST_F(SceneLoaderTest, BuildsObjectsComponentsAndReferences) {
  Write("scenes/Main.json", R"({ "objects": [
    { "id": "gm", "name": "GameManager", "tag": "Manager", "position": [1, 2, 3],
      "rotation": [0, 90, 0], "scale": [2, 2, 2],
      "components": [ { "type": "Holder",
        "fields": { "count": 4, "label": "hi", "target": {"ref": "ui"},
                    "peer": {"ref": "ui", "component": "Holder"} } } ],
      "children": [ { "name": "Child", "active": false, "components": [{"type": "Marker"}] } ] },
    { "id": "ui", "name": "UI", "components": [ { "type": "Holder", "enabled": false,
        "fields": { "count": 9 } } ] }
  ] })");
  ASSERT_TRUE(Load("Main"));
  SceneObject* gm = world.FindByName("GameManager");
  ASSERT_NE(gm, nullptr);
  EXPECT_EQ(gm->tag(), "Manager");
  EXPECT_EQ(gm->transform().position(), glm::vec3(1, 2, 3));
  // A yaw of 90 degrees turns forward from +Z to +X, so x is sin 90 = 1.
  EXPECT_NEAR(gm->transform().forward().x, 1.0f, 1e-5f);
  auto* h = gm->GetComponent<Holder>();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->count, 4);
  EXPECT_EQ(h->label, "hi");
  EXPECT_EQ(h->target.get(), world.FindByName("UI"));
  ASSERT_TRUE(h->peer);
  // The peer is disabled and still reachable. Its count of 9 is what gm's Awake must have seen;
  // waking gm before ui's fields were set would have recorded 0.
  EXPECT_FALSE(h->peer->enabled());
  EXPECT_TRUE(h->awoken);
  EXPECT_EQ(h->peerCountAtAwake, 9) << "references are set before Awake";
  // The lookup by path passes over an inactive object, so Child is reached through the transform
  // instead.
  EXPECT_EQ(world.FindByName("GameManager/Child"), nullptr) << "inactive";
  EXPECT_FALSE(gm->transform().GetChild(0)->gameObject().activeSelf());
  EXPECT_EQ(world.FindByName("StartRoot"), nullptr) << "the previous scene is gone";
}

// Each case needs an error whose where matches exactly and whose reason contains the given text.
// Further errors are allowed, since one mistake may be reported in more than one place, but
// PrepareFile must return null.
TEST_F(SceneLoaderTest, EveryProblemIsReportedAndNothingHalfLoads) {
  struct Case {
    const char* name;
    const char* scene;
    const char* where;
    const char* reason;
  };
  const Case cases[] = {
      {"MalformedJson", "{ \"objects\": [\n  { \"name\": \"A\" ,, } ] }", "line 2, column 18",
       "malformed JSON"},
      {"NotAnObjectList", R"({ "things": [] })", "", "expected an object with an \"objects\" list"},
      {"UnknownObjectKey", R"({ "objects": [ { "nmae": "A" } ] })", "objects[0].nmae",
       "unknown key (did you mean name?)"},
      {"UnknownComponentKey",
       R"({ "objects": [ { "components": [ { "type": "Marker", "feilds": {} } ] } ] })",
       "objects[0].components[0].feilds", "unknown key (did you mean fields?)"},
      {"MisspeltComponentType", R"({ "objects": [ { "components": [ { "type": "holdr" } ] } ] })",
       "objects[0].components[0].type", "unknown component type \"holdr\" (did you mean Holder?)"},
      {"UnknownComponentType", R"({ "objects": [ { "components": [ { "type": "Nope" } ] } ] })",
       "objects[0].components[0].type", "Nope"},
      {"UnknownField",
       R"({ "objects": [ { "components": [ { "type": "Holder", "fields": { "cout": 1 } } ] } ] })",
       "objects[0].components[0].fields.cout", "no field \"cout\" (did you mean count?)"},
      {"NumberTooLargeForAnyType",
       R"({ "objects": [ { "components": [ { "type": "Holder", "fields": { "count": 1e999 } } ] } ] })",
       "line 1, column 79", "number overflow"},
      {"PositionTooLargeForAFloat", R"({ "objects": [ { "position": [1e300, 0, 0] } ] })",
       "objects[0].position", "expected [x, y, z]"},
      {"WrongKind",
       R"({ "objects": [ { "components": [ { "type": "Holder", "fields": { "count": "four" } } ] } ] })",
       "objects[0].components[0].fields.count", "expected int"},
      {"DuplicateId", R"({ "objects": [ { "id": "a" }, { "id": "a" } ] })", "objects[1].id",
       "duplicate id \"a\""},
      {"DanglingReference",
       R"({ "objects": [ { "components": [ { "type": "Holder", "fields": { "target": {"ref": "ghost"} } } ] } ] })",
       "objects[0].components[0].fields.target", "no object with id \"ghost\""},
      {"ReferenceToMissingComponent",
       R"({ "objects": [ { "id": "m" }, { "components": [ { "type": "Holder", "fields": { "peer": {"ref": "m", "component": "Holder"} } } ] } ] })",
       "objects[1].components[0].fields.peer", "has no Holder component"},
      {"MissingTemplate", R"({ "objects": [ { "template": "templates/none.json" } ] })",
       "objects[0].template", "cannot be used"},
      {"MissingAssetInField",
       R"({ "objects": [ { "components": [ { "type": "Holder", "fields": { "prefab": {"template": "templates/none.json"} } } ] } ] })",
       "objects[0].components[0].fields.prefab", "templates/none.json"},
      {"BadVector", R"({ "objects": [ { "position": [1, 2] } ] })", "objects[0].position",
       "expected [x, y, z]"},
  };
  Write("templates/huge.json", R"({ "objects": [ { "scale": [1, 1, -1e999] } ] })");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ContentError> errors;
    Write("scenes/Bad.json", c.scene);
    // Each case rewrites the same path, so the cache is emptied to have the new text read instead
    // of a result kept from the case before.
    loader->folder().ClearCache();
    EXPECT_EQ(loader->PrepareFile("scenes/Bad.json", errors), nullptr);
    bool found = false;
    for (const ContentError& e : errors) {
      if (e.where == c.where && e.reason.find(c.reason) != std::string::npos) found = true;
    }
    std::string all;
    for (const ContentError& e : errors) all += e.ToString() + "\n";
    EXPECT_TRUE(found) << "got:\n" << all;
    for (const ContentError& e : errors) {
      EXPECT_TRUE(e.file == "scenes/Bad.json" || e.file == "templates/none.json") << e.file;
    }
  }
}

// Three independent faults: the unknown type Nope, the id x used twice, and 1.5 for an int field.
// One attempt must log them all, so the loader may not stop at the first, nor cut 1.5 down to 1.
TEST_F(SceneLoaderTest, AllProblemsAtOnceAndPreviousSceneStays) {
  Write("scenes/Bad.json", R"({ "objects": [
    { "id": "x", "components": [ { "type": "Nope" } ] },
    { "id": "x", "components": [ { "type": "Holder", "fields": { "count": 1.5 } } ] }
  ] })");
  world.scenes().SetBuildList({"Start", "Bad"});
  Write("scenes/Start.json", R"({"objects": [{"name": "StartRoot"}]})");
  ASSERT_TRUE(world.scenes().LoadSceneNow("Start"));
  LogCapture log;
  EXPECT_FALSE(world.scenes().LoadSceneNow("Bad"));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "Nope"));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "duplicate id"));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "objects[1].components[0].fields.count"));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "Scene 'Bad' has 3 problems"));
  EXPECT_EQ(world.scenes().activeSceneName(), "Start");
  EXPECT_NE(world.FindByName("StartRoot"), nullptr);
}

// Ids inside a template belong to each copy: both soldiers have a gun, and outsiders address the
// second one as enemy2/gun. Keys on the scene's entry replace those of the template's root, while
// the tag, which the entry leaves out, still comes from the template.
TEST_F(SceneLoaderTest, TemplatesWithOverridesAndScopedIds) {
  Write("templates/soldier.json", R"({ "objects": [
    { "id": "root", "name": "Soldier", "tag": "Enemy",
      "components": [ { "type": "Holder", "fields": { "count": 100, "target": {"ref": "gun"} } } ],
      "children": [ { "id": "gun", "name": "Gun" } ] } ] })");
  Write("scenes/Main.json", R"({ "objects": [
    { "id": "enemy1", "template": "templates/soldier.json", "name": "Guard", "position": [4, 0, 9],
      "override": { "Holder": { "count": 30 } } },
    { "id": "enemy2", "template": "templates/soldier.json" },
    { "id": "boss", "components": [ { "type": "Holder", "fields": { "target": {"ref": "enemy2/gun"} } } ] }
  ] })");
  ASSERT_TRUE(Load("Main"));
  SceneObject* guard = world.FindByName("Guard");
  ASSERT_NE(guard, nullptr);
  EXPECT_EQ(guard->tag(), "Enemy");
  EXPECT_EQ(guard->transform().position(), glm::vec3(4, 0, 9));
  auto* gh = guard->GetComponent<Holder>();
  EXPECT_EQ(gh->count, 30);
  EXPECT_EQ(gh->target.get(), &guard->transform().GetChild(0)->gameObject())
      << "a reference inside a template points at its own copy";
  // The first copy was renamed Guard, so this name finds the second. Its count of 100 shows that
  // the override of 30 did not leak into the template.
  SceneObject* soldier = world.FindByName("Soldier");
  ASSERT_NE(soldier, nullptr);
  EXPECT_EQ(soldier->GetComponent<Holder>()->count, 100);
  // The boss has no name to search by. It is the last Holder in the file, and the test relies on
  // FindAll keeping that order.
  auto* boss = world.FindAll<Holder>().back();
  EXPECT_EQ(boss->target.get(), &soldier->transform().GetChild(0)->gameObject());
}

// The files a.json and b.json use each other, so expanding them would never end; the error spells
// out the chain up to the repeated file. The cycle and the misplaced override must turn up in the
// same error list.
TEST_F(SceneLoaderTest, OverrideOfMissingComponentAndTemplateCyclesAreErrors) {
  Write("templates/a.json",
        R"({ "objects": [ { "children": [ { "template": "templates/b.json" } ] } ] })");
  Write("templates/b.json", R"({ "objects": [ { "template": "templates/a.json" } ] })");
  Write("templates/plain.json", R"({ "objects": [ { "name": "Plain" } ] })");
  Write("scenes/Bad.json", R"({ "objects": [
    { "template": "templates/a.json" },
    { "template": "templates/plain.json", "override": { "Holder": { "count": 1 } } } ] })");
  std::vector<ContentError> errors;
  EXPECT_EQ(loader->PrepareFile("scenes/Bad.json", errors), nullptr);
  std::string all;
  for (const ContentError& e : errors) all += e.ToString() + "\n";
  EXPECT_NE(all.find("templates include each other: templates/a.json -> templates/b.json -> "
                     "templates/a.json"),
            std::string::npos)
      << all;
  EXPECT_NE(all.find("objects[1].override.Holder: the template's root object has no Holder"),
            std::string::npos)
      << all;
}

// Text nested `levels` deep: {"objects": [{"children": [{"children": [ ... ]}]}]}.
std::string NestedChildren(int levels, const std::string& innermost = "{}") {
  // Each level adds one object and one list. With levels 2 and the default innermost, objects lie
  // three deep: two wrappers and the empty one.
  std::string text = R"({ "objects": [ )";
  for (int i = 0; i < levels; ++i) text += R"({ "children": [ )";
  text += innermost;
  for (int i = 0; i < levels; ++i) text += " ] }";
  return text + " ] }";
}

// Reading 10,000 levels recursively could exhaust the stack, so a depth limit has to refuse them,
// both in children and inside a field value. The bad number must be reported under the template's
// file, not the scene's.
TEST_F(SceneLoaderTest, HugeNumbersAndDeepNestingRefuseTheFileWithoutCrashing) {
  std::string deepFields = R"({ "objects": [ { "components": [ { "type": "Holder", "fields": )"
                           R"({ "label": )";
  deepFields += std::string(10000, '[') + std::string(10000, ']') + " } } ] } ] }";
  struct Case {
    const char* name;
    // Owns its text: NestedChildren returns a temporary, which a const char* would outlive.
    std::string scene;
    const char* file;
    const char* reason;
  };
  Write("templates/huge.json", R"({ "objects": [ { "scale": [1, 1, -1e999] } ] })");
  const Case cases[] = {
      {"TemplateWithAHugeNumber", R"({ "objects": [ { "template": "templates/huge.json" } ] })",
       "templates/huge.json", "number overflow"},
      {"TenThousandNestedChildren", NestedChildren(10000), "scenes/Bad.json", "nested deeper"},
      {"TenThousandNestedLists", deepFields, "scenes/Bad.json", "nested deeper"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write("scenes/Bad.json", c.scene);
    loader->folder().ClearCache();
    std::vector<ContentError> errors;
    EXPECT_EQ(loader->PrepareFile("scenes/Bad.json", errors), nullptr);
    bool found = false;
    for (const ContentError& e : errors) {
      if (e.file == c.file && e.reason.find(c.reason) != std::string::npos) found = true;
    }
    EXPECT_TRUE(found) << (errors.empty() ? "no errors" : errors.front().ToString());
  }
}

// The limit counts the expanded tree. The scene's 40 wrappers plus the template's 41 objects make
// 81, over 64; with 20 wrappers the sum is 61 and the same template is accepted.
TEST_F(SceneLoaderTest, ObjectsNestedTooDeepThroughTemplatesAreRefused) {
  // Each file is shallow enough by itself; the copy of the template under the scene's 40 levels
  // is not.
  Write("templates/deep.json", NestedChildren(40));
  Write("scenes/Bad.json", NestedChildren(40, R"({ "template": "templates/deep.json" })"));
  std::vector<ContentError> errors;
  EXPECT_EQ(loader->PrepareFile("scenes/Bad.json", errors), nullptr);
  ASSERT_FALSE(errors.empty());
  EXPECT_NE(errors.front().reason.find("deeper than 64 levels"), std::string::npos)
      << errors.front().ToString();

  Write("scenes/Fine.json", NestedChildren(20, R"({ "template": "templates/deep.json" })"));
  errors.clear();
  EXPECT_NE(loader->PrepareFile("scenes/Fine.json", errors), nullptr)
      << (errors.empty() ? "" : errors.front().ToString());
}

// LoadScene returns true although the file is unusable; the failure surfaces during Step. A file
// that cannot be parsed counts as one problem, since there are no objects to check further.
TEST_F(SceneLoaderTest, ABrokenSceneAskedForMidPlayLeavesTheCurrentOne) {
  world.scenes().SetBuildList({"Start", "Huge", "Deep"});
  Write("scenes/Start.json", R"({"objects": [{"name": "StartRoot"}]})");
  Write("scenes/Huge.json", R"({"objects": [{"name": "H", "position": [0, 1e999, 0]}]})");
  Write("scenes/Deep.json", NestedChildren(10000));
  ASSERT_TRUE(world.scenes().LoadSceneNow("Start"));
  for (const char* name : {"Huge", "Deep"}) {
    SCOPED_TRACE(name);
    LogCapture log;
    ASSERT_TRUE(world.scenes().LoadScene(name));
    world.Step();
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Scene '" + std::string(name) + "' has 1 problem"));
    EXPECT_EQ(world.scenes().activeSceneName(), "Start");
    EXPECT_NE(world.FindByName("StartRoot"), nullptr);
  }
}

// The last argument decides how the template's position is taken. With false it is local to the
// parent: (10, 0, 0) plus (0, 5, 0) gives (10, 5, 0). With true it stays the world position, (0,
// 5, 0).
TEST_F(SceneLoaderTest, InstantiateCopiesUnderParentAndWakesTheCopy) {
  Write("templates/row.json", R"({ "objects": [
    { "name": "Row", "position": [0, 5, 0], "components": [ { "type": "Holder", "fields": { "count": 2 } } ] } ] })");
  Write("scenes/Main.json", R"({ "objects": [
    { "id": "list", "name": "List", "position": [10, 0, 0],
      "components": [ { "type": "Holder", "fields": { "prefab": {"template": "templates/row.json"} } } ] } ] })");
  ASSERT_TRUE(Load("Main"));
  SceneObject* list = world.FindByName("List");
  auto* h = list->GetComponent<Holder>();
  ASSERT_TRUE(h->prefab);

  SceneObject* local = Instantiate(h->prefab, world, &list->transform(), false);
  ASSERT_NE(local, nullptr);
  EXPECT_EQ(local->transform().parent(), &list->transform());
  EXPECT_EQ(local->transform().position(), glm::vec3(10, 5, 0));
  // Awake has run by the time Instantiate returns; no world step is needed.
  EXPECT_TRUE(local->GetComponent<Holder>()->awoken);

  SceneObject* kept = Instantiate(h->prefab, world, &list->transform(), true);
  EXPECT_EQ(kept->transform().position(), glm::vec3(0, 5, 0));
  EXPECT_EQ(list->transform().childCount(), 2u);
}

// Resources is reached through static calls, so the loader must be set before Load. The name
// Prefabs/Missing becomes resources/Prefabs/Missing.json, and failure gives an empty reference
// plus a logged error.
TEST_F(SceneLoaderTest, ResourcesLoadFromTheResourcesFolder) {
  Write("resources/Prefabs/EasyAudioUtility.json",
        R"({ "objects": [ { "name": "EasyAudioUtility" } ] })");
  Resources::SetLoader(loader);
  TemplateRef t = Resources::Load("Prefabs/EasyAudioUtility");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->root().name, "EasyAudioUtility");
  LogCapture log;
  EXPECT_FALSE(Resources::Load("Prefabs/Missing"));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "resources/Prefabs/Missing.json"));
}

// The file holds just the text png, so LoadAsset succeeds without decoding a picture. A path that
// climbs out of the content folder gets a different error from a missing file.
TEST_F(SceneLoaderTest, AssetsMustExist) {
  std::ofstream(root / "pictures/scope.png") << "png";
  std::string error;
  auto found = loader->LoadAsset(Json{{"picture", "pictures/scope.png"}}, "picture", error);
  ASSERT_NE(found, nullptr) << error;
  EXPECT_EQ(std::static_pointer_cast<ContentAsset>(found)->path, "pictures/scope.png");
  EXPECT_EQ(loader->LoadAsset(Json{{"picture", "pictures/none.png"}}, "picture", error), nullptr);
  EXPECT_NE(error.find("missing picture \"pictures/none.png\""), std::string::npos) << error;
  EXPECT_EQ(loader->LoadAsset(Json{{"clip", "../../etc/passwd"}}, "clip", error), nullptr);
  EXPECT_NE(error.find("leaves the content folder"), std::string::npos) << error;
}

}  // namespace
}  // namespace lw

namespace lw {
namespace {

// Watches its target; cannot work without it.
class Watcher : public Component {
 public:
  Ref<SceneObject> target;
  int looks = 0;
  void Awake() override { check_.RequireFields(*this); }
  void Look() {
    if (!target) return;  // reported at Awake
    ++looks;
  }

 private:
  DesignerCheck check_;
};

// A required reference left out is reported by the loader with its place in the file and by the
// component when it wakes, once each; the scene still loads and the rest of it works.
TEST_F(SceneLoaderTest, UnsetRequiredFieldsAreReportedButDoNotRefuseTheScene) {
  // Required marks the field registered just before it, and its text ends both messages below.
  // Registration must precede Load, or Watcher would be an unknown type.
  registry.Register<Watcher>("Watcher")
      .Field("target", &Watcher::target)
      .Required("it watches nothing");
  Write("scenes/Main.json", R"({ "objects": [
    { "id": "post", "name": "Post" },
    { "name": "Keen", "components": [ { "type": "Watcher", "fields": { "target": {"ref": "post"} } } ] },
    { "name": "Lazy", "components": [ { "type": "Marker" }, { "type": "Watcher" } ] }
  ] })");
  // Starts before Load because both messages appear during it: the loader's warning and the error
  // from Awake. Lazy's Watcher is components[1], as Marker takes index 0.
  LogCapture log;
  ASSERT_TRUE(Load("Main"));
  EXPECT_TRUE(log.Contains(LogLevel::Warning,
                           "scenes/Main.json: objects[2].components[1].fields.target: required "
                           "field \"target\" is not set; it watches nothing"));
  EXPECT_TRUE(log.Contains(
      LogLevel::Error, "Designer error: \"Lazy\": Watcher.target is not set; it watches nothing"));
  EXPECT_EQ(log.CountContaining("target"), 2u) << "the loader once, the component once";
  EXPECT_FALSE(log.Contains("\"Keen\""));

  auto* lazy = world.FindByName("Lazy")->GetComponent<Watcher>();
  auto* keen = world.FindByName("Keen")->GetComponent<Watcher>();
  for (int i = 0; i < 3; ++i) {
    lazy->Look();
    keen->Look();
  }
  EXPECT_EQ(lazy->looks, 0);
  EXPECT_EQ(keen->looks, 3);
  EXPECT_EQ(log.CountContaining("target"), 2u) << "the use site says nothing more";
}

}  // namespace
}  // namespace lw
