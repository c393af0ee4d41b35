#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/scene_manager.h"
#include "platform/core/world.h"
#include "platform/data/content.h"
#include "platform/data/field_traits.h"

namespace lw {

class ComponentRegistry;
class ContentLoader;

// One component of an object, as the content file gives it.
struct ComponentSpec {
  std::string type;
  bool enabled = true;
  Json fields = Json::object();
  std::string file;
  std::string where;  // JSON path of the component, e.g. "objects[0].components[1]"
  std::string scope;  // id prefix of the template instance it came from
};

// One object with its components and children, templates already expanded.
struct ObjectSpec {
  std::string id;  // scoped: ids inside a template instance "guard" read "guard/<id>"
  std::string name = "Object";
  std::string tag = "Untagged";
  bool active = true;
  glm::vec3 position{0.0f};
  glm::vec3 rotation{0.0f};  // Euler degrees
  glm::vec3 scale{1.0f};
  std::vector<ComponentSpec> components;
  std::vector<ObjectSpec> children;
  std::string file;
  std::string where;
  std::string scope;
};

// A template read and checked: one root object to copy with Instantiate.
class Template {
 public:
  const std::string& path() const { return path_; }
  const ObjectSpec& root() const { return root_; }
  // Levels of objects in the copy, the root included.
  int height() const { return height_; }
  // The loader that read it; empty once the content folder is gone.
  std::shared_ptr<ContentLoader> loader() const { return loader_.lock(); }

 private:
  friend class ContentLoader;
  std::string path_;
  ObjectSpec root_;
  int height_ = 1;
  std::weak_ptr<ContentLoader> loader_;
};

// A field holding a template: {"template": "templates/objective_row.json"}.
struct TemplateRef {
  std::shared_ptr<const Template> value;
  explicit operator bool() const { return value != nullptr; }
  const Template* operator->() const { return value.get(); }
};

template <>
struct FieldTraits<TemplateRef> {
  static constexpr FieldKind kind = FieldKind::Asset;
  static std::string Describe() { return "template"; }
  static bool FromJson(TemplateRef& out, const Json& in, const FieldContext& ctx,
                       std::string& error);
  static Json ToJson(const TemplateRef& value);
};

// A file asset the loader checked exists, for kinds with no loader of their own yet.
struct ContentAsset {
  std::string kind;
  std::string path;  // relative to the content folder
  std::filesystem::path file;
};

// How many levels of objects a scene or template may hold, templates' own levels included.
inline constexpr int kMaxChildDepth = 64;

// Reads scenes and templates from the content folder, checks every problem at once, and builds
// scene objects from them. It is the world's scene source.
class ContentLoader : public SceneSource, public std::enable_shared_from_this<ContentLoader> {
 public:
  using AssetLoader =
      std::function<std::shared_ptr<void>(const ContentAsset& asset, std::string& error)>;

  static std::shared_ptr<ContentLoader> Create(std::filesystem::path contentRoot,
                                               const ComponentRegistry& registry);

  ContentFolder& folder() { return folder_; }
  // Forgets every file read so far (parsed JSON, checked templates), so the next load reads the
  // files as they are on disk now. Not while a background load is reading.
  void ForgetFiles() {
    folder_.ClearCache();
    templates_.clear();
  }
  const ComponentRegistry& registry() const { return registry_; }

  // Scene `name` from scenes/<name>.json; null after logging every problem.
  std::unique_ptr<PreparedScene> Prepare(const std::string& name) override;
  // The same in slices for a background load: the file is read and parsed on a worker thread,
  // then each Advance reads, or builds into a throwaway world, about `objectsPerSlice` objects.
  std::unique_ptr<PendingScene> BeginPrepare(const std::string& name) override;
  // The same slice builds a background load's objects, then writes their components' fields.
  void SetObjectsPerSlice(std::size_t count) { objectsPerSlice_ = count == 0 ? 1 : count; }
  std::size_t objectsPerSlice() const { return objectsPerSlice_; }
  // Any scene file; problems go to `errors` (not the log).
  std::unique_ptr<PreparedScene> PrepareFile(std::string_view relativePath,
                                             std::vector<ContentError>& errors);

  // A template by its path in the content folder, read and checked once.
  std::shared_ptr<const Template> LoadTemplate(std::string_view relativePath,
                                               std::vector<ContentError>& errors);
  std::shared_ptr<const Template> LoadTemplate(std::string_view relativePath);

  // Loads assets of `kind` ("picture", "clip", "video", "texture", ...) with `loader`; without
  // one, an asset is a checked ContentAsset.
  void SetAssetLoader(std::string kind, AssetLoader loader);
  std::shared_ptr<void> LoadAsset(const Json& asset, std::string_view kind, std::string& error);

  // Builds objects from specs inside one lifecycle batch: under `parent` or at the root of
  // `scene`. Returns the created roots; problems are added to `errors`, and required fields left
  // unset (which do not stop the build) to `unsetRequired` when given.
  std::vector<SceneObject*> Build(const std::vector<ObjectSpec>& specs, World& world, Scene* scene,
                                  Transform* parent, std::vector<ContentError>& errors,
                                  std::vector<ContentError>* unsetRequired = nullptr);

 private:
  ContentLoader(std::filesystem::path contentRoot, const ComponentRegistry& registry);

  struct ParseState;
  struct ObjectReader;
  class SceneLoadJob;
  // False (with an error) unless `doc` is {"objects": [...]}; unknown keys are reported.
  bool CheckSceneShape(const Json& doc, const std::string& file,
                       std::vector<ContentError>& errors) const;
  bool ParseObjects(const Json& doc, const std::string& file, std::vector<ObjectSpec>& out,
                    ParseState& state, std::vector<ContentError>& errors);
  // `depth` is the object's level: 1 for the file's roots.
  bool ParseObject(const Json& in, const std::string& file, const std::string& where,
                   const std::string& scope, int depth, ObjectSpec& out, ParseState& state,
                   std::vector<ContentError>& errors);
  std::shared_ptr<const Template> LoadTemplateChecked(std::string_view relativePath,
                                                      ParseState& state,
                                                      std::vector<ContentError>& errors);
  void CheckIds(const std::vector<ObjectSpec>& specs, std::vector<ContentError>& errors) const;
  // Builds into a throwaway world: whatever would go wrong in the real build shows up here.
  void DryRun(const std::vector<ObjectSpec>& specs, std::vector<ContentError>& errors);

  ContentFolder folder_;
  const ComponentRegistry& registry_;
  std::map<std::string, std::shared_ptr<const Template>, std::less<>> templates_;
  std::map<std::string, AssetLoader, std::less<>> assetLoaders_;
  std::size_t objectsPerSlice_ = 256;
};

// Copies a template: under `parent` keeping the template's local placement, or with
// `worldPositionStays` placing it where the template says in world space. Null (logged) on error.
SceneObject* Instantiate(const TemplateRef& templ, World& world, Transform* parent = nullptr,
                         bool worldPositionStays = false);
SceneObject* Instantiate(const TemplateRef& templ, World& world, const glm::vec3& position,
                         const glm::quat& rotation, Transform* parent = nullptr);

// Templates by path under content/resources/, e.g. Resources::Load("Prefabs/EasyAudioUtility")
// reads content/resources/Prefabs/EasyAudioUtility.json.
class Resources {
 public:
  static void SetLoader(std::shared_ptr<ContentLoader> loader);
  static TemplateRef Load(std::string_view path);
};

}  // namespace lw
