#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lw::services {

enum class AdNetwork { AdMob, IronSource, UnityAds };
enum class AdFormat { Banner, Interstitial, Rewarded, RewardedInterstitial, AppOpen };

// Names as the log shows them ("AdMob", "ironSource", "Unity Ads").
std::string_view DisplayName(AdNetwork network);
// Keys of the simulation settings ("admob", "ironsource", "unityads").
std::string_view SettingsKey(AdNetwork network);
// "banner", "interstitial", "rewarded", "rewardedInterstitial", "appOpen".
std::string_view SettingsKey(AdFormat format);

// The other way round; empty for a name that is not one.
std::optional<AdNetwork> NetworkFromKey(std::string_view key);
std::optional<AdFormat> FormatFromKey(std::string_view key);

// A short form of an app key or unit id for the log: never the whole identifier.
std::string MaskId(std::string_view id);

// One line of the debug log, tagged with the network: "[AdMob] rewarded ca-a…1712 loaded".
void LogAd(AdNetwork network, std::string_view message);

}  // namespace lw::services
