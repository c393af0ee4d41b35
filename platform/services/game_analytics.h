#pragma once

#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace lw::services {

enum class ProgressionStatus { Start, Complete, Fail };
enum class AdAction { Clicked, Show, FailedShow, RewardReceived, Request, Loaded };
enum class AdType { Video, RewardedVideo, Playable, Interstitial, OfferWall, Banner, AppOpen };

// The analytics service. Calls before Initialize are dropped with a warning; a failed write is
// logged and never thrown. Safe from any thread (ad callbacks report from the ad threads).
class GameAnalytics {
 public:
  virtual ~GameAnalytics() = default;
  virtual void Initialize() = 0;
  virtual bool initialized() const = 0;
  // `eventId` is colon-separated ("ads:rewarded:offered").
  virtual void AddDesignEvent(const std::string& eventId,
                              std::optional<double> value = std::nullopt) = 0;
  virtual void AddProgressionEvent(ProgressionStatus status, const std::string& progression01,
                                   const std::string& progression02 = "",
                                   const std::string& progression03 = "",
                                   std::optional<int> score = std::nullopt) = 0;
  // `amount` in the currency's smallest unit (cents).
  virtual void AddBusinessEvent(const std::string& currency, int amount,
                                const std::string& itemType, const std::string& itemId,
                                const std::string& cartType) = 0;
  virtual void AddAdEvent(AdAction action, AdType type, const std::string& sdkName,
                          const std::string& placement) = 0;
};

// Appends one JSON object per line to <dataDir>/analytics.jsonl, each with a UTC timestamp
// ("ts"), the category and the event's fields.
class SimulatedGameAnalytics final : public GameAnalytics {
 public:
  explicit SimulatedGameAnalytics(std::filesystem::path dataDirectory);

  void Initialize() override;
  bool initialized() const override;
  void AddDesignEvent(const std::string& eventId, std::optional<double> value) override;
  void AddProgressionEvent(ProgressionStatus status, const std::string& progression01,
                           const std::string& progression02, const std::string& progression03,
                           std::optional<int> score) override;
  void AddBusinessEvent(const std::string& currency, int amount, const std::string& itemType,
                        const std::string& itemId, const std::string& cartType) override;
  void AddAdEvent(AdAction action, AdType type, const std::string& sdkName,
                  const std::string& placement) override;

  std::filesystem::path filePath() const { return directory_ / "analytics.jsonl"; }

 private:
  void Write(nlohmann::json event);

  const std::filesystem::path directory_;
  mutable std::mutex mutex_;
  bool initialized_ = false;
  bool failing_ = false;  // log a run of failures once, not per event
};

}  // namespace lw::services
