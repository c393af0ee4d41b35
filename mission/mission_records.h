#pragma once

// Plain records of a mission: one objective, and the save records of an enemy and of an object.

#include <string>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/ref.h"
#include "platform/media/audio.h"

namespace lw {

class SceneObject;

// One objective. `index` is its number (shown on the screen and used in save keys); position k
// of a mission's list holds objective number k + 1. Everything but `status` is designer data.
struct GameObjective {
  std::string description;
  std::string des_Completed;  // not shown
  AudioClipPtr audio;         // not played
  int index = 0;
  bool status = false;
  bool spawnEnemy = false;
  bool isShowAD = false;
};

// An enemy's save record.
struct MyAIData {
  std::string key;
  bool dead = false;
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

// A saveable object's record (a security machine or a camera).
struct ObjectData {
  std::string key;
  bool destroy = false;
  Ref<SceneObject> obj;
};

}  // namespace lw
