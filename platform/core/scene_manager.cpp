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

std::unique_ptr<SceneConstruction> PreparedScene::BeginBuild(World&, Scene&) {
  return nullptr;
}

SceneLoadOperation::SceneLoadOperation() = default;
SceneLoadOperation::~SceneLoadOperation() = default;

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
  DiscardBuilt(*op);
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
    if (!AdvanceLoad(*op)) continue;
    if (op->allowSceneActivation && !pendingLoad_) {
      if (op->construction_) {
        ActivateBuilt(*op);
      } else {
        Activate(op->buildIndex_, std::move(op->prepared_));
      }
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

// Progress of a background load: reading and checking fill the first half of the bar up to
// kReady, building the objects the second.
namespace {
constexpr float kReady = 0.9f;
constexpr float kPrepared = 0.45f;
}  // namespace

bool SceneManager::AdvanceLoad(SceneLoadOperation& op) {
  if (op.ready_) return true;
  if (op.construction_) {
    if (!op.construction_->finished()) op.construction_->Advance();
    if (!op.construction_->finished()) {
      op.progress_ =
          std::min(kPrepared + (kReady - kPrepared) * op.construction_->progress(), kReady - 0.01f);
      return false;
    }
    if (!TasksFinished(op)) {
      op.progress_ = kReady - 0.01f;
      return false;
    }
    op.ready_ = true;
    op.progress_ = kReady;
    return true;
  }
  if (!op.pending_) {
    op.prepared_ = Prepare(op.buildIndex_);
  } else {
    op.pending_->Advance();
    if (!op.pending_->finished()) {
      op.progress_ = std::min(kPrepared * op.pending_->progress(), kPrepared - 0.01f);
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
  StartBuilding(op);
  if (op.construction_) {
    // Building starts next frame: a frame does one slice of one step.
    op.progress_ = kPrepared;
    return false;
  }
  op.ready_ = true;
  op.progress_ = kReady;
  return true;
}

void SceneManager::StartBuilding(SceneLoadOperation& op) {
  op.staged_ = std::make_unique<Scene>(op.name_, op.buildIndex_);
  op.construction_ = op.prepared_->BeginBuild(world_, *op.staged_);
  if (!op.construction_) op.staged_.reset();
}

bool SceneManager::TasksFinished(SceneLoadOperation& op) {
  if (!op.tasksBegun_) {
    op.tasksBegun_ = true;
    const std::vector<StagedRoot> roots = op.construction_->roots();
    // A copy: a step may add or remove steps.
    const auto steps = loadSteps_;
    for (const auto& [id, step] : steps) {
      if (auto task = step(*op.staged_, roots)) op.tasks_.push_back(std::move(task));
    }
  }
  if (op.tasks_.empty()) return true;
  // A fixed count of frames whether or not the work is done sooner, then a wait for the rest in
  // a frame of its own: a stall stays on the loading screen, out of the activation frame.
  const int frame = op.taskFrames_++;
  if (frame < kLoadTaskFrames) return false;
  if (loadTasksPolled_) {
    return std::all_of(op.tasks_.begin(), op.tasks_.end(),
                       [](const auto& task) { return task->finished(); });
  }
  if (frame == kLoadTaskFrames) {
    for (const auto& task : op.tasks_) task->Wait();
    return false;
  }
  return true;
}

SceneManager::LoadStepId SceneManager::AddLoadStep(SceneLoadStep step) {
  const LoadStepId id = nextLoadStep_++;
  loadSteps_.emplace_back(id, std::move(step));
  return id;
}

void SceneManager::RemoveLoadStep(LoadStepId id) {
  std::erase_if(loadSteps_, [id](const auto& entry) { return entry.first == id; });
}

void SceneManager::DiscardBuilt(SceneLoadOperation& op) {
  // Tasks work from what was built and the construction points at it, so both go first.
  op.tasks_.clear();
  op.construction_.reset();
  if (!op.staged_) return;
  DestroyRoots(*op.staged_);
  retired_.push_back(std::move(op.staged_));
}

void SceneManager::DestroyRoots(Scene& scene) {
  // The list is taken from the scene first: each destroyed root would otherwise search and shift
  // it, which made unloading (and every dry run's throwaway world) quadratic in the root count.
  std::vector<SceneObject*> roots = std::move(scene.roots_);
  scene.roots_.clear();
  for (SceneObject* root : roots) world_.DestroyObjectNow(*root);
}

Scene& SceneManager::ReplaceScenes(std::unique_ptr<Scene> scene) {
  // Everything not marked to survive goes.
  for (auto& old : scenes_) {
    DestroyRoots(*old);
    retired_.push_back(std::move(old));
  }
  scenes_.clear();
  scenes_.push_back(std::move(scene));
  active_ = scenes_.back().get();
  return *active_;
}

void SceneManager::Activate(int index, std::unique_ptr<PreparedScene> prepared) {
  const std::string& name = buildList_[static_cast<std::size_t>(index)];
  Scene& scene = ReplaceScenes(std::make_unique<Scene>(name, index));
  {
    World::LifecycleBatch batch(world_);
    prepared->Build(world_, scene);
  }
  Log::Info("Loaded scene '" + name + "'");
}

void SceneManager::ActivateBuilt(SceneLoadOperation& op) {
  const std::vector<StagedRoot> roots = op.construction_->roots();
  op.tasks_.clear();
  op.construction_.reset();
  op.prepared_.reset();
  ReplaceScenes(std::move(op.staged_));
  // Every root the scene has active is switched on before the first Awake, then each hierarchy
  // wakes in build order: what a synchronous load's lifecycle batch does with what it built.
  {
    World::LifecycleBatch batch(world_);
    for (const StagedRoot& root : roots) {
      if (root.object && root.active) root.object->SetActive(true);
    }
  }
  for (const StagedRoot& root : roots) {
    SceneObject* object = root.object.get();
    if (object && object->activeInHierarchy()) world_.Activate(*object);
  }
  Log::Info("Loaded scene '" + op.name_ + "'");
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
