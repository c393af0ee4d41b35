#pragma once

namespace lw {

class ComponentRegistry;

// GameConfiguration. Singleton<T> is a base only: each derived type registers itself.
void RegisterFoundation(ComponentRegistry& registry);

}  // namespace lw
