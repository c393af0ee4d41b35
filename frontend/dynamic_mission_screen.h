#pragma once

// The more-missions panel: on the main menu's first frame it downloads the list at `link` and
// makes one MissionItem under `pnl_MissionItemsContainer` for each published entry that is not
// this game, numbered from 1 in the list's order. The level list opens the panel only when it
// has entries.

#include <string>
#include <vector>

#include "frontend/mission_stats.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/routine.h"
#include "platform/data/scene_loader.h"

namespace lw {

class SceneObject;

class DynamicMissionScreen : public Component {
 public:
  static constexpr const char* kPublished = "True";
  static constexpr std::size_t kLoggedBytes = 16 * 1024;

  std::string link;
  TemplateRef itemMissionStats;
  Ref<SceneObject> pnl_MissionItemsContainer;

  Routine DownloadData(std::string url);
  void PopulateData(const std::vector<MissionStats>& stats);
  // The container has entries.
  bool HasMissions() const;

  void Start() override;
};

}  // namespace lw
