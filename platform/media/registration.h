#pragma once

namespace lw {

class ComponentRegistry;

// AudioSource, AudioListener and VideoPlayer.
void RegisterMedia(ComponentRegistry& registry);

}  // namespace lw
