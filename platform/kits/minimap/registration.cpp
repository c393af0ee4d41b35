#include "platform/kits/minimap/registration.h"

#include "platform/data/registry.h"
#include "platform/kits/minimap/minimap.h"
#include "platform/kits/minimap/minimap_marker.h"

namespace lw {

void RegisterMinimap(ComponentRegistry& registry) {
  registry.Register<MinimapMarker>("MinimapMarker")
      .Field("isActive", &MinimapMarker::isActive)
      .Field("icon", &MinimapMarker::icon)
      .Field("size", &MinimapMarker::size)
      .Field("label", &MinimapMarker::label)
      .Op("Show", &MinimapMarker::Show)
      .Op("Hide", &MinimapMarker::Hide)
      .Op("RemoveAfter", &MinimapMarker::RemoveAfter);

  registry.Register<Minimap>("Minimap")
      .Field("player", &Minimap::player)
      .Field("worldRadius", &Minimap::worldRadius)
      .Field("rotateWithPlayer", &Minimap::rotateWithPlayer)
      .Field("clampToEdge", &Minimap::clampToEdge)
      .Field("iconTemplate", &Minimap::iconTemplate)
      .ReadOnly("shownCount", &Minimap::shownCount);
}

}  // namespace lw
