#pragma once

// The booster store panel: two seconds after it is made it builds one row per pack from the row
// template under `viewPanel`, each with the count of adverts watched so far ("BV" + sku).

#include <vector>

#include "frontend/booster.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/data/scene_loader.h"

namespace lw {

class HorizontalLayoutGroup;

class GameBoosterInApp : public Component {
 public:
  static constexpr float kBuildDelaySeconds = 2.0f;

  TemplateRef boosterElementPrefab;
  Ref<HorizontalLayoutGroup> viewPanel;
  std::vector<Booster> boosters;

  void StartStore();

  void Awake() override;
};

}  // namespace lw
