/*
 * Decides which links may leave the game, passes them to a handler, and tells listeners when the
 * game goes to the background or returns. A link goes from Application::OpenURL through
 * IsOpenableLink to the current LinkHandler, and SystemLinkHandler repeats the check before it
 * calls its opener. Refused text is cut to 200 bytes and escaped before it is logged. Pause
 * listeners are kept with their ids and called in the order they were added.
 */
#include "platform/core/application.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>

#include "platform/core/log.h"

namespace lw {

std::string EscapeForLog(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Unsigned, so that UTF-8 bytes from 0x80 up are not negative where char is signed; they pass
    // through unchanged, while 0x7f becomes \x7f.
    const auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (u < 0x20 || u == 0x7f) {
          out += "\\x";
          out += kHex[u >> 4];
          out += kHex[u & 0xf];
        } else {
          out += c;
        }
    }
  }
  return out;
}

bool IsOpenableLink(std::string_view url) {
  if (url.empty() || url.size() > 2048) return false;
  for (char c : url) {
    auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7f) return false;
  }
  for (std::string_view scheme : {"http://", "https://", "market://"}) {
    if (url.size() > scheme.size() && url.substr(0, scheme.size()) == scheme) return true;
  }
  return false;
}

bool SystemLinkHandler::OpenWithSdl(const std::string& url, std::string& why) {
  if (SDL_OpenURL(url.c_str()) == 0) return true;
  why = SDL_GetError();
  return false;
}

SystemLinkHandler::SystemLinkHandler(Opener opener) : opener_(std::move(opener)) {}

bool SystemLinkHandler::Open(const std::string& url) {
  // Application::OpenURL checks too; this handler may be called without it.
  if (!IsOpenableLink(url)) {
    Log::Error("Refused to open a link that is not http, https or a store link: " +
               EscapeForLog(std::string_view(url).substr(0, 200)));
    return false;
  }
  // Stays as the logged reason when opener_ is empty, because the || then skips the call that
  // could replace it.
  std::string why = "no opener";
  if (!opener_ || !opener_(url, why)) {
    Log::Warning("The system could not open " + url + " (" + why + ")");
    return false;
  }
  return true;
}

bool RecordingLinkHandler::Open(const std::string& url) {
  std::lock_guard lock(mutex_);
  opened_.push_back(url);
  return true;
}

std::vector<std::string> RecordingLinkHandler::opened() const {
  std::lock_guard lock(mutex_);
  return opened_;
}

// Starting with a recording handler means no link reaches the system until SetLinkHandler installs
// another one.
Application::Application() : linkHandler_(std::make_shared<RecordingLinkHandler>()) {}

bool Application::OpenURL(std::string_view url) {
  if (!IsOpenableLink(url)) {
    Log::Error("Refused to open a link that is not http, https or a store link: " +
               EscapeForLog(url.substr(0, 200)));
    return false;
  }
  Log::Info("Opening link " + std::string(url));
  return linkHandler_->Open(std::string(url));
}

Application::PauseListenerId Application::AddPauseListener(PauseListener listener) {
  const PauseListenerId id = nextPauseListener_++;
  pauseListeners_.emplace_back(id, std::move(listener));
  return id;
}

void Application::RemovePauseListener(PauseListenerId id) {
  std::erase_if(pauseListeners_, [id](const auto& entry) { return entry.first == id; });
}

void Application::SetInBackground(bool inBackground) {
  if (inBackground == inBackground_) return;
  // Set before the calls, so a listener that asks inBackground() gets the new value.
  inBackground_ = inBackground;
  Log::Info(inBackground ? "The game went to the background: paused" : "The game is back in front");
  // A listener may remove itself or another: each is looked up again before it is called.
  std::vector<PauseListenerId> ids;
  // A listener added during the round is not among these ids and first hears the next change.
  for (const auto& entry : pauseListeners_) ids.push_back(entry.first);
  for (PauseListenerId id : ids) {
    auto it = std::find_if(pauseListeners_.begin(), pauseListeners_.end(),
                           [id](const auto& entry) { return entry.first == id; });
    if (it == pauseListeners_.end()) continue;
    PauseListener call = it->second;  // a copy: the list may change under it
    call(inBackground);
  }
}

}  // namespace lw
