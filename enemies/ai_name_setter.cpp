/*
 * Defers the hide by method name through Invoke; an object without children is left as it is.
 */
#include "enemies/ai_name_setter.h"

#include "platform/core/scene_object.h"

namespace lw {

void AiNameSetter::Awake() {
  Invoke("disAblec", kHideDelaySeconds);
}

void AiNameSetter::disAblec() {
  if (Transform* child = transform().GetChild(0)) child->gameObject().SetActive(false);
}

}  // namespace lw
