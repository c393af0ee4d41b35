/*
 * Turns scene and template files in JSON into trees of ObjectSpec, and those trees into objects
 * and components in a World. ParseObject, working through ObjectReader, reads a tree; CheckIds
 * looks for clashing ids; a dry run in a throwaway world then tries the components and fields.
 * Problems gather in one ContentError list, and a scene or template is handed out only if none of
 * these steps added to it. SpecBuilder does the building for both dry and real runs: objects
 * first, fields second, so that references can resolve. Prepare takes these steps in one call,
 * while SceneLoadJob and SceneBuildJob spread the same work over repeated Advance calls.
 */
#include "platform/data/scene_loader.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <set>
#include <thread>

#include "platform/core/log.h"
#include "platform/data/content_file.h"
#include "platform/data/registry.h"
#include "platform/data/suggest.h"

namespace lw {
namespace {

// The keys ObjectReader accepts. A new key needs an entry here as well as a reading step, or
// CheckKeys reports it as unknown and the object is refused.
const std::set<std::string, std::less<>> kObjectKeys = {
    "id",    "name",       "tag",      "active",   "position", "rotation",
    "scale", "components", "children", "template", "override"};
const std::set<std::string, std::less<>> kComponentKeys = {"type", "enabled", "fields"};

// Gives the location text used in errors: Index("objects[0]", "children", 2) yields
// "objects[0].children[2]".
std::string Index(const std::string& where, std::string_view key, std::size_t i) {
  return where + "." + std::string(key) + "[" + std::to_string(i) + "]";
}

// The views borrow the strings of the constant set above, so they stay valid after this returns.
std::vector<std::string_view> ObjectKeyNames() {
  return {kObjectKeys.begin(), kObjectKeys.end()};
}
std::vector<std::string_view> ComponentKeyNames() {
  return {kComponentKeys.begin(), kComponentKeys.end()};
}

// Leaves `out` untouched unless all three numbers are good, so a failed read keeps the earlier
// value, such as the one a template gave.
bool ReadVec3(const Json& in, glm::vec3& out) {
  if (!in.is_array() || in.size() != 3) return false;
  glm::vec3 read{0.0f};
  for (std::size_t i = 0; i < 3; ++i) {
    if (!in[i].is_number()) return false;
    const double value = in[i].get<double>();
    // A float cannot hold more; converting a larger double is undefined.
    if (!(std::fabs(value) <= std::numeric_limits<float>::max())) return false;
    read[static_cast<int>(i)] = static_cast<float>(value);
  }
  out = read;
  return true;
}

// Levels of objects from `spec` down, itself included.
int Height(const ObjectSpec& spec) {
  // A leaf has `below` 0 and so height 1; an object with a child that has a child of its own has
  // height 3.
  int below = 0;
  for (const ObjectSpec& child : spec.children) below = std::max(below, Height(child));
  return below + 1;
}

// Places ids of a template instance under its instance's id, so two guards from one template
// each have their own "guard1/weapon" and "guard2/weapon".
void Rescope(ObjectSpec& spec, const std::string& prefix) {
  // Prefixes pile up when templates nest. A "barrel" inside a weapon template becomes "gun/barrel"
  // when the guard template holds an instance "gun" of it, and "guard1/gun/barrel" when a scene
  // holds the guard as "guard1". An empty id stays empty, since a bare prefix would turn unnamed
  // objects into duplicates of each other; the scope takes the prefix either way.
  if (!spec.id.empty()) spec.id = prefix + spec.id;
  spec.scope = prefix + spec.scope;
  for (ComponentSpec& c : spec.components) c.scope = prefix + c.scope;
  for (ObjectSpec& child : spec.children) Rescope(child, prefix);
}

// A scene that passed its checks, ready to be built. It shares ownership of the loader, so the
// loader outlives the scene that asked for it, and its specs are not changed by building.
class LoadedScene : public PreparedScene {
 public:
  LoadedScene(std::shared_ptr<ContentLoader> loader, std::string file,
              std::vector<ObjectSpec> specs)
      : loader_(std::move(loader)), file_(std::move(file)), specs_(std::move(specs)) {}
  void Build(World& world, Scene& scene) override {
    std::vector<ContentError> errors;
    // No parent is given, so the roots land directly in `scene`. Errors at this point do not stop
    // the build; they are logged once it is done.
    loader_->Build(specs_, world, &scene, nullptr, errors);
    LogContentErrors(errors);
  }
  std::unique_ptr<SceneConstruction> BeginBuild(World& world, Scene& scene) override;

 private:
  std::shared_ptr<ContentLoader> loader_;
  std::string file_;
  std::vector<ObjectSpec> specs_;
};

// Weak, so Resources does not keep the loader alive: once its last owner lets go, Load finds
// nothing to lock and returns an empty reference.
std::weak_ptr<ContentLoader> gResourceLoader;

}  // namespace

// Shared by one whole parse, including the templates it pulls in. The counter therefore runs on
// across nested files, and nameless instances within one parse get different names, "#1", "#2" and
// so on.
struct ContentLoader::ParseState {
  std::vector<std::string> templateStack;  // for cycle detection
  int anonymousInstances = 0;
};

// Null is a valid value and clears the reference. Otherwise the path goes through
// ctx.resolveAsset, which SpecBuilder::Write connects to LoadAsset, so reading this field can
// load, check and cache another template.
bool FieldTraits<TemplateRef>::FromJson(TemplateRef& out, const Json& in, const FieldContext& ctx,
                                        std::string& error) {
  if (in.is_null()) {
    out.value.reset();
    return true;
  }
  if (!in.is_object() || !in.contains("template") || !in["template"].is_string()) {
    error = "expected {\"template\": path}, got " + in.dump();
    return false;
  }
  if (!ctx.resolveAsset) {
    error = "templates need a content folder";
    return false;
  }
  auto loaded = ctx.resolveAsset(in, "template", error);
  if (!loaded) return false;
  // The resolver returns an untyped pointer, so this cast is right only as long as the kind
  // "template" yields a Template, as it does in LoadAsset.
  out.value = std::static_pointer_cast<const Template>(loaded);
  return true;
}

// Writes the form FromJson reads, null for an empty reference, so a value can make the round trip.
Json FieldTraits<TemplateRef>::ToJson(const TemplateRef& value) {
  if (!value) return nullptr;
  return Json{{"template", value->path()}};
}

// The loader has to be owned by a shared_ptr. PrepareFile and BeginPrepare call shared_from_this,
// which throws without such an owner, and templates take a weak pointer from weak_from_this that
// would otherwise be empty.
std::shared_ptr<ContentLoader> ContentLoader::Create(std::filesystem::path contentRoot,
                                                     const ComponentRegistry& registry) {
  return std::shared_ptr<ContentLoader>(new ContentLoader(std::move(contentRoot), registry));
}

ContentLoader::ContentLoader(std::filesystem::path contentRoot, const ComponentRegistry& registry)
    : folder_(std::move(contentRoot)), registry_(registry) {}

// A second call for the same kind replaces the first loader. One set for "template" is not
// consulted, because LoadAsset handles that kind before it looks in this map.
void ContentLoader::SetAssetLoader(std::string kind, AssetLoader loader) {
  assetLoaders_[std::move(kind)] = std::move(loader);
}

// The kind doubles as the key that holds the path, so kind "sound" expects {"sound": path}. What
// the returned pointer holds depends on the kind: a Template for "template", whatever the
// registered loader returns for a kind that has one, and a plain ContentAsset with the resolved
// file for the rest. The caller must cast it back to that same type.
std::shared_ptr<void> ContentLoader::LoadAsset(const Json& asset, std::string_view kind,
                                               std::string& error) {
  if (!asset.is_object() || !asset.contains(kind) || !asset[std::string(kind)].is_string()) {
    error = "expected {\"" + std::string(kind) + "\": path}, got " + asset.dump();
    return nullptr;
  }
  const std::string path = asset[std::string(kind)].get<std::string>();
  if (kind == "template") {
    std::vector<ContentError> errors;
    auto t = LoadTemplate(path, errors);
    if (!t) {
      error = "template \"" + path + "\" cannot be used";
      // The caller has room for one message only, so the template's own problems are strung
      // together behind the first, separated by semicolons.
      for (const ContentError& e : errors) error += "; " + e.ToString();
      return nullptr;
    }
    // A shared_ptr<void> cannot hold a pointer to const, so the const is taken off for the trip
    // and put back by FieldTraits<TemplateRef>::FromJson. The template is shared through the cache
    // and must not be changed through this pointer.
    return std::const_pointer_cast<Template>(t);
  }
  std::vector<ContentError> errors;
  auto file = folder_.Resolve(path, &errors);
  if (!file) {
    // front() needs a non-empty list, so this relies on Resolve adding an error whenever it
    // returns no path.
    error = errors.front().reason;
    return nullptr;
  }
  // Checked before a registered loader is called, so a missing file gets the same message for each
  // kind.
  if (!ContentFileExists(*file)) {
    error = "missing " + std::string(kind) + " \"" + path + "\"";
    return nullptr;
  }
  ContentAsset found{std::string(kind), path, *file};
  if (auto it = assetLoaders_.find(kind); it != assetLoaders_.end())
    return it->second(found, error);
  return std::make_shared<ContentAsset>(std::move(found));
}

// ---------------------------------------------------------------------------------------------
// Reading

bool ContentLoader::CheckSceneShape(const Json& doc, const std::string& file,
                                    std::vector<ContentError>& errors) const {
  // A missing list ends the parse, as there is nothing to read. An unknown key beside it adds an
  // error but still returns true, so the objects are read too and their problems show up in the
  // same run.
  if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array()) {
    errors.push_back({file, "", "expected an object with an \"objects\" list"});
    return false;
  }
  for (const auto& item : doc.items()) {
    if (item.key() != "objects") {
      errors.push_back({file, item.key(), "unknown key" + DidYouMean(item.key(), {"objects"})});
    }
  }
  return true;
}

// Success is judged by whether the list grew, so errors the caller already had do not count. A
// root with a problem anywhere below it is left out of `out`, while the other roots are kept.
bool ContentLoader::ParseObjects(const Json& doc, const std::string& file,
                                 std::vector<ObjectSpec>& out, ParseState& state,
                                 std::vector<ContentError>& errors) {
  const std::size_t before = errors.size();
  if (!CheckSceneShape(doc, file, errors)) return false;
  const Json& objects = doc["objects"];
  for (std::size_t i = 0; i < objects.size(); ++i) {
    ObjectSpec spec;
    if (ParseObject(objects[i], file, "objects[" + std::to_string(i) + "]", "", 1, spec, state,
                    errors)) {
      out.push_back(std::move(spec));
    }
  }
  return errors.size() == before;
}

// One object's keys, read step by step; every step adds its problems and reads what it can.
struct ContentLoader::ObjectReader {
  // Lives for one ParseObject call and owns nothing but `depth`. The methods are const yet write
  // through the references to `out`, `state` and `errors`. A root has depth 1, and `where` is the
  // object's location in `file`, such as "objects[2].children[0]".
  ContentLoader& loader;
  const Json& in;
  const std::string& file;
  const std::string& where;
  const std::string& scope;
  int depth;
  ObjectSpec& out;
  ParseState& state;
  std::vector<ContentError>& errors;

  void Fail(const std::string& at, const std::string& why) const {
    errors.push_back({file, at, why});
  }

  void CheckKeys() const {
    for (const auto& item : in.items()) {
      if (!kObjectKeys.contains(item.key())) {
        Fail(where + "." + item.key(), "unknown key" + DidYouMean(item.key(), ObjectKeyNames()));
      }
    }
  }

  // An absent key or a value of the wrong type leaves `target` as it was. This is how an instance
  // keeps its template's name and tag when it gives none.
  void ReadText(const char* key, std::string& target) const {
    if (!in.contains(key)) return;
    if (in[key].is_string()) {
      target = in[key].get<std::string>();
    } else {
      Fail(where + "." + key, "expected text, got " + in[key].dump());
    }
  }

  // Returns the id as written; Start adds the scope. An absent id is fine and gives an empty
  // string, but one written as empty text is an error.
  std::string ReadId() const {
    std::string id;
    ReadText("id", id);
    if (in.contains("id") && id.empty()) Fail(where + ".id", "an id cannot be empty");
    return id;
  }

  // A template instance starts as a copy of the template's root object; anything else starts
  // empty. False when the template cannot be used: nothing else of the object is worth reading.
  bool Start(const std::string& id) const {
    if (!in.contains("template")) {
      out.id = id.empty() ? "" : scope + id;
      out.scope = scope;
      out.file = file;
      out.where = where;
      return true;
    }
    if (!in["template"].is_string()) {
      Fail(where + ".template", "expected a template path, got " + in["template"].dump());
      return false;
    }
    const std::string path = in["template"].get<std::string>();
    auto templ = loader.LoadTemplateChecked(path, state, errors);
    if (!templ) {
      Fail(where + ".template", "template \"" + path + "\" cannot be used");
      return false;
    }
    // The template's root takes the instance's own level, hence the minus one: an instance at
    // depth 3 of a template of height 2 reaches level 3 - 1 + 2 = 4.
    if (depth - 1 + templ->height() > kMaxChildDepth) {
      Fail(where + ".template", "template \"" + path + "\" nests objects deeper than " +
                                    std::to_string(kMaxChildDepth) + " levels here");
      return false;
    }
    // A full copy, because the cached template is shared by its instances and the steps that
    // follow change names, overrides and children.
    out = templ->root();
    // An instance without an id still needs a prefix of its own, or the inner ids of two nameless
    // copies would collide.
    const std::string instance = id.empty() ? "#" + std::to_string(++state.anonymousInstances) : id;
    Rescope(out, scope + instance + "/");
    // Must come after Rescope, which prefixes the root's id as well. A template root with id
    // "guard" is "guard1/guard" at this point and becomes plain "guard1", the id the file gave.
    // Only the root's file and location move to the instance; the objects below it still point
    // into the template's file.
    out.id = id.empty() ? "" : scope + id;
    out.file = file;
    out.where = where;
    return true;
  }

  // Runs on top of what Start left in `out`, so an absent key keeps the template's value or the
  // spec's default. A bad value is reported and likewise leaves the old one.
  void ReadPlacement() const {
    ReadText("name", out.name);
    ReadText("tag", out.tag);
    if (in.contains("active")) {
      if (in["active"].is_boolean()) {
        out.active = in["active"].get<bool>();
      } else {
        Fail(where + ".active", "expected true or false, got " + in["active"].dump());
      }
    }
    for (auto [key, target] :
         {std::pair{"position", &out.position}, std::pair{"rotation", &out.rotation},
          std::pair{"scale", &out.scale}}) {
      if (in.contains(key) && !ReadVec3(in[key], *target)) {
        Fail(where + "." + key, "expected [x, y, z] of floats, got " + in[key].dump());
      }
    }
  }

  // Has to run before ReadComponents: at this point `out` holds just the template's components, so
  // an override cannot match one that the instance adds itself. Only the root object's components
  // can be reached.
  void ReadOverrides() const {
    if (!in.contains("override")) return;
    const Json& overrides = in["override"];
    if (!in.contains("template")) {
      Fail(where + ".override", "only a template instance can override fields");
      return;
    }
    if (!overrides.is_object()) {
      Fail(where + ".override", "expected {\"ComponentType\": {fields}}, got " + overrides.dump());
      return;
    }
    for (const auto& item : overrides.items()) {
      const std::string at = where + ".override." + item.key();
      // With several components of the same type, the first one takes the override.
      auto it = std::find_if(out.components.begin(), out.components.end(),
                             [&](const ComponentSpec& c) { return c.type == item.key(); });
      if (it == out.components.end()) {
        std::vector<std::string_view> types;
        for (const ComponentSpec& c : out.components) types.push_back(c.type);
        Fail(at, "the template's root object has no " + item.key() + " component" +
                     DidYouMean(item.key(), types));
      } else if (!item.value().is_object()) {
        Fail(at, "expected an object of fields, got " + item.value().dump());
      } else {
        // The component keeps its template's id scope, so the template's own references still
        // point inside the copy; ids of the scene are found when the scope has no such id.
        for (const auto& field : item.value().items()) it->fields[field.key()] = field.value();
        // Later errors on this component are reported at the override, even for fields whose value
        // came from the template.
        it->file = file;
        it->where = at;
      }
    }
  }

  // Without a type the component is dropped; with a bad "enabled" or "fields" it is still added
  // with the default, so that reading goes on. The type name is not looked up here. An unknown one
  // comes to light when SpecBuilder adds the component during the dry run.
  void ReadComponent(const Json& c, const std::string& at) const {
    if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) {
      Fail(at, "expected {\"type\": name, \"fields\": {...}}, got " + c.dump());
      return;
    }
    for (const auto& item : c.items()) {
      if (!kComponentKeys.contains(item.key())) {
        Fail(at + "." + item.key(), "unknown key" + DidYouMean(item.key(), ComponentKeyNames()));
      }
    }
    ComponentSpec spec;
    spec.type = c["type"].get<std::string>();
    spec.file = file;
    spec.where = at;
    // The scope of the file being read, also when the component is added to a template instance.
    // Such a component must write "guard1/weapon" to reach inside the copy, unlike the template's
    // own components, which say "weapon".
    spec.scope = scope;
    if (c.contains("enabled")) {
      if (c["enabled"].is_boolean()) {
        spec.enabled = c["enabled"].get<bool>();
      } else {
        Fail(at + ".enabled", "expected true or false, got " + c["enabled"].dump());
      }
    }
    if (c.contains("fields")) {
      if (c["fields"].is_object()) {
        spec.fields = c["fields"];
      } else {
        Fail(at + ".fields", "expected an object of fields, got " + c["fields"].dump());
      }
    }
    out.components.push_back(std::move(spec));
  }

  void ReadComponents() const {
    if (!in.contains("components")) return;
    const Json& list = in["components"];
    if (!list.is_array()) {
      Fail(where + ".components", "expected a list of components, got " + list.dump());
      return;
    }
    for (std::size_t i = 0; i < list.size(); ++i)
      ReadComponent(list[i], Index(where, "components", i));
  }

  // Children listed in the file go after those the template brought. They get the file's scope,
  // not the instance's, so their ids are used as written.
  void ReadChildren() const {
    if (!in.contains("children")) return;
    const Json& list = in["children"];
    if (!list.is_array()) {
      Fail(where + ".children", "expected a list of objects, got " + list.dump());
      return;
    }
    // Children would sit at depth + 1, so an object at the limit may have none. Checking before
    // the loop also bounds the recursion; an empty list at the limit is accepted.
    if (!list.empty() && depth >= kMaxChildDepth) {
      Fail(where + ".children",
           "objects nest deeper than " + std::to_string(kMaxChildDepth) + " levels");
      return;
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
      ObjectSpec child;
      if (loader.ParseObject(list[i], file, Index(where, "children", i), scope, depth + 1, child,
                             state, errors)) {
        out.children.push_back(std::move(child));
      }
    }
  }
};

// False if this object or anything below it added an error, so one bad grandchild makes the caller
// drop the whole branch. The order matters: Start needs the id for its prefix and overwrites `out`
// completely, so the steps that refine `out` must follow it.
bool ContentLoader::ParseObject(const Json& in, const std::string& file, const std::string& where,
                                const std::string& scope, int depth, ObjectSpec& out,
                                ParseState& state, std::vector<ContentError>& errors) {
  const std::size_t before = errors.size();
  if (!in.is_object()) {
    errors.push_back({file, where, "expected an object, got " + in.dump()});
    return false;
  }
  // The values fill the members in the order they are declared. `file`, `where` and `scope` have
  // the same type, so swapping two of them would still compile.
  const ObjectReader reader{*this, in, file, where, scope, depth, out, state, errors};
  reader.CheckKeys();
  const std::string id = reader.ReadId();
  if (!reader.Start(id)) return false;
  reader.ReadPlacement();
  reader.ReadOverrides();
  reader.ReadComponents();
  reader.ReadChildren();
  return errors.size() == before;
}

// Compares full ids with their prefixes, so "guard1/weapon" and "guard2/weapon" do not clash. The
// map keeps the first holder, and a third object with the same id is reported against the first as
// well. It stores pointers into `specs`, which holds still during the walk.
void ContentLoader::CheckIds(const std::vector<ObjectSpec>& specs,
                             std::vector<ContentError>& errors) const {
  std::map<std::string, const ObjectSpec*> seen;
  std::function<void(const ObjectSpec&)> visit = [&](const ObjectSpec& s) {
    if (!s.id.empty()) {
      auto [it, added] = seen.emplace(s.id, &s);
      if (!added) {
        errors.push_back({s.file, s.where + ".id",
                          "duplicate id \"" + s.id + "\" (also at " + it->second->where + ")"});
      }
    }
    for (const ObjectSpec& c : s.children) visit(c);
  };
  for (const ObjectSpec& s : specs) visit(s);
}

std::shared_ptr<const Template> ContentLoader::LoadTemplate(std::string_view relativePath,
                                                            std::vector<ContentError>& errors) {
  ParseState state;
  return LoadTemplateChecked(relativePath, state, errors);
}

// For callers that do not collect errors: problems go to the log and the result is null.
std::shared_ptr<const Template> ContentLoader::LoadTemplate(std::string_view relativePath) {
  std::vector<ContentError> errors;
  auto t = LoadTemplate(relativePath, errors);
  LogContentErrors(errors);
  return t;
}

// Returns the cached template if there is one, without reading its file again. Otherwise it reads,
// parses, checks ids and does a dry run, and gives null as soon as one of these fails. The cache
// key is the path as written, so two spellings of one path count as two templates.
std::shared_ptr<const Template> ContentLoader::LoadTemplateChecked(
    std::string_view relativePath, ParseState& state, std::vector<ContentError>& errors) {
  const std::string path(relativePath);
  if (auto it = templates_.find(path); it != templates_.end()) return it->second;
  // A path still on the stack is being read further up the call chain. If a.json includes b.json,
  // which includes a.json again, the stack holds a.json and b.json and the message reads "a.json
  // -> b.json -> a.json". Without this check the two would load each other endlessly.
  if (std::find(state.templateStack.begin(), state.templateStack.end(), path) !=
      state.templateStack.end()) {
    std::string chain;
    for (const std::string& t : state.templateStack) chain += t + " -> ";
    errors.push_back({path, "", "templates include each other: " + chain + path});
    return nullptr;
  }
  auto doc = folder_.ReadJson(path, errors);
  if (!doc) return nullptr;
  // Parsing can come back here through ObjectReader::Start, so the path must be on the stack
  // first. It is taken off whether or not parsing worked, which leaves only templates still being
  // read and lets two siblings name the same one.
  state.templateStack.push_back(path);
  std::vector<ObjectSpec> roots;
  const std::size_t before = errors.size();
  bool ok = ParseObjects(*doc, path, roots, state, errors);
  state.templateStack.pop_back();
  // Roots with problems were left out of the list, so the count means something only after a clean
  // parse.
  if (ok && roots.size() != 1) {
    errors.push_back(
        {path, "objects",
         "a template holds exactly one root object, this has " + std::to_string(roots.size())});
  }
  if (errors.size() != before) return nullptr;
  CheckIds(roots, errors);
  if (errors.size() != before) return nullptr;

  auto templ = std::make_shared<Template>();
  templ->path_ = path;
  templ->root_ = std::move(roots.front());
  // Stored once, so Start can check the nesting limit for each instance without walking the tree
  // again.
  templ->height_ = Height(templ->root_);
  // Weak because the loader's cache owns the template; a strong pointer back would keep both alive
  // forever. Instantiate locks it when it needs the loader.
  templ->loader_ = weak_from_this();
  // Cached before the dry run, so a template whose fields name itself (a spawner that copies
  // its own kind) does not recurse.
  templates_[path] = templ;
  DryRun({templ->root_}, errors);
  if (errors.size() != before) {
    // A template that failed must not stay in the cache, or the next request would get it without
    // any error.
    templates_.erase(path);
    return nullptr;
  }
  return templ;
}

// The results of the single steps are not looked at; the error count at the end decides. Because
// of that, ids are checked and the dry run is done for the roots that did parse, even when others
// failed.
std::unique_ptr<PreparedScene> ContentLoader::PrepareFile(std::string_view relativePath,
                                                          std::vector<ContentError>& errors) {
  const std::string file(relativePath);
  auto doc = folder_.ReadJson(file, errors);
  if (!doc) return nullptr;
  ParseState state;
  std::vector<ObjectSpec> specs;
  const std::size_t before = errors.size();
  ParseObjects(*doc, file, specs, state, errors);
  CheckIds(specs, errors);
  // Built even after problems in the structure, so every problem is found in one go.
  DryRun(specs, errors);
  if (errors.size() != before) return nullptr;
  return std::make_unique<LoadedScene>(shared_from_this(), file, std::move(specs));
}

namespace {
void LogSceneProblems(const std::string& name, const std::vector<ContentError>& errors) {
  LogContentErrors(errors);
  Log::Error("Scene '" + name + "' has " + std::to_string(errors.size()) +
             (errors.size() == 1 ? " problem" : " problems"));
}
}  // namespace

// Gives null on failure, with the problems and a closing count in the log, since the caller
// receives no list.
std::unique_ptr<PreparedScene> ContentLoader::Prepare(const std::string& name) {
  std::vector<ContentError> errors;
  // A scene is re-read each time it loads, so edited content shows up without a restart.
  folder_.ClearCache();
  auto prepared = PrepareFile(ContentFolder::ScenePath(name), errors);
  if (!prepared) LogSceneProblems(name, errors);
  return prepared;
}

// ---------------------------------------------------------------------------------------------
// Building

namespace {

// Builds specs into a world in as many steps as the caller likes: every object first, then every
// field, so references can point anywhere among them. Whoever uses it keeps the world's lifecycle
// batch open until the last field is written.
class SpecBuilder {
 public:
  SpecBuilder(ContentLoader& loader, World& world, Scene* scene, Transform* parent,
              std::vector<ContentError>& errors)
      : loader_(loader), world_(world), scene_(scene), parent_(parent), errors_(errors) {}

  // One root object with everything under it; returns it.
  SceneObject* MakeRoot(const ObjectSpec& spec) { return Make(spec, parent_); }

  // Roots made from now on stay inactive, whatever their spec says (see roots()), so that with no
  // lifecycle batch open nothing built wakes.
  void HoldRootsInactive() { holdRoots_ = true; }
  // The roots held inactive, with the active state their specs give them.
  const std::vector<StagedRoot>& heldRoots() const { return held_; }

  // Required fields left unset go here (they do not stop the build) when given.
  void ReportUnsetRequired(std::vector<ContentError>* unset) { unsetRequired_ = unset; }

  // Writes the fields of up to `count` more components; true once every one is written.
  bool WriteFields(std::size_t count) {
    // `written_` carries over between calls: with five components and a count of 2, three calls
    // write 2, 2 and 1 and return false, false, true. Call it once all roots are made, because a
    // reference to an object not yet built finds no id.
    for (; count > 0 && written_ < created_.size(); --count, ++written_) {
      auto [comp, spec] = created_[written_];
      Write(*comp, *spec);
    }
    return written_ == created_.size();
  }
  std::size_t componentCount() const { return created_.size(); }
  std::size_t writtenCount() const { return written_; }

 private:
  SceneObject* Make(const ObjectSpec& spec, Transform* under) {
    SceneObject* o = under ? world_.CreateObject(spec.name, under)
                           : world_.CreateObject(
                                 spec.name, scene_ ? *scene_ : world_.scenes().persistentScene());
    // Before its first component, which would otherwise wake as it is added.
    const bool held = holdRoots_ && under == parent_;
    // Only a root passes this test when roots are held: children are made under their own parent's
    // transform, which is a new object and so not `parent_`. The state the spec asks for is kept
    // in `held_` for whoever activates the root later.
    if (held) {
      o->SetActive(false);
      held_.push_back({Ref<SceneObject>(o), spec.active});
    }
    o->SetTag(spec.tag);
    Transform& t = o->transform();
    t.SetLocalPosition(spec.position);
    t.SetLocalEulerAngles(spec.rotation);
    t.SetLocalScale(spec.scale);
    // Should an id occur twice, the object made last holds it. CheckIds reports such files, though
    // the dry run still goes through them.
    if (!spec.id.empty()) ids_[spec.id] = o;
    for (const ComponentSpec& c : spec.components) {
      std::string error;
      Component* comp = loader_.registry().AddComponent(*o, c.type, &error);
      // A component that cannot be added costs one error and is skipped; the object, its other
      // components and its children are still built.
      if (!comp) {
        errors_.push_back({c.file, c.where + ".type", error});
        continue;
      }
      comp->SetEnabled(c.enabled);
      // Keeps the address of the spec, not a copy, so the specs must neither move nor change until
      // the fields are written.
      created_.emplace_back(comp, &c);
    }
    for (const ObjectSpec& child : spec.children) Make(child, &t);
    if (!held) o->SetActive(spec.active);
    return o;
  }

  // {"ref": id} or {"ref": id, "component": type}, looked up in the component's own template
  // copy first, then in the whole file.
  Object* Resolve(const Json& ref, const std::string& scope, std::string& error) const {
    if (!ref.is_object() || !ref.contains("ref") || !ref["ref"].is_string()) {
      error = "expected {\"ref\": id}, got " + ref.dump();
      return nullptr;
    }
    const std::string id = ref["ref"].get<std::string>();
    // For a component with scope "guard1/", the reference "weapon" is tried as "guard1/weapon" and
    // then as "weapon". Scopes in between are not tried: from "guard1/gun/" the lookup goes to
    // "guard1/gun/weapon" and straight on to "weapon".
    auto it = ids_.find(scope + id);
    if (it == ids_.end()) it = ids_.find(id);
    if (it == ids_.end()) {
      error = "no object with id \"" + id + "\"";
      return nullptr;
    }
    if (!ref.contains("component")) return it->second;
    if (!ref["component"].is_string()) {
      error = "\"component\" must be a type name, got " + ref["component"].dump();
      return nullptr;
    }
    const std::string type = ref["component"].get<std::string>();
    Component* c = loader_.registry().FindComponent(*it->second, type);
    if (!c) error = "object \"" + id + "\" has no " + type + " component";
    return c;
  }

  // The context's functions capture `this` and `spec` by reference, so they are good for this call
  // only. Resolving a template field can lead through LoadAsset into another dry run and back into
  // a Write on a different builder; the template cache ends that recursion.
  void Write(Component& comp, const ComponentSpec& spec) {
    FieldContext ctx;
    ctx.registry = &loader_.registry();
    ctx.resolveReference = [this, &spec](const Json& ref, std::string& error) {
      return Resolve(ref, spec.scope, error);
    };
    ctx.resolveAsset = [this](const Json& asset, std::string_view kind, std::string& error) {
      return loader_.LoadAsset(asset, kind, error);
    };
    std::vector<FieldError> fieldErrors;
    loader_.registry().SetFields(comp, spec.fields, ctx, fieldErrors);
    // Checked after SetFields, when the file's values have been applied, so that what is reported
    // is what the file left unset.
    if (unsetRequired_) {
      loader_.registry().CheckRequiredFields(comp, spec.file, spec.where + ".fields",
                                             *unsetRequired_);
    }
    for (const FieldError& e : fieldErrors) {
      // With the component at "objects[0].components[1]" and the error path "speed", the location
      // reads "objects[0].components[1].fields.speed". An empty path means the fields as a whole.
      errors_.push_back(
          {spec.file, spec.where + ".fields" + (e.path.empty() ? "" : "." + e.path), e.message});
    }
  }

  ContentLoader& loader_;
  World& world_;
  Scene* scene_;
  Transform* parent_;
  std::vector<ContentError>& errors_;
  std::map<std::string, SceneObject*, std::less<>> ids_;
  std::vector<std::pair<Component*, const ComponentSpec*>> created_;
  std::size_t written_ = 0;
  std::vector<ContentError>* unsetRequired_ = nullptr;
  bool holdRoots_ = false;
  std::vector<StagedRoot> held_;
};

// Objects in a spec with everything under it.
std::size_t ObjectCount(const ObjectSpec& spec) {
  // Serves as the cost of a root when work is cut into slices: one with two leaf children counts
  // 3.
  std::size_t count = 1;
  for (const ObjectSpec& child : spec.children) count += ObjectCount(child);
  return count;
}

// A checked scene's objects built into the real world over several frames: about a slice of
// objects a frame, then the fields of about a slice of components a frame. The roots are held
// inactive until the scene manager activates the scene.
class SceneBuildJob : public SceneConstruction {
 public:
  // `slice` must be above zero, since Advance with an empty budget returns without doing anything.
  // The total is counted up front so that progress has a fixed end to measure against.
  SceneBuildJob(ContentLoader& loader, const std::vector<ObjectSpec>& specs, World& world,
                Scene& scene, std::size_t slice)
      : specs_(specs), builder_(loader, world, &scene, nullptr, errors_), slice_(slice) {
    builder_.HoldRootsInactive();
    for (const ObjectSpec& spec : specs_) objectCount_ += ObjectCount(spec);
  }

  void Advance() override {
    std::size_t budget = slice_;
    // A root is built whole, even past the budget. With a slice of 10 and roots of 4, 8 and 3
    // objects, the first call builds the first two: 10 - 4 leaves 6, and 8 uses that up. The
    // second call builds the third and has 7 left for fields. The std::min keeps the unsigned
    // budget from wrapping below zero.
    for (; budget > 0 && next_ < specs_.size(); ++next_) {
      builder_.MakeRoot(specs_[next_]);
      const std::size_t count = ObjectCount(specs_[next_]);
      made_ += count;
      budget -= std::min(budget, count);
    }
    // Fields wait until the last root exists, because they may refer to any object in the scene.
    // If the last root used up the budget, they start on the next call.
    if (budget == 0 || next_ < specs_.size()) return;
    // WriteFields keeps returning true once everything is written, so the flag stops further calls
    // from logging again.
    if (builder_.WriteFields(budget) && !finished_) {
      finished_ = true;
      // The dry run found these already; whatever is new is logged once.
      LogContentErrors(errors_);
    }
  }

  float progress() const override {
    if (finished_) return 1.0f;
    auto part = [](std::size_t done, std::size_t total) {
      return total == 0 ? 1.0f : static_cast<float>(done) / static_cast<float>(total);
    };
    const float written =
        next_ < specs_.size() ? 0.0f : part(builder_.writtenCount(), builder_.componentCount());
    return 0.5f * part(made_, objectCount_) + 0.5f * written;
  }
  bool finished() const override { return finished_; }
  std::vector<StagedRoot> roots() const override { return builder_.heldRoots(); }

 private:
  const std::vector<ObjectSpec>& specs_;  // the prepared scene's, which outlives this
  std::vector<ContentError> errors_;
  SpecBuilder builder_;
  std::size_t slice_;
  std::size_t objectCount_ = 0;
  std::size_t made_ = 0;
  std::size_t next_ = 0;
  bool finished_ = false;
};

// The job borrows the loader as well as the specs, so this prepared scene has to be kept until the
// job is gone.
std::unique_ptr<SceneConstruction> LoadedScene::BeginBuild(World& world, Scene& scene) {
  return std::make_unique<SceneBuildJob>(*loader_, specs_, world, scene,
                                         loader_->objectsPerSlice());
}

}  // namespace

// Uses the same Build as the real thing, so unknown component types, bad field values and dangling
// references show up here. Real components are constructed in the process, and templates named in
// fields are loaded and cached. The batch is declared after the world and is therefore destroyed
// before it.
void ContentLoader::DryRun(const std::vector<ObjectSpec>& specs,
                           std::vector<ContentError>& errors) {
  World scratch;
  World::LifecycleBatch batch(scratch);
  batch.Discard();
  // Required fields left unset are the designer's to fix, but the scene still loads: the
  // components skip what needs them.
  std::vector<ContentError> unsetRequired;
  Build(specs, scratch, &scratch.scenes().persistentScene(), nullptr, errors, &unsetRequired);
  for (const ContentError& e : unsetRequired) Log::Warning("Designer error: " + e.ToString());
}

// Returns one root per spec, in the same order. Errors are collected but do not stop the build, so
// the caller must look at `errors` to know whether it is complete. The batch spans both objects
// and fields and closes when this returns, unless the caller has one of its own open around the
// call.
std::vector<SceneObject*> ContentLoader::Build(const std::vector<ObjectSpec>& specs, World& world,
                                               Scene* scene, Transform* parent,
                                               std::vector<ContentError>& errors,
                                               std::vector<ContentError>* unsetRequired) {
  World::LifecycleBatch batch(world);
  SpecBuilder builder(*this, world, scene, parent, errors);
  builder.ReportUnsetRequired(unsetRequired);
  std::vector<SceneObject*> roots;
  for (const ObjectSpec& spec : specs) roots.push_back(builder.MakeRoot(spec));
  builder.WriteFields(builder.componentCount());
  return roots;
}

// ---------------------------------------------------------------------------------------------
// Background loads

// A scene prepared for a background load, in the steps Prepare takes at once: the file is read
// and parsed on a worker thread; then, a slice per Advance on the main thread, its objects are
// read, their ids checked, and the whole is built into a throwaway world to find every problem.
class ContentLoader::SceneLoadJob : public PendingScene {
 public:
  SceneLoadJob(std::shared_ptr<ContentLoader> loader, std::string name)
      : loader_(std::move(loader)),
        name_(std::move(name)),
        file_(ContentFolder::ScenePath(name_)),
        slice_(loader_->objectsPerSlice_) {
    // A scene is re-read each time it loads, so edited content shows up without a restart.
    loader_->folder_.ClearCache();
    // Resolved here on the calling thread. If it fails, no thread starts; the error waits in
    // `read_`, and the first Advance finds no document and finishes.
    auto path = loader_->folder_.Resolve(file_, &read_.errors, file_);
    if (!path) return;
    // The path is copied into the thread's function because the local one ends with the
    // constructor. From here until the join, `read_` belongs to the worker.
    reader_ = std::thread([this, where = *path] { Read(where); });
  }

  // A std::thread destroyed while joinable ends the program, so the join is required. The flag
  // only saves the parsing; a read already under way is waited for. Relaxed order is enough
  // because the flag guards no other data.
  ~SceneLoadJob() override {
    cancelled_.store(true, std::memory_order_relaxed);
    if (reader_.joinable()) reader_.join();
  }

  // Spends up to `slice_` objects of work, going on to the next step when one ends, so a small
  // scene is ready in one frame. The first call waits for the reading thread: how many frames a
  // load takes depends on the scene, never on how fast the disk was, so headless runs repeat.
  void Advance() override {
    std::size_t budget = slice_;
    while (stage_ != Stage::Finished && budget > 0) {
      switch (stage_) {
        case Stage::Reading:
          StartReadingObjects();
          break;
        case Stage::ReadingObjects:
          ReadObjects(budget);
          break;
        case Stage::MakingObjects:
          MakeObjects(budget);
          break;
        case Stage::WritingFields: {
          const std::size_t before = builder_->writtenCount();
          const bool done = builder_->WriteFields(budget);
          // Charges for the components really written, which can be fewer than the budget. A call
          // either writes at least one or reports that it is done, so the loop cannot spin.
          budget -= std::min(budget, builder_->writtenCount() - before);
          if (done) Finish();
          break;
        }
        case Stage::Finished:
          break;
      }
    }
  }

  // Reading objects covers 0.1 to 0.4, making them 0.4 to 0.7, and fields the rest. With 15 of 30
  // roots read this gives 0.1 + 0.3 * 0.5 = 0.25. A load that failed also ends at 1.
  float progress() const override {
    auto part = [](std::size_t done, std::size_t total) {
      return total == 0 ? 1.0f : static_cast<float>(done) / static_cast<float>(total);
    };
    switch (stage_) {
      case Stage::Reading:
        return 0.0f;
      case Stage::ReadingObjects:
        return 0.1f + 0.3f * part(next_, objects_ ? objects_->size() : 0);
      case Stage::MakingObjects:
        return 0.4f + 0.3f * part(next_, specs_.size());
      case Stage::WritingFields:
        return 0.7f + 0.3f * part(builder_->writtenCount(), builder_->componentCount());
      case Stage::Finished:
        break;
    }
    return 1.0f;
  }

  bool finished() const override { return stage_ == Stage::Finished; }

  // Null before the job has finished, after a load with errors, and on a second call, since the
  // scene is moved out.
  std::unique_ptr<PreparedScene> Take() override { return std::move(prepared_); }

 private:
  enum class Stage { Reading, ReadingObjects, MakingObjects, WritingFields, Finished };

  // What the worker hands over: written by it only, read by the main thread once it is joined.
  struct ReadResult {
    std::shared_ptr<const Json> doc;
    std::vector<ContentError> errors;
  };

  // On the worker thread: touches nothing but the file and `read_`.
  void Read(const std::filesystem::path& path) {
    std::string why;
    const auto text = ReadContentFile(path, why);
    if (!text) {
      read_.errors.push_back({file_, "", "file not found in " + loader_->folder_.root().string()});
    } else if (!cancelled_.load(std::memory_order_relaxed)) {
      read_.doc = ParseJsonText(*text, file_, read_.errors);
    }
  }

  void StartReadingObjects() {
    // The join also makes the worker's writes to `read_` visible to this thread, so nothing in it
    // may be read earlier. There is no thread to join if the path did not resolve.
    if (reader_.joinable()) reader_.join();
    errors_ = std::move(read_.errors);
    if (!read_.doc) {
      Finish();
      return;
    }
    doc_ = std::move(read_.doc);
    if (!loader_->CheckSceneShape(*doc_, file_, errors_)) {
      Finish();
      return;
    }
    // Points into `doc_`, which must stay alive until the last object is read.
    objects_ = &(*doc_)["objects"];
    stage_ = Stage::ReadingObjects;
  }

  void ReadObjects(std::size_t& budget) {
    for (; budget > 0 && next_ < objects_->size(); ++next_) {
      ObjectSpec spec;
      if (loader_->ParseObject((*objects_)[next_], file_, "objects[" + std::to_string(next_) + "]",
                               "", 1, spec, state_, errors_)) {
        // Counted before the move, which takes the children out of `spec`. An object that fails to
        // parse is charged 1 below, so a long list of bad ones is sliced up too.
        const std::size_t count = ObjectCount(spec);
        specs_.push_back(std::move(spec));
        budget -= std::min(budget, count);
      } else {
        --budget;
      }
    }
    if (next_ < objects_->size()) return;
    loader_->CheckIds(specs_, errors_);
    // Built even after problems in the structure, so every problem is found in one go.
    scratch_ = std::make_unique<World>();
    batch_ = std::make_unique<World::LifecycleBatch>(*scratch_);
    batch_->Discard();
    builder_ = std::make_unique<SpecBuilder>(
        *loader_, *scratch_, &scratch_->scenes().persistentScene(), nullptr, errors_);
    builder_->ReportUnsetRequired(&unsetRequired_);
    // The index now runs over `specs_`, which can be shorter than the document's list. From here
    // on `specs_` must stay as it is, because the builder keeps pointers into it.
    next_ = 0;
    stage_ = Stage::MakingObjects;
  }

  void MakeObjects(std::size_t& budget) {
    for (; budget > 0 && next_ < specs_.size(); ++next_) {
      builder_->MakeRoot(specs_[next_]);
      budget -= std::min(budget, ObjectCount(specs_[next_]));
    }
    if (next_ == specs_.size()) stage_ = Stage::WritingFields;
  }

  // The single way out, for success and failure alike. After an early failure the builder, batch
  // and world were not made yet, and resetting them does nothing. The builder has to go before
  // `specs_` is moved into the result, as it points into them.
  void Finish() {
    // The throwaway world goes before the checks are judged: its batch first, then the world.
    builder_.reset();
    batch_.reset();
    scratch_.reset();
    for (const ContentError& e : unsetRequired_) Log::Warning("Designer error: " + e.ToString());
    if (errors_.empty()) {
      prepared_ = std::make_unique<LoadedScene>(loader_, file_, std::move(specs_));
    } else {
      LogSceneProblems(name_, errors_);
    }
    doc_.reset();
    objects_ = nullptr;
    stage_ = Stage::Finished;
  }

  std::shared_ptr<ContentLoader> loader_;
  std::string name_;
  std::string file_;
  std::size_t slice_;

  std::atomic<bool> cancelled_{false};
  ReadResult read_;
  std::thread reader_;

  Stage stage_ = Stage::Reading;
  std::vector<ContentError> errors_;
  std::vector<ContentError> unsetRequired_;  // designer errors that do not refuse the scene
  std::shared_ptr<const Json> doc_;
  const Json* objects_ = nullptr;  // the document's list, while it is being read
  std::size_t next_ = 0;
  ParseState state_;
  std::vector<ObjectSpec> specs_;
  // Declared in this order so that a job destroyed halfway takes them down in reverse, builder,
  // batch, world, just as Finish does.
  std::unique_ptr<World> scratch_;
  std::unique_ptr<World::LifecycleBatch> batch_;
  std::unique_ptr<SpecBuilder> builder_;
  std::unique_ptr<PreparedScene> prepared_;
};

// Returns with the file still being read. Failures do not reach the caller as a list: Finish logs
// them, and Take then gives null.
std::unique_ptr<PendingScene> ContentLoader::BeginPrepare(const std::string& name) {
  return std::make_unique<SceneLoadJob>(shared_from_this(), name);
}

// ---------------------------------------------------------------------------------------------
// Copies and resources

SceneObject* Instantiate(const TemplateRef& templ, World& world, Transform* parent,
                         bool worldPositionStays) {
  if (!templ) {
    Log::Error("Instantiate was given no template");
    return nullptr;
  }
  auto loader = templ->loader();
  if (!loader) {
    Log::Error("Template \"" + templ->path() + "\" outlived its content folder");
    return nullptr;
  }
  std::vector<ContentError> errors;
  SceneObject* root = nullptr;
  {
    // Held open around Build's own batch so that it also covers the change of parent below.
    World::LifecycleBatch batch(world);
    // Matters only when the root is made without a parent; a parented root is created under its
    // parent instead. If there is no active scene, SpecBuilder falls back to the persistent one.
    Scene* scene = world.scenes().activeScene();
    auto roots =
        loader->Build({templ->root()}, world, scene, worldPositionStays ? nullptr : parent, errors);
    root = roots.empty() ? nullptr : roots.front();
    // To keep its world placement, the root is first built with no parent, so the template's
    // position counts in world space, and then attached. Without that option it is built under the
    // parent directly and the same numbers are local to it.
    if (root && worldPositionStays && parent) root->transform().SetParent(parent, true);
  }
  // Errors are logged but the object is still returned, without the components that could not be
  // added.
  LogContentErrors(errors);
  return root;
}

SceneObject* Instantiate(const TemplateRef& templ, World& world, const glm::vec3& position,
                         const glm::quat& rotation, Transform* parent) {
  // The position and rotation given are in world space and replace the template's, even under a
  // parent; the scale stays as the template has it. They are set after the inner call has
  // returned, so its batch has closed by then.
  SceneObject* o = Instantiate(templ, world, parent, false);
  if (o) {
    o->transform().SetPosition(position);
    o->transform().SetRotation(rotation);
  }
  return o;
}

void Resources::SetLoader(std::shared_ptr<ContentLoader> loader) {
  gResourceLoader = loader;
}

TemplateRef Resources::Load(std::string_view path) {
  auto loader = gResourceLoader.lock();
  if (!loader) {
    Log::Error("Resources::Load(\"" + std::string(path) + "\") has no content folder");
    return {};
  }
  // "enemies/guard" becomes "resources/enemies/guard.json". A template that cannot be used is
  // logged by LoadTemplate and gives an empty reference, which Instantiate refuses with an error
  // of its own.
  return {loader->LoadTemplate("resources/" + std::string(path) + ".json")};
}

}  // namespace lw
