#pragma once

// GET requests for text and pictures, for the game's downloads (the list of more missions and
// its thumbnails). Transfers run on worker threads; every answer is handed to its caller on the
// main thread, in the Input phase of a later frame, never inline.
//
//   world.GetService<WebClient>().Get(url, [self = Ref<Screen>(this)](const WebResponse& r) {
//     if (self && r.ok) self->Show(r.body);
//   });
//
// Addresses: http and https (redirects followed up to the limit, to http and https only), and
// file addresses: "file:///abs/path", or "file://path" relative to the file root (the content
// folder, set by the app; paths that climb out of it are refused). Every request is bounded: a
// connect and a total timeout, and a byte limit that stops the transfer as soon as it is passed.
//
// In a scenario run the client answers from a table instead (UseCannedAnswers): nothing leaves
// the machine, and any address not in the table fails; before that, a scenario run turns the
// network off (SetNetworkAllowed) so only file addresses answer.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lw {

class World;

struct WebLimits {
  long connectTimeoutSeconds = 10;
  long totalTimeoutSeconds = 30;
  std::size_t maxBytes = 8u * 1024u * 1024u;
  long maxRedirects = 5;
};

struct WebResponse {
  bool ok = false;
  long status = 0;    // the HTTP status; 200 for a file read
  std::string body;   // the bytes received (empty when the request failed)
  std::string error;  // why it failed; empty when ok
};

// One canned answer of a scenario: the bytes of `file`, or a failure with `fails`, after
// `delaySeconds` of unscaled game time (0: the next frame).
struct CannedWebAnswer {
  std::filesystem::path file;
  std::string fails;
  double delaySeconds = 0.0;
};

class WebClient {
 public:
  using Done = std::function<void(const WebResponse&)>;
  static constexpr int kWorkers = 4;

  explicit WebClient(World& world);
  ~WebClient();
  WebClient(const WebClient&) = delete;
  WebClient& operator=(const WebClient&) = delete;

  // Starts a GET; `done` runs on the main thread once it has finished either way.
  void Get(std::string url, Done done);
  // The same under limits of its own (a small picture needs fewer bytes than the default).
  void Get(std::string url, const WebLimits& limits, Done done);

  void SetLimits(const WebLimits& limits);
  WebLimits limits() const;
  void SetFileRoot(std::filesystem::path root);
  // From now on only these addresses answer (each as written, exactly); every other one fails.
  void UseCannedAnswers(std::map<std::string, CannedWebAnswer> answers);
  bool canned() const { return canned_; }
  // With the network off, http and https requests fail at once; file addresses still read.
  void SetNetworkAllowed(bool allowed) { networkAllowed_ = allowed; }

  // Requests started and not yet handed back.
  std::size_t pendingCount() const { return callbacks_.size(); }

  // The blocking transfer the workers run; public for tests of the limits.
  static WebResponse Fetch(const std::string& url, const WebLimits& limits,
                           const std::filesystem::path& fileRoot,
                           const std::atomic<bool>* stop = nullptr);

 private:
  struct Job {
    std::uint64_t id;
    std::string url;
    WebLimits limits;
    std::filesystem::path fileRoot;
  };
  struct Finished {
    std::uint64_t id;
    WebResponse response;
  };
  struct Waiting {
    std::uint64_t id;
    CannedWebAnswer answer;
    double due;
    WebLimits limits;
  };

  void OnInput();
  void WorkerLoop();
  void StartWorkers();

  World& world_;
  std::uint64_t hook_ = 0;
  std::uint64_t nextId_ = 1;
  std::map<std::uint64_t, Done> callbacks_;  // main thread only
  WebLimits limits_;
  std::filesystem::path fileRoot_;

  bool canned_ = false;
  bool networkAllowed_ = true;
  std::map<std::string, CannedWebAnswer> answers_;
  std::vector<Waiting> waiting_;
  std::vector<Finished> cannedDone_;

  // Shared with the workers.
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  std::vector<Finished> finished_;
  std::atomic<bool> stop_{false};
  std::vector<std::thread> workers_;
};

}  // namespace lw
