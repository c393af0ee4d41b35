/*
 * Fills one mission entry and turns its button on when its picture has arrived. InitItem shows the
 * texts, disables the button and starts the download; OnSpriteDownloaded decodes the picture and
 * enables the button; OnMission then hands the link to the main menu's pop-up. The click and
 * download callbacks hold a Ref to the entry and do nothing once it is gone.
 */
#include "frontend/mission_item.h"

#include <optional>
#include <span>

#include "frontend/main_menu_controller.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/data/strings.h"
#include "platform/kits/menu/easy_audio_utility.h"
#include "platform/media/texture.h"
#include "platform/net/web_client.h"
#include "platform/ui/widgets.h"

namespace lw {

void MissionItem::Awake() {
  if (!btn_Mission) return;
  Ref<MissionItem> self(this);
  clickListener_ = btn_Mission->onClick.AddListener([self] {
    if (self) self->OnMission();
  });
}

void MissionItem::OnDestroy() {
  if (btn_Mission) btn_Mission->onClick.RemoveListener(clickListener_);
}

void MissionItem::InitItem(const MissionStats& stats, int c) {
  if (btn_Mission) btn_Mission->interactable = false;
  myStats = stats;
  hasStats = true;
  if (txt_LevelCount) txt_LevelCount->text = std::to_string(c);
  if (txt_Loading) txt_Loading->text = world().GetService<Strings>().Get(kLoadingKey);
  if (txt_MissionName) txt_MissionName->text = stats.name;
  DownloadSprite(stats.thumbnail_url);
}

void MissionItem::DownloadSprite(const std::string& url) {
  WebClient& web = world().GetService<WebClient>();
  // Starts from the client's own limits and replaces just the size, so the other limits still
  // apply.
  WebLimits limits = web.limits();
  limits.maxBytes = kMaxThumbnailBytes;
  Ref<MissionItem> self(this);
  web.Get(url, limits, [self, url](const WebResponse& r) {
    if (self) self->OnSpriteDownloaded(r, url);
  });
}

void MissionItem::OnSpriteDownloaded(const WebResponse& r, const std::string& url) {
  std::string error = r.error;
  PicturePtr picture;
  if (r.ok) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(r.body.data());
    if (TexturePtr texture = Texture::FromBytes(std::span(bytes, r.body.size()), url, &error)) {
      // The whole texture, pivot at its bottom-left corner.
      picture = Picture::FromTexture(texture, std::nullopt, {0.0f, 0.0f}, &error);
    }
  }
  // Failed requests and undecodable bytes both end here without a picture; the entry stays
  // disabled with its loading text.
  if (!picture) {
    Log::Warning("WWW Error: " + error);
    return;
  }
  Log::Info("WWW Ok! and Sprite Downloaded");
  if (txt_Loading) txt_Loading->gameObject().SetActive(false);
  if (btn_Mission) btn_Mission->interactable = true;
  if (img_MissionSprite) img_MissionSprite->sprite = PictureRef::Decoded(picture, url);
  sprDownloaded = true;
}

void MissionItem::OnMission() {
  if (hasStats && sprDownloaded) {
    if (auto* menu = world().FindFirst<MainMenuController>(true)) {
      // The link is copied into the action and the world is held by reference, so the confirmation
      // does not depend on this entry.
      menu->ShowPopUp(world().GetService<Strings>().Get(kConfirmTitleKey),
                      world().GetService<Strings>().Get(kConfirmTextKey),
                      [&w = world(), link = myStats.game_link] { w.app().OpenURL(link); });
    }
  }
  // The click plays for every press, with or without a pop-up.
  if (EasyAudioUtility* sounds = EasyAudioUtility::Current()) sounds->Play("Click");
}

}  // namespace lw
