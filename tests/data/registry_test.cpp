/*
 * Checks the ComponentRegistry, which lets scene data and tools reach C++ components by name: it
 * creates components, reads and writes fields as JSON, calls operations and connects events to
 * them. A set of small test components is registered once per test by the fixture, which also
 * supplies a FieldContext that resolves references by object name. Most tests are tables whose
 * rows give an input with the expected value or the exact error text. A rule that returns
 * throughout is that a refused write leaves the field as it was. EventTest builds on the same
 * fixture for bindings and listeners.
 */
#include "platform/data/registry.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/data/action_event.h"

namespace lw {
namespace {

enum class DoorMode { Open, Closed, Locked };

// A plain struct used as a record field. Its default values matter: they fill in members that the
// JSON leaves out.
struct GameObjective {
  int index = 0;
  std::string text;
  bool done = false;
};

class Lamp : public Component {
 public:
  bool on = false;
  float brightness = 1.0f;
  void Toggle() { on = !on; }
  void SetBrightness(float value) { brightness = value; }
};

// Has a field for each kind of value the registry converts, from bool to lists of records, and
// operations for the different argument types. Its defaults are the values the tests expect where
// a write or a call was refused.
class Door : public Component {
 public:
  bool locked = false;
  int code = 0;
  float speed = 1.0f;
  std::string label;
  glm::vec2 handle{0.0f};
  glm::vec3 offset{0.0f};
  glm::vec4 plane{0.0f};
  Color tint;
  DoorMode mode = DoorMode::Closed;
  Ref<SceneObject> frame;
  Ref<Lamp> lamp;
  std::vector<Ref<SceneObject>> parts;
  GameObjective objective;
  std::vector<GameObjective> objectives;
  std::array<float, 3> weights{};
  int timesOpened = 0;
  std::string lastSaid;

  void Open() { ++timesOpened; }
  // Writes both the index and the flag, so a test can tell that the operation ran and also that
  // its argument arrived.
  void CompleteObjective(int index) {
    objective.index = index;
    objective.done = true;
  }
  void SetLabel(const std::string& text) { label = text; }
  // Copies the text, because a string_view does not own what it points to. lastSaid is not
  // registered and is read by the tests directly.
  void Say(std::string_view text) { lastSaid = text; }
  void SetMode(DoorMode value) { mode = value; }
  void Lock(bool value) { locked = value; }
  // Returns a value, unlike the other operations, to show that such a method can be registered
  // too.
  int Knock() { return ++timesOpened; }
  // A const method registered like a field: reading \"partCount\" calls it, and there is nothing
  // to write to.
  std::size_t partCount() const { return parts.size(); }
};

// Volume has no body here, so the class is abstract: it can serve as a base and as a type to
// search for, but not be created by name.
class Shape : public Component {
 public:
  virtual float Volume() const = 0;
  // Counts its calls besides clearing the centre, so a test can see that it ran even when the
  // centre was already zero.
  void Reset() {
    ++resets;
    center = glm::vec3(0.0f);
  }
  glm::vec3 center{0.0f};
  int resets = 0;
};

class BoxShape : public Shape {
 public:
  float Volume() const override { return size.x * size.y * size.z; }
  glm::vec3 size{1.0f};
};

class Button : public Component {
 public:
  ActionEvent onClick;
  ValueEvent<float> onValueChanged;
};

// Gives the registry the enum, the record and the components under the names used in the JSON. The
// order of the chained calls shows in the results: fields are listed in the order they were added,
// and the names in error texts follow the order given here.
void RegisterTestTypes(ComponentRegistry& r) {
  r.RegisterEnum<DoorMode>(
      "DoorMode",
      {{"Open", DoorMode::Open}, {"Closed", DoorMode::Closed}, {"Locked", DoorMode::Locked}});
  r.RegisterRecord<GameObjective>("GameObjective")
      .Field("index", &GameObjective::index)
      .Field("text", &GameObjective::text)
      .Field("done", &GameObjective::done);
  r.Register<Lamp>("Lamp")
      .Field("on", &Lamp::on)
      .Field("brightness", &Lamp::brightness)
      .Op("Toggle", &Lamp::Toggle)
      .Op("SetBrightness", &Lamp::SetBrightness);
  // timesOpened is added third on purpose of position only: the type's field list puts the
  // read-only ones after the writable ones, wherever they stand in this chain.
  r.Register<Door>("Door")
      .Field("locked", &Door::locked)
      .Field("code", &Door::code)
      .ReadOnly("timesOpened", &Door::timesOpened)
      .Field("speed", &Door::speed)
      .Field("label", &Door::label)
      .Field("handle", &Door::handle)
      .Field("offset", &Door::offset)
      .Field("plane", &Door::plane)
      .Field("tint", &Door::tint)
      .Field("mode", &Door::mode)
      .Field("frame", &Door::frame)
      .Field("lamp", &Door::lamp)
      .Field("parts", &Door::parts)
      .Field("objective", &Door::objective)
      .Field("objectives", &Door::objectives)
      .Field("weights", &Door::weights)
      .ReadOnly("partCount", &Door::partCount)
      .Op("Open", &Door::Open)
      .Op("CompleteObjective", &Door::CompleteObjective)
      .Op("SetLabel", &Door::SetLabel)
      .Op("Say", &Door::Say)
      .Op("SetMode", &Door::SetMode)
      .Op("Lock", &Door::Lock)
      .Op("Knock", &Door::Knock);
  r.Register<Shape>("Shape")
      .Field("center", &Shape::center)
      .ReadOnly("resets", &Shape::resets)
      .Op("Reset", &Shape::Reset);
  // Base makes Shape's fields and operations available on BoxShape, so only the field of its own
  // is added here.
  r.Register<BoxShape>("BoxShape").Base<Shape>().Field("size", &BoxShape::size);
  r.Register<Button>("Button")
      .Requires<Lamp>()
      .Field("onClick", &Button::onClick)
      .Field("onValueChanged", &Button::onValueChanged);
}

// Has members of the kinds that can be left unset (a reference, a list, a text) and a number,
// which cannot. RegisterTestTypes leaves it out; the test of required fields registers it in a
// registry of its own.
class Post : public Shape {
 public:
  float Volume() const override { return 0.0f; }
  Ref<SceneObject> frame;
  std::vector<Ref<SceneObject>> parts;
  std::string label;
  int code = 0;
};
// One step further down from Shape, for checking that required fields pass through more than one
// level.
class Pillar : public Post {
 public:
  Ref<Lamp> lamp;
};

// Sets up a scene with two objects: \"Frame\" carrying a Lamp and \"Gate\" carrying a Door. Rows
// in the tables refer to them by these names.
class RegistryTest : public ::testing::Test {
 protected:
  RegistryTest() {
    RegisterTestTypes(registry);
    door = NewDoor("Gate");
    frameLamp = frame->AddComponent<Lamp>();
    // Like the loader: ids are object names here.
    scene.resolveReference = [this](const Json& ref, std::string& error) -> Object* {
      const std::string id = ref["ref"];
      SceneObject* object = world.FindByName(id);
      if (!object) {
        error = "no object \"" + id + "\"";
        return nullptr;
      }
      // A reference without a component gives back the object itself; the registry then looks for
      // the component that the field needs.
      if (!ref.contains("component")) return object;
      if (Component* c = registry.FindComponent(*object, ref["component"].get<std::string>())) {
        return c;
      }
      error = "\"" + id + "\" has no " + ref["component"].get<std::string>();
      return nullptr;
    };
  }

  // The cast holds because the registry creates a Door under this name. Object names may repeat:
  // the tables below make a new \"Row\" for each case.
  Door* NewDoor(std::string name) {
    return static_cast<Door*>(registry.AddComponent(*world.CreateObject(std::move(name)), "Door"));
  }

  // Uses the context that can resolve references. Messages are added to `errors`, which is not
  // emptied here, so a test that compares the whole list clears it first.
  bool Set(Component& c, std::string_view field, const Json& value) {
    return registry.SetField(c, field, value, scene, errors);
  }
  // Turns a missing field into a text that no test expects as a value. This keeps it apart from a
  // field that exists and reads as null, such as an empty reference.
  Json Get(const Component& c, std::string_view field) {
    return registry.GetField(c, field).value_or(Json("<no such field>"));
  }

  ComponentRegistry registry;
  World world;
  // Initialised from `world`, which therefore has to be declared before it. These initialisers run
  // before the constructor's body, where the lamp is added.
  SceneObject* frame = world.CreateObject("Frame");
  Lamp* frameLamp = nullptr;
  Door* door = nullptr;
  FieldContext scene;
  // Left without hooks, so references and assets cannot be resolved through it.
  FieldContext noScene;
  std::vector<std::string> errors;
};

TEST_F(RegistryTest, ReadsEveryKindOfFieldAndWritesItBack) {
  struct Case {
    const char* field;
    Json in;
    Json out;  // null: same as in
    std::function<bool(const Door&)> holds;
  };
  // The first entry leaves out \"done\" and the second leaves out the index and the text. Reading
  // back gives complete records, with the defaults filled in.
  const Json objectivesIn =
      Json::parse(R"([{"index": 1, "text": "Reach the roof"}, {"done": true}])");
  const Json objectivesOut = Json::parse(
      R"([{"index": 1, "text": "Reach the roof", "done": false},
          {"index": 0, "text": "", "done": true}])");
  // Rows with an `out` of their own are those where reading gives another form than was written:
  // 4.0 is accepted for an int because it is whole and comes back as 4, a colour of three numbers
  // gets an alpha of 1, and a lamp given by its object comes back with the component named.
  const std::vector<Case> cases = {
      {"locked", true, {}, [](const Door& d) { return d.locked; }},
      {"code", -7, {}, [](const Door& d) { return d.code == -7; }},
      {"code", 4.0, 4, [](const Door& d) { return d.code == 4; }},
      {"speed", 2.5, {}, [](const Door& d) { return d.speed == 2.5f; }},
      {"speed", 3, 3.0, [](const Door& d) { return d.speed == 3.0f; }},
      {"label", "North gate", {}, [](const Door& d) { return d.label == "North gate"; }},
      {"handle", {0.5, -1}, {}, [](const Door& d) { return d.handle == glm::vec2(0.5f, -1); }},
      {"offset",
       {1, 2.5, -3},
       {},
       [](const Door& d) { return d.offset == glm::vec3(1, 2.5f, -3); }},
      {"plane", {0, 1, 0, -2}, {}, [](const Door& d) { return d.plane == glm::vec4(0, 1, 0, -2); }},
      {"tint",
       {1, 0.5, 0.25, 0.75},
       {},
       [](const Door& d) {
         // These fractions have exact float values, so comparing with == is sound.
         return d.tint == Color{1, 0.5f, 0.25f, 0.75f};
       }},
      {"tint", {0.5, 0, 0}, {0.5, 0, 0, 1}, [](const Door& d) { return d.tint.a == 1; }},
      {"tint",
       "#FF0000",
       {1, 0, 0, 1},
       [](const Door& d) {
         // FF is 255 of 255, which gives 1. With six digits there is no alpha, and it becomes 1.
         return d.tint == Color{1, 0, 0, 1};
       }},
      {"tint",
       "#ffffff00",
       {1, 1, 1, 0},
       [](const Door& d) {
         // The last two of eight digits are the alpha, so 00 gives 0. Small letters are read like
         // capital ones.
         return d.tint == Color{1, 1, 1, 0};
       }},
      {"mode", "Locked", {}, [](const Door& d) { return d.mode == DoorMode::Locked; }},
      {"objective",
       {{"index", 3}},
       {{"index", 3}, {"text", ""}, {"done", false}},
       [](const Door& d) { return d.objective.index == 3 && !d.objective.done; }},
      {"objectives", objectivesIn, objectivesOut,
       [](const Door& d) {
         return d.objectives.size() == 2 && d.objectives[0].text == "Reach the roof" &&
                d.objectives[1].done;
       }},
      {"weights", {0.5, 1, 2}, {}, [](const Door& d) { return d.weights[2] == 2.0f; }},
      {"frame", {{"ref", "Frame"}}, {}, [this](const Door& d) { return d.frame == frame; }},
      {"frame", nullptr, {}, [](const Door& d) { return d.frame == nullptr; }},
      // Without "component" a component reference takes the first one of its type.
      {"lamp",
       {{"ref", "Frame"}},
       {{"ref", "Frame"}, {"component", "Lamp"}},
       [this](const Door& d) { return d.lamp == frameLamp; }},
      {"lamp",
       {{"ref", "Frame"}, {"component", "Lamp"}},
       {},
       [this](const Door& d) { return d.lamp == frameLamp; }},
      {"parts",
       {{{"ref", "Frame"}}, nullptr},
       {},
       [this](const Door& d) { return d.parts.size() == 2 && d.parts[0] == frame && !d.parts[1]; }},
      {"enabled", false, {}, [](const Door& d) { return !d.enabled(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " = " + c.in.dump());
    // A new door for each row, so a value from an earlier row cannot make a check pass.
    Door* d = NewDoor("Row");
    d->frame = &d->gameObject();  // so that both writing and clearing a reference show
    errors.clear();
    EXPECT_TRUE(Set(*d, c.field, c.in));
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_TRUE(c.holds(*d));
    // A null `out` stands for \"the same as in\". The row that clears the frame fits this too,
    // because there the input itself is null.
    EXPECT_EQ(Get(*d, c.field), c.out.is_null() ? c.in : c.out);
  }
}

TEST_F(RegistryTest, EachBadInputGetsItsOwnClearError) {
  struct Case {
    const char* field;
    Json in;
    bool withScene;
    std::string error;
  };
  // The error is compared as a whole, including the path in front: objectives[2].index points to
  // the third entry's member. 3000000000 is refused since a 32-bit int ends at 2147483647. The
  // record with a good index and a bad \"done\" must not take over the index either.
  const std::vector<Case> cases = {
      {"code", "abc", true, R"(code: expected int, got string "abc")"},
      {"code", 4.5, true, "code: expected int, got number 4.5"},
      {"code", 3000000000u, true, "code: value 3000000000 is out of range for int"},
      {"code", -3000000000ll, true, "code: value -3000000000 is out of range for int"},
      {"speed", "fast", true, R"(speed: expected float, got string "fast")"},
      {"label", 12, true, "label: expected text, got number 12"},
      {"locked", 1, true, "locked: expected bool, got number 1"},
      {"offset", {1, 2}, true, "offset: expected vec3 ([x, y, z]), got array [1,2]"},
      {"tint", "#12", true,
       R"(tint: expected colour ([r, g, b, a], [r, g, b] or "#RRGGBB"), got string "#12")"},
      {"tint", "#GG0000", true,
       R"(tint: expected colour ([r, g, b, a], [r, g, b] or "#RRGGBB"), got string "#GG0000")"},
      {"mode", "Sideways", true,
       R"(mode: unknown DoorMode "Sideways"; valid names: Open, Closed, Locked)"},
      {"mode", 1, true, "mode: expected DoorMode (a name), got number 1"},
      {"objective",
       {{"indx", 1}},
       true,
       R"(objective: unknown member "indx" of GameObjective (did you mean index?); members: index, text, done)"},
      {"objectives", Json::parse(R"([{}, {}, {"index": "x"}])"), true,
       R"(objectives[2].index: expected int, got string "x")"},
      {"objective",
       {{"index", 5}, {"done", "yes"}},
       true,
       R"(objective.done: expected bool, got string "yes")"},
      {"weights", {1, 2}, true, "weights: expected 3 elements, got 2"},
      {"weights", {1, "x", 3}, true, R"(weights[1]: expected float, got string "x")"},
      {"frame", {{"ref", "Frame"}}, false, "frame: references need a scene"},
      {"frame", {{"ref", "Nowhere"}}, true, R"(frame: no object "Nowhere")"},
      {"frame", "Frame", true,
       R"(frame: expected reference to SceneObject ({"ref": id} or null), got string "Frame")"},
      {"lamp", {{"ref", "Gate"}}, true, R"(lamp: object "Gate" has no Lamp)"},
      {"parts", Json::parse(R"([null, {"ref": "Nowhere"}])"), true,
       R"(parts[1]: no object "Nowhere")"},
      {"colour", 1, true, R"(colour: Door has no field "colour")"},
      {"timesOpened", 3, true, "timesOpened: Door.timesOpened is read-only"},
      {"enabled", "yes", true, R"(enabled: expected bool, got string "yes")"},
  };
  // The fields get contents that differ from their defaults, so a failed write that clears or
  // partly replaces them is noticed.
  door->frame = frame;
  door->parts = {frame};
  door->objectives = {GameObjective{7, "keep", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " = " + c.in.dump());
    // For the unknown field both readings are nullopt, so the comparison below works for that row
    // as well.
    const std::optional<Json> before = registry.GetField(*door, c.field);
    errors.clear();
    // The row with `withScene` off uses a reference that would otherwise resolve, so the missing
    // context is the one thing wrong with it.
    EXPECT_FALSE(registry.SetField(*door, c.field, c.in, c.withScene ? scene : noScene, errors));
    EXPECT_EQ(errors, std::vector<std::string>{c.error});
    EXPECT_EQ(registry.GetField(*door, c.field), before) << "a failed write leaves the field alone";
  }
}

TEST_F(RegistryTest, ReportsEveryProblemAtOnceWithItsPlace) {
  // Holds one good field and six problems: a wrong type in \"speed\", an unknown field, and four
  // inside the list, two of them in the same entry.
  const Json fields = Json::parse(R"({
    "code": 12,
    "speed": "fast",
    "objectives": [{"index": "one", "done": 1}, {"index": 2, "txt": "b"}, {"index": 3.5}],
    "wings": 2
  })");
  std::vector<FieldError> found;
  EXPECT_FALSE(registry.SetFields(*door, fields, scene, found));

  std::vector<std::string> places;
  for (const FieldError& e : found) places.push_back(e.path);
  // The order is that of the sorted keys, not of the text: \"done\" comes before \"index\" and
  // \"objectives\" before \"speed\". For the unknown member \"txt\" the path ends at its record,
  // objectives[1].
  EXPECT_EQ(places,
            (std::vector<std::string>{"objectives[0].done", "objectives[0].index", "objectives[1]",
                                      "objectives[2].index", "speed", "wings"}));
  EXPECT_EQ(door->code, 12) << "good fields are written even when others fail";
  // A list is written whole or not at all, so faulty entries do not leave it half filled.
  EXPECT_TRUE(door->objectives.empty());
}

TEST_F(RegistryTest, TypeInfoDescribesFieldsAndOperationsForDocs) {
  const TypeInfo* info = registry.Find("Door");
  ASSERT_NE(info, nullptr);
  // Looking up by name, by C++ type and by a live component leads to the same TypeInfo, so the
  // pointers can be compared.
  EXPECT_EQ(info, registry.Find(typeid(Door)));
  EXPECT_EQ(info, registry.Find(*door));
  EXPECT_EQ(registry.TypeName(*door), "Door");

  std::vector<std::string> names;
  for (const FieldInfo& f : info->fields) names.push_back(f.name);
  EXPECT_EQ(names, (std::vector<std::string>{"locked", "code", "speed", "label", "handle", "offset",
                                             "plane", "tint", "mode", "frame", "lamp", "parts",
                                             "objective", "objectives", "weights", "timesOpened",
                                             "partCount"}))
      << "designer fields in order, then the run-time ones";

  struct Case {
    const char* field;
    FieldKind kind;
    const char* description;
  };
  // The description is the wording used in messages and for readers: an enum and a record go by
  // their registered names, and partCount is named after the exact width of its size_t while its
  // kind is plainly Int.
  for (const Case& c : std::vector<Case>{
           {"tint", FieldKind::Colour, "colour"},
           {"mode", FieldKind::Enum, "DoorMode"},
           {"lamp", FieldKind::Reference, "reference to Lamp"},
           {"objectives", FieldKind::List, "list of GameObjective"},
           {"weights", FieldKind::Array, "array of 3 float"},
           {"partCount", FieldKind::Int, "uint64"},
       }) {
    const FieldInfo* f = info->FindField(c.field);
    ASSERT_NE(f, nullptr) << c.field;
    EXPECT_EQ(f->kind, c.kind) << c.field;
    EXPECT_EQ(f->typeDescription(), c.description) << c.field;
  }
  EXPECT_TRUE(info->FindField("partCount")->readOnly);
  EXPECT_FALSE(info->FindOperation("Open")->takesArg);
  EXPECT_EQ(info->FindOperation("SetMode")->argKind, FieldKind::Enum);
  // Say takes a string_view and SetLabel a string; for the registry a string_view counts as text.
  EXPECT_EQ(info->FindOperation("Say")->argKind, FieldKind::Text);
}

TEST_F(RegistryTest, ReadsRunTimeStateAndTheEnabledFlag) {
  door->Open();
  // The same object twice: entries are counted as they stand, and duplicates are not merged.
  door->parts = {frame, frame};
  EXPECT_EQ(Get(*door, "timesOpened"), 1);
  EXPECT_EQ(Get(*door, "partCount"), 2);
  // RegisterTestTypes adds no field of this name to Door. The flag belongs to the component itself
  // and can be reached on it all the same.
  EXPECT_EQ(Get(*door, "enabled"), true);
  door->SetEnabled(false);
  EXPECT_EQ(Get(*door, "enabled"), false);
  // A name that does not exist gives no value at all, which is different from a JSON null.
  EXPECT_EQ(registry.GetField(*door, "nothing"), std::nullopt);
}

TEST_F(RegistryTest, CallsOperationsByName) {
  struct Case {
    const char* op;
    std::optional<Json> arg;
    std::string error;  // empty: the call works
    std::function<bool(const Door&)> holds;
  };
  // An argument of JSON null counts as none, so Open accepts it, while 3 is refused. Each row also
  // checks the door: a refused call must not have run the operation, so CompleteObjective with
  // \"two\" leaves \"done\" false.
  const std::vector<Case> cases = {
      {"Open", std::nullopt, "", [](const Door& d) { return d.timesOpened == 1; }},
      {"Open", Json(nullptr), "", [](const Door& d) { return d.timesOpened == 1; }},
      {"Open", 3, "Door.Open takes no argument, got number 3",
       [](const Door& d) { return d.timesOpened == 0; }},
      {"Knock", std::nullopt, "", [](const Door& d) { return d.timesOpened == 1; }},
      {"CompleteObjective", 2, "",
       [](const Door& d) { return d.objective.index == 2 && d.objective.done; }},
      {"CompleteObjective", std::nullopt, "Door.CompleteObjective needs an argument (int)",
       [](const Door& d) { return !d.objective.done; }},
      {"CompleteObjective", "two", R"(Door.CompleteObjective: expected int, got string "two")",
       [](const Door& d) { return !d.objective.done; }},
      {"SetLabel", "Vault", "", [](const Door& d) { return d.label == "Vault"; }},
      {"Say", "hello", "", [](const Door& d) { return d.lastSaid == "hello"; }},
      {"Lock", true, "", [](const Door& d) { return d.locked; }},
      {"SetMode", "Open", "", [](const Door& d) { return d.mode == DoorMode::Open; }},
      {"SetMode", "Ajar",
       R"(Door.SetMode: unknown DoorMode "Ajar"; valid names: Open, Closed, Locked)",
       [](const Door& d) { return d.mode == DoorMode::Closed; }},
      {"Fly", std::nullopt, R"(Door has no operation "Fly")", [](const Door&) { return true; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.op) + (c.arg ? " " + c.arg->dump() : ""));
    Door* d = NewDoor("Row");
    std::string error;
    // A missing argument is passed as a null pointer, and Json(nullptr) as a pointer to a null
    // value. The two take different ways in but must have the same effect.
    EXPECT_EQ(registry.Call(*d, c.op, c.arg ? &*c.arg : nullptr, &error), c.error.empty());
    EXPECT_EQ(error, c.error);
    EXPECT_TRUE(c.holds(*d));
  }
}

TEST_F(RegistryTest, DelayedCallsByNameGoThroughTheRegistry) {
  // Connects the world's delayed calls to this registry, so that Invoke can find an operation by
  // its registered name.
  registry.InstallDispatcher(world);
  door->Invoke("Open", 0.5f);
  // 29 steps of 1/60 s are about 0.483 s, still short of the 0.5 s asked for; the next step
  // reaches it.
  for (int i = 0; i < 29; ++i) world.Step();
  EXPECT_EQ(door->timesOpened, 0);
  world.Step();
  EXPECT_EQ(door->timesOpened, 1) << "due after 0.5 s of game time, 30 frames of 1/60 s";

  LogCapture log;
  door->Invoke("Fly", 0.0f);
  // The operation exists but needs an argument, which a delayed call by name does not carry.
  door->Invoke("CompleteObjective", 0.0f);
  world.Step();
  world.Step();
  EXPECT_TRUE(log.Contains(LogLevel::Error, "no operation named 'Fly'"));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "Door.CompleteObjective needs an argument"));
  // A call that fails for want of an argument must not be logged as an unknown operation too.
  EXPECT_FALSE(log.Contains("no operation named 'CompleteObjective'"));
}

TEST_F(RegistryTest, ReferencesReadNullOnceTheirTargetIsDestroyed) {
  SceneObject* rail = world.CreateObject("Rail");
  ASSERT_TRUE(Set(*door, "frame", {{"ref", "Frame"}}));
  // The lamp sits on Frame, so destroying that object has to empty this reference as well, though
  // it points to the component.
  ASSERT_TRUE(Set(*door, "lamp", {{"ref", "Frame"}}));
  ASSERT_TRUE(Set(*door, "parts", {{{"ref", "Rail"}}, {{"ref", "Frame"}}}));
  EXPECT_EQ(Get(*door, "frame"), Json({{"ref", "Frame"}}));

  world.DestroyImmediate(frame);
  EXPECT_EQ(Get(*door, "frame"), nullptr);
  EXPECT_EQ(Get(*door, "lamp"), nullptr);
  // The dead entry keeps its place in the list and reads as null, so the positions of the others
  // do not shift.
  EXPECT_EQ(Get(*door, "parts"), Json({{{"ref", rail->name()}}, nullptr}));
}

TEST_F(RegistryTest, DerivedTypesInheritBaseFieldsAndOperations) {
  SceneObject* crate = world.CreateObject("Crate");
  std::string error;
  // The type is known but has a pure virtual method, so creating it gives null and a reason
  // instead of a component.
  EXPECT_EQ(registry.AddComponent(*crate, "Shape", &error), nullptr);
  EXPECT_EQ(error, "Shape cannot be created: it is abstract");

  auto* box = static_cast<BoxShape*>(registry.AddComponent(*crate, "BoxShape", &error));
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(Set(*box, "center", {1, 2, 3}));
  EXPECT_TRUE(Set(*box, "size", {2, 2, 2}));
  EXPECT_EQ(box->center, glm::vec3(1, 2, 3));
  EXPECT_EQ(box->Volume(), 8.0f);
  // Reset was registered on Shape and is found through the base.
  EXPECT_TRUE(registry.Call(*box, "Reset", nullptr));
  EXPECT_EQ(Get(*box, "resets"), 1);
  EXPECT_EQ(box->center, glm::vec3(0));

  const TypeInfo* info = registry.Find("BoxShape");
  EXPECT_EQ(info->base, registry.Find("Shape"));
  std::vector<std::string> names;
  for (const FieldInfo& f : info->fields) names.push_back(f.name);
  // Shape's writable field comes first, then the type's own, and the read-only ones follow at the
  // end, which is why the inherited \"resets\" stands after \"size\".
  EXPECT_EQ(names, (std::vector<std::string>{"center", "size", "resets"}));
  EXPECT_EQ(registry.FindComponent(*crate, "Shape"), box) << "a BoxShape is a Shape";
}

// Required fields: what counts as unset for each kind, a base's required fields carried over,
// and marks that cannot work refused at registration.
TEST_F(RegistryTest, RequiredFieldsListWhatAComponentLeavesUnset) {
  // A registry apart from the fixture's, so Post can be registered here without touching the types
  // the other tests share.
  ComponentRegistry r;
  r.Register<Shape>("Shape").Field("center", &Shape::center);
  LogCapture log;
  // Required applies to the field added just before it, so the order of the chain decides what is
  // marked. The optional text is kept as the reason and shown in the report.
  r.Register<Post>("Post")
      .Base<Shape>()
      .Field("frame", &Post::frame)
      .Required("nothing is framed")
      .Field("parts", &Post::parts)
      .Required()
      .Field("label", &Post::label)
      .Required()
      .Field("code", &Post::code)
      .Required()  // a number is always set: refused
      .Op("Reset", &Shape::Reset)
      .Required();  // follows no field: refused
  // A refused mark is logged, and the field itself stays without it: \"code\" is missing from the
  // list expected below.
  EXPECT_TRUE(log.Contains(LogLevel::Error, "Post.code is always set"));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "Post: Required() follows no designer field"));

  // Reduces the result to names, in the order in which the fields are reported.
  auto names = [&r](const Component& c) {
    std::vector<std::string> out;
    for (const RequiredField* f : r.MissingRequiredFields(c)) out.push_back(f->name);
    return out;
  };
  auto* post = static_cast<Post*>(r.AddComponent(*world.CreateObject("Post"), "Post"));
  ASSERT_NE(post, nullptr);
  EXPECT_EQ(names(*post), (std::vector<std::string>{"frame", "parts", "label"}));
  // Fills in the three fields one after another. What counts is being set: the list has one entry,
  // and that entry is an empty reference.
  post->frame = frame;
  post->parts.emplace_back();  // a list with an empty entry is still a list
  post->label = "North";
  EXPECT_TRUE(names(*post).empty());
  world.DestroyImmediate(frame);
  EXPECT_EQ(names(*post), (std::vector<std::string>{"frame"})) << "a destroyed target is unset";

  std::vector<ContentError> report;
  // The caller supplies the file and the place of the component's fields, and the field's name is
  // added to that path. The reason given to Required comes last in the message.
  r.CheckRequiredFields(*post, "scenes/Yard.json", "objects[3].components[0].fields", report);
  ASSERT_EQ(report.size(), 1u);
  EXPECT_EQ(report[0].ToString(),
            "scenes/Yard.json: objects[3].components[0].fields.frame: required field \"frame\" "
            "is not set; nothing is framed");
  EXPECT_TRUE(r.MissingRequiredFields(*frameLamp).empty()) << "an unregistered type has none";

  r.Register<Pillar>("Pillar").Base<Post>().Field("lamp", &Pillar::lamp).Required();
  auto* pillar = static_cast<Pillar*>(r.AddComponent(*world.CreateObject("Pillar"), "Pillar"));
  // The inherited fields come first, in the order Post marked them, followed by the one of Pillar
  // itself.
  EXPECT_EQ(names(*pillar), (std::vector<std::string>{"frame", "parts", "label", "lamp"}));
}

TEST_F(RegistryTest, RefusesDuplicateRegistrationsAndKeepsTheFirst) {
  LogCapture log;
  // The name is taken, so this is refused. The chained Field call is still possible but reaches
  // nothing: \"Door\" gets no field \"on\".
  registry.Register<Lamp>("Door").Field("on", &Lamp::on);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "\"Door\" is already registered"));
  EXPECT_EQ(registry.Find("Door")->type, std::type_index(typeid(Door)));
  EXPECT_EQ(registry.Find("Door")->FindField("on"), nullptr);

  // The other way round: a new name for a C++ type that is already known. One type has one name,
  // so \"Gate\" is not added.
  registry.Register<Door>("Gate");
  EXPECT_TRUE(log.Contains(LogLevel::Error, "already registered as \"Door\""));
  EXPECT_EQ(registry.Find("Gate"), nullptr);

  // Enums and records share their names, so an enum cannot take that of a record.
  registry.RegisterEnum<DoorMode>("GameObjective", {{"Open", DoorMode::Open}});
  EXPECT_EQ(registry.FindEnum("GameObjective"), nullptr);
  EXPECT_NE(registry.FindRecord("GameObjective"), nullptr);

  ComponentRegistry other;
  // The second \"on\" points to a float. That the kept field is still a Bool shows that the first
  // one won. \"enabled\" is refused because each component has that flag already.
  other.Register<Lamp>("Lamp")
      .Field("on", &Lamp::on)
      .Field("on", &Lamp::brightness)
      .Field("enabled", &Lamp::on);
  ASSERT_EQ(other.Find("Lamp")->fields.size(), 1u);
  EXPECT_EQ(other.Find("Lamp")->fields[0].kind, FieldKind::Bool);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "Lamp already has a field \"on\""));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "\"enabled\" is every component's own flag"));

  std::string error;
  EXPECT_EQ(registry.AddComponent(*frame, "Portal", &error), nullptr);
  // An unknown name gets another message than an abstract type, though both give null.
  EXPECT_EQ(error, "unknown component type \"Portal\"");
}

// A stand-in for an asset type a later library brings, with its own traits.
struct FakeClip {
  std::shared_ptr<const std::string> samples;
  std::string path;
};

// Its one field has a type the registry knows solely through the FieldTraits specialisation below.
class Speaker : public Component {
 public:
  FakeClip clip;
};

}  // namespace

// A specialisation has to stand in the namespace of its template and before its first use, so the
// unnamed namespace is closed here and opened again after it.
template <>
struct FieldTraits<FakeClip> {
  static constexpr FieldKind kind = FieldKind::Asset;
  static std::string Describe() { return "clip"; }
  // `out` is assigned just in the two branches that succeed, so a failed read leaves the clip that
  // was there. A null is valid and clears it.
  static bool FromJson(FakeClip& out, const Json& in, const FieldContext& ctx, std::string& error) {
    if (in.is_null()) {
      out = {};
      return true;
    }
    auto asset = ResolveAsset(in, "clip", ctx, error);
    if (!asset) return false;
    // The hook hands out an untyped pointer, so the cast is right just when it made a std::string.
    // The path is kept beside the data because the data alone could not be written back as JSON.
    out = {std::static_pointer_cast<const std::string>(asset), in["clip"].get<std::string>()};
    return true;
  }
  static Json ToJson(const FakeClip& value) {
    // Whether there is a clip is decided by the samples and not by the path.
    return value.samples ? Json{{"clip", value.path}} : Json(nullptr);
  }
};

namespace {

TEST_F(RegistryTest, AssetFieldsGoThroughTheLoadersHook) {
  registry.Register<Speaker>("Speaker").Field("clip", &Speaker::clip);
  auto* speaker = static_cast<Speaker*>(registry.AddComponent(*frame, "Speaker"));
  // Plays the loader: `kind` is the name of the member that holds the path, here \"clip\". The
  // text it returns contains the path, so a test can see which asset was asked for.
  scene.resolveAsset = [](const Json& in, std::string_view kind,
                          std::string& error) -> std::shared_ptr<void> {
    const std::string path = in[std::string(kind)];
    if (path == "missing.ogg") {
      error = "no file content/missing.ogg";
      return nullptr;
    }
    return std::make_shared<std::string>("pcm:" + path);
  };

  EXPECT_TRUE(Set(*speaker, "clip", {{"clip", "shot.ogg"}}));
  ASSERT_NE(speaker->clip.samples, nullptr);
  EXPECT_EQ(*speaker->clip.samples, "pcm:shot.ogg");
  EXPECT_EQ(Get(*speaker, "clip"), Json({{"clip", "shot.ogg"}}));
  EXPECT_EQ(registry.Find("Speaker")->fields[0].kind, FieldKind::Asset);

  // Cleared once for the three failures that follow, so their messages gather in the order of the
  // calls: one from the hook, one about the shape of the JSON and one for the context without a
  // hook.
  errors.clear();
  EXPECT_FALSE(Set(*speaker, "clip", {{"clip", "missing.ogg"}}));
  EXPECT_FALSE(Set(*speaker, "clip", {{"picture", "scope.png"}}));
  EXPECT_FALSE(registry.SetField(*speaker, "clip", {{"clip", "a.ogg"}}, noScene, errors));
  EXPECT_EQ(errors,
            (std::vector<std::string>{
                "clip: no file content/missing.ogg",
                R"(clip: expected clip ({"clip": path}), got object {"picture":"scope.png"})",
                "clip: assets need a loader"}));
  // Still the clip from the first, successful write.
  EXPECT_EQ(*speaker->clip.samples, "pcm:shot.ogg");
}

// Adds a Lamp to the Gate and a Button on an object of its own. The Gate then has two components
// with different operations, which the bindings need to choose between.
class EventTest : public RegistryTest {
 protected:
  EventTest() {
    gateLamp = door->gameObject().AddComponent<Lamp>();
    button = static_cast<Button*>(registry.AddComponent(*world.CreateObject("Button"), "Button"));
  }
  // Reads bindings from JSON as a scene would. A failed ASSERT leaves this function but not the
  // test that called it; that goes on with the failure recorded.
  void Bind(std::string_view field, const char* json) {
    errors.clear();
    ASSERT_TRUE(Set(*button, field, Json::parse(json))) << errors.front();
  }

  Lamp* gateLamp = nullptr;
  Button* button = nullptr;
};

TEST_F(EventTest, RunsSceneBindingsThenCodeListeners) {
  std::vector<std::string> heard;
  // Added before the scene data is read: reading it must not drop listeners.
  button->onClick.AddListener([&] {
    // Looks at what both bindings do, at the moment the listener runs, so a listener called too
    // early is noticed.
    heard.push_back(gateLamp->on && door->objective.done ? "listener after bindings" : "too early");
  });
  const char* bindings = R"([
    {"target": "Gate", "method": "Toggle"},
    {"target": "Gate", "component": "Door", "method": "CompleteObjective", "arg": 2}
  ])";
  Bind("onClick", bindings);

  button->onClick.Invoke();
  EXPECT_TRUE(gateLamp->on) << "without a component, the first one with the operation";
  EXPECT_EQ(door->objective.index, 2);
  EXPECT_EQ(heard, std::vector<std::string>{"listener after bindings"});
  // The bindings can be written back as they were read, with the component still left out in the
  // first.
  EXPECT_EQ(Get(*button, "onClick"), Json::parse(bindings));

  button->onClick.RemoveAllListeners();
  button->onClick.Invoke();
  // The second Invoke toggles the lamp again, from on to off. Had the binding been removed, it
  // would have stayed on.
  EXPECT_FALSE(gateLamp->on) << "scene bindings outlive RemoveAllListeners";
  EXPECT_EQ(heard.size(), 1u);
}

TEST_F(EventTest, SkipsAndLogsADestroyedTarget) {
  SceneObject* lampObject = world.CreateObject("Lamp");
  lampObject->AddComponent<Lamp>();
  // Bound while the lamp object still exists, since a target that cannot be found is an error when
  // the JSON is read.
  Bind("onClick",
       R"([{"target": "Lamp", "method": "Toggle"}, {"target": "Gate", "method": "Open"}])");
  world.DestroyImmediate(lampObject);

  LogCapture log;
  button->onClick.Invoke();
  // The message still names the target although the object is gone.
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "\"Lamp\" Toggle skipped: its target was destroyed"));
  EXPECT_EQ(door->timesOpened, 1) << "the other bindings still run";
}

TEST_F(EventTest, ListenersMayAddAndRemoveListenersDuringInvoke) {
  ActionEvent& click = button->onClick;
  std::vector<std::string> heard;
  // The listeners capture these ids by reference, because an id is known only after AddListener
  // has returned, when the lambda already exists.
  ActionEvent::ListenerId self = 0;
  ActionEvent::ListenerId victim = 0;
  self = click.AddListener([&] {
    heard.push_back("once");
    click.RemoveListener(self);
  });
  click.AddListener([&] {
    heard.push_back("remover");
    click.RemoveListener(victim);
  });
  victim = click.AddListener([&] { heard.push_back("victim"); });
  click.AddListener([&] {
    heard.push_back("adder");
    click.AddListener([&] { heard.push_back("added"); });
  });

  click.Invoke();
  // \"once\" removes itself while it runs, \"victim\" is removed before its turn and must be
  // skipped, and the listener added by \"adder\" has to wait for the next call.
  EXPECT_EQ(heard, (std::vector<std::string>{"once", "remover", "adder"}));
  heard.clear();
  click.Invoke();
  // Removing the victim a second time does no harm. \"adder\" has now added another listener, but
  // just the one from the first round is heard.
  EXPECT_EQ(heard, (std::vector<std::string>{"remover", "adder", "added"}));
}

TEST_F(EventTest, ListenerMayDestroyTheEventItIsCalledFrom) {
  auto owner = std::make_unique<ActionEvent>();
  int later = 0;
  // Destroys the event while its own Invoke is still running, so Invoke cannot go back to the
  // event's members after a listener returns without first finding out whether it still exists.
  owner->AddListener([&] { owner.reset(); });
  owner->AddListener([&] { ++later; });
  owner->Invoke();
  EXPECT_EQ(owner, nullptr);
  EXPECT_EQ(later, 0) << "a destroyed event calls no more listeners";
}

// A component listening to another object's button: its listener goes with it, whichever way
// it is destroyed, while listeners without an owner and those of live owners stay.
TEST_F(EventTest, OwnedListenersGoWithTheirOwner) {
  for (const bool immediate : {true, false}) {
    SCOPED_TRACE(immediate ? "destroyed at once" : "destroyed at the end of the frame");
    ActionEvent& click = button->onClick;
    // The button is shared by both rounds, so what the first one added is removed before the
    // second begins.
    click.RemoveAllListeners();
    std::vector<std::string> heard;
    auto* listener = world.CreateObject("Listener")->AddComponent<Lamp>();
    // The listener reads its owner, so calling it after the owner's end would use a destroyed
    // component.
    click.AddListener(*listener, [&heard, listener] {
      heard.push_back(listener->on ? "lit listener" : "listener");
    });
    click.AddListener(*gateLamp, [&heard] { heard.push_back("gate"); });
    click.AddListener([&heard] { heard.push_back("unowned"); });
    // Taken while the owner is alive, so the copy holds the owned listener too and has to drop it
    // on its own.
    ActionEvent copy = click;
    if (immediate) {
      world.DestroyImmediate(&listener->gameObject());
    } else {
      // Destroy takes effect at the end of the frame, so a step has to pass before the checks.
      world.Destroy(&listener->gameObject());
      world.Step();
    }
    EXPECT_EQ(click.listenerCount(), 2u);
    click.Invoke();
    copy.Invoke();
    // The first two come from the event and the last two from the copy.
    EXPECT_EQ(heard, (std::vector<std::string>{"gate", "unowned", "gate", "unowned"}));
    // A copy made after the owner's end does not bring the listener back.
    EXPECT_EQ(ActionEvent(click).listenerCount(), 2u);
  }
}

// An owner destroyed by an earlier listener of the same call is not called either.
TEST_F(EventTest, OwnerDestroyedDuringInvokeIsSkipped) {
  auto* listener = world.CreateObject("Listener")->AddComponent<Lamp>();
  int calls = 0;
  button->onClick.AddListener([&] { world.DestroyImmediate(&listener->gameObject()); });
  // Added after the listener that destroys its owner, so the owner ends while this one is still
  // waiting for its turn.
  button->onClick.AddListener(*listener, [&calls] { ++calls; });
  button->onClick.Invoke();
  button->onClick.Invoke();
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(button->onClick.listenerCount(), 1u);
}

// What tools that build objects from the registry use: the siblings a type declares, and event
// fields fired as their widget would (a value event with its type's default).
TEST_F(EventTest, RegistryFiresEventFieldsAndKnowsRequiredSiblings) {
  const TypeInfo* type = registry.Find("Button");
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(type->requiredSiblings, std::vector<std::type_index>{typeid(Lamp)});
  EXPECT_TRUE(registry.Find("Lamp")->requiredSiblings.empty());
  // A field that is not an event has no `fire`, so a tool can tell the two apart by testing it.
  EXPECT_EQ(registry.Find("Lamp")->FindField("on")->fire, nullptr);

  int clicks = 0;
  std::vector<float> values;
  button->onClick.AddListener([&clicks] { ++clicks; });
  button->onValueChanged.AddListener([&values](float v) { values.push_back(v); });
  button->onValueChanged.Invoke(0.5f);
  // `fire` is given the component that owns the field; the field's type is already known to it.
  type->FindField("onClick")->fire(button);
  type->FindField("onValueChanged")->fire(button);
  EXPECT_EQ(clicks, 1);
  // 0.5 comes from the direct Invoke and 0 from `fire`, which passes a float's default.
  EXPECT_EQ(values, (std::vector<float>{0.5f, 0.0f}));
}

TEST_F(EventTest, ValueEventsPassTheirValue) {
  // Three ways to treat the event's value: SetBrightness without \"arg\" receives it, a stored
  // \"arg\" replaces it, and Open takes no argument, so it is left out.
  Bind("onValueChanged", R"([
    {"target": "Frame", "method": "SetBrightness"},
    {"target": "Gate", "component": "Lamp", "method": "SetBrightness", "arg": 0.25},
    {"target": "Gate", "method": "Open"}
  ])");
  std::vector<float> heard;
  button->onValueChanged.AddListener([&](float value) { heard.push_back(value); });

  button->onValueChanged.Invoke(0.75f);
  EXPECT_EQ(frameLamp->brightness, 0.75f);
  EXPECT_EQ(gateLamp->brightness, 0.25f) << "a stored arg wins over the event's value";
  EXPECT_EQ(door->timesOpened, 1) << "an operation taking nothing gets nothing";
  EXPECT_EQ(heard, std::vector<float>{0.75f});
}

TEST_F(EventTest, BadBindingsAreReportedWhenTheSceneIsRead) {
  struct Case {
    const char* json;
    bool withScene;
    std::string error;
  };
  // The path in front of each message goes as deep as the fault can be placed: the whole field
  // when it is not a list, the entry when a member is missing or unknown, and the member itself
  // when its value is wrong.
  const std::vector<Case> cases = {
      {R"({"target": "Gate", "method": "Open"})", true,
       R"(onClick: expected a list of calls ([{"target": id, "method": name}]), got object {"method":"Open","target":"Gate"})"},
      {R"([{"target": "Gate"}])", true, R"(onClick[0]: missing "method")"},
      {R"([{"target": "Gate", "method": "Open", "delay": 1}])", true,
       R"(onClick[0]: unknown member "delay"; members: target, component, method, arg)"},
      {R"([{"target": "Gate", "component": "Portal", "method": "Open"}])", true,
       R"(onClick[0].component: unknown component type "Portal")"},
      {R"([{"target": "Gate", "component": "Door", "method": "Explode"}])", true,
       R"(onClick[0].method: Door has no operation "Explode")"},
      {R"([{"target": "Gate", "component": "Door", "method": "Open", "arg": 1}])", true,
       R"(onClick[0].arg: Door.Open takes no argument)"},
      {R"([{"target": "Gate", "component": "Door", "method": "CompleteObjective"}])", true,
       R"(onClick[0]: Door.CompleteObjective needs an "arg" (int))"},
      {R"([{"target": "Nowhere", "method": "Open"}])", true,
       R"(onClick[0].target: no object "Nowhere")"},
      {R"([{"target": "Gate", "method": "Open"}])", false,
       R"(onClick[0].target: references need a scene)"},
  };
  // Gives the field one good binding first, so a refused write that emptied the list would show.
  Bind("onClick", R"([{"target": "Gate", "method": "Open"}])");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    errors.clear();
    EXPECT_FALSE(registry.SetField(*button, "onClick", Json::parse(c.json),
                                   c.withScene ? scene : noScene, errors));
    EXPECT_EQ(errors, std::vector<std::string>{c.error});
    EXPECT_EQ(button->onClick.bindings().size(), 1u) << "the bindings read before stay";
  }
}

}  // namespace
}  // namespace lw
