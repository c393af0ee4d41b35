#include "frontend/fader.h"

#include <utility>

#include "platform/anim/animator.h"
#include "platform/core/scene_manager.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/kits/menu/menu_game_link.h"

namespace lw {

void Fader::FadeIntoLevel(std::string sceneName) {
  SceneManager& scenes = world().scenes();
  // Read the scene while the screen darkens; it waits for `load` before it takes over. A fade
  // that replaces an earlier one drops the earlier read.
  scenes.CancelLoad(preload_);
  preload_ = scenes.LoadSceneAsync(sceneName);
  if (preload_) preload_->allowSceneActivation = false;
  sceneToLoad = std::move(sceneName);
  if (auto* animator = GetComponent<Animator>()) animator->Play("Fader In");
  Invoke("load", kFadeSeconds);
}

void Fader::load() {
  if (preload_ && !preload_->isDone() && preload_->sceneName() == sceneToLoad) {
    preload_->allowSceneActivation = true;
    return;
  }
  world().scenes().LoadScene(sceneToLoad);
}

void Fader::Awake() {
  Ref<Fader> self(this);
  fadeListener_ =
      world().GetService<MenuGameLink>().onFadeToScene.Add([self](std::string_view scene) {
        if (!self || !self->isActiveAndEnabled()) return false;
        self->FadeIntoLevel(std::string(scene));
        return true;
      });
}

// A fade that never reached `load` leaves no scene waiting in the background.
void Fader::OnDestroy() {
  if (auto* link = world().FindService<MenuGameLink>()) link->onFadeToScene.Remove(fadeListener_);
  if (preload_ && !preload_->allowSceneActivation) world().scenes().CancelLoad(preload_);
}

Fader* Fader::FindFirst(World& world) {
  return world.FindFirst<Fader>();
}

}  // namespace lw
