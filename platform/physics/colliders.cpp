#include "platform/physics/colliders.h"

namespace lw {

void Collider::OnEnable() {}
void Collider::OnDisable() {}
void Collider::OnDestroy() {}

}  // namespace lw
