// Opens the store in the directory given as argument and commits an increasing counter until
// it is killed, printing each value once it is committed.
#include <cstdio>

#include "platform/core/log.h"
#include "platform/prefs/preference_store.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DATA_DIR\n", argv[0]);
    return 2;
  }
  lw::Log::SetConsoleEnabled(false);
  lw::LogCapture log;
  auto store = lw::PreferenceStore::Open(argv[1]);
  // The parent only sees the exit status: any error here means the last kill did damage.
  if (log.Count(lw::LogLevel::Error) > 0 || store->Path().empty()) {
    for (const lw::LogRecord& r : log.Records()) std::fprintf(stderr, "%s\n", r.message.c_str());
    return 3;
  }
  for (;;) {
    const int counter = store->GetInt("counter") + 1;
    store->SetInt("counter", counter);
    store->CommitPending();
    if (log.Count(lw::LogLevel::Error) > 0) return 4;
    std::printf("%d\n", counter);
    std::fflush(stdout);
  }
}
