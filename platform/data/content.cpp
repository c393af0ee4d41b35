#include "platform/data/content.h"

#include <fstream>
#include <sstream>

#include "platform/core/log.h"

namespace lw {

std::string ContentError::ToString() const {
  std::string out = file;
  if (!where.empty()) out += (out.empty() ? "" : ": ") + where;
  if (!reason.empty()) out += (out.empty() ? "" : ": ") + reason;
  return out;
}

void LogContentErrors(const std::vector<ContentError>& errors) {
  for (const ContentError& e : errors) Log::Error(e.ToString());
}

ContentFolder::ContentFolder(std::filesystem::path root) : root_(std::move(root)) {}

std::optional<std::filesystem::path> ContentFolder::Resolve(std::string_view relative,
                                                            std::vector<ContentError>* errors,
                                                            std::string_view file,
                                                            std::string_view where) const {
  auto fail = [&](const std::string& why) -> std::optional<std::filesystem::path> {
    if (errors) errors->push_back({std::string(file), std::string(where), why});
    return std::nullopt;
  };
  if (relative.empty()) return fail("empty path");
  std::filesystem::path p(relative);
  if (p.is_absolute())
    return fail("path \"" + std::string(relative) + "\" must be relative to the content folder");
  std::filesystem::path normal = p.lexically_normal();
  if (normal.empty() || *normal.begin() == "..") {
    return fail("path \"" + std::string(relative) + "\" leaves the content folder");
  }
  return root_ / normal;
}

std::shared_ptr<const nlohmann::json> ParseJsonText(std::string_view text, std::string_view file,
                                                    std::vector<ContentError>& errors) {
  try {
    return std::make_shared<const nlohmann::json>(nlohmann::json::parse(text));
  } catch (const nlohmann::json::parse_error& e) {
    // Turn the byte offset into the line and column a text editor shows.
    std::size_t end = std::min<std::size_t>(e.byte == 0 ? 0 : e.byte - 1, text.size());
    std::size_t line = 1;
    std::size_t column = 1;
    for (std::size_t i = 0; i < end; ++i) {
      if (text[i] == '\n') {
        ++line;
        column = 1;
      } else {
        ++column;
      }
    }
    std::string what = e.what();
    // nlohmann's text starts with "[json.exception.parse_error.101] parse error at line ...: ".
    if (auto colon = what.rfind(": "); colon != std::string::npos) what = what.substr(colon + 2);
    errors.push_back({std::string(file),
                      "line " + std::to_string(line) + ", column " + std::to_string(column),
                      "malformed JSON: " + what});
    return nullptr;
  }
}

std::shared_ptr<const nlohmann::json> ContentFolder::ReadJson(
    std::string_view relative, std::vector<ContentError>& errors) const {
  if (auto it = cache_.find(relative); it != cache_.end()) return it->second;
  auto path = Resolve(relative, &errors, relative);
  if (!path) return nullptr;
  std::ifstream in(*path, std::ios::binary);
  if (!in) {
    errors.push_back({std::string(relative), "", "file not found in " + root_.string()});
    return nullptr;
  }
  std::stringstream text;
  text << in.rdbuf();
  auto doc = ParseJsonText(text.str(), relative, errors);
  if (doc) cache_.emplace(std::string(relative), doc);
  return doc;
}

std::optional<std::vector<std::string>> ContentFolder::ReadBuildList(
    std::vector<ContentError>& errors) const {
  const std::string file = "build.json";
  auto doc = ReadJson(file, errors);
  if (!doc) return std::nullopt;
  if (!doc->is_object() || !doc->contains("scenes") || !(*doc)["scenes"].is_array()) {
    errors.push_back({file, "", "expected an object with a \"scenes\" list of scene names"});
    return std::nullopt;
  }
  std::vector<std::string> names;
  const auto& scenes = (*doc)["scenes"];
  bool ok = true;
  for (std::size_t i = 0; i < scenes.size(); ++i) {
    const std::string where = "scenes[" + std::to_string(i) + "]";
    if (!scenes[i].is_string() || scenes[i].get<std::string>().empty()) {
      errors.push_back({file, where, "expected a scene name, got " + scenes[i].dump()});
      ok = false;
      continue;
    }
    std::string name = scenes[i].get<std::string>();
    if (name.find('/') != std::string::npos || name.find("..") != std::string::npos) {
      errors.push_back({file, where, "a scene name cannot contain '/' or \"..\": " + name});
      ok = false;
      continue;
    }
    if (std::find(names.begin(), names.end(), name) != names.end()) {
      errors.push_back({file, where, "scene \"" + name + "\" is listed twice"});
      ok = false;
      continue;
    }
    names.push_back(std::move(name));
  }
  if (!ok) return std::nullopt;
  return names;
}

}  // namespace lw
