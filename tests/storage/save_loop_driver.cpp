// Plays the part of the game for the storage tests: opens the data directory as the game does
// (the directory lock, the preference store, the save slots), then runs "frames" that each
// commit a set of preferences and, every other frame, save one of three slots. It reports each
// commit and save once it is written, so a parent that kills it knows what must have survived.
//
//   save_loop_driver DATA_DIR [--frames N] [--fsize-limit BYTES] [--nofile-limit N] [--no-lock]
//
// Output lines: "status on" or "status off <reason>" after opening, "P <frame>" per committed
// frame, "S <slot> <frame>" per saved slot, and "end on|off <reason>" after the last frame.
#include <signal.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/kits/saveslots/save_slots.h"
#include "platform/prefs/data_directory_lock.h"
#include "platform/prefs/preference_store.h"
#include "tests/storage/save_loop_state.h"

namespace {

using namespace lw;

class SingleScene : public SceneSource {
 public:
  std::unique_ptr<PreparedScene> Prepare(const std::string&) override {
    struct Level : PreparedScene {
      void Build(World& world, Scene& scene) override {
        world.CreateObject(storage_test::kSaverName, scene)
            ->AddComponent<storage_test::FrameSaver>();
      }
    };
    return std::make_unique<Level>();
  }
};

void Line(const std::string& text) {
  std::fputs((text + "\n").c_str(), stdout);
  std::fflush(stdout);
}

std::string Status(const PreferenceStore& store, const SaveSlots& slots) {
  if (!store.savingOff() && !slots.savingOff()) return "on";
  return "off " + (slots.savingOff() ? slots.savingOffReason() : store.savingOffReason());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: %s DATA_DIR [--frames N] [--fsize-limit B] [--nofile-limit N]"
                 " [--no-lock]\n",
                 argv[0]);
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  long frames = -1;
  bool lockDirectory = true;
  long fsizeLimit = -1;
  long nofileLimit = -1;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    auto next = [&]() -> long { return i + 1 < argc ? std::atol(argv[++i]) : 0; };
    if (arg == "--frames") {
      frames = next();
    } else if (arg == "--fsize-limit") {
      fsizeLimit = next();
    } else if (arg == "--nofile-limit") {
      nofileLimit = next();
    } else if (arg == "--no-lock") {
      lockDirectory = false;
    }
  }
  Log::SetConsoleEnabled(false);
  // The sanitizers probe memory through a pipe, which a descriptor limit takes away: one round
  // of everything in memory first fills their caches, so that the limit only hits the game.
  {
    World warm;
    warm.scenes().SetBuildList({"Level"});
    warm.scenes().SetSource(std::make_shared<SingleScene>());
    warm.scenes().LoadSceneNow("Level");
    auto store = PreferenceStore::OpenInMemory();
    storage_test::WriteFramePreferences(*store, 1);
    store->CommitPending();
    SaveSlots& slots = warm.GetService<SaveSlots>();
    slots.Open({});
    slots.Save(0);
    slots.Load(0);
    warm.Step();
  }
  rlimit limit{};
  if (fsizeLimit >= 0) {
    // A "full disk": no file may grow past this, and the write fails instead of killing us.
    ::signal(SIGXFSZ, SIG_IGN);
    limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(fsizeLimit);
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  if (nofileLimit >= 0) {
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = static_cast<rlim_t>(nofileLimit);
    ::setrlimit(RLIMIT_NOFILE, &limit);
  }

  std::unique_ptr<DataDirectoryLock> lock;
  std::string lockError;
  StoreAccess access = StoreAccess::ReadWrite;
  if (lockDirectory && DataDirectoryLock::Acquire(dir, lock, lockError) ==
                           DataDirectoryLock::Result::HeldByAnother) {
    access = StoreAccess::ReadOnly;
  }
  World world;
  world.scenes().SetBuildList({"Level"});
  world.scenes().SetSource(std::make_shared<SingleScene>());
  world.scenes().LoadSceneNow("Level");
  auto store = PreferenceStore::Open(dir, access);
  SaveSlots& slots = world.GetService<SaveSlots>();
  slots.Open(dir, access);
  Line("status " + Status(*store, slots));

  auto* saver =
      world.FindByName(storage_test::kSaverName)->GetComponent<storage_test::FrameSaver>();
  long frame = store->GetInt(storage_test::kFrameKey);
  for (long n = 0; frames < 0 || n < frames; ++n) {
    ++frame;
    storage_test::WriteFramePreferences(*store, static_cast<int>(frame));
    store->CommitPending();
    if (store->lastCommitSucceeded() && !store->savingOff()) Line("P " + std::to_string(frame));
    if (frame % 2 == 0) {
      const int slot = static_cast<int>(frame / 2 % storage_test::kSlots);
      saver->frame = static_cast<int>(frame);
      if (slots.Save(slot)) Line("S " + std::to_string(slot) + " " + std::to_string(frame));
    }
  }
  Line("end " + Status(*store, slots));
  if (nofileLimit >= 0) {
    // The sanitizers' own checks at exit need a descriptor or two.
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
  }
  return 0;
}
