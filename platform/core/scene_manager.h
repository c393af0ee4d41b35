#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/ref.h"

namespace lw {

class Scene;
class SceneObject;
class World;

// A root object built ahead of its scene's activation, and whether the scene has it active.
struct StagedRoot {
  Ref<SceneObject> object;
  bool active = true;
};

// A scene's objects being built over several frames for a background load, into a scene that is
// not loaded yet. Every root is held inactive, so nothing built wakes, updates, is drawn or is
// found by a service until the scene manager activates the whole scene at once.
class SceneConstruction {
 public:
  virtual ~SceneConstruction() = default;
  // Builds the next slice; called once a frame on the main thread until finished.
  virtual void Advance() = 0;
  // How much of the building is done, from 0 to 1.
  virtual float progress() const = 0;
  virtual bool finished() const = 0;
  // The roots built so far, in scene order.
  virtual std::vector<StagedRoot> roots() const = 0;
};

// A scene read and checked, ready to be built into objects. Preparing may be slow; building is
// done on the main thread at the end of a frame.
class PreparedScene {
 public:
  virtual ~PreparedScene() = default;
  // Creates the scene's objects in `scene`. Called inside a lifecycle batch, so Awake and OnEnable
  // run once every object exists.
  virtual void Build(World& world, Scene& scene) = 0;
  // Starts building the objects into `scene` in slices (see SceneConstruction); this prepared
  // scene outlives what it returns. Null, the default, when it can only be built whole, which
  // then happens in the activation frame.
  virtual std::unique_ptr<SceneConstruction> BeginBuild(World& world, Scene& scene);
};

// A scene being prepared over several frames for a background load. Its destructor may wait for
// a worker thread to finish the file it is reading.
class PendingScene {
 public:
  virtual ~PendingScene() = default;
  // Does the next slice of the work; called once a frame on the main thread until finished.
  virtual void Advance() = 0;
  // How much of the preparation is done, from 0 to 1.
  virtual float progress() const = 0;
  virtual bool finished() const = 0;
  // Once finished: the prepared scene, or null after logging every problem.
  virtual std::unique_ptr<PreparedScene> Take() = 0;
};

// Where scenes come from (the content loader). Without one, every scene of the build list is empty.
class SceneSource {
 public:
  virtual ~SceneSource() = default;
  // Reads scene `name`; returns null after logging every problem when it cannot be loaded.
  virtual std::unique_ptr<PreparedScene> Prepare(const std::string& name) = 0;
  // Starts preparing scene `name` for a background load. By default the whole of Prepare runs in
  // the first Advance.
  virtual std::unique_ptr<PendingScene> BeginPrepare(const std::string& name);
};

// Work a service does for a scene loaded in the background before the scene may become active:
// the navigation mesh is baked on a worker thread from the built objects. Tasks get
// SceneManager::kLoadTaskFrames frames to work while the loading screen goes on, then the load
// waits for them, so the number of frames a load takes depends on the scene alone and headless
// runs repeat. A task dropped unfinished (its load cancelled, or the world shut down) gives its
// work up.
class SceneLoadTask {
 public:
  virtual ~SceneLoadTask() = default;
  virtual bool finished() const = 0;
  // Blocks until finished. Called on the main thread.
  virtual void Wait() = 0;
};

// Asked on the main thread once every object of a background load is built, still held inactive
// in `scene` (not yet loaded): the scene's roots with the active state the scene gives them.
// Returns null when the service has nothing to do for that scene.
using SceneLoadStep = std::function<std::unique_ptr<SceneLoadTask>(
    const Scene& scene, const std::vector<StagedRoot>& roots)>;

// Progress of a background scene load.
class SceneLoadOperation {
 public:
  SceneLoadOperation();
  ~SceneLoadOperation();
  SceneLoadOperation(const SceneLoadOperation&) = delete;
  SceneLoadOperation& operator=(const SceneLoadOperation&) = delete;

  // Rises from 0 while the scene is read and checked (to 0.45) and while its objects are built
  // (to 0.9, held just under it while load tasks finish), is 0.9 while it waits for activation
  // and 1 once active.
  float progress() const { return progress_; }
  const std::string& sceneName() const { return name_; }
  bool isDone() const { return done_; }
  bool failed() const { return failed_; }
  bool allowSceneActivation = true;

 private:
  friend class SceneManager;
  std::string name_;
  int buildIndex_ = -1;
  float progress_ = 0.0f;
  bool done_ = false;
  bool failed_ = false;
  bool ready_ = false;  // prepared and, where the source can, built
  std::unique_ptr<PendingScene> pending_;
  std::unique_ptr<PreparedScene> prepared_;
  // While the objects are built in slices: the scene they go into, not yet loaded.
  std::unique_ptr<Scene> staged_;
  std::unique_ptr<SceneConstruction> construction_;
  // The services' work on the built scene, asked for once the construction has finished.
  bool tasksBegun_ = false;
  int taskFrames_ = 0;
  std::vector<std::unique_ptr<SceneLoadTask>> tasks_;
};

// The build list, and loading scenes by name or index. Loads happen at the end of the frame in
// which they are asked for; the objects of the old scenes are destroyed, except those marked to
// survive scene loads. An unknown scene, or one that fails to load, logs an error and changes
// nothing.
class SceneManager {
 public:
  explicit SceneManager(World& world) : world_(world) {}

  void SetBuildList(std::vector<std::string> names) { buildList_ = std::move(names); }
  const std::vector<std::string>& buildList() const { return buildList_; }
  std::optional<int> IndexOf(std::string_view name) const;
  void SetSource(std::shared_ptr<SceneSource> source) { source_ = std::move(source); }

  bool LoadScene(std::string_view name);
  bool LoadScene(int buildIndex);
  // Starts preparing the scene: the source reads it on a worker thread, then each end of frame
  // checks a slice of it on the main thread, then builds a slice of its objects (held inactive),
  // raising `progress`. It becomes active at the end of the first frame in which it is ready and
  // `allowSceneActivation` is true: every object wakes then, together, as in a synchronous load.
  // A scene with problems ends the operation failed and the current scene stays. Null for an
  // unknown scene.
  std::shared_ptr<SceneLoadOperation> LoadSceneAsync(std::string_view name);
  std::shared_ptr<SceneLoadOperation> LoadSceneAsync(int buildIndex);
  // Drops a background load that has not yet become active: it ends failed and never activates.
  void CancelLoad(const std::shared_ptr<SceneLoadOperation>& op);

  // Services that prepare something for a background-loaded scene before it activates. The
  // step is called while it is added; remove it before whatever it calls goes.
  using LoadStepId = std::uint64_t;
  // Frames a background load's tasks run beside the loading screen before it waits for them (in
  // one more frame, the one before activation): more than baking the largest mission's navigation
  // takes at 60 frames a second.
  static constexpr int kLoadTaskFrames = 12;
  LoadStepId AddLoadStep(SceneLoadStep step);
  void RemoveLoadStep(LoadStepId id);
  // After the fixed run of frames, a load either waits for its unfinished tasks in one frame
  // (the default: headless runs and tests repeat frame for frame) or, polled, goes on showing
  // the loading screen a frame at a time until they are done: a played window's loading bar
  // then never stands still while a slow machine finishes the bake.
  void SetLoadTasksPolled(bool polled) { loadTasksPolled_ = polled; }

  // Builds the scene now instead of at the end of the frame: for start-up and tests.
  bool LoadSceneNow(std::string_view name);

  Scene* activeScene() const { return active_; }
  // A scene change asked for and not yet done (a load at the frame's end or in the background).
  bool changePending() const { return pendingLoad_.has_value() || !pendingAsync_.empty(); }
  std::string activeSceneName() const;
  int activeSceneIndex() const;
  // Loaded scenes, the persistent one last.
  std::vector<Scene*> loadedScenes() const;
  Scene& persistentScene();

  // Called by the frame loop at the end of each frame.
  void ProcessPendingLoads();
  // Destroys every scene; the world calls this when it shuts down.
  void UnloadAll();
  // Frees unloaded scenes once nothing of theirs can run any more.
  void ReleaseRetired();

 private:
  friend class World;
  std::optional<int> Resolve(std::string_view name) const;
  std::unique_ptr<PreparedScene> Prepare(int index);
  // Moves a background load on by one slice; true once its scene is prepared and built.
  bool AdvanceLoad(SceneLoadOperation& op);
  void StartBuilding(SceneLoadOperation& op);
  // Asks every load step for its task once the construction has finished; true once they have had
  // their frames and are done.
  bool TasksFinished(SceneLoadOperation& op);
  // Destroys the loaded scenes (not the persistent one) and makes `scene` the active one.
  Scene& ReplaceScenes(std::unique_ptr<Scene> scene);
  void Activate(int index, std::unique_ptr<PreparedScene> prepared);
  void ActivateBuilt(SceneLoadOperation& op);
  // Drops whatever a background load has built.
  void DiscardBuilt(SceneLoadOperation& op);
  void DestroyRoots(Scene& scene);

  World& world_;
  std::vector<std::string> buildList_;
  std::shared_ptr<SceneSource> source_;
  std::vector<std::unique_ptr<Scene>> scenes_;
  std::vector<std::unique_ptr<Scene>> retired_;
  std::unique_ptr<Scene> persistent_;
  Scene* active_ = nullptr;
  std::optional<int> pendingLoad_;
  std::vector<std::shared_ptr<SceneLoadOperation>> pendingAsync_;
  std::vector<std::pair<LoadStepId, SceneLoadStep>> loadSteps_;
  LoadStepId nextLoadStep_ = 1;
  bool loadTasksPolled_ = false;
};

}  // namespace lw
