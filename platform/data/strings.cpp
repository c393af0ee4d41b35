/*
 * Keeps two text tables, English and the chosen language, and looks a key up in the chosen one
 * first, then English, then falls back to the key itself. The loaders read JSON through ReadTable,
 * which merges only after a whole file has parsed, so a broken file leaves the target table as it
 * was. Loading also resets the record of what has been warned about. Format builds on Get, so a
 * missing key still gives a printable string.
 */
#include "platform/data/strings.h"

#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/data/content_file.h"

#ifndef LW_BUILTIN_STRINGS_DIR
#define LW_BUILTIN_STRINGS_DIR "content/strings"
#endif

namespace lw {

std::filesystem::path Strings::BuiltInFolder() {
  return LW_BUILTIN_STRINGS_DIR;
}

Strings::Strings() {
  std::string error;
  const auto file = BuiltInFolder() / (std::string(kDefaultLanguage) + ".json");
  // An installed game has no source tree: its tables come from the content folder instead.
  if (!std::filesystem::exists(file)) return;
  if (!ReadTable(file, english_, error)) {
    Log::Error("No English texts, keys are shown instead: " + error);
  }
}

Strings::Strings(World& /*world*/) : Strings() {}

bool Strings::ReadTable(const std::filesystem::path& file, Table& into, std::string& error) {
  std::string why;
  const auto text = ReadContentFile(file, why);
  if (!text) {
    error = "cannot read " + file.string();
    return false;
  }
  // With exceptions turned off, a syntax error comes back as a discarded value, which the next
  // check catches.
  const nlohmann::json doc = nlohmann::json::parse(*text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    error = file.string() + " is not a JSON object of key -> text";
    return false;
  }
  Table read;
  for (const auto& [key, value] : doc.items()) {
    if (!value.is_string()) {
      // One bad entry does not cost the rest of the table.
      Log::Warning(file.string() + ": the text of \"" + key + "\" is not a string; skipped");
      continue;
    }
    read[key] = value.get<std::string>();
  }
  // Merges over what is there: a key in the file replaces the old text, and a key it lacks keeps
  // its old one.
  for (auto& [key, value] : read) into[key] = std::move(value);
  return true;
}

bool Strings::LoadFile(const std::filesystem::path& file, std::string& error) {
  Table read;
  if (!ReadTable(file, read, error)) {
    Log::Error("Texts not loaded: " + error);
    return false;
  }
  for (auto& [key, value] : read) chosen_[key] = std::move(value);
  // Gaps are judged afresh against the new table, so each may be logged once more. Clearing
  // missing_ also ends references Get returned for missing keys.
  warned_.clear();
  missing_.clear();
  return true;
}

bool Strings::LoadLanguage(const std::filesystem::path& folder, std::string_view language) {
  std::string error;
  const std::filesystem::path english = folder / (std::string(kDefaultLanguage) + ".json");
  if (ContentFileExists(english)) {
    // A failure here is only logged. The return value depends on the requested language alone.
    if (!ReadTable(english, english_, error)) Log::Error("English texts not loaded: " + error);
  } else if (english_.empty()) {
    Log::Error("No English texts in " + folder.string() + ", keys are shown instead");
  }
  // The old language is dropped before the new file is read, so a failed load leaves plain
  // English, not the previous language.
  chosen_.clear();
  warned_.clear();
  missing_.clear();
  language_ = std::string(kDefaultLanguage);
  if (language.empty() || language == kDefaultLanguage) return true;
  const std::filesystem::path own = folder / (std::string(language) + ".json");
  Table read;
  if (!ReadTable(own, read, error)) {
    Log::Error("No texts for the language \"" + std::string(language) +
               "\", English is shown: " + error);
    return false;
  }
  chosen_ = std::move(read);
  language_ = std::string(language);
  return true;
}

bool Strings::Has(std::string_view key) const {
  return chosen_.find(key) != chosen_.end() || english_.find(key) != english_.end();
}

// The reference points into one of the tables, so it must not be kept across a load.
const std::string& Strings::Get(std::string_view key) {
  if (auto it = chosen_.find(key); it != chosen_.end()) return it->second;
  if (auto it = english_.find(key); it != english_.end()) {
    if (!chosen_.empty() && warned_.insert(std::string(key)).second) {
      Log::Warning("No " + language_ + " text for \"" + std::string(key) + "\"; English is shown");
    }
    return it->second;
  }
  // The key is stored so that there is a lasting string to refer to; the caller's view may end
  // sooner.
  auto [it, added] = missing_.emplace(std::string(key), std::string(key));
  if (added) Log::Warning("No text for \"" + std::string(key) + "\"; the key is shown");
  return it->second;
}

std::string Strings::Format(std::string_view key,
                            const std::vector<std::pair<std::string_view, std::string>>& values) {
  const std::string& pattern = Get(key);
  std::string out;
  out.reserve(pattern.size() + 16);
  std::size_t i = 0;
  while (i < pattern.size()) {
    if (pattern[i] == '{') {
      const std::size_t close = pattern.find('}', i + 1);
      if (close != std::string::npos) {
        // In "Hi {who}!" the braces are at 3 and 7, so the name is the 3 characters from 4, and
        // scanning resumes at 8. Inserted values are not scanned again.
        const std::string_view name(pattern.data() + i + 1, close - i - 1);
        bool filled = false;
        for (const auto& [n, v] : values) {
          if (n == name) {
            out += v;
            filled = true;
            break;
          }
        }
        if (filled) {
          i = close + 1;
          continue;
        }
      }
    }
    // An unmatched brace is copied as an ordinary character, and the scan goes on just after it.
    out.push_back(pattern[i]);
    ++i;
  }
  return out;
}

}  // namespace lw
