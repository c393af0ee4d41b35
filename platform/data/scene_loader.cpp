#include "platform/data/scene_loader.h"

#include <algorithm>
#include <set>

#include "platform/core/log.h"
#include "platform/data/registry.h"

namespace lw {
namespace {

const std::set<std::string, std::less<>> kObjectKeys = {
    "id",    "name",       "tag",      "active",   "position", "rotation",
    "scale", "components", "children", "template", "override"};
const std::set<std::string, std::less<>> kComponentKeys = {"type", "enabled", "fields"};

std::string Index(const std::string& where, std::string_view key, std::size_t i) {
  return where + "." + std::string(key) + "[" + std::to_string(i) + "]";
}

bool ReadVec3(const Json& in, glm::vec3& out) {
  if (!in.is_array() || in.size() != 3) return false;
  for (std::size_t i = 0; i < 3; ++i) {
    if (!in[i].is_number()) return false;
    out[static_cast<int>(i)] = in[i].get<float>();
  }
  return true;
}

// Places ids of a template instance under its instance's id, so two guards from one template
// each have their own "guard1/weapon" and "guard2/weapon".
void Rescope(ObjectSpec& spec, const std::string& prefix) {
  if (!spec.id.empty()) spec.id = prefix + spec.id;
  spec.scope = prefix + spec.scope;
  for (ComponentSpec& c : spec.components) c.scope = prefix + c.scope;
  for (ObjectSpec& child : spec.children) Rescope(child, prefix);
}

class LoadedScene : public PreparedScene {
 public:
  LoadedScene(std::shared_ptr<ContentLoader> loader, std::string file,
              std::vector<ObjectSpec> specs)
      : loader_(std::move(loader)), file_(std::move(file)), specs_(std::move(specs)) {}
  void Build(World& world, Scene& scene) override {
    std::vector<ContentError> errors;
    loader_->Build(specs_, world, &scene, nullptr, errors);
    LogContentErrors(errors);
  }

 private:
  std::shared_ptr<ContentLoader> loader_;
  std::string file_;
  std::vector<ObjectSpec> specs_;
};

std::weak_ptr<ContentLoader> gResourceLoader;

}  // namespace

struct ContentLoader::ParseState {
  std::vector<std::string> templateStack;  // for cycle detection
  int anonymousInstances = 0;
};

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
  out.value = std::static_pointer_cast<const Template>(loaded);
  return true;
}

Json FieldTraits<TemplateRef>::ToJson(const TemplateRef& value) {
  if (!value) return nullptr;
  return Json{{"template", value->path()}};
}

std::shared_ptr<ContentLoader> ContentLoader::Create(std::filesystem::path contentRoot,
                                                     const ComponentRegistry& registry) {
  return std::shared_ptr<ContentLoader>(new ContentLoader(std::move(contentRoot), registry));
}

ContentLoader::ContentLoader(std::filesystem::path contentRoot, const ComponentRegistry& registry)
    : folder_(std::move(contentRoot)), registry_(registry) {}

void ContentLoader::SetAssetLoader(std::string kind, AssetLoader loader) {
  assetLoaders_[std::move(kind)] = std::move(loader);
}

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
      for (const ContentError& e : errors) error += "; " + e.ToString();
      return nullptr;
    }
    return std::const_pointer_cast<Template>(t);
  }
  std::vector<ContentError> errors;
  auto file = folder_.Resolve(path, &errors);
  if (!file) {
    error = errors.front().reason;
    return nullptr;
  }
  std::error_code ec;
  if (!std::filesystem::is_regular_file(*file, ec)) {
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

bool ContentLoader::ParseObjects(const Json& doc, const std::string& file,
                                 std::vector<ObjectSpec>& out, ParseState& state,
                                 std::vector<ContentError>& errors) {
  if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array()) {
    errors.push_back({file, "", "expected an object with an \"objects\" list"});
    return false;
  }
  for (const auto& item : doc.items()) {
    if (item.key() != "objects") errors.push_back({file, item.key(), "unknown key"});
  }
  const std::size_t before = errors.size();
  const Json& objects = doc["objects"];
  for (std::size_t i = 0; i < objects.size(); ++i) {
    ObjectSpec spec;
    if (ParseObject(objects[i], file, "objects[" + std::to_string(i) + "]", "", spec, state,
                    errors)) {
      out.push_back(std::move(spec));
    }
  }
  return errors.size() == before;
}

bool ContentLoader::ParseObject(const Json& in, const std::string& file, const std::string& where,
                                const std::string& scope, ObjectSpec& out, ParseState& state,
                                std::vector<ContentError>& errors) {
  const std::size_t before = errors.size();
  auto fail = [&](const std::string& at, const std::string& why) {
    errors.push_back({file, at, why});
  };
  if (!in.is_object()) {
    fail(where, "expected an object, got " + in.dump());
    return false;
  }
  for (const auto& item : in.items()) {
    if (!kObjectKeys.contains(item.key())) fail(where + "." + item.key(), "unknown key");
  }
  auto text = [&](const char* key, std::string& target) {
    if (!in.contains(key)) return;
    if (in[key].is_string()) {
      target = in[key].get<std::string>();
    } else {
      fail(where + "." + key, "expected text, got " + in[key].dump());
    }
  };

  std::string id;
  text("id", id);
  if (in.contains("id") && id.empty()) fail(where + ".id", "an id cannot be empty");

  // A template instance starts from the template's root object.
  if (in.contains("template")) {
    if (!in["template"].is_string()) {
      fail(where + ".template", "expected a template path, got " + in["template"].dump());
      return false;
    }
    auto templ = LoadTemplateChecked(in["template"].get<std::string>(), state, errors);
    if (!templ) {
      fail(where + ".template",
           "template \"" + in["template"].get<std::string>() + "\" cannot be used");
      return false;
    }
    out = templ->root();
    const std::string instance = id.empty() ? "#" + std::to_string(++state.anonymousInstances) : id;
    Rescope(out, scope + instance + "/");
    out.id = id.empty() ? "" : scope + id;
    out.file = file;
    out.where = where;
  } else {
    out.id = id.empty() ? "" : scope + id;
    out.scope = scope;
    out.file = file;
    out.where = where;
  }

  text("name", out.name);
  text("tag", out.tag);
  if (in.contains("active")) {
    if (in["active"].is_boolean()) {
      out.active = in["active"].get<bool>();
    } else {
      fail(where + ".active", "expected true or false, got " + in["active"].dump());
    }
  }
  for (auto [key, target] :
       {std::pair{"position", &out.position}, std::pair{"rotation", &out.rotation},
        std::pair{"scale", &out.scale}}) {
    if (in.contains(key) && !ReadVec3(in[key], *target)) {
      fail(where + "." + key, "expected [x, y, z], got " + in[key].dump());
    }
  }

  if (in.contains("override")) {
    const Json& overrides = in["override"];
    if (!in.contains("template")) {
      fail(where + ".override", "only a template instance can override fields");
    } else if (!overrides.is_object()) {
      fail(where + ".override", "expected {\"ComponentType\": {fields}}, got " + overrides.dump());
    } else {
      for (const auto& item : overrides.items()) {
        const std::string at = where + ".override." + item.key();
        auto it = std::find_if(out.components.begin(), out.components.end(),
                               [&](const ComponentSpec& c) { return c.type == item.key(); });
        if (it == out.components.end()) {
          fail(at, "the template's root object has no " + item.key() + " component");
        } else if (!item.value().is_object()) {
          fail(at, "expected an object of fields, got " + item.value().dump());
        } else {
          // The component keeps its template's id scope, so the template's own references still
          // point inside the copy; ids of the scene are found when the scope has no such id.
          for (const auto& field : item.value().items()) it->fields[field.key()] = field.value();
          it->file = file;
          it->where = at;
        }
      }
    }
  }

  if (in.contains("components")) {
    const Json& list = in["components"];
    if (!list.is_array()) {
      fail(where + ".components", "expected a list of components, got " + list.dump());
    } else {
      for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string at = Index(where, "components", i);
        const Json& c = list[i];
        if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) {
          fail(at, "expected {\"type\": name, \"fields\": {...}}, got " + c.dump());
          continue;
        }
        for (const auto& item : c.items()) {
          if (!kComponentKeys.contains(item.key())) fail(at + "." + item.key(), "unknown key");
        }
        ComponentSpec spec;
        spec.type = c["type"].get<std::string>();
        spec.file = file;
        spec.where = at;
        spec.scope = scope;
        if (c.contains("enabled")) {
          if (c["enabled"].is_boolean()) {
            spec.enabled = c["enabled"].get<bool>();
          } else {
            fail(at + ".enabled", "expected true or false, got " + c["enabled"].dump());
          }
        }
        if (c.contains("fields")) {
          if (c["fields"].is_object()) {
            spec.fields = c["fields"];
          } else {
            fail(at + ".fields", "expected an object of fields, got " + c["fields"].dump());
          }
        }
        out.components.push_back(std::move(spec));
      }
    }
  }

  if (in.contains("children")) {
    const Json& list = in["children"];
    if (!list.is_array()) {
      fail(where + ".children", "expected a list of objects, got " + list.dump());
    } else {
      for (std::size_t i = 0; i < list.size(); ++i) {
        ObjectSpec child;
        if (ParseObject(list[i], file, Index(where, "children", i), scope, child, state, errors)) {
          out.children.push_back(std::move(child));
        }
      }
    }
  }
  return errors.size() == before;
}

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

std::shared_ptr<const Template> ContentLoader::LoadTemplate(std::string_view relativePath) {
  std::vector<ContentError> errors;
  auto t = LoadTemplate(relativePath, errors);
  LogContentErrors(errors);
  return t;
}

std::shared_ptr<const Template> ContentLoader::LoadTemplateChecked(
    std::string_view relativePath, ParseState& state, std::vector<ContentError>& errors) {
  const std::string path(relativePath);
  if (auto it = templates_.find(path); it != templates_.end()) return it->second;
  if (std::find(state.templateStack.begin(), state.templateStack.end(), path) !=
      state.templateStack.end()) {
    std::string chain;
    for (const std::string& t : state.templateStack) chain += t + " -> ";
    errors.push_back({path, "", "templates include each other: " + chain + path});
    return nullptr;
  }
  auto doc = folder_.ReadJson(path, errors);
  if (!doc) return nullptr;
  state.templateStack.push_back(path);
  std::vector<ObjectSpec> roots;
  const std::size_t before = errors.size();
  bool ok = ParseObjects(*doc, path, roots, state, errors);
  state.templateStack.pop_back();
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
  templ->loader_ = weak_from_this();
  // Cached before the dry run, so a template whose fields name itself (a spawner that copies
  // its own kind) does not recurse.
  templates_[path] = templ;
  DryRun({templ->root_}, errors);
  if (errors.size() != before) {
    templates_.erase(path);
    return nullptr;
  }
  return templ;
}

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

std::unique_ptr<PreparedScene> ContentLoader::Prepare(const std::string& name) {
  std::vector<ContentError> errors;
  // A scene is re-read each time it loads, so edited content shows up without a restart.
  folder_.ClearCache();
  auto prepared = PrepareFile(ContentFolder::ScenePath(name), errors);
  if (!prepared) {
    LogContentErrors(errors);
    Log::Error("Scene '" + name + "' has " + std::to_string(errors.size()) +
               (errors.size() == 1 ? " problem" : " problems"));
  }
  return prepared;
}

// ---------------------------------------------------------------------------------------------
// Building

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

std::vector<SceneObject*> ContentLoader::Build(const std::vector<ObjectSpec>& specs, World& world,
                                               Scene* scene, Transform* parent,
                                               std::vector<ContentError>& errors,
                                               std::vector<ContentError>* unsetRequired) {
  World::LifecycleBatch batch(world);
  std::map<std::string, SceneObject*, std::less<>> ids;
  std::vector<std::pair<Component*, const ComponentSpec*>> created;

  std::function<SceneObject*(const ObjectSpec&, Transform*)> make = [&](const ObjectSpec& spec,
                                                                        Transform* under) {
    SceneObject* o =
        under ? world.CreateObject(spec.name, under)
              : world.CreateObject(spec.name, scene ? *scene : world.scenes().persistentScene());
    o->SetTag(spec.tag);
    Transform& t = o->transform();
    t.SetLocalPosition(spec.position);
    t.SetLocalEulerAngles(spec.rotation);
    t.SetLocalScale(spec.scale);
    if (!spec.id.empty()) ids[spec.id] = o;
    for (const ComponentSpec& c : spec.components) {
      std::string error;
      Component* comp = registry_.AddComponent(*o, c.type, &error);
      if (!comp) {
        errors.push_back({c.file, c.where + ".type", error});
        continue;
      }
      comp->SetEnabled(c.enabled);
      created.emplace_back(comp, &c);
    }
    for (const ObjectSpec& child : spec.children) make(child, &t);
    o->SetActive(spec.active);
    return o;
  };
  std::vector<SceneObject*> roots;
  for (const ObjectSpec& spec : specs) roots.push_back(make(spec, parent));

  // Fields are written once every object exists, so references can point anywhere in the scene.
  for (auto& [comp, spec] : created) {
    const std::string scope = spec->scope;
    FieldContext ctx;
    ctx.registry = &registry_;
    ctx.resolveReference = [&ids, &scope, this](const Json& ref, std::string& error) -> Object* {
      if (!ref.is_object() || !ref.contains("ref") || !ref["ref"].is_string()) {
        error = "expected {\"ref\": id}, got " + ref.dump();
        return nullptr;
      }
      const std::string id = ref["ref"].get<std::string>();
      auto it = ids.find(scope + id);
      if (it == ids.end()) it = ids.find(id);
      if (it == ids.end()) {
        error = "no object with id \"" + id + "\"";
        return nullptr;
      }
      if (!ref.contains("component")) return it->second;
      if (!ref["component"].is_string()) {
        error = "\"component\" must be a type name, got " + ref["component"].dump();
        return nullptr;
      }
      const std::string type = ref["component"].get<std::string>();
      Component* c = registry_.FindComponent(*it->second, type);
      if (!c) error = "object \"" + id + "\" has no " + type + " component";
      return c;
    };
    ctx.resolveAsset = [this](const Json& asset, std::string_view kind, std::string& error) {
      return LoadAsset(asset, kind, error);
    };
    std::vector<FieldError> fieldErrors;
    registry_.SetFields(*comp, spec->fields, ctx, fieldErrors);
    if (unsetRequired) {
      registry_.CheckRequiredFields(*comp, spec->file, spec->where + ".fields", *unsetRequired);
    }
    for (const FieldError& e : fieldErrors) {
      errors.push_back(
          {spec->file, spec->where + ".fields" + (e.path.empty() ? "" : "." + e.path), e.message});
    }
  }
  return roots;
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
    World::LifecycleBatch batch(world);
    Scene* scene = world.scenes().activeScene();
    auto roots =
        loader->Build({templ->root()}, world, scene, worldPositionStays ? nullptr : parent, errors);
    root = roots.empty() ? nullptr : roots.front();
    if (root && worldPositionStays && parent) root->transform().SetParent(parent, true);
  }
  LogContentErrors(errors);
  return root;
}

SceneObject* Instantiate(const TemplateRef& templ, World& world, const glm::vec3& position,
                         const glm::quat& rotation, Transform* parent) {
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
  return {loader->LoadTemplate("resources/" + std::string(path) + ".json")};
}

}  // namespace lw
