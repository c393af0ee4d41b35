#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace lw {

// One problem found in a content file: which file, where in it (a JSON path such as
// "objects[2].components[0].fields.totalCameras", or "line 4, column 17" for broken JSON) and why.
struct ContentError {
  std::string file;
  std::string where;
  std::string reason;
  std::string ToString() const;
};

// Writes every error to the log, one line each.
void LogContentErrors(const std::vector<ContentError>& errors);

// The content folder: the build list, scenes, templates and assets, addressed by paths relative
// to it. Paths that leave the folder are refused.
class ContentFolder {
 public:
  explicit ContentFolder(std::filesystem::path root);

  const std::filesystem::path& root() const { return root_; }

  // The absolute path of `relative`, or nothing (with an error) when it is absolute, empty or
  // climbs out of the folder.
  std::optional<std::filesystem::path> Resolve(std::string_view relative,
                                               std::vector<ContentError>* errors = nullptr,
                                               std::string_view file = {},
                                               std::string_view where = {}) const;

  // Reads and parses a JSON file; documents are cached, so a template used a hundred times is
  // read once. Null after adding an error (missing file, or broken JSON with line and column).
  std::shared_ptr<const nlohmann::json> ReadJson(std::string_view relative,
                                                 std::vector<ContentError>& errors) const;
  void ClearCache() { cache_.clear(); }

  // `build.json`: { "scenes": ["Consent", ...] }, scene names in index order.
  std::optional<std::vector<std::string>> ReadBuildList(std::vector<ContentError>& errors) const;
  static std::string ScenePath(std::string_view sceneName) {
    return "scenes/" + std::string(sceneName) + ".json";
  }

 private:
  std::filesystem::path root_;
  mutable std::map<std::string, std::shared_ptr<const nlohmann::json>, std::less<>> cache_;
};

// How deep arrays and objects may nest in any JSON the game reads. Deeper documents are refused
// before they are built: copying, printing and checking them all recurse.
inline constexpr int kMaxJsonDepth = 128;

// Parses JSON text; on a syntax error, a number no type can hold or nesting deeper than
// kMaxJsonDepth adds one error with its line and column and returns null. Never throws.
std::shared_ptr<const nlohmann::json> ParseJsonText(std::string_view text, std::string_view file,
                                                    std::vector<ContentError>& errors);

}  // namespace lw
