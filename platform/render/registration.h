#pragma once

namespace lw {

class ComponentRegistry;

// Camera, MeshRenderer, Light, RenderSettings and the camera effects (NightVisionEffect,
// ThermalVisionEffect, BrightnessContrast).
void RegisterRender(ComponentRegistry& registry);

}  // namespace lw
