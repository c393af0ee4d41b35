#include "frontend/dynamic_mission_screen.h"

#include <memory>

#include "frontend/mission_item.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/net/web_client.h"

namespace lw {

void DynamicMissionScreen::Start() {
  StartRoutine(DownloadData(link));
}

Routine DynamicMissionScreen::DownloadData(std::string url) {
  // The answer is kept apart from the component: the request may outlive it.
  auto answer = std::make_shared<std::optional<WebResponse>>();
  world().GetService<WebClient>().Get(url, [answer](const WebResponse& r) { *answer = r; });
  // A plain pointer into the frame's answer: the compiler mishandles lambdas with owning captures
  // in an awaited expression.
  const std::optional<WebResponse>* arrived = answer.get();
  co_await Until([arrived] { return arrived->has_value(); });
  const WebResponse& r = **answer;
  // What arrived goes to the log, cut short so a large answer cannot flood it.
  if (r.body.size() > kLoggedBytes) {
    Log::Info(r.body.substr(0, kLoggedBytes) + "... (" +
              std::to_string(r.body.size() - kLoggedBytes) + " more bytes)");
  } else {
    Log::Info(r.body);
  }
  if (!r.ok) {
    Log::Warning("More missions: cannot download \"" + url + "\": " + r.error);
    co_return;
  }
  std::vector<MissionStats> stats;
  std::string error;
  if (!ParseMissionStats(r.body, stats, error)) {
    Log::Warning("More missions: \"" + url + "\" is " + error + "; no missions are listed");
    co_return;
  }
  PopulateData(stats);
}

void DynamicMissionScreen::PopulateData(const std::vector<MissionStats>& stats) {
  if (!pnl_MissionItemsContainer) {
    Log::Error("DynamicMissionScreen on '" + gameObject().name() +
               "': pnl_MissionItemsContainer is not set; no missions are listed");
    return;
  }
  const std::string& self = world().app().identifier();
  int shown = 0;
  for (const MissionStats& s : stats) {
    if (s.status != kPublished || s.bundle_id == self) continue;
    SceneObject* entry =
        Instantiate(itemMissionStats, world(), &pnl_MissionItemsContainer->transform());
    if (!entry) return;  // the loader has said why
    auto* item = entry->GetComponent<MissionItem>();
    if (!item) {
      Log::Error("DynamicMissionScreen on '" + gameObject().name() +
                 "': itemMissionStats has no MissionItem; no missions are listed");
      world().DestroyImmediate(entry);
      return;
    }
    item->InitItem(s, ++shown);
  }
}

bool DynamicMissionScreen::HasMissions() const {
  return pnl_MissionItemsContainer && pnl_MissionItemsContainer->transform().childCount() > 0;
}

}  // namespace lw
