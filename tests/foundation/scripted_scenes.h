#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/scene.h"
#include "platform/core/scene_manager.h"
#include "platform/core/world.h"

namespace lw::testing {

// Scenes built by code, the way the loader builds them: inside a lifecycle batch, so every object
// exists before any Awake runs.
class ScriptedScenes : public SceneSource {
 public:
  using Builder = std::function<void(World&, Scene&)>;

  // Makes `world` load its scenes from here; scenes not given a builder are empty.
  static std::shared_ptr<ScriptedScenes> Install(World& world,
                                                 std::map<std::string, Builder> scenes) {
    auto source = std::make_shared<ScriptedScenes>();
    std::vector<std::string> names;
    for (const auto& [name, builder] : scenes) names.push_back(name);
    source->builders_ = std::move(scenes);
    world.scenes().SetBuildList(std::move(names));
    world.scenes().SetSource(source);
    return source;
  }

  std::unique_ptr<PreparedScene> Prepare(const std::string& name) override {
    return std::make_unique<Prepared>(builders_[name]);
  }

 private:
  class Prepared : public PreparedScene {
   public:
    explicit Prepared(Builder builder) : builder_(std::move(builder)) {}
    void Build(World& world, Scene& scene) override {
      if (builder_) builder_(world, scene);
    }

   private:
    Builder builder_;
  };

  std::map<std::string, Builder> builders_;
};

}  // namespace lw::testing
