#pragma once

// The texts the engine and its kits show the player, by key, from a language file
// (`strings/<language>.json` in the content folder: an object of key -> text). A world service:
// `world.GetService<Strings>().Get("menu.load.emptySlot")`. Made on first use it holds the English
// table shipped with the game; the game loads the player's language over it.

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lw {

class World;

class Strings {
 public:
  static constexpr std::string_view kDefaultLanguage = "en";
  static constexpr std::string_view kLanguageKey = "language";  // the preference

  // The English table shipped with the game, from the source tree when it is there.
  Strings();
  explicit Strings(World& world);

  // Reads `<folder>/<language>.json` with `<folder>/en.json` under it, so a text missing from the
  // language shows in English. A missing or broken file is logged; the table in use before stays
  // for what the new files do not give. False when the language's own file did not load.
  bool LoadLanguage(const std::filesystem::path& folder, std::string_view language);
  // Reads one file over the English texts (tests, tools). False, logged, when it does not load.
  bool LoadFile(const std::filesystem::path& file, std::string& error);

  // The text under `key`: the language's, else English, else the key itself, with a warning
  // logged the first time each missing key is asked for.
  const std::string& Get(std::string_view key);
  // Get with `{name}` placeholders filled in; unknown placeholders stay as written.
  std::string Format(std::string_view key,
                     const std::vector<std::pair<std::string_view, std::string>>& values);

  const std::string& language() const { return language_; }
  bool Has(std::string_view key) const;

  // The folder of the string tables shipped with the game, `content/strings` of the source tree.
  static std::filesystem::path BuiltInFolder();

 private:
  using Table = std::map<std::string, std::string, std::less<>>;
  static bool ReadTable(const std::filesystem::path& file, Table& into, std::string& error);

  std::string language_{kDefaultLanguage};
  Table english_;
  Table chosen_;  // the language's own texts; empty for English
  std::set<std::string, std::less<>> warned_;
  std::map<std::string, std::string, std::less<>> missing_;  // keys handed back as themselves
};

}  // namespace lw
