/*
 * Saves a player's state as JSON, changes the live player or the JSON, loads it back and looks at
 * what the player ends up with. The saver is given no references: it works on the components of
 * its own object. The rule under test is that a bad field costs just that field, while the rest of
 * the state still loads and `LoadState` returns true.
 */
#include "platform/kits/saveslots/player_state_saver.h"

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/kits/fps/player_health.h"
#include "platform/kits/fps/weapon_manager.h"

namespace lw {
namespace {

class PlayerStateSaverTest : public ::testing::Test {
 protected:
  PlayerStateSaverTest() {
    world.scenes().SetBuildList({"Level"});
    world.scenes().LoadSceneNow("Level");
    SceneObject* player = world.CreateObject("Player");
    guns = player->AddComponent<WeaponManager>();
    saver = player->AddComponent<PlayerStateSaver>();
    model = world.CreateObject("RifleModel", &player->transform());
    // `weapons[1]` needs no setup because a new `WeaponManager` already has at least two guns, and
    // the tests rely on that.
    guns->weapons[1].model = model;
  }

  SceneObject& player() { return saver->gameObject(); }

  World world;
  WeaponManager* guns = nullptr;
  PlayerStateSaver* saver = nullptr;
  SceneObject* model = nullptr;
};

// The guns are the scene's (models, sounds, flashes); a save keeps only the ammunition.
TEST_F(PlayerStateSaverTest, AmmunitionComesBackAndTheGunsStayTheScenes) {
  guns->weapons[1].bulletsLeft = 3;
  guns->weapons[1].spareAmmo = 41;
  const nlohmann::json state = saver->SaveState();
  // Emptying the gun after the save means that 3 and 41 can come back from the JSON alone.
  guns->weapons[1].bulletsLeft = 0;
  guns->weapons[1].spareAmmo = 0;

  LogCapture log;
  ASSERT_TRUE(saver->LoadState(state));
  EXPECT_EQ(guns->weapons[1].bulletsLeft, 3);
  EXPECT_EQ(guns->weapons[1].spareAmmo, 41);
  EXPECT_EQ(guns->weapons[1].model.get(), model);
  EXPECT_FALSE(log.Contains(LogLevel::Error, ""));
}

TEST_F(PlayerStateSaverTest, OddSavedAmmunitionIsKeptInRange) {
  nlohmann::json state = saver->SaveState();
  const int magazine = guns->weapons[0].bulletsPerMagazine;
  // Whole numbers out of range are pulled to the nearest limit: `magazine + 50` becomes a full
  // magazine and -5 becomes 0. The text entry and the extra gun are passed over and do not make
  // the load fail.
  state["weapons"][0] = {{"bulletsLeft", magazine + 50}, {"spareAmmo", -5}};
  state["weapons"][1] = "not a gun";
  state["weapons"].push_back({{"bulletsLeft", 1}});  // a gun this scene does not have
  ASSERT_TRUE(saver->LoadState(state));
  EXPECT_EQ(guns->weapons[0].bulletsLeft, magazine);
  EXPECT_EQ(guns->weapons[0].spareAmmo, 0);
}

// Values a damaged or hand-edited slot could hold. None may throw or reach the player as
// nonsense: each is refused with an error and the value the scene gave stays.
TEST_F(PlayerStateSaverTest, BadValuesAreRefusedAndTheScenesStateStays) {
  using Json = nlohmann::json;
  struct Case {
    const char* name;
    const char* field;
    Json value;
  };
  // 1e300 fits neither an `int` nor a `float`, whose largest value is about 3.4e38, so it has to
  // be refused before any conversion. The text "3" is refused too: texts are not parsed as
  // numbers.
  const Case cases[] = {
      {"gun in hand as a text", "currentWeapon", "x"},
      {"gun in hand huge", "currentWeapon", 1e300},
      {"gun in hand negative", "currentWeapon", -1},
      {"gun in hand past the last", "currentWeapon", 99},
      {"gun in hand not whole", "currentWeapon", 1.5},
      {"grenades huge", "grenades", 1e300},
      {"grenades negative", "grenades", -3},
      {"grenades as a text", "grenades", "3"},
      {"hit points huge", "hitPoints", 1e300},
      {"hit points as a text", "hitPoints", "full"},
      {"position huge", "position", Json::array({1e300, 0, 0})},
      {"position of texts", "position", Json::array({"a", "b", "c"})},
      {"position too short", "position", Json::array({1, 2})},
      {"rotation as an object", "rotation", Json::object({{"x", 1}})},
      {"weapons not a list", "weapons", "all of them"},
  };
  auto* health = player().AddComponent<PlayerHealth>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The state is saved from these values and one field is then broken, so a difference after
    // loading can come from that field alone.
    player().transform().SetPosition({1, 2, 3});
    guns->grenades = 2;
    health->hitPoints = 40.0f;
    Json state = saver->SaveState();
    state[c.field] = c.value;
    // A new capture for each case keeps an earlier case's error from satisfying this check.
    LogCapture log;
    EXPECT_NO_THROW(EXPECT_TRUE(saver->LoadState(state)));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "unusable values"));
    EXPECT_EQ(player().transform().position(), glm::vec3(1, 2, 3));
    EXPECT_EQ(guns->grenades, 2);
    EXPECT_EQ(health->hitPoints, 40.0f);
    EXPECT_EQ(guns->currentWeaponNumber(), 0);
  }
  // Ammunition beyond any whole number keeps what the gun had.
  guns->weapons[0].bulletsLeft = 4;
  guns->weapons[0].spareAmmo = 20;
  Json state = saver->SaveState();
  // Each number is judged by itself, and unlike `magazine + 50` in the test before, these are
  // refused and not clamped, so 4 and 20 stay.
  state["weapons"][0] = {{"bulletsLeft", 1e300}, {"spareAmmo", "many"}};
  LogCapture log;
  EXPECT_NO_THROW(saver->LoadState(state));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "unusable values"));
  EXPECT_EQ(guns->weapons[0].bulletsLeft, 4);
  EXPECT_EQ(guns->weapons[0].spareAmmo, 20);
}

}  // namespace
}  // namespace lw
