#pragma once

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/world.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/colliders.h"
#include "platform/physics/physics_world.h"

namespace lw::test {

using Journal = std::vector<std::string>;

// Writes each trigger event its object receives as "Object enter Other" into a journal. The
// other collider's name is read on every event, so a dangling one shows up under ASan.
class TriggerLog : public Component {
 public:
  // Notes under `label`, or the object's name when none is given.
  explicit TriggerLog(Journal* journal, std::string label = {})
      : journal_(journal), label_(std::move(label)) {}

  std::function<void(Collider&)> onEnter;
  bool logUpdate = false;

  void OnTriggerEnter(Collider& other) override {
    Note("enter", other);
    if (onEnter) onEnter(other);
  }
  void OnTriggerStay(Collider& other) override { Note("stay", other); }
  void OnTriggerExit(Collider& other) override { Note("exit", other); }
  void Update() override {
    if (logUpdate) journal_->push_back(name() + " update");
  }

 private:
  void Note(const char* what, Collider& other) {
    journal_->push_back((label_.empty() ? name() : label_) + " " + what + " " +
                        other.gameObject().name());
  }
  Journal* journal_;
  std::string label_;
};

class PhysicsTest : public ::testing::Test {
 public:
  PhysicsTest() {
    world.scenes().SetBuildList({"Main"});
    world.scenes().LoadSceneNow("Main");
  }

  PhysicsWorld& physics() { return world.GetService<PhysicsWorld>(); }

  SceneObject* Object(const std::string& name, const glm::vec3& position) {
    SceneObject* o = world.CreateObject(name);
    o->transform().SetPosition(position);
    return o;
  }
  SceneObject* Box(const std::string& name, const glm::vec3& position, const glm::vec3& size,
                   bool trigger = false) {
    SceneObject* o = Object(name, position);
    auto* box = o->AddComponent<BoxCollider>();
    box->size = size;
    box->isTrigger = trigger;
    return o;
  }
  SceneObject* Sphere(const std::string& name, const glm::vec3& position, float radius,
                      bool trigger = false) {
    SceneObject* o = Object(name, position);
    auto* sphere = o->AddComponent<SphereCollider>();
    sphere->radius = radius;
    sphere->isTrigger = trigger;
    return o;
  }
  TriggerLog* Log(SceneObject* o) { return o->AddComponent<TriggerLog>(&journal); }

  Journal journal;  // outlives the world, which still sends Exits while shutting down
  World world;
};

}  // namespace lw::test
