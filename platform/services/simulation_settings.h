#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/random.h"
#include "platform/services/ad_types.h"

namespace lw::services {

// How one simulated format of one network behaves.
struct FormatSettings {
  double fill = 1.0;  // chance a load fills: true = 1, false = 0
  double loadDelaySeconds = 1.0;
  bool showFails = false;
  bool userWatchesToEnd = true;  // rewarded formats pay only then
  bool userClicks = false;       // the simulated user taps the advert once it opens
  double closeAfterSeconds = 5.0;
  double closeButtonAfterSeconds = 0.0;  // before this the close button is not offered
  bool completionUnknown = false;        // Unity Ads: the show ends without a known state
  std::int64_t valueMicros = 0;          // paid event value
  std::string rewardType;
  double rewardAmount = 0.0;
};

enum class ConsentAnswer { Consent, Decline, Dismiss };

struct ConsentSettings {
  bool required = true;
  ConsentAnswer userAnswer = ConsentAnswer::Consent;
  bool formLoadFails = false;
  bool updateFails = false;
  double delaySeconds = 0.5;
};

// The simulated ad networks' behaviour and the (placeholder) ids the game asks them for.
// Every key has a built-in default; content/ads/simulation.json, a file from the command line
// and scenario steps change it. Bad values are reported, logged and leave the previous value.
// Safe to read from the ad clients' worker while the game changes it.
class SimulationSettings {
 public:
  SimulationSettings();
  SimulationSettings(const SimulationSettings& other);
  SimulationSettings& operator=(const SimulationSettings& other);

  // The built-in defaults; they also fix which keys exist and what type each has.
  static const nlohmann::json& Defaults();

  static SimulationSettings FromJson(const nlohmann::json& document,
                                     std::vector<std::string>& errors);
  static SimulationSettings FromText(std::string_view text, std::vector<std::string>& errors);
  static SimulationSettings FromFile(const std::filesystem::path& path,
                                     std::vector<std::string>& errors);

  // Lays a document or a file over the current values (a command-line file over the content
  // one). A file that cannot be read or parsed changes nothing. Returns false on any error.
  bool Merge(const nlohmann::json& document, std::vector<std::string>& errors);
  bool MergeFile(const std::filesystem::path& path, std::vector<std::string>& errors);

  // One value by dotted path: Set("admob.rewarded.fill", false).
  bool Set(std::string_view path, const nlohmann::json& value, std::string* error = nullptr);
  nlohmann::json Get(std::string_view path) const;
  nlohmann::json ToJson() const;

  FormatSettings Format(AdNetwork network, AdFormat format) const;
  ConsentSettings Consent() const;
  // Decides one load: fill probabilities between 0 and 1 draw from the seeded generator.
  bool RollFill(AdNetwork network, AdFormat format);
  double InitDelaySeconds(AdNetwork network) const;
  bool InitFails(AdNetwork network) const;
  // admob.appId, ironsource.appKey, unityads.gameId.
  std::string AppId(AdNetwork network) const;
  // The configured unit id of a format ("" when the network has none).
  std::string UnitId(AdNetwork network, AdFormat format) const;

 private:
  bool MergeLocked(const nlohmann::json& document, std::vector<std::string>& errors);

  mutable std::mutex mutex_;
  nlohmann::json values_;
  lw::Random random_;
};

}  // namespace lw::services
