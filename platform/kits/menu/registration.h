#pragma once

namespace lw {

class ComponentRegistry;

// The menu kit's components: EasyAudioUtility (with its NamedSound record), LoadingScreen,
// SaveScreen, LoadSlotEntry and LoadManager.
void RegisterMenu(ComponentRegistry& registry);

}  // namespace lw
