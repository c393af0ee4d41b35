/*
 * Times a preference store under the loads game code puts on it: reading integers that exist,
 * setting and reading back with no commit, and frames of several writes closed by one commit, on
 * disk and in memory. Each benchmark builds its keys and store before the timed loop, then walks
 * the keys in turn and wraps at the end. Items processed count reads, set-and-get pairs or single
 * writes, not frames.
 */
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/core/log.h"
#include "platform/prefs/preference_store.h"

namespace lw {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> MakeKeys(int count) {
  std::vector<std::string> keys;
  keys.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) keys.push_back("settings.option." + std::to_string(i));
  return keys;
}

// A data directory for one benchmark run, removed afterwards.
class BenchDir {
 public:
  // The process id keeps concurrent runs apart and the counter keeps directories within one
  // process apart, since the library may call a benchmark function several times while choosing an
  // iteration count. Leftovers under the same name are cleared; the directory itself is not
  // created here.
  BenchDir() {
    static int counter = 0;
    path_ = fs::temp_directory_path() /
            ("lw-prefs-bench-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::remove_all(path_);
  }
  ~BenchDir() {
    // The error_code overload reports a failed removal instead of throwing, which in a destructor
    // would end the program.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  // A copy would remove the same directory a second time, perhaps while the other object still
  // uses it.
  BenchDir(const BenchDir&) = delete;
  BenchDir& operator=(const BenchDir&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Reading settings is what game code does most, often every frame.
void BM_GetIntExisting(benchmark::State& state) {
  const std::vector<std::string> keys = MakeKeys(static_cast<int>(state.range(0)));
  auto store = PreferenceStore::OpenInMemory();
  for (std::size_t i = 0; i < keys.size(); ++i) store->SetInt(keys[i], static_cast<int>(i));
  // Commits the setup writes so the timed reads start with none of them pending.
  store->CommitPending();
  std::size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(store->GetInt(keys[next]));
    next = next + 1 == keys.size() ? 0 : next + 1;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetIntExisting)->Arg(1000);

// One frame on disk: a few changed settings, then the end-of-frame commit.
void BM_SetIntThenCommitToFile(benchmark::State& state) {
  const int writesPerFrame = static_cast<int>(state.range(0));
  const std::vector<std::string> keys = MakeKeys(1000);
  Log::SetConsoleEnabled(false);
  BenchDir dir;
  auto store = PreferenceStore::Open(dir.path());
  Log::SetConsoleEnabled(true);
  // Without a file the loop would time something other than disk commits, so the run is skipped.
  if (store->Path().empty()) {
    state.SkipWithError("the store could not open its file");
    return;
  }
  int value = 0;
  std::size_t next = 0;
  for (auto _ : state) {
    for (int i = 0; i < writesPerFrame; ++i) {
      // The rising value makes every write a real change: with 1000 keys and 10 writes a frame, a
      // key returns after 100 frames with a number 1000 higher.
      store->SetInt(keys[next], ++value);
      next = next + 1 == keys.size() ? 0 : next + 1;
    }
    store->CommitPending();
  }
  state.SetItemsProcessed(state.iterations() * writesPerFrame);
  // Closes the store before `dir` goes out of scope and deletes the directory beneath it.
  store.reset();
}
BENCHMARK(BM_SetIntThenCommitToFile)->Arg(1)->Arg(10);

// Changing and reading back without any commit: the cost game code sees within a frame.
void BM_InMemorySetGet(benchmark::State& state) {
  const std::vector<std::string> keys = MakeKeys(static_cast<int>(state.range(0)));
  auto store = PreferenceStore::OpenInMemory();
  int value = 0;
  std::size_t next = 0;
  for (auto _ : state) {
    store->SetInt(keys[next], ++value);
    benchmark::DoNotOptimize(store->GetInt(keys[next]));
    next = next + 1 == keys.size() ? 0 : next + 1;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InMemorySetGet)->Arg(1000);

// The same frame against the in-memory database: what the commit costs without the file.
void BM_InMemorySetThenCommit(benchmark::State& state) {
  const int writesPerFrame = static_cast<int>(state.range(0));
  const std::vector<std::string> keys = MakeKeys(1000);
  auto store = PreferenceStore::OpenInMemory();
  int value = 0;
  std::size_t next = 0;
  for (auto _ : state) {
    for (int i = 0; i < writesPerFrame; ++i) {
      store->SetInt(keys[next], ++value);
      next = next + 1 == keys.size() ? 0 : next + 1;
    }
    store->CommitPending();
  }
  state.SetItemsProcessed(state.iterations() * writesPerFrame);
}
BENCHMARK(BM_InMemorySetThenCommit)->Arg(10);

}  // namespace
}  // namespace lw
