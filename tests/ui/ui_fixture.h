#pragma once

#include <string>

#include <gtest/gtest.h>

#include "platform/core/world.h"
#include "platform/data/registry.h"
#include "platform/input/input.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/layout.h"
#include "platform/ui/registration.h"
#include "platform/ui/ui_system.h"
#include "platform/ui/widgets.h"

namespace lw::test {

struct RectSpec {
  glm::vec2 anchorMin{0.5f};
  glm::vec2 anchorMax{0.5f};
  glm::vec2 pivot{0.5f};
  glm::vec2 position{0.0f};
  glm::vec2 size{100.0f};
};

// A world with the UI registered, built in code. The screen is the default 1280x720 with a
// 1280x720 reference, so one reference pixel is one screen pixel unless a test says otherwise.
class UiFixture : public ::testing::Test {
 public:
  UiFixture() {
    RegisterUi(registry);
    registry.InstallDispatcher(world);
    world.MakeCurrent();
    input = &world.GetService<Input>();
    ui = &world.GetService<UiSystem>();
  }

  SceneObject* MakeCanvas(const std::string& name, int sortingOrder = 0) {
    SceneObject* o = world.CreateObject(name);
    o->AddComponent<Canvas>()->sortingOrder = sortingOrder;
    return o;
  }
  SceneObject* MakeRect(SceneObject* parent, const std::string& name, const RectSpec& spec = {}) {
    SceneObject* o = world.CreateObject(name, &parent->transform());
    auto* rt = o->AddComponent<RectTransform>();
    rt->anchorMin = spec.anchorMin;
    rt->anchorMax = spec.anchorMax;
    rt->pivot = spec.pivot;
    rt->anchoredPosition = spec.position;
    rt->sizeDelta = spec.size;
    return o;
  }
  // An object with an Image and a Button whose target graphic is that image.
  SceneObject* MakeButton(SceneObject* parent, const std::string& name, const RectSpec& spec = {}) {
    SceneObject* o = MakeRect(parent, name, spec);
    auto* image = o->AddComponent<Image>();
    o->AddComponent<Button>()->targetGraphic = image;
    return o;
  }
  static RectSpec At(glm::vec2 position, glm::vec2 size = glm::vec2(100.0f)) {
    RectSpec s;
    s.position = position;
    s.size = size;
    return s;
  }
  static RectSpec FullScreen() {
    RectSpec s;
    s.anchorMin = glm::vec2(0.0f);
    s.anchorMax = glm::vec2(1.0f);
    s.size = glm::vec2(0.0f);
    return s;
  }
  static glm::vec2 Centre(SceneObject* o) {
    return o->GetComponent<RectTransform>()->ScreenRect().center();
  }
  // A pointer press and release at `at`, one frame each.
  void Tap(glm::vec2 at) {
    input->InjectPointerDown(at);
    world.Step();
    input->InjectPointerUp(at);
    world.Step();
  }
  void Key(const std::string& key) {
    input->InjectKeyTap(key);
    world.Step();
  }
  // Counts onClick calls made from code.
  static int* CountClicks(SceneObject* o) {
    auto count = std::make_shared<int>(0);
    o->GetComponent<Button>()->onClick.AddListener([count] { ++*count; });
    return count.get();  // kept alive by the listener
  }

  ComponentRegistry registry;  // outlives the world, which calls through it
  World world;
  Input* input = nullptr;
  UiSystem* ui = nullptr;
};

}  // namespace lw::test
