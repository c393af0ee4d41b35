/*
 * Runs WebClient against a real socket on loopback, against files in the temp folder and against
 * canned answers. The first tests call the static Fetch and check the result it returns. The
 * service tests go through a World instead: Get only starts a request, and its callback runs in a
 * later World::Step, so they step until the answers are in. Server threads and the test share
 * little more than two atomics, a stop flag and a request count.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/net/web_client.h"

namespace lw {
namespace {

using namespace std::chrono_literals;

// A loopback HTTP server whose paths misbehave on purpose. One thread per connection; each
// connection reads the request line and answers by path.
class Server {
 public:
  Server() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, which is read back below for Url, so test runs side
    // by side don't collide.
    addr.sin_port = 0;
    EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    EXPECT_EQ(::listen(listener_, 16), 0);
    socklen_t len = sizeof addr;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // Started last, because the thread uses the listening socket at once.
    acceptor_ = std::thread([this] { Accept(); });
  }
  ~Server() {
    // Set before the joins, so that a connection sitting in Wait ends within about one 20 ms slice
    // instead of its full 10 s.
    stopping_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    // The acceptor is the only thread that adds to connections_, so once it is joined the list is
    // final. Taking the lock before this join could deadlock with an Accept that is waiting for
    // it.
    acceptor_.join();
    std::lock_guard lock(mutex_);
    for (std::thread& t : connections_) t.join();
  }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  int requests() const { return requests_; }

 private:
  void Accept() {
    for (;;) {
      const int fd = ::accept(listener_, nullptr, nullptr);
      // Shutting down the listener in the destructor makes accept fail, which is how this loop
      // ends.
      if (fd < 0) return;
      std::lock_guard lock(mutex_);
      connections_.emplace_back([this, fd] { Serve(fd); });
    }
  }
  // MSG_NOSIGNAL matters because the client hangs up early on purpose, as with /big; a plain send
  // to a closed peer could raise SIGPIPE and kill the whole test run.
  static void Send(int fd, const std::string& text) {
    ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
  }
  static std::string Answer(const std::string& status, const std::string& body,
                            const std::string& extra = "") {
    // Each `extra` header must bring its own line end, since the blank line that closes the head
    // follows directly.
    return "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n" + extra + "\r\n" + body;
  }
  void Serve(int fd) {
    char buffer[4096];
    std::string request;
    // The head may arrive in pieces, so it reads until the blank line, or until the peer closes or
    // fails.
    while (request.find("\r\n\r\n") == std::string::npos) {
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      request.append(buffer, static_cast<std::size_t>(n));
    }
    // Counted before any answer is sent, so a test can wait for this to learn that a transfer is
    // under way.
    ++requests_;
    // For "GET /ok HTTP/1.1" the path starts at index 4 and the next space is at 7, which gives 3
    // characters.
    const std::string path = request.substr(4, request.find(' ', 4) - 4);
    if (path == "/ok") {
      Send(fd, Answer("200 OK", R"([{"name":"A"}])"));
    } else if (path == "/notjson") {
      Send(fd, Answer("200 OK", "<html>captive portal</html>"));
    } else if (path == "/slow") {
      Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nab");
      Wait(3s);
      Send(fd, "cd");
    } else if (path == "/never") {
      Wait(10s);  // accepts and says nothing
    } else if (path == "/broken") {
      Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly a part");
    } else if (path == "/big") {
      Send(fd, Answer("200 OK", std::string(300000, 'x')));
    } else if (path == "/chunked-big") {
      Send(fd, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
      // 40 chunks of 10000 make 400000 bytes, four times the limit in Tight, so the client has to
      // count as it reads. Each size line is hexadecimal: 10000 is sent as 2710.
      const std::string chunk(10000, 'y');
      for (int i = 0; i < 40 && !stopping_; ++i) {
        char size[16];
        std::snprintf(size, sizeof size, "%zx\r\n", chunk.size());
        Send(fd, size + chunk + "\r\n");
      }
      Send(fd, "0\r\n\r\n");
    } else if (path == "/loop") {
      Send(fd, Answer("302 Found", "", "Location: /loop\r\n"));
    } else if (path == "/hop") {
      Send(fd, Answer("302 Found", "", "Location: /ok\r\n"));
    } else if (path == "/to-file") {
      Send(fd, Answer("302 Found", "", "Location: file:///etc/hostname\r\n"));
    } else {
      Send(fd, Answer("404 Not Found", "no"));
    }
    ::close(fd);
  }
  void Wait(std::chrono::milliseconds total) {
    // Sleeps in short slices to notice stopping_ soon.
    for (auto waited = 0ms; waited < total && !stopping_; waited += 20ms) {
      std::this_thread::sleep_for(20ms);
    }
  }

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> requests_{0};
  std::thread acceptor_;
  std::mutex mutex_;
  std::vector<std::thread> connections_;
};

// Small enough that each failure comes quickly: the 3 s pause of /slow outlasts the 1 s total, and
// /big with 300000 bytes exceeds the 100000 allowed.
WebLimits Tight() {
  WebLimits l;
  l.connectTimeoutSeconds = 2;
  l.totalTimeoutSeconds = 1;
  l.maxBytes = 100000;
  l.maxRedirects = 2;
  return l;
}

TEST(WebFetch, AnswersAndFailuresOfTheTransfer) {
  Server server;
  struct Case {
    const char* path;
    bool ok;
    const char* body;   // when ok
    const char* error;  // a part of the error text otherwise
  };
  const Case cases[] = {
      {"/ok", true, R"([{"name":"A"}])", ""},
      {"/hop", true, R"([{"name":"A"}])", ""},                // one redirect is followed
      {"/notjson", true, "<html>captive portal</html>", ""},  // judged by the caller, not here
      {"/missing", false, "", "HTTP 404"},
      {"/slow", false, "", "timed out"},   // the total timeout
      {"/never", false, "", "timed out"},  // connected, never answers
      {"/broken", false, "", ""},          // closed before the promised length
      {"/big", false, "", "larger than 100000 bytes"},
      {"/chunked-big", false, "", "larger than 100000 bytes"},  // no length given up front
      {"/loop", false, "", "edirect"},
      {"/to-file", false, "", ""},  // redirects leave http only for http and https
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const WebResponse r = WebClient::Fetch(server.Url(c.path), Tight(), {});
    EXPECT_EQ(r.ok, c.ok) << r.error;
    if (c.ok) {
      EXPECT_EQ(r.body, c.body);
      // For /hop this is the status of the final answer, not the 302 on the way.
      EXPECT_EQ(r.status, 200);
    } else {
      EXPECT_TRUE(r.body.empty());
      EXPECT_FALSE(r.error.empty());
      // An empty expected text is found at position 0 of any string, so those cases only require
      // that some error is given.
      EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
    }
  }
}

class FileAddresses : public ::testing::Test {
 protected:
  FileAddresses()
      : root(std::filesystem::temp_directory_path() / ("lw_web_" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(root / "feeds");
    std::ofstream(root / "feeds/list.json") << "[1,2]";
    // Lies beside the root and really exists, so the case that climbs out can't fail merely
    // because the file is missing.
    std::ofstream(root.parent_path() / ("lw_web_outside_" + std::to_string(::getpid()))) << "x";
  }
  ~FileAddresses() override {
    std::filesystem::remove_all(root);
    std::filesystem::remove(root.parent_path() / ("lw_web_outside_" + std::to_string(::getpid())));
  }
  std::filesystem::path root;
};

TEST_F(FileAddresses, ReadInsideTheRootOrByAbsolutePathWithinTheLimit) {
  struct Case {
    std::string url;
    bool ok;
  };
  const std::string outside = "lw_web_outside_" + std::to_string(::getpid());
  const Case cases[] = {
      {"file://feeds/list.json", true},
      {"file://" + (root / "feeds/list.json").string(), true},
      {"file://feeds/none.json", false},
      {"file://../" + outside, false},  // climbs out of the content folder
      {"ftp://example.invalid/list.json", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    const WebResponse r = WebClient::Fetch(c.url, Tight(), root);
    EXPECT_EQ(r.ok, c.ok) << r.error;
    if (c.ok) {
      EXPECT_EQ(r.body, "[1,2]");
    }
  }
  WebLimits small = Tight();
  // "[1,2]" is 5 bytes, one over this limit.
  small.maxBytes = 4;
  EXPECT_FALSE(WebClient::Fetch("file://feeds/list.json", small, root).ok);
}

// Answers reach their callers on the main thread in a later frame, never inline.
TEST(WebClientService, AnswersArriveOnTheMainThreadInALaterFrame) {
  Server server;
  World world;
  LogCapture log;
  auto& web = world.GetService<WebClient>();
  web.SetLimits(Tight());
  const auto mainThread = std::this_thread::get_id();
  std::map<std::string, WebResponse> answers;
  std::vector<std::thread::id> threads;
  for (const char* path : {"/ok", "/missing", "/never"}) {
    // The path is copied into the callback, which runs after the loop variable is gone. The
    // containers are captured by reference and need no lock as long as callbacks stay on the main
    // thread.
    web.Get(server.Url(path), [&, p = std::string(path)](const WebResponse& r) {
      answers[p] = r;
      threads.push_back(std::this_thread::get_id());
    });
  }
  EXPECT_TRUE(answers.empty()) << "never inline";
  // Only a guard against hanging; /never should fail after its 1 s total.
  const auto until = std::chrono::steady_clock::now() + 20s;
  while (web.pendingCount() > 0 && std::chrono::steady_clock::now() < until) {
    world.Step();
    std::this_thread::sleep_for(5ms);
  }
  // Checked before the lookups, because operator[] would add a missing answer as an empty one.
  ASSERT_EQ(answers.size(), 3u);
  EXPECT_TRUE(answers["/ok"].ok);
  EXPECT_FALSE(answers["/missing"].ok);
  EXPECT_FALSE(answers["/never"].ok);
  for (const auto& id : threads) EXPECT_EQ(id, mainThread);
}

TEST(WebClientService, GoingAwayMidTransferCancelsItAndCallsNobody) {
  // Server and flag are declared outside the block, so both outlive the world that uses them.
  Server server;
  bool called = false;
  {
    World world;
    auto& web = world.GetService<WebClient>();
    WebLimits patient = Tight();
    // Far beyond the 10 s bound below, so a timeout can't pass for a cancellation.
    patient.totalTimeoutSeconds = 30;
    web.SetLimits(patient);
    web.Get(server.Url("/never"), [&](const WebResponse&) { called = true; });
    while (server.requests() == 0) std::this_thread::sleep_for(5ms);
    const auto before = std::chrono::steady_clock::now();
    world.Shutdown();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 10s) << "the transfer was not cut";
  }
  EXPECT_FALSE(called);
}

TEST(WebClientService, CannedAnswersComeAfterTheirDelayAndNothingElseAnswers) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("lw_canned_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "feed.json") << "[]";
  World world;
  LogCapture log;
  auto& web = world.GetService<WebClient>();
  // One address answers from a file after a 0.5 delay, the other with an error and no delay.
  web.UseCannedAnswers({{"https://feed.test/list", {dir / "feed.json", "", 0.5}},
                        {"https://feed.test/pic", {{}, "gone", 0.0}}});
  std::map<std::string, WebResponse> got;
  for (const char* url : {"https://feed.test/list", "https://feed.test/pic",
                          "https://feed.test/list?x", "http://127.0.0.1:1/"}) {
    web.Get(url, [&got, u = std::string(url)](const WebResponse& r) { got[u] = r; });
  }
  world.Step();
  EXPECT_EQ(got.size(), 3u) << "failures and undelayed answers come on the next frame";
  EXPECT_EQ(got["https://feed.test/pic"].error, "gone");
  EXPECT_FALSE(got["https://feed.test/list?x"].ok) << "only the exact address answers";
  EXPECT_FALSE(got["http://127.0.0.1:1/"].ok);
  // Nothing sleeps here, so these steps alone must carry the world past the delay.
  for (int i = 0; i < 40; ++i) world.Step();
  ASSERT_EQ(got.size(), 4u);
  EXPECT_TRUE(got["https://feed.test/list"].ok);
  EXPECT_EQ(got["https://feed.test/list"].body, "[]");
  world.Shutdown();
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace lw
