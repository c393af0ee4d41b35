#include "platform/kits/saveslots/player_state_saver.h"

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/core/world.h"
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
    guns->weapons[1].model = model;
  }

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
  state["weapons"][0] = {{"bulletsLeft", magazine + 50}, {"spareAmmo", -5}};
  state["weapons"][1] = "not a gun";
  state["weapons"].push_back({{"bulletsLeft", 1}});  // a gun this scene does not have
  ASSERT_TRUE(saver->LoadState(state));
  EXPECT_EQ(guns->weapons[0].bulletsLeft, magazine);
  EXPECT_EQ(guns->weapons[0].spareAmmo, 0);
}

}  // namespace
}  // namespace lw
