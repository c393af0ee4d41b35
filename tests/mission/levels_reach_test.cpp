// The missions written by tools/make_missions.py, checked for what a player needs from a level:
// every objective, intel, pickup and patrol point can be walked to from where the player starts
// (with the mission's doors open, as they are once unlocked), and the places a door guards
// cannot be reached while it is shut.

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <glm/glm.hpp>

#include "app/game_app.h"
#include "app/registration.h"
#include "mission/my_game_manager.h"
#include "mission/objective_machine.h"
#include "mission/objective_trigger.h"
#include "mission_ui/ui_controller.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/data/registry.h"
#include "platform/kits/fps/enemy_ai.h"
#include "platform/kits/fps/pickup.h"
#include "platform/kits/minimap/minimap_marker.h"
#include "platform/nav/nav_mesh.h"
#include "platform/nav/waypoint_group.h"

namespace lw {
namespace {

const ComponentRegistry& Registry() {
  static const bool registered = [] {
    RegisterAllComponents(ComponentRegistry::Global());
    return true;
  }();
  (void)registered;
  return ComponentRegistry::Global();
}

struct Level {
  const char* scene;
  std::vector<const char*> behindDoors;  // objects out of reach until a door opens
};

void PrintTo(const Level& level, std::ostream* out) {
  *out << level.scene;
}

class LevelReach : public ::testing::TestWithParam<Level> {
 protected:
  static LaunchOptions Options(const char* scene) {
    LaunchOptions o;
    o.headless = true;
    o.inMemoryPrefs = true;
    o.offline = true;
    o.scene = scene;
    return o;
  }

  struct Target {
    std::string what;
    glm::vec3 at;
    float reach;  // how close the walk must end, across
  };

  // Where the player must be able to get: objective places (soldiers to shoot excepted), intel,
  // pickups within reach of the prompt, and the patrol points on the spot.
  static std::vector<Target> Targets(World& world) {
    std::vector<Target> out;
    if (const myGameManager* gm = world.FindFirst<myGameManager>()) {
      for (std::size_t i = 0; i < gm->objectiveMarkers.size(); ++i) {
        const MinimapMarker* marker = gm->objectiveMarkers[i].get();
        if (!marker || marker->GetComponent<EnemyAI>() || MarksASoldier(world, *marker)) continue;
        out.push_back(
            {"objective " + std::to_string(i + 1) + " (" + marker->gameObject().name() + ")",
             marker->transform().position(), 2.0f});
      }
    }
    for (SceneObject* o : world.AllObjects(true)) {
      if (o->GetComponent<ObjectiveTrigger>())
        out.push_back({"intel " + o->name(), o->transform().position(), 1.5f});
      if (o->GetComponent<Pickup>())
        out.push_back({"pickup " + o->name(), o->transform().position(), 2.0f});
      if (const auto* route = o->GetComponent<WaypointGroup>()) {
        for (const glm::vec3& p : route->Points())
          out.push_back({"patrol point of " + o->name(), p, 0.8f});
      }
    }
    return out;
  }

  // A target's mark of its own, standing where the soldier to shoot stands.
  static bool MarksASoldier(World& world, const MinimapMarker& marker) {
    for (EnemyAI* ai : world.FindAll<EnemyAI>()) {
      if (glm::distance(ai->transform().position(), marker.transform().position()) < 1.5f)
        return true;
    }
    return false;
  }

  static float Across(const glm::vec3& a, const glm::vec3& b) {
    return glm::length(glm::vec2(a.x - b.x, a.z - b.z));
  }

  // The distance across from the target to where the best walk from `from` ends.
  static float Shortfall(const Navigation& nav, const glm::vec3& from, const glm::vec3& to) {
    const NavPath path = nav.FindPath(from, to);
    if (path.status == NavPathStatus::Invalid || path.corners.empty()) return INFINITY;
    return Across(path.corners.back(), to);
  }

  static void OpenDoors(World& world) {
    for (ObjectiveMachine* machine : world.FindAll<ObjectiveMachine>()) {
      if (!machine->isDoor && !machine->isKeypadDoor) continue;
      for (const MovingObjects& part : machine->movingObjects) {
        if (part.movingObject) part.movingObject->SetActive(false);
      }
    }
  }
};

TEST_P(LevelReach, EveryPlaceThePlayerNeedsIsOnWalkableGroundAndDoorsGuardTheirRooms) {
  Log::SetConsoleEnabled(false);
  GameApp game(Options(GetParam().scene), Registry());
  game.prefs().SetInt(UIController::kFirstTimeKey, 1);
  ASSERT_TRUE(game.Start());
  ASSERT_TRUE(game.Frame(1.0f / 60.0f));
  World& world = game.world();
  SceneObject* player = nullptr;
  for (SceneObject* o : world.AllObjects(true)) {
    if (o->CompareTag("Player") && o->name() == "Player") player = o;
  }
  ASSERT_NE(player, nullptr);
  const glm::vec3 start = player->transform().position();
  Navigation& nav = world.GetService<Navigation>();

  ASSERT_TRUE(nav.Build());
  for (const char* name : GetParam().behindDoors) {
    SceneObject* guarded = nullptr;
    for (SceneObject* o : world.AllObjects(true)) {
      if (o->name() == name) guarded = o;
    }
    ASSERT_NE(guarded, nullptr) << name;
    EXPECT_GT(Shortfall(nav, start, guarded->transform().position()), 2.5f)
        << name << " can be walked to with the doors shut";
  }

  OpenDoors(world);
  ASSERT_TRUE(nav.Build());
  const std::vector<Target> targets = Targets(world);
  ASSERT_GE(targets.size(), 8u);
  for (const Target& t : targets) {
    EXPECT_LE(Shortfall(nav, start, t.at), t.reach) << t.what << " cannot be walked to";
  }
  Log::SetConsoleEnabled(true);
}

INSTANTIATE_TEST_SUITE_P(Missions, LevelReach,
                         ::testing::Values(Level{"NightRaid", {"TruckSpot", "ShedHealth"}},
                                           Level{"Ridge", {}},
                                           Level{"Compound", {"AccessCodes", "VaultIntel"}},
                                           Level{"Holdout", {"HelipadZone"}}),
                         [](const auto& c) { return std::string(c.param.scene); });

}  // namespace
}  // namespace lw
