/*
 * Fetches http, https and file addresses off the frame's thread and hands each answer to its
 * callback in the Input phase. Get numbers a request and queues it, a worker fetches it into
 * finished_, and OnInput finds the callback by number. mutex_ guards jobs_ and finished_;
 * callbacks_, waiting_ and cannedDone_ are used without it, so Get must be called on the thread
 * that runs OnInput. Canned runs bypass the workers.
 */
#include "platform/net/web_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <mutex>
#include <system_error>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/data/content_file.h"

namespace lw {

namespace {

constexpr std::string_view kFileScheme = "file://";

void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

WebResponse Failed(std::string error) {
  WebResponse r;
  r.error = std::move(error);
  return r;
}

// A file address: absolute as written, or relative to the root without leaving it.
WebResponse ReadFile(std::string_view rest, const WebLimits& limits,
                     const std::filesystem::path& root) {
  std::filesystem::path path(rest);
  if (!path.is_absolute()) {
    if (root.empty())
      return Failed("no file root for the relative address \"" + std::string(rest) + "\"");
    const std::filesystem::path base = std::filesystem::weakly_canonical(root);
    path = std::filesystem::weakly_canonical(base / path);
    // Compares whole path components, after .. and links are resolved. With base /data/web,
    // ../website/a.json becomes /data/website/a.json and differs at web against website, so it is
    // refused, though a plain text prefix would match. a.json uses up the base and passes.
    const auto [baseEnd, pathAt] =
        std::mismatch(base.begin(), base.end(), path.begin(), path.end());
    if (baseEnd != base.end())
      return Failed("\"" + std::string(rest) + "\" leaves the content folder");
  }
  std::string why;
  bool tooBig = false;
  auto body = ReadContentFile(path, why, limits.maxBytes, &tooBig);
  if (!body) {
    if (tooBig) {
      return Failed(path.string() + " is larger than " + std::to_string(limits.maxBytes) +
                    " bytes");
    }
    return Failed("cannot read " + path.string() + ": " + why);
  }
  WebResponse r;
  r.body = std::move(*body);
  r.ok = true;
  r.status = 200;
  return r;
}

struct Transfer {
  std::string body;
  std::size_t maxBytes = 0;
  bool tooLarge = false;
  const std::atomic<bool>* stop = nullptr;
};

// Stops the transfer (CURLE_WRITE_ERROR) the moment the limit would be passed.
std::size_t OnBytes(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  // With a limit of 1000 and 900 bytes held, a chunk of 100 still fits, but 200 would make 1100
  // and is refused whole. Counting here also covers answers whose size the server never announced.
  if (t->body.size() + n > t->maxBytes) {
    t->tooLarge = true;
    return 0;
  }
  t->body.append(data, n);
  return n;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* t = static_cast<const Transfer*>(user);
  return t->stop && t->stop->load() ? 1 : 0;  // non-zero aborts the transfer
}

WebResponse FetchHttp(const std::string& url, const WebLimits& limits,
                      const std::atomic<bool>* stop) {
  CURL* curl = curl_easy_init();
  if (!curl) return Failed("cannot start a transfer");
  Transfer t;
  t.maxBytes = limits.maxBytes;
  t.stop = stop;
  char errorText[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // timeouts without signals: we run on threads
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, limits.maxRedirects);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, limits.connectTimeoutSeconds);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, limits.totalTimeoutSeconds);
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBytes));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBytes);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
  // Progress reporting is off by default in curl, and OnProgress, through which stop takes effect,
  // would then never be called.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "Longwatch");
  const CURLcode code = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(curl);

  // Looked at before the general error, as going over the limit in OnBytes shows up as
  // CURLE_WRITE_ERROR, whose text would not give the reason.
  if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
    return Failed("the answer is larger than " + std::to_string(limits.maxBytes) + " bytes");
  }
  if (code == CURLE_ABORTED_BY_CALLBACK) return Failed("cancelled");
  if (code != CURLE_OK) {
    return Failed(errorText[0] != '\0' ? std::string(errorText) : curl_easy_strerror(code));
  }
  // To curl a 404 is a successful transfer, so it is turned into a failure here; the status is
  // kept and the body dropped.
  if (status >= 400) {
    WebResponse r = Failed("HTTP " + std::to_string(status));
    r.status = status;
    return r;
  }
  WebResponse r;
  r.ok = true;
  r.status = status;
  r.body = std::move(t.body);
  return r;
}

}  // namespace

WebClient::WebClient(World& world) : world_(world) {
  InitCurlOnce();
  hook_ = world_.AddHook(FramePhase::Input, [this] { OnInput(); });
}

WebClient::~WebClient() {
  world_.RemoveHook(hook_);
  {
    std::lock_guard lock(mutex_);
    // Set under the lock so that a worker between testing the condition and going to sleep cannot
    // miss the wake-up. Transfers under way see the flag in OnProgress and abort, so the joins
    // need not wait for the timeouts. Callbacks still waiting are never called.
    stop_ = true;
    jobs_.clear();
  }
  wake_.notify_all();
  for (std::thread& w : workers_) w.join();
}

void WebClient::SetLimits(const WebLimits& limits) {
  limits_ = limits;
}
WebLimits WebClient::limits() const {
  return limits_;
}
void WebClient::SetFileRoot(std::filesystem::path root) {
  fileRoot_ = std::move(root);
}

void WebClient::UseCannedAnswers(std::map<std::string, CannedWebAnswer> answers) {
  canned_ = true;
  answers_ = std::move(answers);
}

void WebClient::Get(std::string url, Done done) {
  Get(std::move(url), limits_, std::move(done));
}

void WebClient::Get(std::string url, const WebLimits& limits, Done done) {
  const std::uint64_t id = nextId_++;
  callbacks_.emplace(id, std::move(done));
  // Canned mode is tested first, so even an address without an answer never reaches the network.
  // Failures are queued instead of reported here: done never runs inside Get.
  if (canned_) {
    auto it = answers_.find(url);
    if (it == answers_.end()) {
      cannedDone_.push_back({id, Failed("no answer for \"" + url + "\" in this run")});
    } else {
      waiting_.push_back(
          {id, it->second, world_.clock().unscaledTime() + it->second.delaySeconds, limits});
    }
    return;
  }
  if (!networkAllowed_ && !url.starts_with(kFileScheme)) {
    cannedDone_.push_back({id, Failed("no network in this run: \"" + url + "\"")});
    return;
  }
  StartWorkers();
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back({id, std::move(url), limits, fileRoot_});
  }
  wake_.notify_one();
}

void WebClient::StartWorkers() {
  if (!workers_.empty()) return;
  for (int i = 0; i < kWorkers; ++i) workers_.emplace_back([this] { WorkerLoop(); });
}

void WebClient::WorkerLoop() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
      if (stop_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    // Runs unlocked, so the workers can fetch at the same time and Get never waits for a transfer;
    // answers may therefore finish in a different order than they were asked for.
    WebResponse response = Fetch(job.url, job.limits, job.fileRoot, &stop_);
    std::lock_guard lock(mutex_);
    finished_.push_back({job.id, std::move(response)});
  }
}

WebResponse WebClient::Fetch(const std::string& url, const WebLimits& limits,
                             const std::filesystem::path& fileRoot, const std::atomic<bool>* stop) {
  if (url.starts_with(kFileScheme))
    return ReadFile(std::string_view(url).substr(kFileScheme.size()), limits, fileRoot);
  if (url.starts_with("http://") || url.starts_with("https://"))
    return FetchHttp(url, limits, stop);
  return Failed("unsupported address \"" + url + "\"");
}

void WebClient::OnInput() {
  std::vector<Finished> done;
  {
    std::lock_guard lock(mutex_);
    done.swap(finished_);
  }
  // Canned answers that are due, in the order they were asked for.
  const double now = world_.clock().unscaledTime();
  for (auto it = waiting_.begin(); it != waiting_.end();) {
    if (it->due > now) {
      ++it;
      continue;
    }
    WebResponse r = it->answer.fails.empty() ? ReadFile(it->answer.file.string(), it->limits, {})
                                             : Failed(it->answer.fails);
    cannedDone_.push_back({it->id, std::move(r)});
    it = waiting_.erase(it);
  }
  done.insert(done.end(), std::make_move_iterator(cannedDone_.begin()),
              std::make_move_iterator(cannedDone_.end()));
  cannedDone_.clear();
  for (Finished& f : done) {
    auto it = callbacks_.find(f.id);
    if (it == callbacks_.end()) continue;
    // Taken out of the map before the call, since the callback may call Get and change callbacks_.
    // The answer to that new request waits for a later frame, as done is already a separate list.
    Done callback = std::move(it->second);
    callbacks_.erase(it);
    if (callback) callback(f.response);
  }
}

}  // namespace lw
