#include "platform/data/content.h"

#include <algorithm>
#include <iterator>

#include "platform/core/log.h"
#include "platform/data/content_file.h"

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

namespace {

// True when `path` is `folder` or lies under it; both already canonical.
bool IsInside(const std::filesystem::path& path, const std::filesystem::path& folder) {
  auto p = path.begin();
  for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
    if (f->empty() && std::next(f) == folder.end()) break;  // a trailing separator
    if (p == path.end() || *p != *f) return false;
  }
  return true;
}

}  // namespace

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
  // The lexical check cannot see symbolic links: the real place of the file must be inside the
  // real place of the folder too.
  std::error_code ec;
  const std::filesystem::path realRoot = std::filesystem::weakly_canonical(root_, ec);
  if (ec) return fail("the content folder " + root_.string() + " cannot be read: " + ec.message());
  const std::filesystem::path real = std::filesystem::weakly_canonical(root_ / normal, ec);
  if (ec || !IsInside(real, realRoot)) {
    return fail("path \"" + std::string(relative) + "\" leaves the content folder");
  }
  return root_ / normal;
}

namespace {

// Walks a document without building it, to refuse one nested too deep before anything recursive
// (copies, printing, destruction) sees it, and to catch every kind of parse failure, numbers too
// large for any type included, with the byte where it happened.
class DocumentProbe : public nlohmann::json_sax<nlohmann::json> {
 public:
  explicit DocumentProbe(int maxDepth) : maxDepth_(maxDepth) {}

  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return Enter(); }
  bool key(string_t&) override { return true; }
  bool end_object() override { return Leave(); }
  bool start_array(std::size_t) override { return Enter(); }
  bool end_array() override { return Leave(); }
  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::json::exception& e) override {
    failedAt_ = position;
    problem_ = e.what();
    // nlohmann's text starts with "[json.exception.parse_error.101] parse error at line ...: "
    // or "[json.exception.out_of_range.406] ": the place is given separately.
    if (auto tag = problem_.find("] "); tag != std::string::npos)
      problem_ = problem_.substr(tag + 2);
    if (problem_.starts_with("parse error")) {
      if (auto colon = problem_.rfind(": "); colon != std::string::npos) {
        problem_ = problem_.substr(colon + 2);
      }
    }
    return false;
  }

  // Where the walk stopped (a byte offset, one past the offending character) and why.
  std::size_t failedAt() const { return failedAt_; }
  const std::string& problem() const { return problem_; }
  bool tooDeep() const { return tooDeep_; }

 private:
  bool Enter() {
    if (++depth_ <= maxDepth_) return true;
    tooDeep_ = true;
    problem_ = "nested deeper than " + std::to_string(maxDepth_) + " levels";
    return false;
  }
  bool Leave() {
    --depth_;
    return true;
  }

  int maxDepth_;
  int depth_ = 0;
  bool tooDeep_ = false;
  std::size_t failedAt_ = 0;
  std::string problem_;
};

std::string LineAndColumn(std::string_view text, std::size_t byte) {
  // Turn the byte offset into the line and column a text editor shows.
  std::size_t end = std::min<std::size_t>(byte == 0 ? 0 : byte - 1, text.size());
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
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// The byte offset just past the nesting level that went over the limit.
std::size_t OffsetOfDepth(std::string_view text, int depth) {
  int level = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      if (++level > depth) return i + 1;
    } else if (c == '}' || c == ']') {
      --level;
    }
  }
  return text.size();
}

}  // namespace

std::shared_ptr<const nlohmann::json> ParseJsonText(std::string_view text, std::string_view file,
                                                    std::vector<ContentError>& errors) {
  DocumentProbe probe(kMaxJsonDepth);
  bool ok = false;
  try {
    ok = nlohmann::json::sax_parse(text, &probe);
  } catch (const nlohmann::json::exception& e) {
    errors.push_back({std::string(file), "", std::string("malformed JSON: ") + e.what()});
    return nullptr;
  }
  if (!ok) {
    const std::size_t at = probe.tooDeep() ? OffsetOfDepth(text, kMaxJsonDepth) : probe.failedAt();
    errors.push_back({std::string(file), LineAndColumn(text, at),
                      (probe.tooDeep() ? "" : "malformed JSON: ") + probe.problem()});
    return nullptr;
  }
  // The walk accepted the text, so this parse cannot fail; it is still guarded, as no failure of
  // the reader may take the game down.
  try {
    return std::make_shared<const nlohmann::json>(nlohmann::json::parse(text));
  } catch (const nlohmann::json::exception& e) {
    errors.push_back({std::string(file), "", std::string("malformed JSON: ") + e.what()});
    return nullptr;
  }
}

std::shared_ptr<const nlohmann::json> ContentFolder::ReadJson(
    std::string_view relative, std::vector<ContentError>& errors) const {
  if (auto it = cache_.find(relative); it != cache_.end()) return it->second;
  auto path = Resolve(relative, &errors, relative);
  if (!path) return nullptr;
  std::string why;
  const auto text = ReadContentFile(*path, why);
  if (!text) {
    errors.push_back({std::string(relative), "", "file not found in " + root_.string()});
    return nullptr;
  }
  auto doc = ParseJsonText(*text, relative, errors);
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
