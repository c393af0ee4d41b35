#pragma once

namespace lw {

class ComponentRegistry;

// TransformSaver and PlayerStateSaver.
void RegisterSaveSlots(ComponentRegistry& registry);

}  // namespace lw
