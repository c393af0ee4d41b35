#include "platform/nav/nav_mesh.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <utility>

#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/core/world.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/physics/colliders.h"
#include "platform/physics/physics_world.h"

namespace lw {

namespace {

constexpr unsigned short kWalkableFlag = 1;
constexpr int kMaxPathPolys = 2048;
constexpr int kMaxCorners = 256;
constexpr int kMaxVisited = 32;
// How far off the mesh a path's start and goal may be and still be snapped onto it.
constexpr float kSnapHorizontal = 2.0f;
constexpr float kSnapVertical = 4.0f;
// The column Navigation::Mesh::Nearest searches first, and the room it leaves for float dust in
// the polygons' stored bounds.
constexpr float kColumnHalfWidth = 0.05f;
constexpr float kColumnSlack = 0.1f;

// The eight corners of a box collider in world space, bit 0/1/2 of the index picking -/+ x/y/z,
// as x, y, z triples.
std::array<float, 24> CornersOf(const BoxCollider& box) {
  const glm::mat4 toWorld = box.transform().localToWorldMatrix();
  const glm::vec3 half = box.size * 0.5f;
  std::array<float, 24> out{};
  for (int i = 0; i < 8; ++i) {
    const glm::vec3 sign((i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f);
    const glm::vec3 c(toWorld * glm::vec4(box.center + sign * half, 1));
    std::copy(&c.x, &c.x + 3, out.begin() + 3 * i);
  }
  return out;
}

struct TriangleSoup {
  std::vector<float> verts;
  std::vector<int> tris;

  void AddBox(const std::array<float, 24>& flat) {
    // Two triangles per face, each listed as (a, b, c, d) around the face.
    static constexpr int kFaces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1},
                                         {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
    std::array<glm::vec3, 8> corners{};
    glm::vec3 middle(0.0f);
    for (std::size_t i = 0; i < 8; ++i) {
      corners[i] = glm::vec3(flat[3 * i], flat[3 * i + 1], flat[3 * i + 2]);
      middle += corners[i] / 8.0f;
    }
    const int base = static_cast<int>(verts.size() / 3);
    verts.insert(verts.end(), flat.begin(), flat.end());
    for (const auto& face : kFaces) {
      AddTriangle(base, corners, middle, face[0], face[1], face[2]);
      AddTriangle(base, corners, middle, face[0], face[2], face[3]);
    }
  }

  // Recast takes a triangle's normal as (b - a) x (c - a) and only walks on ones facing up, so
  // every triangle is wound to face out of its box whatever the transform did (mirroring scale).
  void AddTriangle(int base, const std::array<glm::vec3, 8>& corners, const glm::vec3& middle,
                   int a, int b, int c) {
    const auto& pa = corners[static_cast<std::size_t>(a)];
    const auto& pb = corners[static_cast<std::size_t>(b)];
    const auto& pc = corners[static_cast<std::size_t>(c)];
    const glm::vec3 normal = glm::cross(pb - pa, pc - pa);
    if (glm::dot(normal, (pa + pb + pc) / 3.0f - middle) < 0.0f) std::swap(b, c);
    tris.insert(tris.end(), {base + a, base + b, base + c});
  }
};

// Boxes sorted by their corners, so the mesh does not depend on the order colliders were made or
// found in. A box with a NaN corner sorts anywhere; the bake refuses it anyway.
void SortBoxes(std::vector<std::array<float, 24>>& boxes) {
  std::sort(boxes.begin(), boxes.end());
}

// The colliders an object and its children will have switched on once the scene activates:
// `object` itself is taken as active (a held root is switched off until then).
void CollectStagedBoxes(const SceneObject& object, std::vector<std::array<float, 24>>& out,
                        bool& hasAgent) {
  for (const auto& c : object.components()) {
    if (c->IsDestroyed() || !c->enabled()) continue;
    if (const auto* box = dynamic_cast<const BoxCollider*>(c.get())) {
      if (!box->isTrigger) out.push_back(CornersOf(*box));
    } else if (dynamic_cast<const NavMeshAgent*>(c.get())) {
      hasAgent = true;
    }
  }
  for (const Transform* child : object.transform().children()) {
    const SceneObject& o = child->gameObject();
    if (o.activeSelf()) CollectStagedBoxes(o, out, hasAgent);
  }
}

bool Finite(const glm::vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

template <class T, void (*Free)(T*)>
struct Deleter {
  void operator()(T* p) const { Free(p); }
};
template <class T, void (*Free)(T*)>
using Owned = std::unique_ptr<T, Deleter<T, Free>>;

}  // namespace

std::string_view ToString(NavPathStatus status) {
  switch (status) {
    case NavPathStatus::Complete:
      return "PathComplete";
    case NavPathStatus::Partial:
      return "PathPartial";
    case NavPathStatus::Invalid:
      break;
  }
  return "PathInvalid";
}

float NavPath::Length() const {
  float length = 0.0f;
  for (std::size_t i = 1; i < corners.size(); ++i) {
    length += glm::distance(corners[i - 1], corners[i]);
  }
  return length;
}

struct Navigation::Mesh {
  Owned<dtNavMesh, dtFreeNavMesh> mesh;
  Owned<dtNavMeshQuery, dtFreeNavMeshQuery> query;
  dtQueryFilter filter;
  int polygons = 0;

  float climb = 0.0f;  // the walkable climb the mesh was packed with

  // The polygon under or nearest to `point` and the closest point on it; 0 when none is in reach.
  //
  // Detour scores every polygon in the box: one the point stands over within `climb` scores 0,
  // any other its squared distance, and the first lowest score (in the mesh's tree order) wins.
  // A point standing on the mesh, as a walking agent's feet do, is usually over such a polygon,
  // and every polygon that scores 0 lies within `climb` straight above or below the point. So a
  // box just that big holds all of them, in the same tree order: when its search finds one that
  // scores 0, that is exactly what the full box would have found, at a fraction of the
  // polygons tested. Otherwise the full box is searched.
  //
  // With `verify`, each answer of the column is checked against the full search; a mismatch is
  // logged and counted in `mismatches`.
  dtPolyRef Nearest(const glm::vec3& point, const glm::vec3& halfExtents, glm::vec3& onMesh) const {
    const glm::vec3 column(kColumnHalfWidth, climb + kColumnSlack, kColumnHalfWidth);
    if (glm::all(glm::lessThanEqual(column, halfExtents))) {
      dtPolyRef ref = 0;
      float nearest[3] = {point.x, point.y, point.z};
      bool over = false;
      query->findNearestPoly(&point.x, &column.x, &filter, &ref, nearest, &over);
      // Detour's own score, computed as it does.
      if (ref != 0 && over && std::abs(point.y - nearest[1]) - climb <= 0.0f) {
        onMesh = glm::vec3(nearest[0], nearest[1], nearest[2]);
        if (verify) Verify(point, halfExtents, ref, onMesh);
        return ref;
      }
    }
    return FullSearch(point, halfExtents, onMesh);
  }

  dtPolyRef FullSearch(const glm::vec3& point, const glm::vec3& halfExtents,
                       glm::vec3& onMesh) const {
    dtPolyRef ref = 0;
    float nearest[3] = {point.x, point.y, point.z};
    query->findNearestPoly(&point.x, &halfExtents.x, &filter, &ref, nearest);
    onMesh = glm::vec3(nearest[0], nearest[1], nearest[2]);
    return ref;
  }

  void Verify(const glm::vec3& point, const glm::vec3& halfExtents, dtPolyRef ref,
              const glm::vec3& onMesh) const {
    glm::vec3 full;
    if (FullSearch(point, halfExtents, full) == ref && full == onMesh) return;
    ++mismatches;
    Log::Error("Navigation: the quick nearest-polygon lookup at (" + std::to_string(point.x) +
               ", " + std::to_string(point.y) + ", " + std::to_string(point.z) +
               ") differs from the full search");
  }

  bool verify = false;
  mutable std::size_t mismatches = 0;
  // FindPath's working space, kept between calls instead of made afresh for every path. The
  // query beside it is no more shareable between threads than these are.
  mutable std::vector<dtPolyRef> pathPolys;
  mutable std::vector<float> pathCorners;
};

void Navigation::SetSettings(const NavBuildSettings& settings) {
  settings_ = settings;
}

void Navigation::SetVerifyLookups(bool on) {
  verifyLookups_ = on;
  if (mesh_) mesh_->verify = on;
}

std::size_t Navigation::lookupMismatches() const {
  return lookupMismatches_ + (mesh_ ? mesh_->mismatches : 0);
}

bool Navigation::hasMesh() const {
  return mesh_ != nullptr;
}

std::size_t Navigation::polygonCount() const {
  return mesh_ ? static_cast<std::size_t>(mesh_->polygons) : 0;
}

std::vector<glm::vec3> Navigation::PolygonEdges() const {
  std::vector<glm::vec3> edges;
  if (!mesh_ || !mesh_->mesh) return edges;
  const dtNavMesh& nav = *mesh_->mesh;
  for (int t = 0; t < nav.getMaxTiles(); ++t) {
    const dtMeshTile* tile = nav.getTile(t);
    if (!tile || !tile->header) continue;
    for (int p = 0; p < tile->header->polyCount; ++p) {
      const dtPoly& poly = tile->polys[p];
      if (poly.getType() == DT_POLYTYPE_OFFMESH_CONNECTION) continue;
      for (int v = 0; v < poly.vertCount; ++v) {
        const float* a = &tile->verts[poly.verts[v] * 3];
        const float* b = &tile->verts[poly.verts[(v + 1) % poly.vertCount] * 3];
        edges.emplace_back(a[0], a[1], a[2]);
        edges.emplace_back(b[0], b[1], b[2]);
      }
    }
  }
  return edges;
}

bool Navigation::SceneChanged() const {
  if (world_.scenes().activeScene() != scene_) return true;
  return hadWitness_ && sceneWitness_ == nullptr;
}

void Navigation::RememberScene() {
  scene_ = world_.scenes().activeScene();
  sceneWitness_.reset();
  hadWitness_ = false;
  if (scene_ && !scene_->rootObjects().empty()) {
    sceneWitness_ = scene_->rootObjects().front();
    hadWitness_ = sceneWitness_ != nullptr;
  }
}

struct Navigation::Outcome {
  std::unique_ptr<Mesh> mesh;
  std::size_t boxes = 0;
  // What went wrong, logged on the main thread; empty when the mesh was made.
  LogLevel level = LogLevel::Error;
  std::string problem;

  static Outcome Failed(LogLevel level, std::string problem) {
    Outcome out;
    out.level = level;
    out.problem = std::move(problem);
    return out;
  }
};

// A bake on the worker thread. Only `cancelled` and `done` are shared while it runs; the outcome
// is read once `done` is seen set (or the thread has been joined).
struct Navigation::PendingBake {
  const Scene* scene = nullptr;  // compared, never followed: the scene being loaded
  std::vector<BoxCorners> boxes;
  NavBuildSettings settings;
  std::atomic<bool> cancelled{false};
  std::atomic<bool> done{false};
  Outcome outcome;
  std::mutex mutex;  // with `finishedSignal`, for waiting on `done`
  std::condition_variable finishedSignal;

  void Finish() {
    {
      std::lock_guard lock(mutex);
      done.store(true, std::memory_order_release);
    }
    finishedSignal.notify_all();
  }
  void Wait() {
    std::unique_lock lock(mutex);
    finishedSignal.wait(lock, [this] { return done.load(std::memory_order_acquire); });
  }
};

// The scene manager's handle on a background bake: the load waits until it is done, and a load
// dropped before then stops the bake.
class Navigation::BakeTask : public SceneLoadTask {
 public:
  explicit BakeTask(std::shared_ptr<PendingBake> bake) : bake_(std::move(bake)) {}
  ~BakeTask() override {
    if (!bake_->done.load(std::memory_order_acquire)) bake_->cancelled = true;
  }
  bool finished() const override { return bake_->done.load(std::memory_order_acquire); }
  void Wait() override { bake_->Wait(); }

 private:
  std::shared_ptr<PendingBake> bake_;
};

Navigation::Navigation(World& world) : world_(world) {
  loadStep_ =
      world_.scenes().AddLoadStep([this](const Scene& scene, const std::vector<StagedRoot>& roots) {
        return BeginBackgroundBake(scene, roots);
      });
}

Navigation::~Navigation() {
  world_.scenes().RemoveLoadStep(loadStep_);
  StopBake();
}

void Navigation::StopBake() {
  if (bake_) bake_->cancelled = true;
  if (bakeThread_.joinable()) bakeThread_.join();
  bake_.reset();
}

std::unique_ptr<SceneLoadTask> Navigation::BeginBackgroundBake(
    const Scene& scene, const std::vector<StagedRoot>& roots) {
  auto bake = std::make_shared<PendingBake>();
  bool hasAgent = false;
  for (const StagedRoot& root : roots) {
    if (root.object && root.active) CollectStagedBoxes(*root.object, bake->boxes, hasAgent);
  }
  // A scene nobody walks in (the menus) gets no mesh until something asks for one.
  if (!hasAgent) return nullptr;
  // What survives the load stays in the level.
  if (const auto* physics = world_.FindService<PhysicsWorld>()) {
    const Scene& persistent = world_.scenes().persistentScene();
    for (BoxCollider* box : physics->SolidBoxes()) {
      if (box->gameObject().scene() == &persistent) bake->boxes.push_back(CornersOf(*box));
    }
  }
  SortBoxes(bake->boxes);
  bake->scene = &scene;
  bake->settings = settings_;

  StopBake();  // an earlier load's bake is of no use now
  bake_ = bake;
  bakeThread_ = std::thread([bake] {
    bake->outcome = Bake(bake->boxes, bake->settings, &bake->cancelled);
    bake->Finish();
  });
  return std::make_unique<BakeTask>(std::move(bake));
}

bool Navigation::AdoptBackgroundBake() {
  // A bake for a scene still loading is left to run.
  if (!bake_ || bake_->scene != world_.scenes().activeScene()) return false;
  std::shared_ptr<PendingBake> bake = bake_;
  const bool fits = !bake->cancelled && bake->settings == settings_ && bake->boxes == LevelBoxes();
  if (!fits) bake->cancelled = true;
  // Waits only when the load activated without waiting for its task.
  if (bakeThread_.joinable()) bakeThread_.join();
  bake_.reset();
  // A bake that fits and failed failed as Build would: it is taken too, with its message.
  if (!fits) return false;
  ++backgroundBuilds_;
  Install(std::move(bake->outcome));
  return true;
}

void Navigation::BuildIfNeeded() {
  if (built_ && !SceneChanged()) return;
  if (AdoptBackgroundBake()) return;
  Build();
}

std::vector<Navigation::BoxCorners> Navigation::LevelBoxes() const {
  std::vector<BoxCorners> boxes;
  // The physics world holds every collider switched on; nothing walks the scene for them.
  if (const auto* physics = world_.FindService<PhysicsWorld>()) {
    for (BoxCollider* box : physics->SolidBoxes()) boxes.push_back(CornersOf(*box));
  }
  SortBoxes(boxes);
  return boxes;
}

bool Navigation::Build() {
  Outcome outcome = Bake(LevelBoxes(), settings_, nullptr);
  const bool made = outcome.mesh != nullptr;
  Install(std::move(outcome));
  return made;
}

void Navigation::Install(Outcome outcome) {
  built_ = true;
  ++builds_;
  RememberScene();
  sourceBoxes_ = outcome.boxes;
  if (mesh_) lookupMismatches_ += mesh_->mismatches;
  mesh_ = std::move(outcome.mesh);
  if (mesh_) mesh_->verify = verifyLookups_;
  if (!outcome.problem.empty()) Log::Write(outcome.level, "Navigation: " + outcome.problem);
}

Navigation::Outcome Navigation::Bake(const std::vector<BoxCorners>& boxes,
                                     const NavBuildSettings& s,
                                     const std::atomic<bool>* cancelled) {
  // Checked between the steps, so a dropped bake ends within one step.
  auto stopped = [cancelled] { return cancelled && cancelled->load(); };
  TriangleSoup soup;
  for (const BoxCorners& box : boxes) soup.AddBox(box);
  if (boxes.empty()) {
    return Outcome::Failed(LogLevel::Warning, "no solid box colliders to build a mesh from");
  }
  const int vertCount = static_cast<int>(soup.verts.size() / 3);
  const int triCount = static_cast<int>(soup.tris.size() / 3);
  for (float v : soup.verts) {
    if (!std::isfinite(v)) {
      Outcome out = Outcome::Failed(LogLevel::Error,
                                    "a box collider has a non-finite placement; no mesh built");
      out.boxes = boxes.size();
      return out;
    }
  }
  Outcome failed;
  failed.boxes = boxes.size();
  auto fail = [&failed](std::string problem) {
    failed.problem = std::move(problem);
    return std::move(failed);
  };
  rcConfig cfg{};
  cfg.cs = s.cellSize;
  cfg.ch = s.cellHeight;
  cfg.walkableSlopeAngle = s.maxSlope;
  cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
  cfg.walkableClimb = static_cast<int>(std::floor(s.maxClimb / cfg.ch));
  cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
  cfg.maxEdgeLen = static_cast<int>(12.0f / cfg.cs);
  cfg.maxSimplificationError = 1.3f;
  cfg.minRegionArea = 8 * 8;  // in cells: drops specks left on top of furniture
  cfg.mergeRegionArea = 20 * 20;
  cfg.maxVertsPerPoly = 6;
  cfg.detailSampleDist = 6.0f * cfg.cs;
  cfg.detailSampleMaxError = 1.0f * cfg.ch;
  rcCalcBounds(soup.verts.data(), vertCount, cfg.bmin, cfg.bmax);
  // The grid is sized in double before anything becomes an int: a box scaled to 1e10 makes a
  // cell count no int holds. One tile: past kMaxCells the voxel grid alone runs to gigabytes; a
  // column taller than Recast's span height cannot be rasterised.
  constexpr double kMaxCells = 2000.0;
  const double across = (static_cast<double>(cfg.bmax[0]) - cfg.bmin[0]) / cfg.cs + 0.5;
  const double deep = (static_cast<double>(cfg.bmax[2]) - cfg.bmin[2]) / cfg.cs + 0.5;
  const double tall = (static_cast<double>(cfg.bmax[1]) - cfg.bmin[1]) / cfg.ch;
  if (!(across <= kMaxCells) || !(deep <= kMaxCells) || !(tall <= RC_SPAN_MAX_HEIGHT)) {
    return fail("level is " + std::to_string(cfg.bmax[0] - cfg.bmin[0]) + " x " +
                std::to_string(cfg.bmax[1] - cfg.bmin[1]) + " x " +
                std::to_string(cfg.bmax[2] - cfg.bmin[2]) +
                " m, too large for one mesh tile; no mesh built");
  }
  cfg.width = static_cast<int>(across);
  cfg.height = static_cast<int>(deep);

  rcContext ctx(false);
  Owned<rcHeightfield, rcFreeHeightField> solid(rcAllocHeightfield());
  if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax,
                                     cfg.cs, cfg.ch)) {
    return fail("out of memory for the voxel grid");
  }
  std::vector<unsigned char> areas(static_cast<std::size_t>(triCount), 0);
  rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, soup.verts.data(), vertCount,
                          soup.tris.data(), triCount, areas.data());
  // Rasterised a slice of boxes at a time so that a dropped bake stops soon.
  constexpr int kTrianglesPerSlice = 12 * 256;
  for (int first = 0; first < triCount; first += kTrianglesPerSlice) {
    if (stopped()) return Outcome{};
    const int count = std::min(kTrianglesPerSlice, triCount - first);
    if (!rcRasterizeTriangles(&ctx, soup.verts.data(), vertCount, soup.tris.data() + 3 * first,
                              areas.data() + first, count, *solid, cfg.walkableClimb)) {
      return fail("rasterising the level failed");
    }
  }
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

  Owned<rcCompactHeightfield, rcFreeCompactHeightfield> chf(rcAllocCompactHeightfield());
  Owned<rcContourSet, rcFreeContourSet> contours(rcAllocContourSet());
  Owned<rcPolyMesh, rcFreePolyMesh> poly(rcAllocPolyMesh());
  Owned<rcPolyMeshDetail, rcFreePolyMeshDetail> detail(rcAllocPolyMeshDetail());
  if (!chf || !contours || !poly || !detail) return fail("building the mesh failed");
  const std::function<bool()> steps[] = {
      [&] {
        return rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf);
      },
      [&] { return rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf); },
      [&] { return rcBuildDistanceField(&ctx, *chf); },
      [&] { return rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea); },
      [&] {
        return rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *contours);
      },
      [&] { return rcBuildPolyMesh(&ctx, *contours, cfg.maxVertsPerPoly, *poly); },
      [&] {
        return rcBuildPolyMeshDetail(&ctx, *poly, *chf, cfg.detailSampleDist,
                                     cfg.detailSampleMaxError, *detail);
      },
  };
  for (const auto& step : steps) {
    if (stopped()) return Outcome{};
    if (!step()) return fail("building the mesh failed");
  }
  if (poly->npolys == 0) {
    failed.level = LogLevel::Warning;
    return fail("the level has no floor wide enough for an agent");
  }
  for (int i = 0; i < poly->npolys; ++i) {
    poly->flags[i] = poly->areas[i] == RC_WALKABLE_AREA ? kWalkableFlag : 0;
  }

  dtNavMeshCreateParams params{};
  params.verts = poly->verts;
  params.vertCount = poly->nverts;
  params.polys = poly->polys;
  params.polyAreas = poly->areas;
  params.polyFlags = poly->flags;
  params.polyCount = poly->npolys;
  params.nvp = poly->nvp;
  params.detailMeshes = detail->meshes;
  params.detailVerts = detail->verts;
  params.detailVertsCount = detail->nverts;
  params.detailTris = detail->tris;
  params.detailTriCount = detail->ntris;
  params.walkableHeight = s.agentHeight;
  params.walkableRadius = s.agentRadius;
  params.walkableClimb = s.maxClimb;
  std::copy(poly->bmin, poly->bmin + 3, params.bmin);
  std::copy(poly->bmax, poly->bmax + 3, params.bmax);
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  params.buildBvTree = true;

  unsigned char* data = nullptr;
  int dataSize = 0;
  if (!dtCreateNavMeshData(&params, &data, &dataSize)) {
    return fail("packing the mesh failed");
  }
  auto made = std::make_unique<Mesh>();
  made->mesh.reset(dtAllocNavMesh());
  made->query.reset(dtAllocNavMeshQuery());
  if (!made->mesh || !made->query) {
    dtFree(data);
    return fail("out of memory for the mesh");
  }
  if (dtStatusFailed(made->mesh->init(data, dataSize, DT_TILE_FREE_DATA))) {
    dtFree(data);  // init leaves the data with us when it fails
    return fail("loading the mesh failed");
  }
  if (dtStatusFailed(made->query->init(made->mesh.get(), 4096))) {
    return fail("setting up mesh queries failed");
  }
  made->filter.setIncludeFlags(kWalkableFlag);
  made->filter.setExcludeFlags(0);
  made->polygons = poly->npolys;
  made->climb = std::as_const(*made->mesh).getTile(0)->header->walkableClimb;
  Outcome out;
  out.boxes = boxes.size();
  out.mesh = std::move(made);
  return out;
}

NavPath Navigation::FindPath(const glm::vec3& from, const glm::vec3& to) const {
  NavPath path;
  if (!mesh_ || !Finite(from) || !Finite(to)) return path;
  const glm::vec3 extents(kSnapHorizontal, kSnapVertical, kSnapHorizontal);
  glm::vec3 start, goal;
  const dtPolyRef startRef = mesh_->Nearest(from, extents, start);
  const dtPolyRef goalRef = mesh_->Nearest(to, extents, goal);
  if (startRef == 0 || goalRef == 0) return path;

  std::vector<dtPolyRef>& polys = mesh_->pathPolys;
  polys.resize(kMaxPathPolys);
  int polyCount = 0;
  const dtStatus found =
      mesh_->query->findPath(startRef, goalRef, &start.x, &goal.x, &mesh_->filter, polys.data(),
                             &polyCount, kMaxPathPolys);
  if (dtStatusFailed(found) || polyCount == 0) return path;
  path.status = NavPathStatus::Complete;
  if (polys[static_cast<std::size_t>(polyCount - 1)] != goalRef) {
    // Cut off: aim for the point of the last reachable polygon closest to the goal.
    path.status = NavPathStatus::Partial;
    float closest[3];
    mesh_->query->closestPointOnPoly(polys[static_cast<std::size_t>(polyCount - 1)], &goal.x,
                                     closest, nullptr);
    goal = glm::vec3(closest[0], closest[1], closest[2]);
  }

  std::vector<float>& corners = mesh_->pathCorners;
  corners.resize(kMaxCorners * 3);
  int cornerCount = 0;
  const dtStatus straight =
      mesh_->query->findStraightPath(&start.x, &goal.x, polys.data(), polyCount, corners.data(),
                                     nullptr, nullptr, &cornerCount, kMaxCorners);
  if (dtStatusFailed(straight) || cornerCount == 0) {
    path.status = NavPathStatus::Invalid;
    return path;
  }
  if (dtStatusDetail(straight, DT_BUFFER_TOO_SMALL)) path.status = NavPathStatus::Partial;
  path.corners.reserve(static_cast<std::size_t>(cornerCount));
  for (int i = 0; i < cornerCount; ++i) {
    const float* c = &corners[static_cast<std::size_t>(i) * 3];
    path.corners.emplace_back(c[0], c[1], c[2]);
  }
  return path;
}

std::optional<glm::vec3> Navigation::SamplePosition(const glm::vec3& point,
                                                    float maxDistance) const {
  if (!mesh_ || !Finite(point) || !(maxDistance >= 0.0f) || !std::isfinite(maxDistance)) {
    return std::nullopt;
  }
  glm::vec3 onMesh;
  if (mesh_->Nearest(point, glm::vec3(maxDistance), onMesh) == 0) return std::nullopt;
  // The search is a box; the promise is a sphere.
  if (glm::distance(point, onMesh) > maxDistance) return std::nullopt;
  return onMesh;
}

glm::vec3 Navigation::MoveAlongSurface(const glm::vec3& from, const glm::vec3& to) const {
  if (!mesh_ || !Finite(from) || !Finite(to)) return from;
  glm::vec3 start;
  const dtPolyRef startRef =
      mesh_->Nearest(from, glm::vec3(kSnapHorizontal, kSnapVertical, kSnapHorizontal), start);
  if (startRef == 0) return from;
  float result[3];
  dtPolyRef visited[kMaxVisited];
  int visitedCount = 0;
  if (dtStatusFailed(mesh_->query->moveAlongSurface(startRef, &start.x, &to.x, &mesh_->filter,
                                                    result, visited, &visitedCount, kMaxVisited)) ||
      visitedCount == 0) {
    return start;
  }
  glm::vec3 out(result[0], result[1], result[2]);
  // moveAlongSurface keeps the start's height; the polygon it ends on knows the real one.
  float height = out.y;
  if (dtStatusSucceed(mesh_->query->getPolyHeight(visited[visitedCount - 1], result, &height))) {
    out.y = height;
  }
  return out;
}

}  // namespace lw
