#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/data/scene_loader.h"

namespace lw {

class Image;
class MinimapMarker;
class RectTransform;
class Text;
class Transform;

// Where a marker goes on a round map, in reference pixels from the map's centre (+x right, +y
// up). The player sits at the centre; what is ahead of them is up when `rotateWithPlayer`, else
// world +Z is up. Beyond `worldRadius` the marker sits on the rim when `clampToEdge`, else it is
// not shown (nothing returned). `yawDegrees` turns +Z towards +X, like the transform's Y angle.
std::optional<glm::vec2> MinimapPoint(const glm::vec3& playerPosition, float yawDegrees,
                                      const glm::vec3& markerPosition, float worldRadius,
                                      float mapRadiusPixels, bool rotateWithPlayer,
                                      bool clampToEdge);

// The heading of a transform seen from above, in degrees: from its forward, or from its up when
// it looks straight down or up (a scoped view).
float MinimapYaw(const Transform& transform);

// A corner map drawn on the UI object it sits on (which needs a RectTransform). Every frame it
// puts one Image child per shown MinimapMarker where the marker stands around the player. The
// icons are pooled children of this object, switched off when not needed.
class Minimap : public Component {
 public:
  Ref<SceneObject> player;    // when empty: the active object tagged "Player"
  float worldRadius = 40.0f;  // metres from the centre to the rim
  bool rotateWithPlayer = true;
  bool clampToEdge = true;   // false: markers beyond the rim are hidden
  TemplateRef iconTemplate;  // optional look of an icon; needs a RectTransform at its root
  int labelFontSize = 12;
  // Optional marks placed every frame: `facingMark` `facingDistance` pixels from the centre in
  // the player's heading (straight up when the map turns with the player), `northMark` on the
  // rim towards world +Z, so a turning map still shows where north is.
  Ref<RectTransform> facingMark;
  float facingDistance = 16.0f;
  Ref<RectTransform> northMark;

  int shownCount = 0;   // icons shown after the last LateUpdate
  int labelsShown = 0;  // labels shown after the last LateUpdate (crowded ones are dropped)

  // The icon showing `marker` after the last LateUpdate; null when it is not shown.
  Image* IconFor(const MinimapMarker& marker) const;

  void LateUpdate() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  struct Icon {
    Ref<SceneObject> object;
    Ref<RectTransform> rect;
    Ref<Image> image;
    Ref<Text> label;
    Ref<MinimapMarker> marker;  // what it showed in the last frame
    // The marker has a label: the layout shows it, or hides it when crowded out. Decided there
    // alone, so a crowded label is not switched on and off again every frame.
    bool labelWanted = false;
  };

  Transform* ResolvePlayer();
  // The pooled icon at `index`, made (again) when missing; null when it cannot be made.
  Icon* IconAt(std::size_t index);
  bool MakeIcon(Icon& icon);
  void ShowLabel(Icon& icon, const MinimapMarker& marker);
  // Lays out the shown icons' labels so that none overlaps another.
  void LayOutLabels(std::size_t used);
  void PlaceMarks(const Transform& centre, float mapRadius);
  void HideFrom(std::size_t index);

  std::vector<Icon> pool_;
  Ref<SceneObject> taggedPlayer_;
  bool warnedNoRect_ = false;
  bool warnedTemplate_ = false;
};

}  // namespace lw
