#include "mission/my_ai_saver.h"

#include "foundation/game_configuration.h"
#include "mission/my_game_manager.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/data/scene_loader.h"
#include "platform/kits/fps/enemy_damage.h"
#include "platform/kits/fps/part_animator.h"
#include "platform/kits/menu/load_manager.h"
#include "platform/kits/saveslots/saved_values.h"
#include "platform/prefs/preference_store.h"

namespace lw {

std::string MyAISaver::DeadKey(const std::string& key, int slot) {
  return key + "_dead" + std::to_string(slot);
}

std::string MyAISaver::PositionKey(const std::string& key, char axis, int slot) {
  return key + "_position." + axis + std::to_string(slot);
}

void MyAISaver::Start() {
  if (check_.Require(myGameManager::Instance, *this, "myGameManager.Instance",
                     "this enemy is not saved")) {
    myGameManager::Instance->RegisterAIData(
        {aiKey, false, transform().position(), transform().rotation()});
  }
  const PreferenceStore* store = world().FindService<PreferenceStore>();
  if (store && store->GetInt(LoadManager::kPlayLoadedKey) == 1) OnLoadAIData();
}

void MyAISaver::OnLoadAIData() {
  const PreferenceStore* store = world().FindService<PreferenceStore>();
  if (!store) return;
  const int slot = store->GetInt(GameConfiguration::slotIDKey);
  MyAIData data{aiKey, store->GetInt(DeadKey(aiKey, slot)) == 1, glm::vec3(0.0f),
                transform().rotation()};
  if (data.dead) {
    Log::Info(aiKey + " for this slot game its dead");
    // Checked: a damaged value must not put the body at NaN or out of the world.
    auto coordinate = [&](char axis) {
      return store->GetFloatIn(PositionKey(aiKey, axis, slot), -kMaxSavedCoordinate,
                               kMaxSavedCoordinate, 0.0f);
    };
    data.position = {coordinate('x'), coordinate('y'), coordinate('z')};
  }
  if (myGameManager::Instance) myGameManager::Instance->UpdateAIData(data);
  ApplyData(data);
}

void MyAISaver::ApplyData(const MyAIData& data) {
  if (!data.dead || restoredBody_) return;  // one body per enemy, however often it is applied
  EnemyDamage* damage = GetComponentInChildren<EnemyDamage>(true);
  if (damage && damage->bodyTemplate) {
    SceneObject* body = Instantiate(damage->bodyTemplate, world(), data.position, data.rotation);
    // It fell before the save: it lies still, where the death fall left it.
    if (body) {
      for (PartAnimator* animator : body->GetComponentsInChildren<PartAnimator>(true)) {
        animator->LieDown();
      }
    }
  }
  restoredBody_ = data;
  restoredBody_->key = aiKey;
  world().Destroy(&gameObject());
}

void MyAISaver::OnDestroy() {
  if (aiKey.empty() || !myGameManager::Instance) return;
  // An enemy removed by a load lies where its saved body lies, not where the scene placed it;
  // recording the latter would move the body on every later save.
  MyAIData data =
      restoredBody_.value_or(MyAIData{aiKey, true, transform().position(), transform().rotation()});
  data.dead = true;
  myGameManager::Instance->UpdateAIData(data);
}

}  // namespace lw
