/*
 * Holds the fixed names of the ad networks and formats and the helpers that write ad log lines.
 * SettingsKey is the one source for the key spellings: NetworkFromKey and FormatFromKey walk a
 * list of enumerators and compare each one's key. A new enumerator therefore needs both a switch
 * case and a place in that list to be found by name.
 */
#include "platform/services/ad_types.h"

#include "platform/core/log.h"

namespace lw::services {

std::string_view DisplayName(AdNetwork network) {
  switch (network) {
    case AdNetwork::AdMob:
      return "AdMob";
    case AdNetwork::IronSource:
      return "ironSource";
    case AdNetwork::UnityAds:
      return "Unity Ads";
  }
  return "ads";
}

std::string_view SettingsKey(AdNetwork network) {
  switch (network) {
    case AdNetwork::AdMob:
      return "admob";
    case AdNetwork::IronSource:
      return "ironsource";
    case AdNetwork::UnityAds:
      return "unityads";
  }
  return "";
}

std::string_view SettingsKey(AdFormat format) {
  switch (format) {
    case AdFormat::Banner:
      return "banner";
    case AdFormat::Interstitial:
      return "interstitial";
    case AdFormat::Rewarded:
      return "rewarded";
    case AdFormat::RewardedInterstitial:
      return "rewardedInterstitial";
    case AdFormat::AppOpen:
      return "appOpen";
  }
  return "";
}

// The match is exact and case-sensitive: "admob" gives AdMob, while the display name "AdMob" gives
// nullopt.
std::optional<AdNetwork> NetworkFromKey(std::string_view key) {
  for (AdNetwork n : {AdNetwork::AdMob, AdNetwork::IronSource, AdNetwork::UnityAds}) {
    if (SettingsKey(n) == key) return n;
  }
  return std::nullopt;
}

std::optional<AdFormat> FormatFromKey(std::string_view key) {
  for (AdFormat f : {AdFormat::Banner, AdFormat::Interstitial, AdFormat::Rewarded,
                     AdFormat::RewardedInterstitial, AdFormat::AppOpen}) {
    if (SettingsKey(f) == key) return f;
  }
  return std::nullopt;
}

// From 12 characters up, the first and last 4 are kept, so at least 4 stay hidden: "abcd1234wxyz"
// becomes "abcd…wxyz".
std::string MaskId(std::string_view id) {
  // Enough to tell two ids apart in a log, too little to reuse one.
  if (id.size() < 12) return "…";
  return std::string(id.substr(0, 4)) + "…" + std::string(id.substr(id.size() - 4));
}

void LogAd(AdNetwork network, std::string_view message) {
  std::string line = "[";
  line += DisplayName(network);
  line += "] ";
  line += message;
  Log::Info(line);
}

}  // namespace lw::services
