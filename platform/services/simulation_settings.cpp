/*
 * Keeps the settings of the simulated ad networks as one JSON tree and hands out typed copies of
 * its parts. The built-in defaults double as the list of known settings: a merge walks the
 * incoming document beside the tree, takes over values that fit and reports the others by dotted
 * path, without undoing what it has already taken. Files, texts and single settings all go through
 * that merge once they are parsed, and the random generator is then seeded again. One mutex guards
 * both tree and generator, so a method that holds it calls MergeLocked rather than Merge.
 */
#include "platform/services/simulation_settings.h"

#include <cmath>

#include "platform/core/log.h"
#include "platform/data/content.h"
#include "platform/data/content_file.h"

namespace lw::services {
namespace {

using nlohmann::json;

// Amounts are in millionths, so 5000 micros stand for 0.005 dollars.
json FullScreen(double delay, std::int64_t micros) {
  return {{"fill", true},
          {"loadDelaySeconds", delay},
          {"showFails", false},
          {"userWatchesToEnd", true},
          {"userClicks", false},
          {"closeAfterSeconds", 5.0},
          {"closeButtonAfterSeconds", 0.0},
          {"valueMicros", micros}};
}

// Builds on FullScreen, so a setting added there reaches the rewarded formats too.
json Rewarded(double delay, std::int64_t micros) {
  json format = FullScreen(delay, micros);
  format["closeAfterSeconds"] = 15.0;
  format["rewardType"] = "coins";
  format["rewardAmount"] = 100.0;
  return format;
}

// Also serves as the schema. MergeInto refuses keys that are not here, so a new setting must be
// added here before a file or Set can change it.
json BuildDefaults() {
  json banner = {
      {"fill", true}, {"loadDelaySeconds", 0.5}, {"userClicks", false}, {"valueMicros", 200}};
  // Only the unityads formats have completionUnknown; setting it under another network is reported
  // as unknown.
  json unityInterstitial = FullScreen(1.0, 4000);
  unityInterstitial["completionUnknown"] = false;
  json unityRewarded = Rewarded(1.5, 9000);
  unityRewarded["completionUnknown"] = false;
  return {
      {"seed", 1},
      {"admob",
       {{"appId", "ca-app-pub-0000000000000000~0000000000"},
        {"initDelaySeconds", 0.5},
        {"units",
         {{"banner", "ca-app-pub-0000000000000000/0000000001"},
          {"interstitial", "ca-app-pub-0000000000000000/0000000002"},
          {"rewarded", "ca-app-pub-0000000000000000/0000000003"},
          {"rewardedInterstitial", "ca-app-pub-0000000000000000/0000000004"},
          {"appOpen", "ca-app-pub-0000000000000000/0000000005"}}},
        {"banner", banner},
        {"interstitial", FullScreen(1.0, 5000)},
        {"rewarded", Rewarded(1.5, 10000)},
        {"rewardedInterstitial", Rewarded(1.5, 8000)},
        {"appOpen", FullScreen(0.8, 3000)}}},
      {"ironsource",
       {{"appKey", "0000000000000000"},
        {"banner", banner},
        {"interstitial", FullScreen(1.0, 5000)},
        {"rewarded", Rewarded(1.5, 10000)}}},
      {"unityads",
       {{"gameId", "0000000000"},
        {"initDelaySeconds", 0.5},
        {"initFails", false},
        {"units", {{"interstitial", "Interstitial_Android"}, {"rewarded", "Rewarded_Android"}}},
        {"interstitial", unityInterstitial},
        {"rewarded", unityRewarded}}},
      {"consent",
       {{"required", true},
        {"userAnswer", "consent"},
        {"formLoadFails", false},
        {"updateFails", false},
        {"delaySeconds", 0.5}}},
  };
}

// Splits at dots, so admob.banner.fill gives three parts. Empty parts are kept: "admob." gives
// "admob" and "", which matches no setting, so a stray dot is an error and does not quietly mean
// the parent.
std::vector<std::string> SplitPath(std::string_view path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t dot = path.find('.', start);
    const std::size_t end = dot == std::string_view::npos ? path.size() : dot;
    parts.emplace_back(path.substr(start, end - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return parts;
}

// The largest value a number setting may take. The clients turn these into whole numbers and
// clock ticks; past these limits those conversions would overflow.
double LargestValue(const std::string& key) {
  if (key == "seed") return 4294967295.0;  // the generator takes 32 bits
  if (key == "valueMicros") return 1e15;   // a billion dollars
  constexpr std::string_view kSeconds = "Seconds";
  if (key.size() >= kSeconds.size() && key.ends_with(kSeconds)) return 86400.0;  // a day
  return 1e9;                                                                    // reward amounts
}

std::string ShowLimit(double limit) {
  json shown = limit;
  // Below 9e15 a double still holds whole numbers exactly (the edge is 2^53, about 9.007e15). The
  // cast makes the message read 86400 and not 86400.0.
  if (limit == std::floor(limit) && limit < 9e15) shown = static_cast<std::int64_t>(limit);
  return shown.dump();
}

// Checks a leaf value against the type of its default; "" when it fits.
std::string CheckLeaf(const std::string& key, const json& fallback, const json& value) {
  // Tested before the general type checks because fill takes two types: true or false, or a
  // chance. 0.3 passes and 1.5 is refused.
  if (key == "fill") {
    if (value.is_boolean()) return "";
    if (value.is_number() && value.get<double>() >= 0.0 && value.get<double>() <= 1.0) return "";
    return "must be true, false or a chance between 0 and 1";
  }
  if (key == "userAnswer") {
    if (value.is_string()) {
      const auto answer = value.get<std::string>();
      if (answer == "consent" || answer == "decline" || answer == "dismiss") return "";
    }
    return "must be \"consent\", \"decline\" or \"dismiss\"";
  }
  if (fallback.is_boolean()) return value.is_boolean() ? "" : "must be true or false";
  if (fallback.is_number()) {
    if (!value.is_number()) return "must be a number";
    const double number = value.get<double>();
    // NaN compares false with everything, so without the isfinite test it would get past both the
    // sign check and the limit check.
    if (!std::isfinite(number) || number < 0.0) return "must be zero or more";
    if (number > LargestValue(key)) return "must be at most " + ShowLimit(LargestValue(key));
    if (fallback.is_number_integer() && std::floor(number) != number) {
      return "must be a whole number";
    }
    // 2^63: a whole number this large does not fit the 64-bit setting (converting it is undefined).
    if (fallback.is_number_integer() && number >= 9223372036854775808.0) return "is too large";
    return "";
  }
  if (fallback.is_string()) return value.is_string() ? "" : "must be text";
  return "cannot be set";
}

// Changes target in place and carries on after an error. Merging {"admob": {"banner": {"fill":
// 0.5, "size": 1}}} sets the fill and reports "unknown setting admob.banner.size".
void MergeInto(json& target, const json& source, const std::string& prefix,
               std::vector<std::string>& errors) {
  for (auto it = source.begin(); it != source.end(); ++it) {
    const std::string path = prefix.empty() ? it.key() : prefix + "." + it.key();
    auto found = target.find(it.key());
    // Unknown keys are never added, so the tree keeps exactly the keys of the defaults.
    if (found == target.end()) {
      errors.push_back("unknown setting " + path);
      continue;
    }
    if (found->is_object()) {
      // An object cannot be replaced by a plain value. The readers below count on this when they
      // look up keys inside a network or its units.
      if (!it->is_object()) {
        errors.push_back(path + " must be an object");
        continue;
      }
      MergeInto(*found, *it, path, errors);
      continue;
    }
    const std::string problem = CheckLeaf(it.key(), *found, *it);
    if (!problem.empty()) {
      errors.push_back(path + " " + problem + " (got " + it->dump() + ")");
      continue;
    }
    // Whole-number settings stay whole numbers however the file spells them.
    if (found->is_number_integer()) {
      *found = it->get<std::int64_t>();
    } else {
      *found = *it;
    }
  }
}

// Starts at `from` so that errors the caller had collected earlier are not logged a second time.
void LogErrors(const std::vector<std::string>& errors, std::size_t from) {
  for (std::size_t i = from; i < errors.size(); ++i) {
    Log::Error("[ads] simulation settings: " + errors[i]);
  }
}

bool ReadText(const std::filesystem::path& path, std::string& text) {
  std::string why;
  auto read = ReadContentFile(path, why);
  if (!read) return false;
  text = std::move(*read);
  return true;
}

// Turns both accepted forms of fill into one number for RollFill: true is 1, false is 0, and a
// chance stays as it is.
double AsChance(const json& value) {
  if (value.is_boolean()) return value.get<bool>() ? 1.0 : 0.0;
  if (value.is_number()) return value.get<double>();
  return 1.0;
}

}  // namespace

// Built once, on first use; the language makes that first use thread-safe.
const json& SimulationSettings::Defaults() {
  static const json defaults = BuildDefaults();
  return defaults;
}

// Fresh objects start from the same default seed, so their rolls are repeatable from run to run.
SimulationSettings::SimulationSettings()
    : values_(Defaults()), random_(static_cast<std::uint32_t>(Defaults()["seed"].get<int>())) {}

// The members are assigned in the body because an initializer list would read them before the lock
// is taken. The copy takes over the generator's current state and does not start again from the
// seed.
SimulationSettings::SimulationSettings(const SimulationSettings& other) {
  std::lock_guard lock(other.mutex_);
  values_ = other.values_;
  random_ = other.random_;
}

SimulationSettings& SimulationSettings::operator=(const SimulationSettings& other) {
  // Without this check, self-assignment would lock the same mutex twice.
  if (this == &other) return *this;
  // Takes both locks without risk of deadlock when two threads assign a pair of objects to each
  // other.
  std::scoped_lock lock(mutex_, other.mutex_);
  values_ = other.values_;
  random_ = other.random_;
  return *this;
}

namespace {

// The settings document, or null after adding why it is not one: broken JSON, a number no type
// holds, or nesting too deep to walk. Never throws.
std::shared_ptr<const json> ParseSettingsText(std::string_view text, std::string_view label,
                                              std::vector<std::string>& errors) {
  std::vector<ContentError> problems;
  auto document = ParseJsonText(text, label, problems);
  for (const ContentError& e : problems) {
    errors.push_back(std::string(label) + " is not valid JSON (" + e.where +
                     (e.where.empty() ? "" : ": ") + e.reason + ")");
  }
  return document;
}

}  // namespace

SimulationSettings SimulationSettings::FromJson(const json& document,
                                                std::vector<std::string>& errors) {
  SimulationSettings settings;
  settings.Merge(document, errors);
  return settings;
}

SimulationSettings SimulationSettings::FromText(std::string_view text,
                                                std::vector<std::string>& errors) {
  SimulationSettings settings;
  const std::size_t first = errors.size();
  auto document = ParseSettingsText(text, "the text", errors);
  if (!document) {
    // Relies on at least one error having been added whenever ParseSettingsText returns null;
    // back() on an empty list is undefined.
    errors.back() += "; using the defaults";
    LogErrors(errors, first);
    return settings;
  }
  settings.Merge(*document, errors);
  return settings;
}

// Always yields usable settings: the defaults, plus whatever in the file fitted. Failure shows
// only in errors, since MergeFile's result is not passed on.
SimulationSettings SimulationSettings::FromFile(const std::filesystem::path& path,
                                                std::vector<std::string>& errors) {
  SimulationSettings settings;
  settings.MergeFile(path, errors);
  return settings;
}

bool SimulationSettings::Merge(const json& document, std::vector<std::string>& errors) {
  std::lock_guard lock(mutex_);
  return MergeLocked(document, errors);
}

bool SimulationSettings::MergeLocked(const json& document, std::vector<std::string>& errors) {
  // The caller's list may already hold errors, so logging and the result look only at those added
  // from here on.
  const std::size_t first = errors.size();
  if (!document.is_object()) {
    errors.push_back("the settings must be a JSON object; nothing changed");
  } else {
    MergeInto(values_, document, "", errors);
    // Runs after each merge of an object, even one that does not mention the seed, so any
    // successful Set starts the sequence of rolls again. LargestValue caps the seed at 4294967295,
    // so the cast loses nothing.
    random_.Seed(static_cast<std::uint32_t>(values_["seed"].get<std::int64_t>()));
  }
  LogErrors(errors, first);
  return errors.size() == first;
}

bool SimulationSettings::MergeFile(const std::filesystem::path& path,
                                   std::vector<std::string>& errors) {
  std::string text;
  if (!ReadText(path, text)) {
    errors.push_back("cannot read " + path.string() + "; nothing changed");
    LogErrors(errors, errors.size() - 1);
    return false;
  }
  auto document = ParseSettingsText(text, path.string(), errors);
  if (!document) {
    errors.back() += "; nothing changed";
    LogErrors(errors, errors.size() - 1);
    return false;
  }
  // Taken only after the file is read and parsed, so other threads wait for the merge alone.
  std::lock_guard lock(mutex_);
  const std::size_t first = errors.size();
  MergeLocked(*document, errors);
  // MergeLocked has logged these by now; the path is put in front for the caller, who may be
  // collecting errors from several files.
  for (std::size_t i = first; i < errors.size(); ++i) errors[i] = path.string() + ": " + errors[i];
  return errors.size() == first;
}

// A false result does not always mean nothing changed: when value is an object, the entries that
// fit are kept, and error receives only the first problem.
bool SimulationSettings::Set(std::string_view path, const json& value, std::string* error) {
  const auto parts = SplitPath(path);
  json document = value;
  // Wraps the value from the last part outwards, so admob.banner.fill with 0.5 becomes {"admob":
  // {"banner": {"fill": 0.5}}} and meets the same checks as a file.
  for (auto it = parts.rbegin(); it != parts.rend(); ++it) document = json{{*it, document}};
  std::vector<std::string> errors;
  const bool ok = Merge(document, errors);
  if (!ok && error) *error = errors.front();
  if (ok) Log::Info("[ads] simulation setting " + std::string(path) + " = " + value.dump());
  return ok;
}

// Returns null for a path that leads nowhere. No setting can hold null itself, so the answer is
// unambiguous.
json SimulationSettings::Get(std::string_view path) const {
  std::lock_guard lock(mutex_);
  const json* node = &values_;
  for (const auto& part : SplitPath(path)) {
    if (!node->is_object()) return nullptr;
    auto it = node->find(part);
    if (it == node->end()) return nullptr;
    node = &*it;
  }
  return *node;
}

json SimulationSettings::ToJson() const {
  std::lock_guard lock(mutex_);
  return values_;
}

FormatSettings SimulationSettings::Format(AdNetwork network, AdFormat format) const {
  FormatSettings out;
  std::lock_guard lock(mutex_);
  // values_ is const here, and looking up a missing key in const JSON is undefined rather than an
  // insertion. Each network's key must therefore be present at the top level of the defaults.
  const json& net = values_[std::string(SettingsKey(network))];
  auto it = net.find(std::string(SettingsKey(format)));
  if (it == net.end()) {
    out.fill = 0.0;  // a format the network does not serve
    return out;
  }
  const json& f = *it;
  // Keys a format lacks, such as rewardType on an interstitial, keep the value FormatSettings
  // starts with.
  out.fill = AsChance(f.value("fill", json(true)));
  out.loadDelaySeconds = f.value("loadDelaySeconds", out.loadDelaySeconds);
  out.showFails = f.value("showFails", out.showFails);
  out.userWatchesToEnd = f.value("userWatchesToEnd", out.userWatchesToEnd);
  out.userClicks = f.value("userClicks", out.userClicks);
  out.closeAfterSeconds = f.value("closeAfterSeconds", out.closeAfterSeconds);
  out.closeButtonAfterSeconds = f.value("closeButtonAfterSeconds", out.closeButtonAfterSeconds);
  out.completionUnknown = f.value("completionUnknown", out.completionUnknown);
  out.valueMicros = f.value("valueMicros", out.valueMicros);
  out.rewardType = f.value("rewardType", out.rewardType);
  out.rewardAmount = f.value("rewardAmount", out.rewardAmount);
  return out;
}

ConsentSettings SimulationSettings::Consent() const {
  ConsentSettings out;
  std::lock_guard lock(mutex_);
  const json& c = values_["consent"];
  out.required = c.value("required", out.required);
  const std::string answer = c.value("userAnswer", std::string("consent"));
  // Whatever is not decline or dismiss counts as consent; CheckLeaf lets only those three words
  // in.
  out.userAnswer = answer == "decline"   ? ConsentAnswer::Decline
                   : answer == "dismiss" ? ConsentAnswer::Dismiss
                                         : ConsentAnswer::Consent;
  out.formLoadFails = c.value("formLoadFails", out.formLoadFails);
  out.updateFails = c.value("updateFails", out.updateFails);
  out.delaySeconds = c.value("delaySeconds", out.delaySeconds);
  return out;
}

bool SimulationSettings::RollFill(AdNetwork network, AdFormat format) {
  // Format takes and releases the mutex itself, so this call has to come before the lock below.
  const double chance = Format(network, format).fill;
  // Certain outcomes draw nothing from the generator, so formats set to plain true or false do not
  // shift the rolls of the others.
  if (chance >= 1.0) return true;
  if (chance <= 0.0) return false;
  std::lock_guard lock(mutex_);
  return random_.Unit() < chance;
}

// A network without this setting, such as ironsource, starts with no delay.
double SimulationSettings::InitDelaySeconds(AdNetwork network) const {
  std::lock_guard lock(mutex_);
  return values_[std::string(SettingsKey(network))].value("initDelaySeconds", 0.0);
}

// Only unityads has this setting, so the other networks never fail to initialize on its account.
bool SimulationSettings::InitFails(AdNetwork network) const {
  std::lock_guard lock(mutex_);
  return values_[std::string(SettingsKey(network))].value("initFails", false);
}

std::string SimulationSettings::AppId(AdNetwork network) const {
  std::lock_guard lock(mutex_);
  const json& net = values_[std::string(SettingsKey(network))];
  // Each network has its own name for this: appId under admob, appKey under ironsource, gameId
  // under unityads.
  for (const char* key : {"appId", "appKey", "gameId"}) {
    if (net.contains(key)) return net[key].get<std::string>();
  }
  return "";
}

std::string SimulationSettings::UnitId(AdNetwork network, AdFormat format) const {
  std::lock_guard lock(mutex_);
  const json& net = values_[std::string(SettingsKey(network))];
  auto units = net.find("units");
  // ironsource has no units, so it gets an empty ID, as does a format missing from a network's
  // units.
  if (units == net.end()) return "";
  return units->value(std::string(SettingsKey(format)), std::string());
}

}  // namespace lw::services
