#pragma once

namespace lw {

class ComponentRegistry;

// Canvas, RectTransform, layout groups, Image, Text, Button, Slider, CanvasGroup, EventSystem,
// EventTrigger and the UI enums.
void RegisterUi(ComponentRegistry& registry);

}  // namespace lw
