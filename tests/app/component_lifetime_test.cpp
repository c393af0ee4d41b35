// Every component type the game registers, built on an object with the components it requires and
// with its references pointing at another object, then torn down piece by piece while frames run
// and every event in the world fires. Run under AddressSanitizer, this finds a component that
// keeps reading a sibling, a referenced object or itself (through a listener) after it is gone.

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "app/registration.h"
#include "platform/core/world.h"
#include "platform/data/registry.h"
#include "platform/data/scene_loader.h"
#include "platform/prefs/preference_store.h"

namespace lw {
namespace {

// The static's initializer runs once, on the first call, so repeated calls do not register the
// types again. AllCases calls this before any test body runs, which is too early for a fixture to
// do the filling.
const ComponentRegistry& GameRegistry() {
  static const bool filled = [] {
    RegisterAllComponents(ComponentRegistry::Global());
    return true;
  }();
  (void)filled;
  return ComponentRegistry::Global();
}

// Gives null for a type that was never registered; RequiredClosure skips those.
const TypeInfo* TypeOf(std::type_index type) {
  for (const TypeInfo* t : GameRegistry().types()) {
    if (t->type == type) return t;
  }
  return nullptr;
}

// The first registered type that can be made and is `type` or derives from it.
const TypeInfo* ConcreteOf(const TypeInfo& type) {
  if (type.factory) return &type;
  for (const TypeInfo* t : GameRegistry().types()) {
    if (!t->factory) continue;
    // The instance exists only to answer IsInstance and is freed at the end of each turn; it is
    // never put on an object.
    const std::unique_ptr<Component> probe = t->factory();
    if (type.IsInstance(*probe)) return t;
  }
  return nullptr;
}

constexpr std::string_view kReferenceTo = "reference to ";
constexpr std::string_view kListOf = "list of ";

// Peels the description layer by layer: "list of reference to BoxCollider" loses "list of " and
// then matches the reference prefix. Records are searched field by field. Depths 0 to 4 are
// examined, so a record that contains itself cannot recurse forever.
bool HasReference(std::string_view description, int depth = 0) {
  if (depth > 4) return false;
  if (description.starts_with(kReferenceTo)) return true;
  if (description.starts_with(kListOf)) {
    return HasReference(description.substr(kListOf.size()), depth + 1);
  }
  if (const RecordInfo* record = GameRegistry().FindRecord(description)) {
    return std::any_of(record->fields.begin(), record->fields.end(), [&](const FieldInfo& f) {
      return !f.readOnly && HasReference(f.typeDescription(), depth + 1);
    });
  }
  return false;
}

// Collects what the type requires, directly or through others, each once. If A requires B and B
// requires C, the result for A is B, C, which AddWithSiblings reverses to add C, B and then A. The
// lookup in the result also ends the loop when two types require each other.
std::vector<const TypeInfo*> RequiredClosure(const TypeInfo& type) {
  std::vector<const TypeInfo*> out;
  std::vector<const TypeInfo*> stack{&type};
  while (!stack.empty()) {
    const TypeInfo* t = stack.back();
    stack.pop_back();
    for (std::type_index needed : t->requiredSiblings) {
      const TypeInfo* n = TypeOf(needed);
      if (n && std::find(out.begin(), out.end(), n) == out.end()) {
        out.push_back(n);
        stack.push_back(n);
      }
    }
  }
  return out;
}

// The values index kShapeNames and the texts in PrintTo, so all three must keep the same order.
enum class Shape { DestroyComponent, DestroySiblings, DestroyObject, DestroyReferenced };

struct Case {
  std::string type;
  Shape shape;
};

constexpr const char* kShapeNames[] = {"Component", "Siblings", "Object", "Referenced"};

// GoogleTest finds this by argument-dependent lookup and uses it to describe the parameter of a
// failing case.
void PrintTo(const Case& c, std::ostream* out) {
  static constexpr const char* kActs[] = {"the component", "its siblings", "its object",
                                          "what it references"};
  *out << c.type << ", destroying " << kActs[static_cast<int>(c.shape)];
}

// Gives each type that can be made two to four cases. The sibling and reference shapes are added
// only where there is something to destroy: a required component, or a writable field that holds a
// reference.
std::vector<Case> AllCases() {
  std::vector<Case> cases;
  for (const TypeInfo* t : GameRegistry().types()) {
    if (!t->factory) continue;
    cases.push_back({t->name, Shape::DestroyComponent});
    cases.push_back({t->name, Shape::DestroyObject});
    if (!RequiredClosure(*t).empty()) cases.push_back({t->name, Shape::DestroySiblings});
    if (std::any_of(t->fields.begin(), t->fields.end(), [](const FieldInfo& f) {
          return !f.readOnly && HasReference(f.typeDescription());
        })) {
      cases.push_back({t->name, Shape::DestroyReferenced});
    }
  }
  return cases;
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  std::string name = info.param.type + "_" + kShapeNames[static_cast<int>(info.param.shape)];
  // GoogleTest accepts only letters, digits and underscores in these names, so a type "A::B"
  // destroyed with its object would become "A__B_Object".
  std::replace_if(
      name.begin(), name.end(), [](char c) { return !std::isalnum(c) && c != '_'; }, '_');
  return name;
}

class ComponentLifetime : public ::testing::TestWithParam<Case> {
 protected:
  ComponentLifetime() {
    world.scenes().SetBuildList({"Main"});
    world.scenes().LoadSceneNow("Main");
    world.AddService(std::shared_ptr<PreferenceStore>(PreferenceStore::OpenInMemory()));
    GameRegistry().InstallDispatcher(world);
    world.MakeCurrent();
    loader = ContentLoader::Create(LW_SOURCE_CONTENT_DIR, GameRegistry());
    Resources::SetLoader(loader);
  }
  ~ComponentLifetime() override {
    // The world shuts down while the loader is still installed, so components can still reach it
    // during their teardown.
    world.Shutdown();
    Resources::SetLoader(nullptr);
  }

  // Adds `type` after the components it requires (those not on the object yet).
  Component* AddWithSiblings(SceneObject& object, const TypeInfo& type) {
    std::vector<const TypeInfo*> needed = RequiredClosure(type);
    std::reverse(needed.begin(), needed.end());  // what the others need goes first
    for (const TypeInfo* n : needed) {
      if (!GameRegistry().FindComponent(object, n->name)) {
        GameRegistry().AddComponent(object, n->name);
      }
    }
    // Added without a lookup, so a caller whose object may already have this component must check
    // first, as PointAtTarget does.
    return GameRegistry().AddComponent(object, type.name);
  }

  // Scene data for a value of this description that points every reference inside it at the
  // target, which gets the components the references need; nothing when it holds none.
  std::optional<Json> PointAtTarget(std::string_view description, int depth = 0) {
    // Same limit and same steps as HasReference, so a field that earned a case there also gets
    // data here.
    if (depth > 4) return std::nullopt;
    if (description.starts_with(kReferenceTo)) {
      const std::string wanted(description.substr(kReferenceTo.size()));
      // When the wanted name is not a registered component type, nothing is added, but the
      // reference is still written.
      if (const TypeInfo* t = GameRegistry().Find(wanted)) {
        const TypeInfo* concrete = ConcreteOf(*t);
        if (concrete && !GameRegistry().FindComponent(*target, t->name)) {
          AddWithSiblings(*target, *concrete);
        }
      }
      // The name is not looked up: the resolver set in PointReferencesAtTarget ignores this data
      // and returns the target.
      return Json{{"ref", "Target"}};
    }
    if (description.starts_with(kListOf)) {
      auto element = PointAtTarget(description.substr(kListOf.size()), depth + 1);
      if (!element) return std::nullopt;
      return Json::array({*element});
    }
    if (const RecordInfo* record = GameRegistry().FindRecord(description)) {
      Json fields = Json::object();
      for (const FieldInfo& f : record->fields) {
        if (f.readOnly) continue;
        // Only fields that lead to a reference are written; the record's other fields are left out
        // of the data.
        if (auto value = PointAtTarget(f.typeDescription(), depth + 1)) fields[f.name] = *value;
      }
      if (fields.empty()) return std::nullopt;
      return fields;
    }
    return std::nullopt;
  }

  void PointReferencesAtTarget(Component& component, const TypeInfo& type) {
    FieldContext ctx;
    ctx.resolveReference = [this](const Json&, std::string&) -> Object* { return target.get(); };
    for (const FieldInfo& f : type.fields) {
      if (f.readOnly) continue;
      auto value = PointAtTarget(f.typeDescription());
      if (!value) continue;
      std::vector<std::string> errors;
      GameRegistry().SetField(component, f.name, *value, ctx, errors);
    }
  }

  // Fires every event of every live component, as clicks, key presses and triggers would.
  void FireEveryEvent() {
    // Held as Ref because a fired event may destroy components further down the list.
    std::vector<Ref<Component>> live;
    for (Component* c : world.FindAll<Component>(true)) live.emplace_back(c);
    for (const Ref<Component>& ref : live) {
      const TypeInfo* type = ref ? GameRegistry().Find(*ref) : nullptr;
      if (!type) continue;
      for (const FieldInfo& f : type->fields) {
        // Fetched again for each field, since the event fired just before may have destroyed this
        // very component.
        if (Component* c = ref.get(); c && f.fire) f.fire(c);
      }
    }
  }

  void Run(int frames) {
    for (int i = 0; i < frames; ++i) world.Step();
  }

  World world;
  std::shared_ptr<ContentLoader> loader;
  Ref<SceneObject> target;
};

// Apart from the setup there are no expectations: a component that reads freed memory shows up as
// a sanitizer report or a crash. Every shape gets the same frames and events before and after its
// teardown.
TEST_P(ComponentLifetime, TearingDownReadsNothingFreed) {
  const TypeInfo* type = GameRegistry().Find(GetParam().type);
  ASSERT_NE(type, nullptr);
  Ref<SceneObject> subject;
  Ref<Component> component;
  {
    // The inner scope closes the batch once the references are set and before the first frame
    // runs.
    World::LifecycleBatch batch(world);
    subject = world.CreateObject("Subject");
    target = world.CreateObject("Target");
    component = AddWithSiblings(*subject, *type);
    ASSERT_TRUE(component) << "cannot add " << type->name;
    PointReferencesAtTarget(*component, *type);
  }
  Run(3);
  // Fired before the teardown too, so that whatever the events start is under way when parts
  // disappear.
  FireEveryEvent();
  Run(2);

  switch (GetParam().shape) {
    case Shape::DestroyComponent:
      world.Destroy(component.get());
      break;
    case Shape::DestroySiblings:
      // The events fired above may already have destroyed the subject.
      if (subject) {
        // Gathered before the first Destroy, because the object's component list changes as
        // siblings go.
        std::vector<Ref<Component>> siblings;
        for (Component* c : subject->GetComponents<Component>()) {
          if (c != component.get()) siblings.emplace_back(c);
        }
        for (const Ref<Component>& sibling : siblings) {
          world.Destroy(sibling.get());
          // Frames run after each removal, so the component under test meets every stage of losing
          // its siblings.
          Run(2);
        }
      }
      break;
    case Shape::DestroyObject:
      world.Destroy(subject.get());
      break;
    case Shape::DestroyReferenced:
      world.Destroy(target.get());
      break;
  }
  Run(3);
  // The list of live components is built anew, so this reaches listeners that survivors still hold
  // for the destroyed part.
  FireEveryEvent();
  Run(3);
}

// The cases come from the registry, so a newly registered type is covered without a change here.
INSTANTIATE_TEST_SUITE_P(EveryRegisteredType, ComponentLifetime, ::testing::ValuesIn(AllCases()),
                         CaseName);

}  // namespace
}  // namespace lw
