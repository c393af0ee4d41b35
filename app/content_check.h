#pragma once

#include <cstddef>
#include <filesystem>
#include <ostream>
#include <vector>

#include "platform/data/content.h"

namespace lw {

class ComponentRegistry;

// What a check of a whole content folder found.
struct ContentCheckReport {
  std::size_t scenes = 0;     // scene files checked
  std::size_t templates = 0;  // template files checked on their own
  // Problems that stop a scene or template from loading, in the order they were found.
  std::vector<ContentError> problems;
  // Required fields left unset: the scene still loads, but the component skips its work.
  std::vector<ContentError> unsetRequired;

  bool ok() const { return problems.empty() && unsetRequired.empty(); }
};

// Reads every scene of the build list and every template under templates/ and resources/ with
// the loader's dry run, the way the game would load them, and collects every problem. Nothing
// is built into a running world and nothing is written.
ContentCheckReport CheckContentFolder(const std::filesystem::path& contentDir,
                                      const ComponentRegistry& registry);

// Checks `contentDir` and prints one line per problem ("file: JSON path: reason") and a summary
// to `out`. Returns the exit status: 0 when nothing was found, 1 otherwise.
int RunContentCheck(const std::filesystem::path& contentDir, const ComponentRegistry& registry,
                    std::ostream& out);

}  // namespace lw
