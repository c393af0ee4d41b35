#pragma once

// One entry of the more-missions panel: disabled with "Loading..." until its thumbnail has
// arrived; then a touch asks for confirmation and opens the mission's store link.

#include <memory>
#include <string>

#include "frontend/mission_stats.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/data/action_event.h"

namespace lw {

class Button;
struct WebResponse;
class Image;
class Text;

class MissionItem : public Component {
 public:
  static constexpr const char* kLoadingKey = "frontend.mission.loading";
  static constexpr const char* kConfirmTitleKey = "frontend.popup.confirm";
  static constexpr const char* kConfirmTextKey = "frontend.mission.download";
  // Thumbnails are small: a bigger answer is refused before it is decoded.
  static constexpr std::size_t kMaxThumbnailBytes = 4u * 1024u * 1024u;

  Ref<Button> btn_Mission;
  Ref<Image> img_MissionSprite;
  Ref<Text> txt_LevelCount;
  Ref<Text> txt_Loading;
  Ref<Text> txt_MissionName;
  MissionStats myStats;   // run-time
  bool hasStats = false;  // run-time: InitItem has given it a record
  bool sprDownloaded = false;

  void InitItem(const MissionStats& stats, int c);
  // Asks for the thumbnail; the answer is applied when it arrives, even while the panel (and so
  // this entry) is hidden.
  void DownloadSprite(const std::string& url);
  // The thumbnail's answer: the picture shown and the entry enabled, or the error logged.
  void OnSpriteDownloaded(const WebResponse& response, const std::string& url);
  void OnMission();

  void Awake() override;
  void OnDestroy() override;

 private:
  ActionEvent::ListenerId clickListener_ = 0;
};

}  // namespace lw
