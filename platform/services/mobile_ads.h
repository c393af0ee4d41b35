/*
 * Declares the interface through which a game loads and shows adverts, with the value types passed
 * through it. MobileAds creates a banner directly, or loads a full-screen advert that arrives in a
 * completion as a shared_ptr or an error. From then on each advert reports through its own AdEvent
 * members, so handlers are attached to the advert and not to the client. A full-screen advert is
 * loaded, checked with CanShowAd, shown once and then replaced by a new load.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/ad_event.h"

namespace lw::services {

// The AdMob-style client. Loads complete and events are raised on the client's own thread,
// unless SetRaiseAdEventsOnMainThread(true) hands them to the main-thread queue.

struct AdError {
  // The default equals kAdErrorInternal, so an AdError whose code was not filled in reads as an
  // internal load error.
  int code = 0;
  std::string domain;
  std::string message;
};

// Load error codes the game tells apart.
inline constexpr int kAdErrorInternal = 0;
inline constexpr int kAdErrorInvalidRequest = 1;
inline constexpr int kAdErrorNoFill = 3;
// Full-screen content error codes.
inline constexpr int kAdErrorAlreadyUsed = 1;
// The two sets overlap: 1 is an invalid request in a load error and an already used advert in a
// show error, so read a code only together with where it came from.
inline constexpr int kAdErrorNotReady = 2;
inline constexpr int kAdErrorAnotherAdShowing = 3;
inline constexpr int kAdErrorShowFailed = 4;

struct AdValue {
  enum class Precision { Unknown, Estimated, PublisherProvided, Precise };
  // Millionths of one unit of currencyCode: 12500 with USD is 0.0125 dollars.
  std::int64_t valueMicros = 0;
  std::string currencyCode;
  Precision precision = Precision::Unknown;
};

struct Reward {
  std::string type;
  double amount = 0.0;
};

struct ResponseInfo {
  std::string responseId;
  std::string adapterClassName;
};

struct AdRequest {
  std::vector<std::string> keywords;
  std::map<std::string, std::string> extras;
};

struct AdSize {
  // The defaults match Banner(), so an AdSize left alone is a 320x50 banner.
  int width = 320;
  int height = 50;
  static AdSize Banner() { return {320, 50}; }
  static AdSize MediumRectangle() { return {300, 250}; }
  static AdSize Leaderboard() { return {728, 90}; }
};

enum class AdPosition { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };

enum class AdapterState { NotReady, Ready };
struct AdapterStatus {
  AdapterState state = AdapterState::NotReady;
  std::string description;
  int latencyMillis = 0;
};
struct InitializationStatus {
  std::map<std::string, AdapterStatus> adapters;
};

enum class MaxAdContentRating { Unspecified, G, PG, T, MA };
enum class RequestTag { Unspecified, Yes, No };
// The fields start as Unspecified or empty, which keeps "not stated" apart from an explicit No.
struct RequestConfiguration {
  MaxAdContentRating maxAdContentRating = MaxAdContentRating::Unspecified;
  RequestTag tagForUnderAgeOfConsent = RequestTag::Unspecified;
  RequestTag tagForChildDirectedTreatment = RequestTag::Unspecified;
  std::vector<std::string> testDeviceIds;
};

enum class AppState { Foreground, Background };

// Unlike the full-screen kinds, a banner object exists before anything is loaded, so load results
// come through its events and not a completion. Loaded and visible are separate states.
class BannerView {
 public:
  virtual ~BannerView() = default;
  virtual void LoadAd(const AdRequest& request) = 0;
  virtual void Show() = 0;
  virtual void Hide() = 0;
  virtual void SetPosition(AdPosition position) = 0;
  virtual std::optional<ResponseInfo> GetResponseInfo() const = 0;
  virtual void Destroy() = 0;

  virtual bool IsVisible() const = 0;
  virtual bool IsLoaded() const = 0;
  virtual AdPosition position() const = 0;
  virtual AdSize size() const = 0;

  AdEvent<> OnBannerAdLoaded;
  AdEvent<AdError> OnBannerAdLoadFailed;
  AdEvent<AdValue> OnAdPaid;
  AdEvent<> OnAdImpressionRecorded;
  AdEvent<> OnAdClicked;
  AdEvent<> OnAdFullScreenContentOpened;
  AdEvent<> OnAdFullScreenContentClosed;
};

// Show is not declared here because its signature differs: the rewarded kinds take a callback, the
// others take nothing.
class FullScreenAd {
 public:
  virtual ~FullScreenAd() = default;
  // True once loaded and until shown or destroyed: each advert shows once.
  virtual bool CanShowAd() const = 0;
  virtual std::optional<ResponseInfo> GetResponseInfo() const = 0;
  virtual void Destroy() = 0;

  AdEvent<AdValue> OnAdPaid;
  AdEvent<> OnAdImpressionRecorded;
  AdEvent<> OnAdClicked;
  AdEvent<> OnAdFullScreenContentOpened;
  AdEvent<> OnAdFullScreenContentClosed;
  AdEvent<AdError> OnAdFullScreenContentFailed;
};

class InterstitialAd : public FullScreenAd {
 public:
  virtual void Show() = 0;
};

// Has the same members as InterstitialAd but is a separate type, so the compiler rejects one where
// the other is expected.
class AppOpenAd : public FullScreenAd {
 public:
  virtual void Show() = 0;
};

using RewardAction = std::function<void(const Reward&)>;

class RewardedAd : public FullScreenAd {
 public:
  // `onReward` runs once, only when the user watched to the end, before the closed event.
  virtual void Show(RewardAction onReward) = 0;
};

class RewardedInterstitialAd : public FullScreenAd {
 public:
  virtual void Show(RewardAction onReward) = 0;
};

// Check the error or the pointer before use, as ad is null when a load failed. The receiver shares
// ownership and should keep its copy for as long as it means to show the advert.
template <class Ad>
using LoadCompletion = std::function<void(std::shared_ptr<Ad> ad, std::optional<AdError> error)>;

class MobileAds {
 public:
  virtual ~MobileAds() = default;

  virtual void Initialize(std::function<void(const InitializationStatus&)> completion) = 0;
  virtual void SetRequestConfiguration(const RequestConfiguration& configuration) = 0;
  virtual RequestConfiguration GetRequestConfiguration() const = 0;
  virtual void SetRaiseAdEventsOnMainThread(bool onMainThread) = 0;
  virtual bool raiseAdEventsOnMainThread() const = 0;

  // The platform tells the client when the game goes to the background or comes back; the game
  // listens to OnAppStateChanged to show an app-open advert on return.
  virtual void NotifyAppStateChanged(AppState state) = 0;
  AdEvent<AppState> OnAppStateChanged;

  virtual std::shared_ptr<BannerView> CreateBanner(const std::string& unitId, AdSize size,
                                                   AdPosition position) = 0;
  // Exactly one of `ad` and `error` is set in the completion.
  virtual void LoadInterstitial(const std::string& unitId, const AdRequest& request,
                                LoadCompletion<InterstitialAd> completion) = 0;
  virtual void LoadRewarded(const std::string& unitId, const AdRequest& request,
                            LoadCompletion<RewardedAd> completion) = 0;
  virtual void LoadRewardedInterstitial(const std::string& unitId, const AdRequest& request,
                                        LoadCompletion<RewardedInterstitialAd> completion) = 0;
  virtual void LoadAppOpen(const std::string& unitId, const AdRequest& request,
                           LoadCompletion<AppOpenAd> completion) = 0;
};

}  // namespace lw::services
