#pragma once

namespace lw {

class ComponentRegistry;

// The front end: MainMenuController, Fader and DummyLoading.
void RegisterFrontend(ComponentRegistry& registry);

}  // namespace lw
