#pragma once

namespace lw {

class ComponentRegistry;

// The advertising folder's components: AdsManager and BannerManager.
void RegisterAds(ComponentRegistry& registry);

}  // namespace lw
