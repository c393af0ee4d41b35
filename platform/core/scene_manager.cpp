#include "platform/core/scene_manager.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/core/world.h"

namespace lw {
namespace {
class EmptyScene : public PreparedScene {
 public:
  void Build(World&, Scene&) override {}
};

// A source that can only prepare a scene whole does it in one slice.
class PreparedInOneSlice : public PendingScene {
 public:
  PreparedInOneSlice(SceneSource& source, std::string name)
      : source_(source), name_(std::move(name)) {}
  void Advance() override {
    if (finished_) return;
    prepared_ = source_.Prepare(name_);
    finished_ = true;
  }
  float progress() const override { return finished_ ? 1.0f : 0.0f; }
  bool finished() const override { return finished_; }
  std::unique_ptr<PreparedScene> Take() override { return std::move(prepared_); }

 private:
  SceneSource& source_;  // the scene manager holds the source while this exists
  std::string name_;
  bool finished_ = false;
  std::unique_ptr<PreparedScene> prepared_;
};
}  // namespace

std::unique_ptr<PendingScene> SceneSource::BeginPrepare(const std::string& name) {
  return std::make_unique<PreparedInOneSlice>(*this, name);
}

std::optional<int> SceneManager::IndexOf(std::string_view name) const {
  auto it = std::find(buildList_.begin(), buildList_.end(), name);
  if (it == buildList_.end()) return std::nullopt;
  return static_cast<int>(it - buildList_.begin());
}

std::optional<int> SceneManager::Resolve(std::string_view name) const {
  auto index = IndexOf(name);
  if (!index) Log::Error("Scene '" + std::string(name) + "' is not in the build list");
  return index;
}

bool SceneManager::LoadScene(std::string_view name) {
  auto index = Resolve(name);
  if (!index) return false;
  pendingLoad_ = *index;
  return true;
}

bool SceneManager::LoadScene(int buildIndex) {
  if (buildIndex < 0 || buildIndex >= static_cast<int>(buildList_.size())) {
    Log::Error("There is no scene at build index " + std::to_string(buildIndex));
    return false;
  }
  pendingLoad_ = buildIndex;
  return true;
}

std::shared_ptr<SceneLoadOperation> SceneManager::LoadSceneAsync(std::string_view name) {
  auto index = Resolve(name);
  if (!index) return nullptr;
  return LoadSceneAsync(*index);
}

std::shared_ptr<SceneLoadOperation> SceneManager::LoadSceneAsync(int buildIndex) {
  if (buildIndex < 0 || buildIndex >= static_cast<int>(buildList_.size())) {
    Log::Error("There is no scene at build index " + std::to_string(buildIndex));
    return nullptr;
  }
  auto op = std::make_shared<SceneLoadOperation>();
  op->name_ = buildList_[static_cast<std::size_t>(buildIndex)];
  op->buildIndex_ = buildIndex;
  if (source_) op->pending_ = source_->BeginPrepare(op->name_);
  pendingAsync_.push_back(op);
  return op;
}

void SceneManager::CancelLoad(const std::shared_ptr<SceneLoadOperation>& op) {
  if (!op || op->done_) return;
  op->pending_.reset();  // waits for a file being read, then drops it
  op->prepared_.reset();
  op->failed_ = true;
  op->done_ = true;  // swept out of the pending list by the next ProcessPendingLoads
}

bool SceneManager::LoadSceneNow(std::string_view name) {
  auto index = Resolve(name);
  if (!index) return false;
  auto prepared = Prepare(*index);
  if (!prepared) return false;
  Activate(*index, std::move(prepared));
  return true;
}

std::unique_ptr<PreparedScene> SceneManager::Prepare(int index) {
  const std::string& name = buildList_[static_cast<std::size_t>(index)];
  if (!source_) return std::make_unique<EmptyScene>();
  auto prepared = source_->Prepare(name);
  if (!prepared) Log::Error("Scene '" + name + "' was not loaded; the current scene stays");
  return prepared;
}

void SceneManager::ProcessPendingLoads() {
  for (std::size_t i = 0; i < pendingAsync_.size(); ++i) {
    std::shared_ptr<SceneLoadOperation> op = pendingAsync_[i];
    if (op->done_) continue;  // cancelled
    if (!op->prepared_ && !AdvanceLoad(*op)) continue;
    if (op->allowSceneActivation && !pendingLoad_) {
      Activate(op->buildIndex_, std::move(op->prepared_));
      op->progress_ = 1.0f;
      op->done_ = true;
    }
  }
  std::erase_if(pendingAsync_, [](const auto& op) { return op->done_; });

  if (pendingLoad_) {
    int index = *pendingLoad_;
    pendingLoad_.reset();
    if (auto prepared = Prepare(index)) Activate(index, std::move(prepared));
  }
}

bool SceneManager::AdvanceLoad(SceneLoadOperation& op) {
  if (!op.pending_) {
    op.prepared_ = Prepare(op.buildIndex_);
  } else {
    op.pending_->Advance();
    if (!op.pending_->finished()) {
      op.progress_ = std::min(0.9f * op.pending_->progress(), 0.89f);
      return false;
    }
    op.prepared_ = op.pending_->Take();
    op.pending_.reset();
    if (!op.prepared_)
      Log::Error("Scene '" + op.name_ + "' was not loaded; the current scene stays");
  }
  if (!op.prepared_) {
    op.failed_ = true;
    op.done_ = true;
    return false;
  }
  op.progress_ = 0.9f;
  return true;
}

Scene& SceneManager::CreateScene(std::string name, int buildIndex) {
  scenes_.push_back(std::make_unique<Scene>(std::move(name), buildIndex));
  return *scenes_.back();
}

void SceneManager::DestroyRoots(Scene& scene) {
  // The list is taken from the scene first: each destroyed root would otherwise search and shift
  // it, which made unloading (and every dry run's throwaway world) quadratic in the root count.
  std::vector<SceneObject*> roots = std::move(scene.roots_);
  scene.roots_.clear();
  for (SceneObject* root : roots) world_.DestroyObjectNow(*root);
}

void SceneManager::Activate(int index, std::unique_ptr<PreparedScene> prepared) {
  // Everything not marked to survive goes, then the new scene is built and woken.
  for (auto& scene : scenes_) {
    DestroyRoots(*scene);
    retired_.push_back(std::move(scene));
  }
  scenes_.clear();
  const std::string& name = buildList_[static_cast<std::size_t>(index)];
  Scene& scene = CreateScene(name, index);
  active_ = &scene;
  {
    World::LifecycleBatch batch(world_);
    prepared->Build(world_, scene);
  }
  Log::Info("Loaded scene '" + name + "'");
}

std::string SceneManager::activeSceneName() const {
  return active_ ? active_->name() : "";
}
int SceneManager::activeSceneIndex() const {
  return active_ ? active_->buildIndex() : -1;
}

std::vector<Scene*> SceneManager::loadedScenes() const {
  std::vector<Scene*> out;
  for (const auto& s : scenes_) out.push_back(s.get());
  if (persistent_) out.push_back(persistent_.get());
  return out;
}

Scene& SceneManager::persistentScene() {
  if (!persistent_) {
    persistent_ = std::make_unique<Scene>("DontDestroyOnLoad", -1);
    persistent_->persistent_ = true;
  }
  return *persistent_;
}

void SceneManager::UnloadAll() {
  // Background loads end with the world: their workers finish and their checks are dropped.
  for (const auto& op : pendingAsync_) CancelLoad(op);
  pendingAsync_.clear();
  for (Scene* scene : loadedScenes()) DestroyRoots(*scene);
  active_ = nullptr;
}

void SceneManager::ReleaseRetired() {
  retired_.clear();
}

}  // namespace lw
