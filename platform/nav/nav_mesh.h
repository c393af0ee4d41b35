#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/ref.h"

namespace lw {

class Scene;
class SceneLoadTask;
class SceneObject;
class World;
struct StagedRoot;

// The size of walker the mesh is baked for. Every agent shares one mesh, so these are the
// guards' numbers; a bigger agent would clip corners.
struct NavBuildSettings {
  float agentRadius = 0.4f;
  float agentHeight = 1.8f;
  float maxClimb = 0.4f;   // steps and kerbs up to this height are walked over
  float maxSlope = 45.0f;  // degrees
  float cellSize = 0.2f;   // horizontal voxel; radius 0.4 erodes exactly two cells
  float cellHeight = 0.1f;
  bool operator==(const NavBuildSettings&) const = default;
};

enum class NavPathStatus {
  Complete,  // reaches the goal (snapped onto the mesh)
  Partial,   // the goal is cut off: ends at the reachable point closest to it
  Invalid,   // no mesh, or start or goal too far from it
};
std::string_view ToString(NavPathStatus status);  // "PathComplete", "PathPartial", "PathInvalid"

struct NavPath {
  NavPathStatus status = NavPathStatus::Invalid;
  // Straight-line corners from the start to the end, both on the mesh; empty when invalid.
  std::vector<glm::vec3> corners;
  float Length() const;
};

// The level's navigation mesh, a world service: `world.GetService<Navigation>()`.
//
// Level geometry is every solid BoxCollider (enabled, on an active object, not a trigger) of the
// loaded scenes at the moment of the build. Nothing watches colliders afterwards: a wall moved,
// added or switched off later only counts after Build() runs again.
//
// A scene loaded in the background that has a NavMeshAgent gets its mesh baked on a worker
// thread before it activates, from the boxes it was built with and the persistent scene's: the
// first BuildIfNeeded in that scene takes the baked mesh when the level's boxes are still exactly
// those, and bakes afresh otherwise, so the result is always what Build would make.
class Navigation {
 public:
  explicit Navigation(World& world);
  ~Navigation();
  Navigation(const Navigation&) = delete;
  Navigation& operator=(const Navigation&) = delete;

  // Bakes the mesh from the current geometry now. False (and logged) when nothing walkable came
  // out; queries then report invalid paths until a later build succeeds.
  bool Build();
  // Bakes on first use and again after the active scene has changed.
  void BuildIfNeeded();

  const NavBuildSettings& settings() const { return settings_; }
  // Takes effect at the next build.
  void SetSettings(const NavBuildSettings& settings);

  bool hasMesh() const;
  std::size_t polygonCount() const;
  // Boxes that went into the last build.
  std::size_t sourceBoxCount() const { return sourceBoxes_; }
  std::size_t buildCount() const { return builds_; }
  // Of those, the meshes baked in the background during a scene's load.
  std::size_t backgroundBuildCount() const { return backgroundBuilds_; }

  NavPath FindPath(const glm::vec3& from, const glm::vec3& to) const;
  // The closest point on the mesh within `maxDistance` of `point`.
  std::optional<glm::vec3> SamplePosition(const glm::vec3& point, float maxDistance) const;
  // Slides from `from` towards `to` without leaving the mesh; the result's y is the mesh height.
  // Returns `from` unchanged when `from` is not near the mesh.
  glm::vec3 MoveAlongSurface(const glm::vec3& from, const glm::vec3& to) const;

  // Checks every quick nearest-polygon lookup (the one a point standing on the mesh gets)
  // against Detour's full search, logging and counting any difference. Slow; for tests.
  void SetVerifyLookups(bool on);
  std::size_t lookupMismatches() const;

  // Every polygon's outline as line segments (pairs of points), for debug drawing; empty
  // without a mesh.
  std::vector<glm::vec3> PolygonEdges() const;

 private:
  struct Mesh;
  struct PendingBake;
  class BakeTask;
  // A box's eight world corners: what the mesh is made from, and compared to see if a background
  // bake still fits the level.
  using BoxCorners = std::array<float, 24>;
  struct Outcome;

  bool SceneChanged() const;
  void RememberScene();
  // The solid boxes switched on now, in a canonical order.
  std::vector<BoxCorners> LevelBoxes() const;
  // Voxelises and packs the mesh; touches nothing but its arguments, so it runs on any thread.
  // Gives up early, with no mesh, once `cancelled` is set.
  static Outcome Bake(const std::vector<BoxCorners>& boxes, const NavBuildSettings& settings,
                      const std::atomic<bool>* cancelled);
  void Install(Outcome outcome);
  // Starts baking a background load's mesh from its staged objects; null when it has no agent.
  std::unique_ptr<SceneLoadTask> BeginBackgroundBake(const Scene& scene,
                                                     const std::vector<StagedRoot>& roots);
  // Takes the background bake's mesh when it was made for the active scene and its boxes.
  bool AdoptBackgroundBake();
  void StopBake();

  World& world_;
  NavBuildSettings settings_;
  std::unique_ptr<Mesh> mesh_;
  bool built_ = false;
  std::size_t sourceBoxes_ = 0;
  std::size_t builds_ = 0;
  std::size_t backgroundBuilds_ = 0;
  bool verifyLookups_ = false;
  std::size_t lookupMismatches_ = 0;  // of meshes replaced since
  std::uint64_t loadStep_ = 0;        // the scene manager's id for BeginBackgroundBake
  std::shared_ptr<PendingBake> bake_;
  std::thread bakeThread_;
  // Which scene the mesh belongs to. A freed scene's address can come back for the next one, so
  // one of its root objects is watched too: it reads empty once that scene is unloaded.
  const Scene* scene_ = nullptr;
  Ref<SceneObject> sceneWitness_;
  bool hadWitness_ = false;
};

}  // namespace lw
