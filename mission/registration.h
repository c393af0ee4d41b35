#pragma once

namespace lw {

class ComponentRegistry;

// Mission play: the mission manager and its panel, objective triggers and pickups, security
// machines and doors, security cameras, and the save components.
void RegisterMission(ComponentRegistry& registry);

// The parts, each registered next to its own components.
void RegisterMissionObjectives(ComponentRegistry& registry);  // manager, panel, triggers
void RegisterMissionSecurity(ComponentRegistry& registry);    // machines, buttons, cameras
void RegisterMissionSave(ComponentRegistry& registry);        // save components

}  // namespace lw
