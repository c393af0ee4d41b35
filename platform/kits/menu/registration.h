#pragma once

namespace lw {

class ComponentRegistry;

// The menu kit's components: EasyAudioUtility (with its NamedSound record) and LoadingScreen.
void RegisterMenu(ComponentRegistry& registry);

}  // namespace lw
