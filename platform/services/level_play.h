#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "platform/services/ad_event.h"
#include "platform/services/ad_simulation.h"
#include "platform/services/mobile_ads.h"

namespace lw::services {

// The ironSource-style mediation client. Every event is raised on the client's own thread; the
// game hands what it needs to the main thread itself.

struct LevelPlayAdInfo {
  std::string adUnit;  // "banner", "interstitial", "rewarded_video"
  std::string adNetwork;
  std::string instanceName;
  double revenue = 0.0;
};

struct LevelPlayError {
  int code = 0;
  std::string description;
};

inline constexpr int kLevelPlayNotInitialized = 508;
inline constexpr int kLevelPlayNoFill = 509;
inline constexpr int kLevelPlayShowFailed = 520;
inline constexpr int kLevelPlayNotReady = 1036;

struct LevelPlayPlacement {
  std::string placementName;
  std::string rewardName;
  double rewardAmount = 0.0;
};

enum class LevelPlayBannerSize { Banner, Large, Rectangle, Smart };
enum class LevelPlayBannerPosition { Top, Bottom };

// The sizes on a phone, in reference pixels: banner 320x50, large 320x90, rectangle 300x250,
// smart 320x50.
AdSize LevelPlaySize(LevelPlayBannerSize size);
// "banner", "large banner", "medium rectangle", "smart banner".
std::string LevelPlaySizeName(LevelPlayBannerSize size);

struct LevelPlayBannerEvents {
  AdEvent<LevelPlayAdInfo> onAdLoaded;
  AdEvent<LevelPlayError> onAdLoadFailed;
  AdEvent<LevelPlayAdInfo> onAdClicked;
  AdEvent<LevelPlayAdInfo> onAdScreenPresented;
  AdEvent<LevelPlayAdInfo> onAdScreenDismissed;
  AdEvent<LevelPlayAdInfo> onAdLeftApplication;
};

struct LevelPlayInterstitialEvents {
  AdEvent<LevelPlayAdInfo> onAdReady;
  AdEvent<LevelPlayError> onAdLoadFailed;
  AdEvent<LevelPlayAdInfo> onAdOpened;
  AdEvent<LevelPlayAdInfo> onAdClosed;
  AdEvent<LevelPlayAdInfo> onAdShowSucceeded;
  AdEvent<LevelPlayError, LevelPlayAdInfo> onAdShowFailed;
  AdEvent<LevelPlayAdInfo> onAdClicked;
};

struct LevelPlayRewardedEvents {
  AdEvent<LevelPlayAdInfo> onAdOpened;
  AdEvent<LevelPlayAdInfo> onAdClosed;
  AdEvent<LevelPlayAdInfo> onAdAvailable;
  AdEvent<> onAdUnavailable;
  AdEvent<LevelPlayError, LevelPlayAdInfo> onAdShowFailed;
  AdEvent<LevelPlayPlacement, LevelPlayAdInfo> onAdRewarded;
  AdEvent<LevelPlayPlacement, LevelPlayAdInfo> onAdClicked;
};

class LevelPlay {
 public:
  virtual ~LevelPlay() = default;

  virtual void Init(const std::string& appKey) = 0;
  virtual bool initialized() const = 0;

  virtual void LoadBanner(LevelPlayBannerSize size, LevelPlayBannerPosition position) = 0;
  virtual void DisplayBanner() = 0;
  virtual void HideBanner() = 0;
  virtual void DestroyBanner() = 0;
  virtual bool bannerVisible() const = 0;

  virtual bool IsInterstitialReady() const = 0;
  virtual void LoadInterstitial() = 0;
  virtual void ShowInterstitial(const std::string& placement = "DefaultInterstitial") = 0;

  virtual bool IsRewardedVideoAvailable() const = 0;
  // Manual load: the game asks for each rewarded video.
  virtual void LoadRewardedVideo() = 0;
  virtual void ShowRewardedVideo(const std::string& placement = "DefaultRewardedVideo") = 0;

  LevelPlayBannerEvents bannerEvents;
  LevelPlayInterstitialEvents interstitialEvents;
  LevelPlayRewardedEvents rewardedEvents;
};

// Make with std::make_shared: work on the worker only holds it weakly.
class SimulatedLevelPlay final : public LevelPlay,
                                 public std::enable_shared_from_this<SimulatedLevelPlay> {
 public:
  explicit SimulatedLevelPlay(std::shared_ptr<AdSimulation> simulation);
  ~SimulatedLevelPlay() override;

  void Init(const std::string& appKey) override;
  bool initialized() const override;
  void LoadBanner(LevelPlayBannerSize size, LevelPlayBannerPosition position) override;
  void DisplayBanner() override;
  void HideBanner() override;
  void DestroyBanner() override;
  bool bannerVisible() const override;
  bool IsInterstitialReady() const override;
  void LoadInterstitial() override;
  void ShowInterstitial(const std::string& placement) override;
  bool IsRewardedVideoAvailable() const override;
  void LoadRewardedVideo() override;
  void ShowRewardedVideo(const std::string& placement) override;

 private:
  enum class Slot { Empty, Loading, Ready, Showing };
  // Runs `work` on the worker if the client is still there.
  void Later(double delay, void (SimulatedLevelPlay::*work)());
  void FinishBannerLoad(std::uint64_t generation);
  // Called with mutex_ held, so the screen sees the banner's changes in the order they happened.
  void PublishBannerLocked();
  void FinishInterstitialLoad();
  void FinishRewardedLoad();
  void Show(AdFormat format, const std::string& placement);
  void Closed(AdFormat format, const std::string& placement, bool watched);

  std::shared_ptr<AdSimulation> simulation_;
  mutable std::mutex mutex_;
  bool initialized_ = false;
  bool bannerLoaded_ = false;
  bool bannerVisible_ = false;
  std::uint64_t bannerGeneration_ = 0;  // a destroyed banner's pending load is dropped
  LevelPlayBannerSize bannerSize_ = LevelPlayBannerSize::Banner;
  LevelPlayBannerPosition bannerPosition_ = LevelPlayBannerPosition::Bottom;
  const std::uint64_t bannerId_;  // on the banner board
  Slot interstitial_ = Slot::Empty;
  Slot rewarded_ = Slot::Empty;
};

}  // namespace lw::services
