#include "app/content_check.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/core/log.h"
#include "platform/data/registry.h"
#include "platform/data/scene_loader.h"

namespace lw {
namespace {

// The loader's dry run logs unset required fields as warnings with this prefix (they do not
// refuse the scene); the check picks them up from the log.
constexpr std::string_view kDesignerError = "Designer error: ";

// Every .json file under `folder` of the content folder, as content paths, sorted.
std::vector<std::string> JsonFilesUnder(const std::filesystem::path& root,
                                        std::string_view folder) {
  std::vector<std::string> files;
  std::error_code ec;
  const std::filesystem::path start = root / folder;
  if (!std::filesystem::is_directory(start, ec)) return files;
  for (auto it = std::filesystem::recursive_directory_iterator(start, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_regular_file(ec) || it->path().extension() != ".json") continue;
    files.push_back(std::filesystem::relative(it->path(), root, ec).generic_string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// A designer-error line "file: where: reason" back into its parts; the file and the place never
// hold ": ", the reason may.
ContentError FromDesignerLine(std::string_view line) {
  ContentError e;
  const auto first = line.find(": ");
  if (first == std::string_view::npos) {
    e.reason = line;
    return e;
  }
  e.file = line.substr(0, first);
  const auto second = line.find(": ", first + 2);
  if (second == std::string_view::npos) {
    e.reason = line.substr(first + 2);
    return e;
  }
  e.where = line.substr(first + 2, second - first - 2);
  e.reason = line.substr(second + 2);
  return e;
}

// Problems found more than once (a template that every scene uses, checked again on its own)
// are reported once.
void AddUnique(std::vector<ContentError>& to, const ContentError& e) {
  const bool seen = std::any_of(to.begin(), to.end(), [&](const ContentError& other) {
    return other.file == e.file && other.where == e.where && other.reason == e.reason;
  });
  if (!seen) to.push_back(e);
}

}  // namespace

ContentCheckReport CheckContentFolder(const std::filesystem::path& contentDir,
                                      const ComponentRegistry& registry) {
  ContentCheckReport report;
  std::error_code ec;
  if (!std::filesystem::is_directory(contentDir, ec)) {
    report.problems.push_back({contentDir.string(), "", "is not a folder"});
    return report;
  }
  LogCapture log;
  auto loader = ContentLoader::Create(contentDir, registry);
  std::vector<ContentError> found;

  if (auto scenes = loader->folder().ReadBuildList(found)) {
    for (const std::string& name : *scenes) {
      loader->PrepareFile(ContentFolder::ScenePath(name), found);
      ++report.scenes;
    }
  }
  for (std::string_view folder : {"templates", "resources"}) {
    for (const std::string& file : JsonFilesUnder(contentDir, folder)) {
      loader->LoadTemplate(file, found);
      ++report.templates;
    }
  }

  for (const ContentError& e : found) AddUnique(report.problems, e);
  for (const LogRecord& record : log.Records()) {
    if (record.message.starts_with(kDesignerError)) {
      std::string_view line = record.message;
      line.remove_prefix(kDesignerError.size());
      AddUnique(report.unsetRequired, FromDesignerLine(line));
    }
  }
  return report;
}

int RunContentCheck(const std::filesystem::path& contentDir, const ComponentRegistry& registry,
                    std::ostream& out) {
  const ContentCheckReport report = CheckContentFolder(contentDir, registry);
  for (const ContentError& e : report.problems) out << e.ToString() << '\n';
  for (const ContentError& e : report.unsetRequired) out << e.ToString() << '\n';
  const std::size_t count = report.problems.size() + report.unsetRequired.size();
  out << contentDir.string() << ": " << report.scenes << " scenes, " << report.templates
      << " templates checked, " << count << (count == 1 ? " problem" : " problems") << '\n';
  return report.ok() ? 0 : 1;
}

}  // namespace lw
