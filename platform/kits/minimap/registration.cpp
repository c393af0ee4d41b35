/*
 * Binds text names to the marker and map components' members, so that the registry can reach them
 * by name. The marker kinds are registered ahead of the marker whose field uses them. The names
 * are separate strings, so renaming a C++ member does not change them.
 */
#include "platform/kits/minimap/registration.h"

#include "platform/data/registry.h"
#include "platform/kits/minimap/minimap.h"
#include "platform/kits/minimap/minimap_marker.h"
#include "platform/ui/rect_transform.h"

namespace lw {

void RegisterMinimap(ComponentRegistry& registry) {
  // Each enumerator is paired with its name by hand; a new kind needs its own entry here to have a
  // name.
  registry.RegisterEnum<MarkerKind>("MarkerKind", {{"Plain", MarkerKind::Plain},
                                                   {"Intel", MarkerKind::Intel},
                                                   {"Camera", MarkerKind::Camera},
                                                   {"Enemy", MarkerKind::Enemy},
                                                   {"Objective", MarkerKind::Objective},
                                                   {"Player", MarkerKind::Player}});
  // Fields expose stored values, while the Op entries expose calls; RemoveAfter is the one that
  // takes an argument.
  registry.Register<MinimapMarker>("MinimapMarker")
      .Field("isActive", &MinimapMarker::isActive)
      .Field("kind", &MinimapMarker::kind)
      .Field("picture", &MinimapMarker::picture)
      .Field("icon", &MinimapMarker::icon)
      .Field("safeIcon", &MinimapMarker::safeIcon)
      .Field("size", &MinimapMarker::size)
      .Field("label", &MinimapMarker::label)
      .Op("Show", &MinimapMarker::Show)
      .Op("Hide", &MinimapMarker::Hide)
      .Op("RemoveAfter", &MinimapMarker::RemoveAfter);

  // The two counts are read-only because the map itself produces them in LateUpdate.
  registry.Register<Minimap>("Minimap")
      .Field("player", &Minimap::player)
      .Field("worldRadius", &Minimap::worldRadius)
      .Field("rotateWithPlayer", &Minimap::rotateWithPlayer)
      .Field("clampToEdge", &Minimap::clampToEdge)
      .Field("iconTemplate", &Minimap::iconTemplate)
      .Field("labelFontSize", &Minimap::labelFontSize)
      .Field("facingMark", &Minimap::facingMark)
      .Field("facingDistance", &Minimap::facingDistance)
      .Field("northMark", &Minimap::northMark)
      .ReadOnly("labelsShown", &Minimap::labelsShown)
      .ReadOnly("shownCount", &Minimap::shownCount);
}

}  // namespace lw
