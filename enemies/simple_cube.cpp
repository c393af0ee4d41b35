#include "enemies/simple_cube.h"

#include <glm/glm.hpp>

#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/input/input_layer.h"

namespace lw {

void SimpleCube::Update() {
  float h = 0.0f;
  float v = 0.0f;
  // The input layer is one for the whole run; one left from another world does not count.
  if (const InputLayer* layer = InputLayer::instance.get(); layer && &layer->world() == &world()) {
    h = layer->GetAxis("Horizontal");
    v = layer->GetAxis("Vertical");
  } else if (const Input* input = world().FindService<Input>()) {
    h = input->GetAxis("Horizontal");
    v = input->GetAxis("Vertical");
  }
  const float dt = world().clock().deltaTime();
  transform().Translate(glm::vec3(moveSpeed * h * dt, 0.0f, moveSpeed * v * dt), true);
}

}  // namespace lw
