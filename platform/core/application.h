#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lw {

enum class InternetReachability {
  NotReachable,
  ReachableViaCarrierDataNetwork,
  ReachableViaLocalAreaNetwork
};

// Opens links in the system's handler.
class LinkHandler {
 public:
  virtual ~LinkHandler() = default;
  virtual bool Open(const std::string& url) = 0;
  // Called once a frame: a handler that started programs collects those that finished.
  virtual void Poll() {}
};

// Hands allowed links (IsOpenableLink) to the system through an opener: SDL_OpenURL by default,
// which on the desktop starts xdg-open without waiting for it and on a phone starts an intent.
// Other links never reach the opener. A link the opener could not hand over is logged.
class SystemLinkHandler : public LinkHandler {
 public:
  // Hands `url` on; false, with `why`, when it could not.
  using Opener = std::function<bool(const std::string& url, std::string& why)>;
  static bool OpenWithSdl(const std::string& url, std::string& why);

  explicit SystemLinkHandler(Opener opener = &OpenWithSdl);
  bool Open(const std::string& url) override;

 private:
  Opener opener_;
};

// Remembers links instead of opening them: for tests and headless runs.
class RecordingLinkHandler : public LinkHandler {
 public:
  bool Open(const std::string& url) override;
  std::vector<std::string> opened() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> opened_;
};

// `text` with control characters written as escapes (\n, \t, \x1b) and backslashes doubled, so
// text from content or players cannot start a forged line of the log.
std::string EscapeForLog(std::string_view text);

// True for links the game may open: http, https and store ("market://") addresses, without
// spaces or control characters.
bool IsOpenableLink(std::string_view url);

// What the game asks of the application around it.
class Application {
 public:
  Application();

  void Quit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }

  // Opens `url` through the link handler when it is an allowed link; logs and refuses others.
  bool OpenURL(std::string_view url);
  void SetLinkHandler(std::shared_ptr<LinkHandler> handler) { linkHandler_ = std::move(handler); }
  LinkHandler& linkHandler() const { return *linkHandler_; }

  const std::string& identifier() const { return identifier_; }
  void SetIdentifier(std::string id) { identifier_ = std::move(id); }

  InternetReachability internetReachability() const { return reachability_; }
  void SetInternetReachability(InternetReachability r) { reachability_ = r; }

  const std::filesystem::path& dataDirectory() const { return dataDirectory_; }
  void SetDataDirectory(std::filesystem::path dir) { dataDirectory_ = std::move(dir); }

  bool headless() const { return headless_; }
  void SetHeadless(bool headless) { headless_ = headless; }

  // The game went to the background (its window lost the focus, or was minimised or hidden)
  // or came back: the notice a phone game gets when it is interrupted. While in the background
  // the frame loop runs no frames and sound is paused; a mission opens its pause menu.
  using PauseListener = std::function<void(bool paused)>;
  using PauseListenerId = std::uint64_t;
  PauseListenerId AddPauseListener(PauseListener listener);
  void RemovePauseListener(PauseListenerId id);
  bool inBackground() const { return inBackground_; }
  // Set by the frame loop from the window's events; every change tells each listener once.
  void SetInBackground(bool inBackground);

 private:
  bool quitRequested_ = false;
  std::shared_ptr<LinkHandler> linkHandler_;
  std::string identifier_ = "com.longwatch.game";
  InternetReachability reachability_ = InternetReachability::ReachableViaLocalAreaNetwork;
  std::filesystem::path dataDirectory_;
  bool headless_ = true;
  bool inBackground_ = false;
  std::vector<std::pair<PauseListenerId, PauseListener>> pauseListeners_;
  PauseListenerId nextPauseListener_ = 1;
};

}  // namespace lw
