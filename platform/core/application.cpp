#include "platform/core/application.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>

#include "platform/core/log.h"

extern char** environ;

namespace lw {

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

bool SystemLinkHandler::Open(const std::string& url) {
  // Arguments go straight to the program; no shell ever sees the link.
  std::string program = "xdg-open";
  char* argv[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
  pid_t pid = 0;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", 0, 0);
  int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    Log::Warning("Cannot start the system's link handler (xdg-open) for " + url);
    return false;
  }
  // xdg-open returns quickly; reap it so no zombie is left.
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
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

Application::Application() : linkHandler_(std::make_shared<RecordingLinkHandler>()) {}

bool Application::OpenURL(std::string_view url) {
  if (!IsOpenableLink(url)) {
    Log::Error("Refused to open a link that is not http, https or a store link: " +
               std::string(url.substr(0, 200)));
    return false;
  }
  Log::Info("Opening link " + std::string(url));
  return linkHandler_->Open(std::string(url));
}

}  // namespace lw
