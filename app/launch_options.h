#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/core/clock.h"

namespace lw {

// How one run of the game starts: from the command line, or from a scenario file's header.
struct LaunchOptions {
  bool headless = false;
  bool gles = false;  // windowed: ask for OpenGL ES 3.0, the phones' path (else desktop 3.3)
  std::filesystem::path dataDir;     // empty: the user's data directory
  std::filesystem::path contentDir;  // empty: the installed or source content
  std::string scene;                 // empty: build index 0
  std::optional<double> seconds;     // run this much game time, then quit
  std::filesystem::path screenshot;  // windowed: write the last frame here as a PNG
  std::filesystem::path adsConfig;   // overrides content/ads/simulation.json
  bool offline = false;
  bool inMemoryPrefs = false;
  std::uint32_t seed = 5489u;
  float frameTime = GameClock::kDefaultFrameTime;
  // Frames a second at most when the screen does not pace a windowed run (0: no cap); unset, the
  // preference "maxFrameRate" decides, else 60.
  std::optional<int> maxFps;
  // Reload the scene when its files change on disk, keeping the player's place; unset, windowed
  // runs watch and headless ones do not.
  std::optional<bool> watchContent;
  std::chrono::milliseconds watchInterval{500};  // how often the files are looked at
  // The texts' language (`content/strings/<language>.json`); empty: the preference "language",
  // else English.
  std::string language;
  // How large the UI is drawn, 0.75 .. 1.5; unset: the preference "uiScale", else 1.
  std::optional<float> uiScale;
};

inline constexpr int kMaxFrameRateLimit = 1000;

}  // namespace lw
