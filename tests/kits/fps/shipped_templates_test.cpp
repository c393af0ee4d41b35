/*
 * Checks the game's own content by loading real templates, instantiating them in a world that has
 * the Main scene loaded, and looking at the components and references that come out. The fixture
 * fills a component registry and builds a loader over it; each test then places one template at
 * the origin through the same helper. Static checks on wiring come first, and where behaviour
 * matters the test steps the world and looks again. Failures here usually mean a template and the
 * code it configures have drifted apart.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/data/registry.h"
#include "platform/data/scene_loader.h"
#include "platform/kits/fps/awareness_marker.h"
#include "platform/kits/fps/combat_hud.h"
#include "platform/kits/fps/part_animator.h"
#include "platform/kits/fps/registration.h"
#include "platform/media/registration.h"
#include "platform/nav/registration.h"
#include "platform/physics/registration.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/registration.h"
#include "platform/ui/registration.h"
#include "tests/kits/fps/fps_fixture.h"

namespace lw {
namespace {

// The player and soldier templates the scenes place, read from the game's own content.
class ShippedTemplates : public ::testing::Test {
 protected:
  // The component types go into the registry before the loader is created over it, and the build
  // list names Main before that scene is loaded by name.
  ShippedTemplates() {
    RegisterPhysics(registry);
    RegisterNavigation(registry);
    RegisterRender(registry);
    RegisterMedia(registry);
    RegisterUi(registry);
    RegisterFps(registry);
    loader = ContentLoader::Create(LW_FPS_CONTENT_DIR, registry);
    world.scenes().SetBuildList({"Main"});
    world.scenes().LoadSceneNow("Main");
  }

  // Each content error becomes a non-fatal failure, so one run reports them all, even when a
  // template still comes back and is placed. Without a template the result is null, so callers
  // assert on it before use.
  SceneObject* Place(const char* path) {
    std::vector<ContentError> errors;
    TemplateRef t{loader->LoadTemplate(path, errors)};
    for (const ContentError& e : errors) ADD_FAILURE() << e.ToString();
    if (!t) return nullptr;
    return Instantiate(t, world, {0, 0, 0}, glm::quat(1, 0, 0, 0));
  }

  // Members are destroyed in reverse order: the world and its objects go first, then the loader,
  // then the registry the loader was created with. Keep this order.
  ComponentRegistry registry;
  std::shared_ptr<ContentLoader> loader;
  World world;
};

TEST_F(ShippedTemplates, PlayerCarriesTheKitsGunsWithModelsFlashesAndSounds) {
  SceneObject* player = Place("templates/player.json");
  ASSERT_NE(player, nullptr);
  auto* movement = player->GetComponent<PlayerMovement>();
  auto* weapons = player->GetComponent<WeaponManager>();
  ASSERT_TRUE(movement && weapons);
  ASSERT_TRUE(movement->cameraRoot);
  SceneObject& camera = *movement->cameraRoot;
  EXPECT_NE(camera.GetComponent<Camera>(), nullptr);
  EXPECT_NE(player->GetComponent<AudioSource>(), nullptr);
  EXPECT_TRUE(player->GetComponent<PlayerHealth>()->hurtSound);
  EXPECT_TRUE(player->GetComponent<PlayerPickup>()->pickUpSound);
  EXPECT_TRUE(weapons->grenadeSound);

  const std::vector<Weapon> kit = DefaultWeapons();
  // Fatal on purpose: the loop below indexes the player's weapons by the kit's positions, so a
  // shorter list would be read past its end.
  ASSERT_EQ(weapons->weapons.size(), kit.size());
  for (std::size_t i = 0; i < kit.size(); ++i) {
    const Weapon& w = weapons->weapons[i];
    SCOPED_TRACE(kit[i].name);
    // The template spells every record out; it must say what the kit's table says.
    EXPECT_EQ(w.name, kit[i].name);
    EXPECT_EQ(w.bulletsPerMagazine, kit[i].bulletsPerMagazine);
    EXPECT_EQ(w.bulletsLeft, kit[i].bulletsLeft);
    EXPECT_EQ(w.spareAmmo, kit[i].spareAmmo);
    EXPECT_FLOAT_EQ(w.fireRate, kit[i].fireRate);
    EXPECT_FLOAT_EQ(w.spread, kit[i].spread);
    EXPECT_FLOAT_EQ(w.damage, kit[i].damage);
    EXPECT_FLOAT_EQ(w.range, kit[i].range);
    EXPECT_EQ(w.pellets, kit[i].pellets);
    EXPECT_EQ(w.hasScope, kit[i].hasScope);
    EXPECT_FLOAT_EQ(w.scopeFov, kit[i].scopeFov);
    EXPECT_FLOAT_EQ(w.recoil, kit[i].recoil);
    EXPECT_EQ(w.pictureName, kit[i].pictureName);

    // Both are dereferenced just below. A failure here ends the whole test, not only this gun's
    // turn; the trace above says which gun it was.
    ASSERT_TRUE(w.model && w.muzzleFlash);
    EXPECT_TRUE(w.model->transform().IsChildOf(camera.transform()))
        << "the gun moves with the view";
    EXPECT_TRUE(w.muzzleFlash->transform().IsChildOf(w.model->transform()));
    // The list holds addresses of the clip handles, so the assertion has to test *clip; the
    // address itself is never null.
    for (const AudioClipPtr* clip : {&w.fireSound, &w.reloadSound, &w.emptySound}) {
      ASSERT_TRUE(*clip);
      EXPECT_GT((*clip)->length(), 0.0f) << (*clip)->path();
    }
  }

  // After one frame with nothing selected, the player's hands are empty and all gun models are
  // hidden.
  world.Step();
  for (const Weapon& w : weapons->weapons) EXPECT_FALSE(w.model->activeSelf()) << w.name;
  // Weapon numbers count from one, so number 6 is index 5. Forty frames leave time for the draw to
  // finish before the models are checked.
  weapons->SelectWeaponNumber(6);
  for (int i = 0; i < 40; ++i) world.Step();
  EXPECT_TRUE(weapons->weapons[5].model->activeSelf());
  EXPECT_FALSE(weapons->weapons[1].model->activeSelf());
}

TEST_F(ShippedTemplates, SoldierShootsWithASound) {
  SceneObject* soldier = Place("templates/soldier.json");
  ASSERT_NE(soldier, nullptr);
  auto* ai = soldier->GetComponent<EnemyAI>();
  ASSERT_NE(ai, nullptr);
  ASSERT_TRUE(ai->shotSound);
  EXPECT_GT(ai->shotSound->length(), 0.0f);
  EXPECT_NE(soldier->GetComponent<AudioSource>(), nullptr);
  EXPECT_NE(soldier->transform().Find("Head"), nullptr);
}

TEST_F(ShippedTemplates, SoldierIsAModelOfPartsThatFallsWhenItDies) {
  SceneObject* soldier = Place("templates/soldier.json");
  ASSERT_NE(soldier, nullptr);
  ASSERT_NE(soldier->GetComponent<PartAnimator>(), nullptr);
  ASSERT_NE(soldier->GetComponentInChildren<AwarenessMarker>(), nullptr);
  // Each path is looked up from the soldier's root. The check is non-fatal, so a renamed part high
  // in the tree lists everything lost beneath it.
  for (const char* part : {"Model/Body/LeftLeg", "Model/Body/RightLeg", "Model/Body/Torso",
                           "Model/Body/Torso/LeftArm", "Model/Body/Torso/RightArm",
                           "Model/Body/Torso/Rifle/Barrel", "Model/Body/Torso/Rifle/Magazine",
                           "Model/Body/Torso/Rifle/Muzzle", "Model/Body/Torso/Helmet"})
    EXPECT_NE(soldier->transform().Find(part), nullptr) << part;
  // The head the player aims at is where the model's face is.
  const glm::vec3 face = soldier->transform().Find("Model/Body/Torso/Face")->position();
  // World positions are compared because Head hangs directly under the soldier while Face sits
  // deep inside the model; their local positions have different parents.
  EXPECT_LT(glm::length(face - soldier->transform().Find("Head")->position()), 0.05f);

  world.Step();
  auto* damage = soldier->GetComponent<EnemyDamage>();
  // One point more than the soldier has left kills it whatever health the template gives.
  damage->ApplyDamage(damage->hitPoints + 1.0f);
  world.Step();
  // From here the test works only with the new body, and does not touch the soldier or its
  // components again.
  SceneObject* body = world.FindByName("SoldierBody");
  ASSERT_NE(body, nullptr) << "the body replaces the soldier";
  for (int i = 0; i < 90; ++i) world.Step();
  auto* animator = body->GetComponent<PartAnimator>();
  ASSERT_NE(animator, nullptr);
  EXPECT_TRUE(animator->isDown());
  // The y of the up vector is the cosine of the tilt: 1 when upright, 0 when flat. A limit of 0.05
  // allows about three degrees either way.
  EXPECT_LT(std::abs(body->transform().Find("Model/Body")->up().y), 0.05f) << "lying down";
  for (const MeshRenderer* r : {body->GetComponentInChildren<MeshRenderer>()})
    EXPECT_NE(r->material.color.r, 0.45f) << "no red slab";
}

TEST_F(ShippedTemplates, CombatFeedbackHasItsMarkersArcsAndVignette) {
  SceneObject* feedback = Place("templates/combat_feedback.json");
  ASSERT_NE(feedback, nullptr);
  auto* hud = feedback->GetComponent<CombatHud>();
  ASSERT_NE(hud, nullptr);
  EXPECT_TRUE(hud->hitMarker && hud->headShotMarker && hud->vignette);
  // Catches a template that wires one object to both references, which the null checks above would
  // let through.
  EXPECT_NE(hud->hitMarker.get(), hud->headShotMarker.get());
  ASSERT_EQ(hud->damageArcs.size(), 8u);
  for (const auto& arc : hud->damageArcs) EXPECT_TRUE(arc);
  // With no hit dealt or taken, a single frame must leave the marker and the vignette hidden.
  world.Step();
  EXPECT_FALSE(hud->hitMarker->activeSelf());
  EXPECT_FALSE(hud->vignette->gameObject().activeSelf());
}

}  // namespace
}  // namespace lw
