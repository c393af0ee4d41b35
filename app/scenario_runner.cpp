/*
 * Runs scripted scenarios against a real GameApp and prints a numbered ok or not ok line for each
 * check. RunFile reads the text; RunText parses its header into a copy of the base options, starts
 * a game of its own and hands each step object to the handler registered under one of its keys.
 * Handlers act through ScenarioContext, which finds objects by path, runs frames and holds the ad
 * driver, and they return a StepOutcome or throw. RunText turns exceptions into failed outcomes
 * and Report counts them. The counts run on from file to file, so Finish comes last, for the
 * totals and the exit code.
 */
#include "app/scenario_runner.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <system_error>

#include "app/reader/scenario_header.h"
#include "platform/data/content.h"
#include "platform/data/registry.h"
#include "platform/input/input.h"
#include "platform/net/web_client.h"
#include "platform/services/ad_services.h"
#include "platform/ui/ui_system.h"

namespace lw {
namespace {

using Json = nlohmann::json;

// Text goes in quotes, so that the text "3" and the number 3 look different in a report; it is put
// there as it stands, without JSON escapes.
std::string Show(const Json& v) {
  return v.is_string() ? "\"" + v.get<std::string>() + "\"" : v.dump();
}

// Pref values in scenarios: a whole number is an integer, {"float": x} a float, a string a text.
struct PrefValue {
  PrefKind kind;
  // For a float this is the bare number from inside {"float": x}, not the object around it.
  Json value;
};

std::optional<PrefValue> ReadPrefValue(const Json& v, std::string& error) {
  if (v.is_number_integer()) {
    // Preferences hold 32-bit whole numbers and floats; anything larger is refused, not wrapped.
    const double n = v.get<double>();
    // A double holds each 32-bit integer exactly, so the test is sharp: 2147483647 passes and
    // 2147483648 does not. SetPref relies on this when it narrows to int.
    if (n >= -2147483648.0 && n <= 2147483647.0) return PrefValue{PrefKind::Int, v};
    error = "the whole number " + v.dump() + " does not fit a preference";
    return std::nullopt;
  }
  if (v.is_string()) return PrefValue{PrefKind::String, v};
  if (v.is_object() && v.size() == 1 && v.contains("float") && v["float"].is_number()) {
    // A number such as 1e39 lies above the float maximum of about 3.4e38 and is refused here
    // instead of turning into infinity in SetPref.
    if (std::fabs(v["float"].get<double>()) <= std::numeric_limits<float>::max()) {
      return PrefValue{PrefKind::Float, v["float"]};
    }
    error = "the float " + v["float"].dump() + " does not fit a preference";
    return std::nullopt;
  }
  error = "expected a whole number, {\"float\": x} or a text, got " + v.dump();
  return std::nullopt;
}

// Writes a stored preference in the scenario's own notation, a float as {"float": 1.5}, so both
// sides of a failed check read alike. A key that is not stored becomes the text (missing).
Json ShowPref(const PreferenceStore& prefs, const std::string& key) {
  auto kind = prefs.KindOf(key);
  if (!kind) return "(missing)";
  switch (*kind) {
    case PrefKind::Int:
      return prefs.GetInt(key);
    case PrefKind::Float:
      return Json{{"float", prefs.GetFloat(key)}};
    case PrefKind::String:
      return prefs.GetString(key);
  }
  // Reached only for a kind outside the three above. The switch has no default, so a compiler that
  // checks enums can point out a kind added later.
  return nullptr;
}

// Relies on ReadPrefValue for a value that matches its kind and range; with a mismatched pair the
// JSON getters would throw or cut the number short.
void SetPref(PreferenceStore& prefs, const std::string& key, const PrefValue& p) {
  switch (p.kind) {
    case PrefKind::Int:
      prefs.SetInt(key, p.value.get<int>());
      break;
    case PrefKind::Float:
      prefs.SetFloat(key, p.value.get<float>());
      break;
    case PrefKind::String:
      prefs.SetString(key, p.value.get<std::string>());
      break;
  }
}

// The bound itself counts as near, so `within` 0 asks for equality. NaN on either side gives
// false.
bool Near(double a, double b, double within) {
  return std::fabs(a - b) <= within;
}

// Null is returned for an unknown field, but `known` is what the caller must test. The vectors
// become lists of three numbers, which the list comparisons in ExpectFieldStep take element by
// element.
Json TransformField(const Transform& t, std::string_view field, bool& known) {
  known = true;
  auto vec = [](const glm::vec3& v) { return Json::array({v.x, v.y, v.z}); };
  if (field == "position") return vec(t.position());
  if (field == "localPosition") return vec(t.localPosition());
  if (field == "eulerAngles") return vec(t.eulerAngles());
  if (field == "localEulerAngles") return vec(t.localEulerAngles());
  if (field == "localScale") return vec(t.localScale());
  known = false;
  return nullptr;
}

// Compares a field value with what the scenario expects: numbers by value, the rest exactly.
bool SameValue(const Json& got, const Json& expected) {
  if (got.is_number() && expected.is_number()) {
    // The tolerance grows with the expected value and does not fall below 1e-6. Expecting 0.1
    // accepts a stored float that reads back as 0.100000001, and expecting 2000 accepts a
    // difference of up to 0.002.
    return Near(got.get<double>(), expected.get<double>(),
                1e-6 * std::max(1.0, std::fabs(expected.get<double>())));
  }
  // Lists are compared element by element so that the numbers in them get the tolerance too. Lists
  // of different lengths skip this branch and are found unequal by the plain comparison below.
  if (got.is_array() && expected.is_array() && got.size() == expected.size()) {
    for (std::size_t i = 0; i < got.size(); ++i) {
      if (!SameValue(got[i], expected[i])) return false;
    }
    return true;
  }
  // Objects end up here, so numbers inside an object must match without tolerance.
  return got == expected;
}

// The lenient reader: a missing key and a value of another kind both give an empty text, and the
// caller cannot tell them apart. Text is the strict one and throws.
std::string TextOf(const Json& step, const char* key) {
  return step.contains(key) && step[key].is_string() ? step[key].get<std::string>() : "";
}

// What a call's {"ref": PATH} or {"ref": PATH, "component": "Type"} argument names.
Object* FindReferenceArg(const Json& arg, const ScenarioContext& c, std::string& error) {
  // CallStep has already seen that `arg` is an object with a "ref"; the const operator[] must not
  // be given a key that is absent.
  if (!arg["ref"].is_string()) {
    error = "\"ref\" takes a path, got " + arg["ref"].dump();
    return nullptr;
  }
  const std::string path = arg["ref"].get<std::string>();
  SceneObject* object = c.Find(path);
  if (!object) {
    error = "no object at path " + path;
    return nullptr;
  }
  // Without "component" the object itself is the argument, otherwise the component found on it. A
  // null result comes with a reason in `error` on each path, which CallStep reports as it is.
  if (!arg.contains("component")) return object;
  const std::string type = TextOf(arg, "component");
  Component* component = c.registry.FindComponent(*object, type);
  if (!component) error = path + " has no " + type + " component";
  return component;
}

// A step's value that is missing or of the wrong kind; the runner reports it with the step.
struct StepValueError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string Quoted(const char* key) {
  return std::string("\"") + key + "\"";
}

// The reference points into the step's own JSON and lasts as long as that does. When `s` is not an
// object, find gives end as well, so the same error covers it.
const Json& Required(const Json& s, const char* key) {
  auto it = s.find(key);
  if (it == s.end()) throw StepValueError("give " + Quoted(key));
  return *it;
}

std::string Text(const Json& s, const char* key) {
  const Json& v = Required(s, key);
  if (!v.is_string()) throw StepValueError(Quoted(key) + " must be text, got " + v.dump());
  return v.get<std::string>();
}

// The fallback covers a missing key only; a key that is there with another kind of value still
// throws from Text.
std::string TextOr(const Json& s, const char* key, const std::string& fallback) {
  return s.contains(key) ? Text(s, key) : fallback;
}

// The kind is checked strictly, so "is": "false" written as text stops the step with an error
// instead of being taken for either answer.
bool BoolOr(const Json& s, const char* key, bool fallback) {
  auto it = s.find(key);
  if (it == s.end()) return fallback;
  if (!it->is_boolean())
    throw StepValueError(Quoted(key) + " must be true or false, got " + it->dump());
  return it->get<bool>();
}

// A number between `lowest` and `highest`; whole when asked.
double Number(const Json& s, const char* key, double lowest, double highest, bool whole = false) {
  const Json& v = Required(s, key);
  // Anything that is not a number becomes NaN, and NaN fails the range test below because that
  // test is written as "not inside". One message thus serves for a wrong kind and for a value out
  // of range.
  const double n = v.is_number() ? v.get<double>() : std::nan("");
  if (!(n >= lowest && n <= highest) || (whole && std::floor(n) != n)) {
    throw StepValueError(Quoted(key) + " must be a " + (whole ? "whole number" : "number") +
                         " from " + Json(lowest).dump() + " to " + Json(highest).dump() + ", got " +
                         v.dump());
  }
  return n;
}

// The fallback is returned as given, without a range check, so callers pass one that lies inside
// their own limits.
double NumberOr(const Json& s, const char* key, double fallback, double lowest, double highest) {
  return s.contains(key) ? Number(s, key, lowest, highest) : fallback;
}

bool IsPoint(const Json& v) {
  if (!v.is_array() || v.size() != 3) return false;
  for (const Json& x : v) {
    // Numbers up to 1e30 stay finite as floats, whose maximum is about 3.4e38, and so does the sum
    // of two of them, as when a point gets an offset.
    if (!x.is_number() || !(std::fabs(x.get<double>()) <= 1e30)) return false;
  }
  return true;
}

// [x, y, z] of numbers a float holds.
glm::vec3 Point(const Json& v, const char* key) {
  // `key` serves the message alone; the caller has already taken the value out of the step.
  if (!IsPoint(v)) throw StepValueError(Quoted(key) + " must be [x, y, z], got " + v.dump());
  return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
}

// The longest a frames or seconds step may run: past this it is a typing mistake.
constexpr double kMostFrames = 10'000'000.0;
// At 60 frames a second this makes 6,000,000 frames. With a frame time of 0.001 it would make
// 100,000,000, which SecondsStep cuts to kMostFrames.
constexpr double kMostSeconds = 100'000.0;

// The advert an ad step names: {"network": "admob", "format": "rewarded"}. The network defaults
// to AdMob; the format to `defaultFormat` when one is given.
struct AdTarget {
  services::AdNetwork network = services::AdNetwork::AdMob;
  services::AdFormat format = services::AdFormat::Banner;
  std::string what;  // "AdMob rewarded", for the report
};

// A null `defaultFormat` makes "format" compulsory, as the request, show, destroy and ready steps
// want; hide and move pass "banner". Unknown names come back through `error`, while a network or
// format that is not text throws StepValueError, which RunText catches.
std::optional<AdTarget> ReadAdTarget(const Json& v, const char* defaultFormat, std::string& error) {
  if (!v.is_object()) {
    error = "expected {\"network\": ..., \"format\": ...}, got " + v.dump();
    return std::nullopt;
  }
  AdTarget target;
  const std::string network = TextOr(v, "network", "admob");
  auto n = services::NetworkFromKey(network);
  if (!n) {
    error = "unknown network \"" + network + "\" (admob, ironsource, unityads)";
    return std::nullopt;
  }
  target.network = *n;
  if (!v.contains("format") && !defaultFormat) {
    error = "give the \"format\": banner, interstitial, rewarded, rewardedInterstitial or appOpen";
    return std::nullopt;
  }
  // A null `defaultFormat` cannot get this far without a "format", because the check above has
  // returned; a std::string must not be built from a null pointer.
  const std::string format = v.contains("format") ? Text(v, "format") : defaultFormat;
  auto f = services::FormatFromKey(format);
  if (!f) {
    error = "unknown format \"" + format +
            "\" (banner, interstitial, rewarded, rewardedInterstitial, appOpen)";
    return std::nullopt;
  }
  target.format = *f;
  // The display name of the network is joined with the format as the scenario spells it, for
  // instance "AdMob rewarded".
  target.what = std::string(services::DisplayName(target.network)) + " " + format;
  return target;
}

// A value that is not text and a name that is not known end in the same message. `error` is left
// alone when the position is good.
std::optional<services::AdPosition> ReadAdPosition(const Json& v, std::string& error) {
  auto p = v.is_string() ? services::ParsePosition(v.get<std::string>()) : std::nullopt;
  if (!p) {
    error =
        "position must be top, bottom, topLeft, topRight, bottomLeft, bottomRight or center, "
        "got " +
        v.dump();
  }
  return p;
}

// The steps, one function each.

StepOutcome FramesStep(const Json& s, ScenarioContext& c) {
  // The const operator[] needs the key to be there. It is, because RunText chose this handler by
  // finding that key in the step; the other handlers that index the step by their own name rely on
  // the same.
  const Json& n = s["frames"];
  // The JSON kind must be an integer, so 3.0 is refused here although it is whole. The limits are
  // tested as doubles, before the value is narrowed to int.
  if (!n.is_number_integer() || n.get<double>() < 0.0 || n.get<double>() > kMostFrames) {
    return StepOutcome::Fail("frames", "expected a whole number of frames from 0 to " +
                                           std::to_string(static_cast<int>(kMostFrames)) +
                                           ", got " + n.dump());
  }
  c.Frames(n.get<int>());
  return StepOutcome::Done();
}

StepOutcome SecondsStep(const Json& s, ScenarioContext& c) {
  const double seconds = Number(s, "seconds", 0.0, kMostSeconds);
  // Game time becomes whole frames by rounding: at 1/60 of a second a frame, 0.5 gives 30 frames,
  // while 0.005 gives 0.3 and so none. The cap is applied before the cast, since a tiny frame time
  // could give a count no int holds.
  c.Frames(static_cast<int>(std::min(kMostFrames, std::round(seconds / c.frameTime))));
  return StepOutcome::Done();
}

StepOutcome ExpectClockStep(const Json& s, ScenarioContext& c) {
  const double expected = Number(s, "expect_clock", 0.0, 1e9);
  const double got = c.world().clock().speed();
  // The tolerance follows the expected speed down to a floor: expecting 1 allows a difference of
  // 1e-6, expecting 0 allows 1e-9, so a very slow clock is not taken for a stopped one.
  return StepOutcome::Check("expect_clock " + s["expect_clock"].dump(),
                            Near(got, expected, 1e-6 * std::max(1e-3, std::fabs(expected))),
                            s["expect_clock"].dump(), Json(got).dump());
}

StepOutcome ExpectSceneStep(const Json& s, ScenarioContext& c) {
  const std::string expected = Text(s, "expect_scene");
  const std::string got = c.world().scenes().activeSceneName();
  return StepOutcome::Check("expect_scene " + expected, got == expected, expected, got);
}

StepOutcome SetPrefStep(const Json& s, ScenarioContext& c) {
  if (!s["set_pref"].is_object()) {
    throw StepValueError("\"set_pref\" must be an object of key: value, got " +
                         s["set_pref"].dump());
  }
  // Values are stored as they are read, so when one is refused, the keys before it are already
  // set. The JSON object is walked in sorted key order, not in the order of the file.
  for (const auto& item : s["set_pref"].items()) {
    std::string error;
    auto value = ReadPrefValue(item.value(), error);
    if (!value) return StepOutcome::Fail("set_pref " + item.key(), error);
    SetPref(c.game.prefs(), item.key(), *value);
  }
  return StepOutcome::Done();
}

StepOutcome ExpectPrefStep(const Json& s, ScenarioContext& c) {
  // One line per key would need several outcomes; the first mismatch is reported.
  std::vector<std::string> keys;
  if (!s["expect_pref"].is_object()) {
    throw StepValueError("\"expect_pref\" must be an object of key: value, got " +
                         s["expect_pref"].dump());
  }
  for (const auto& item : s["expect_pref"].items()) {
    std::string error;
    auto value = ReadPrefValue(item.value(), error);
    if (!value) return StepOutcome::Fail("expect_pref " + item.key(), error);
    // Collected before the comparison, but used only for the line that reports success.
    keys.push_back(item.key());
    const PreferenceStore& prefs = c.game.prefs();
    auto kind = prefs.KindOf(item.key());
    // The kinds must agree before a getter is called: a whole number 1 does not match a stored
    // float 1, and a key that is not stored has no kind and so counts as a mismatch.
    bool same = kind && *kind == value->kind;
    if (same && value->kind == PrefKind::Float) {
      // The tolerance is absolute here, unlike the one in SameValue. A stored 0.1 reads back as
      // about 0.100000001 and still matches.
      same = Near(prefs.GetFloat(item.key()), value->value.get<double>(), 1e-6);
    } else if (same && value->kind == PrefKind::Int) {
      same = prefs.GetInt(item.key()) == value->value.get<int>();
    } else if (same) {
      same = prefs.GetString(item.key()) == value->value.get<std::string>();
    }
    if (!same) {
      return StepOutcome::Check("expect_pref " + item.key(), false, Show(item.value()),
                                Show(ShowPref(prefs, item.key())));
    }
  }
  // All keys matched, so one line names them together, such as "expect_pref coins level". The
  // expected and got texts stay empty because Report prints them for failures only.
  std::string what = "expect_pref";
  for (const std::string& k : keys) what += " " + k;
  return StepOutcome::Check(what, true, "", "");
}

StepOutcome ExpectNoPrefStep(const Json& s, ScenarioContext& c) {
  std::vector<std::string> keys;
  const Json& named = s["expect_no_pref"];
  // False from the start for anything but a list, and the loop below can only turn it from true to
  // false. An empty list keeps it true and yields no keys, so the step then passes.
  bool allText = named.is_array();
  for (const Json& k : named) allText = allText && k.is_string();
  if (named.is_string()) {
    keys.push_back(named.get<std::string>());
  } else if (allText) {
    keys = named.get<std::vector<std::string>>();
  } else {
    throw StepValueError("\"expect_no_pref\" must be a key or a list of keys, got " + named.dump());
  }
  // The first key that is stored ends the step as a failure and shows its value; the keys after it
  // are not looked at.
  for (const std::string& k : keys) {
    if (c.game.prefs().HasKey(k)) {
      return StepOutcome::Check("expect_no_pref " + k, false, "no key",
                                Show(ShowPref(c.game.prefs(), k)));
    }
  }
  std::string what = "expect_no_pref";
  for (const std::string& k : keys) what += " " + k;
  return StepOutcome::Check(what, true, "", "");
}

StepOutcome ExpectExistsStep(const Json& s, ScenarioContext& c) {
  const std::string path = Text(s, "expect_exists");
  // With "is": false the check is turned round and passes when the path leads to nothing.
  const bool expected = BoolOr(s, "is", true);
  const bool got = c.Find(path) != nullptr;
  return StepOutcome::Check("expect_exists " + path + " is " + (expected ? "true" : "false"),
                            got == expected, expected ? "true" : "false", got ? "true" : "false");
}

StepOutcome ExpectActiveStep(const Json& s, ScenarioContext& c) {
  const std::string path = Text(s, "expect_active");
  const bool expected = BoolOr(s, "is", true);
  const std::string what = "expect_active " + path + " is " + (expected ? "true" : "false");
  SceneObject* o = c.Find(path);
  // A missing object fails even with "is": false: inactive means there but switched off, and
  // absence is what expect_exists tests.
  if (!o) return StepOutcome::Fail(what, "no object at path " + path);
  const bool got = o->activeInHierarchy();
  return StepOutcome::Check(what, got == expected, expected ? "true" : "false",
                            got ? "true" : "false");
}

StepOutcome ExpectTextStep(const Json& s, ScenarioContext& c) {
  const std::string path = Text(s, "expect_text");
  // When a step gives both "contains" and "equals", "contains" decides and "equals" is not read.
  const bool contains = s.contains("contains");
  const std::string expected = TextOf(s, contains ? "contains" : "equals");
  const std::string what =
      "expect_text " + path + (contains ? " contains \"" : " equals \"") + expected + "\"";
  SceneObject* o = c.Find(path);
  if (!o) return StepOutcome::Fail(what, "no object at path " + path);
  Component* text = c.registry.FindComponent(*o, "Text");
  if (!text) return StepOutcome::Fail(what, path + " has no Text component");
  auto value = c.registry.GetField(*text, "text");
  // A field that cannot be read, or that holds something other than text, counts as an empty text
  // here.
  const std::string got = value && value->is_string() ? value->get<std::string>() : "";
  const bool ok = contains ? got.find(expected) != std::string::npos : got == expected;
  return StepOutcome::Check(what, ok, "\"" + expected + "\"", "\"" + got + "\"");
}

StepOutcome ExpectFieldStep(const Json& s, ScenarioContext& c) {
  const std::string path = Text(s, "expect_field");
  const std::string type = TextOf(s, "component");
  const std::string field = TextOf(s, "field");
  // Grows with the comparison further down, so that the report line shows the whole check, such as
  // "expect_field Player Health.current equals 100".
  std::string what = "expect_field " + path + " " + type + "." + field;
  SceneObject* o = c.Find(path);
  if (!o) return StepOutcome::Fail(what, "no object at path " + path);
  std::optional<Json> got;
  // Transform is read by TransformField and not through the registry. Both ways leave `got` empty
  // for an unknown field, so the single check after them serves for both.
  if (type == "Transform") {
    bool known = false;
    Json v = TransformField(o->transform(), field, known);
    if (known) got = v;
  } else {
    Component* comp = c.registry.FindComponent(*o, type);
    if (!comp) return StepOutcome::Fail(what, path + " has no " + type + " component");
    got = c.registry.GetField(*comp, field);
  }
  if (!got) return StepOutcome::Fail(what, type + " has no field named " + field);
  // "near" is looked at before "equals", so a step with both is judged by "near".
  if (s.contains("near")) {
    // A number, or a list of numbers (a position, a colour) compared element by element.
    const Json& target = s["near"];
    // An absolute distance, applied to each number alone: for a list, every element must lie
    // within it, which is not the same as the distance between two points.
    const double within = NumberOr(s, "within", 1e-4, 0.0, 1e30);
    what += " near " + target.dump();
    const std::string expected = target.dump() + " within " + Json(within).dump();
    if (target.is_number()) {
      // Checked first because get<double> would throw on a text or a list, and the report would
      // then lose the expected and actual values.
      if (!got->is_number()) return StepOutcome::Check(what, false, expected, got->dump());
      return StepOutcome::Check(what, Near(got->get<double>(), target.get<double>(), within),
                                expected, got->dump());
    }
    if (!target.is_array()) return StepOutcome::Fail(what, "\"near\" takes a number or a list");
    // Starts as the length test and then stops the loop at the first element that fails. Two
    // expected numbers against a position of three fail here, before an element is read.
    bool close = got->is_array() && got->size() == target.size();
    for (std::size_t i = 0; close && i < target.size(); ++i) {
      close = (*got)[i].is_number() && target[i].is_number() &&
              Near((*got)[i].get<double>(), target[i].get<double>(), within);
    }
    return StepOutcome::Check(what, close, expected, got->dump());
  }
  if (!s.contains("equals")) return StepOutcome::Fail(what, "give \"equals\" or \"near\"");
  what += " equals " + s["equals"].dump();
  // SameValue still allows a small rounding difference for numbers and lists of numbers, so
  // "equals" works for values stored as floats.
  return StepOutcome::Check(what, SameValue(*got, s["equals"]), s["equals"].dump(), got->dump());
}

StepOutcome CallStep(const Json& s, ScenarioContext& c) {
  const std::string path = Text(s, "call");
  const std::string type = TextOf(s, "component");
  const std::string method = TextOf(s, "method");
  const std::string what = "call " + path + " " + type + "." + method;
  SceneObject* o = c.Find(path);
  if (!o) return StepOutcome::Fail(what, "no object at path " + path);
  Component* comp = c.registry.FindComponent(*o, type);
  if (!comp) return StepOutcome::Fail(what, path + " has no " + type + " component");
  std::string error;
  // Points into the step, which outlives the call. It stays null when there is no "arg", so a
  // missing argument differs from one written as null.
  const Json* arg = s.contains("arg") ? &s["arg"] : nullptr;
  // An object with a "ref" key stands for a live object or component and takes the reference call.
  // Other arguments, plain objects among them, go on as JSON.
  if (arg && arg->is_object() && arg->contains("ref")) {
    Object* target = FindReferenceArg(*arg, c, error);
    if (!target) return StepOutcome::Fail(what, error);
    if (!c.registry.CallWithReference(*comp, method, target, &error)) {
      return StepOutcome::Fail(what, error);
    }
    return StepOutcome::Done();
  }
  if (!c.registry.Call(*comp, method, arg, &error)) return StepOutcome::Fail(what, error);
  return StepOutcome::Done();
}

StepOutcome MoveStep(const Json& s, ScenarioContext& c) {
  const std::string who = Text(s, "move");
  const std::string what = "move " + who;
  SceneObject* o = nullptr;
  // Tags are tried over all objects before the name is tried as a path. With {"move": "Player"},
  // an object tagged Player is therefore chosen ahead of one that is merely called Player, and the
  // first one tagged wins.
  for (SceneObject* candidate : c.world().AllObjects(true)) {
    if (candidate->CompareTag(who)) {
      o = candidate;
      break;
    }
  }
  if (!o) o = c.Find(who);
  if (!o) return StepOutcome::Fail(what, "no object tagged or named " + who);
  if (!s.contains("to")) return StepOutcome::Fail(what, "give \"to\": a path or [x, y, z]");
  const Json& to = s["to"];
  if (to.is_array()) {
    o->transform().SetPosition(Point(to, "to"));
  } else if (to.is_string()) {
    SceneObject* target = c.Find(to.get<std::string>());
    if (!target) return StepOutcome::Fail(what, "no object at path " + to.get<std::string>());
    // Only the position is copied; rotation and scale stay as they were.
    o->transform().SetPosition(target->transform().position());
  } else {
    return StepOutcome::Fail(what, "\"to\" must be a path or [x, y, z], got " + to.dump());
  }
  return StepOutcome::Done();
}

StepOutcome AdsStep(const Json& s, ScenarioContext& c) {
  // Bound as a reference so that Set changes the service's own settings, which later steps then
  // meet.
  auto& settings = c.world().GetService<services::AdServices>().settings();
  if (!s["ads"].is_object()) {
    throw StepValueError("\"ads\" must be an object of setting: value, got " + s["ads"].dump());
  }
  for (const auto& item : s["ads"].items()) {
    // Settings are applied one at a time, so those before a refused one stay changed.
    if (!settings.Set(item.key(), item.value())) {
      return StepOutcome::Fail("ads " + item.key(),
                               "not a setting of the simulation, or the "
                               "wrong kind of value: " +
                                   item.value().dump());
    }
  }
  return StepOutcome::Done();
}

StepOutcome ShowAdStep(const Json& s, ScenarioContext& c) {
  const Json& ad = s["show_ad"];
  if (!ad.is_object()) throw StepValueError("\"show_ad\" must be an object, got " + ad.dump());
  services::AdScreen::Request request;
  const std::string format = TextOr(ad, "format", "interstitial");
  // "rewarded" is the one name told apart here, and other texts open an interstitial; the
  // ad_request family checks its names through ReadAdTarget instead.
  request.format =
      format == "rewarded" ? services::AdFormat::Rewarded : services::AdFormat::Interstitial;
  request.rewarded = request.format == services::AdFormat::Rewarded;
  const std::string network = TextOr(ad, "network", "admob");
  request.network = network == "ironsource" ? services::AdNetwork::IronSource
                    : network == "unityads" ? services::AdNetwork::UnityAds
                                            : services::AdNetwork::AdMob;
  request.unitId = TextOr(ad, "unit", "scenario");
  // With nothing given, the advert runs for 5 seconds, its close button is due after 0 seconds,
  // and the user watches to the end.
  request.closeAfterSeconds = NumberOr(ad, "seconds", 5.0, 0.0, 86400.0);
  request.closeButtonAfterSeconds = NumberOr(ad, "close_button_after", 0.0, 0.0, 86400.0);
  request.userWatchesToEnd = BoolOr(ad, "watch_to_end", true);
  auto& screen = c.world().GetService<services::AdServices>().screen();
  // The callback captures nothing because it can run long after this step has returned and its
  // locals are gone. What it leaves is a log line, which a later expect_log step can look for.
  if (!screen.Open(request, [](bool watched) {
        Log::Info(watched ? "Scenario advert watched to the end" : "Scenario advert closed early");
      })) {
    return StepOutcome::Fail("show_ad", "another advert is already on screen");
  }
  return StepOutcome::Done();
}

StepOutcome AdRequestStep(const Json& s, ScenarioContext& c) {
  const Json& a = s["ad_request"];
  std::string error;
  auto target = ReadAdTarget(a, nullptr, error);
  if (!target) return StepOutcome::Fail("ad_request", error);
  const std::string what = "ad_request " + target->what;
  services::AdOrder order;
  order.network = target->network;
  order.format = target->format;
  // Optional and read leniently: without a "unit" the order carries an empty id.
  order.unitId = TextOf(a, "unit");
  if (a.contains("size")) {
    // Either a name or two whole numbers from 0 to 10000. [320, 50] becomes a custom size, while
    // [320.5, 50] and [320] are refused. Kind and length are tested before an element is read, so
    // the order of the conditions matters.
    const Json& size = a["size"];
    if (size.is_string()) {
      order.size = size.get<std::string>();
    } else if (size.is_array() && size.size() == 2 && size[0].is_number_integer() &&
               size[1].is_number_integer() && size[0].get<double>() >= 0 &&
               size[0].get<double>() <= 10000 && size[1].get<double>() >= 0 &&
               size[1].get<double>() <= 10000) {
      order.customSize = services::AdSize{size[0].get<int>(), size[1].get<int>()};
    } else {
      return StepOutcome::Fail(what, "size must be a name or [width, height], got " + size.dump());
    }
  }
  // Without a "position" the order keeps the default that AdOrder gives it.
  if (a.contains("position")) {
    auto position = ReadAdPosition(a["position"], error);
    if (!position) return StepOutcome::Fail(what, error);
    order.position = *position;
  }
  if (!c.ads().Request(order, error)) return StepOutcome::Fail(what, error);
  return StepOutcome::Done();
}

StepOutcome AdShowStep(const Json& s, ScenarioContext& c) {
  std::string error;
  auto target = ReadAdTarget(s["ad_show"], nullptr, error);
  if (!target) return StepOutcome::Fail("ad_show", error);
  if (!c.ads().Show(target->network, target->format, error)) {
    return StepOutcome::Fail("ad_show " + target->what, error);
  }
  return StepOutcome::Done();
}

StepOutcome AdHideStep(const Json& s, ScenarioContext& c) {
  std::string error;
  auto target = ReadAdTarget(s["ad_hide"], "banner", error);
  if (!target) return StepOutcome::Fail("ad_hide", error);
  // The format defaults to banner, so only a scenario that names another one is stopped here. The
  // check is needed because Hide is given the network alone and could not tell.
  if (target->format != services::AdFormat::Banner) {
    return StepOutcome::Fail("ad_hide " + target->what, "only banners are hidden");
  }
  if (!c.ads().Hide(target->network, error)) {
    return StepOutcome::Fail("ad_hide " + target->what, error);
  }
  return StepOutcome::Done();
}

StepOutcome AdMoveStep(const Json& s, ScenarioContext& c) {
  const Json& a = s["ad_move"];
  std::string error;
  auto target = ReadAdTarget(a, "banner", error);
  if (!target) return StepOutcome::Fail("ad_move", error);
  const std::string what = "ad_move " + target->what;
  if (target->format != services::AdFormat::Banner) {
    return StepOutcome::Fail(what, "only banners are moved");
  }
  // Compulsory here, while ad_request can do without it: a move with no goal has nothing to do.
  if (!a.contains("position")) return StepOutcome::Fail(what, "give the \"position\"");
  auto position = ReadAdPosition(a["position"], error);
  if (!position) return StepOutcome::Fail(what, error);
  if (!c.ads().Move(target->network, *position, error)) return StepOutcome::Fail(what, error);
  return StepOutcome::Done();
}

StepOutcome AdDestroyStep(const Json& s, ScenarioContext& c) {
  std::string error;
  auto target = ReadAdTarget(s["ad_destroy"], nullptr, error);
  if (!target) return StepOutcome::Fail("ad_destroy", error);
  if (!c.ads().Destroy(target->network, target->format, error)) {
    return StepOutcome::Fail("ad_destroy " + target->what, error);
  }
  return StepOutcome::Done();
}

StepOutcome ExpectAdReadyStep(const Json& s, ScenarioContext& c) {
  std::string error;
  auto target = ReadAdTarget(s["expect_ad_ready"], nullptr, error);
  if (!target) return StepOutcome::Fail("expect_ad_ready", error);
  const bool expected = BoolOr(s, "is", true);
  // Asked once, at the moment the step runs. A scenario that has to wait for an advert runs frames
  // in a step before this one.
  const bool got = c.ads().IsReady(target->network, target->format);
  return StepOutcome::Check(
      "expect_ad_ready " + target->what + " is " + (expected ? "true" : "false"), got == expected,
      expected ? "true" : "false", got ? "true" : "false");
}

StepOutcome KeyStep(const Json& s, ScenarioContext& c) {
  // A tap: down in the next frame, up in the one after; the step runs no frames itself.
  const std::string key = Text(s, "key");
  // The game sees the tap once later steps run frames; {"frames": 2} covers both the press and the
  // release.
  c.world().GetService<Input>().InjectKeyTap(key);
  return StepOutcome::Done();
}

StepOutcome LookAtStep(const Json& s, ScenarioContext& c) {
  // Turns an object (a camera, a gun) to face another object, or a point, plus an offset.
  const std::string who = Text(s, "look_at");
  const std::string what = "look_at " + who;
  SceneObject* o = c.Find(who);
  if (!o) return StepOutcome::Fail(what, "no object at path " + who);
  glm::vec3 target(0.0f);
  // A missing "to" becomes null and falls through to the failure below. The choice yields a
  // temporary copy, which the const reference keeps alive until the function ends.
  const Json& to = s.contains("to") ? s["to"] : Json();
  if (to.is_array()) {
    target = Point(to, "to");
  } else if (to.is_string()) {
    SceneObject* t = c.Find(to.get<std::string>());
    if (!t) return StepOutcome::Fail(what, "no object at path " + to.get<std::string>());
    target = t->transform().position();
  } else {
    return StepOutcome::Fail(what, "give \"to\": a path or [x, y, z]");
  }
  if (s.contains("offset")) {
    // The offset is added along the world's axes and does not turn with the target: [0, 1, 5] with
    // an offset of [0, 2, 0] aims at [0, 3, 5].
    target += Point(s["offset"], "offset");
  }
  o->transform().LookAt(target);
  return StepOutcome::Done();
}

StepOutcome ExpectOpenedLinkStep(const Json& s, ScenarioContext& c) {
  const std::string prefix = Text(s, "expect_opened_link");
  std::string got = "none";
  bool ok = false;
  // Links can be listed only when the app uses the recording handler. With another one the cast
  // gives null, `got` stays "none" and the check fails.
  if (auto* rec = dynamic_cast<RecordingLinkHandler*>(&c.world().app().linkHandler())) {
    auto links = rec->opened();
    if (!links.empty()) got.clear();
    for (const std::string& l : links) {
      // rfind with position 0 tests the start of the link and nothing further on. The loop goes on
      // after a match so that `got` lists all opened links.
      ok = ok || l.rfind(prefix, 0) == 0;
      got += (got.empty() ? "" : ", ") + l;
    }
  }
  return StepOutcome::Check("expect_opened_link " + prefix, ok, "a link starting " + prefix, got);
}

// Pointer steps go through the user interface's hit test, so a covered or disabled widget
// fails the step with the reason.
StepOutcome PointerStep(const Json& s, ScenarioContext& c, const char* name,
                        bool (UiSystem::*action)(SceneObject&, std::string&)) {
  // `name` is both the key that holds the path and the first word of the report, so it must equal
  // the name the step is registered under.
  const std::string path = Text(s, name);
  const std::string what = std::string(name) + " " + path;
  SceneObject* o = c.Find(path);
  if (!o) return StepOutcome::Fail(what, "no object at path " + path);
  std::string why;
  // `action` is the UiSystem member the step chose; when it refuses, it leaves the reason in
  // `why`.
  if (!(c.world().GetService<UiSystem>().*action)(*o, why)) return StepOutcome::Fail(what, why);
  return StepOutcome::Done();
}
StepOutcome ClickStep(const Json& s, ScenarioContext& c) {
  return PointerStep(s, c, "click", &UiSystem::ClickOn);
}
// Press and release are steps of their own, so a scenario can run frames between them and hold a
// button down.
StepOutcome PressStep(const Json& s, ScenarioContext& c) {
  return PointerStep(s, c, "press", &UiSystem::PressOn);
}
StepOutcome ReleaseStep(const Json& s, ScenarioContext& c) {
  return PointerStep(s, c, "release", &UiSystem::ReleaseOn);
}

// One function for both directions, so expect_log and expect_no_log count in the same way and
// differ only in whether they want some lines or none.
StepOutcome LogStep(const Json& s, ScenarioContext& c, bool present) {
  const std::string key = present ? "expect_log" : "expect_no_log";
  const std::string text = Text(s, key.c_str());
  std::size_t count = c.log.CountContaining(text);
  // "error" and "warning" also mean any line of that level.
  if (text == "error") count += c.log.Count(LogLevel::Error);
  // A line of that level whose text also holds the word can be counted twice. That changes the
  // number shown but not the result, which asks only whether the count is zero.
  if (text == "warning") count += c.log.Count(LogLevel::Warning);
  const bool ok = present ? count > 0 : count == 0;
  return StepOutcome::Check(key + " \"" + text + "\"", ok,
                            present ? "a log line with it" : "no log line with it",
                            std::to_string(count) + (count == 1 ? " line" : " lines"));
}
StepOutcome ExpectLogStep(const Json& s, ScenarioContext& c) {
  return LogStep(s, c, true);
}
StepOutcome ExpectNoLogStep(const Json& s, ScenarioContext& c) {
  return LogStep(s, c, false);
}

// {"web": {"<address>": {"file": "<path under content>", "delay_seconds": 1},
//          "<address>": {"fails": "<error text>"}}}: from here on a GET of exactly one of
// these addresses gets the file's bytes or fails with the text, after the delay (default: the
// next frame); any other address fails.
StepOutcome WebStep(const Json& s, ScenarioContext& c) {
  const Json& table = s["web"];
  if (!table.is_object()) return StepOutcome::Fail("web", "expected {address: answer}");
  std::map<std::string, CannedWebAnswer> answers;
  for (const auto& item : table.items()) {
    const Json& a = item.value();
    const std::string what = "web " + item.key();
    // The two sides are equal when both keys are there or neither is, so this one comparison
    // insists on exactly one of them.
    if (!a.is_object() || (a.contains("file") == a.contains("fails"))) {
      return StepOutcome::Fail(what, "give either \"file\" or \"fails\", got " + a.dump());
    }
    CannedWebAnswer answer;
    if (a.contains("fails")) {
      answer.fails = Text(a, "fails");
      if (answer.fails.empty()) return StepOutcome::Fail(what, "\"fails\" needs a text");
    } else {
      std::vector<ContentError> errors;
      // The path is resolved against the content folder, not the folder the game runs in; one that
      // Resolve turns down fails the step.
      auto file = c.game.content().folder().Resolve(Text(a, "file"), &errors);
      if (!file) return StepOutcome::Fail(what, "\"file\" must lie under the content folder");
      answer.file = *file;
    }
    answer.delaySeconds = NumberOr(a, "delay_seconds", 0.0, 0.0, 86400.0);
    answers.emplace(item.key(), std::move(answer));
  }
  // Handed over in one go after all entries have been checked, so a faulty entry fails the step
  // and leaves the client's answers as they were.
  c.world().GetService<WebClient>().UseCannedAnswers(std::move(answers));
  return StepOutcome::Done();
}

struct BuiltInStep {
  const char* name;
  // A plain function pointer keeps the table below constexpr; it becomes a StepHandler when
  // RegisterBuiltInSteps passes it on.
  StepOutcome (*run)(const Json& step, ScenarioContext& context);
};

// Every step a scenario can take, by the key that names it.
// {"screenshot": "outpost_play.png"}: draws one more frame and writes it as a PNG, relative to the
// folder the game runs in. Headless (no display), nothing is drawn and the step does nothing.
StepOutcome ScreenshotStep(const Json& s, ScenarioContext& c) {
  const Json& name = s["screenshot"];
  if (!name.is_string() || name.get<std::string>().empty() ||
      !name.get<std::string>().ends_with(".png")) {
    return StepOutcome::Fail("screenshot",
                             "expected a file name ending in .png, got " + name.dump());
  }
  // Comes after the name check, so a bad file name fails a headless run too.
  if (!c.game.windowed()) return StepOutcome::Done();
  const std::filesystem::path file = name.get<std::string>();
  std::error_code ec;
  // An error is not looked at here: if the folder cannot be made, the picture cannot be written
  // either, and that is reported. A bare file name has no parent folder to make.
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  // This frame also moves the game on, so after a screenshot a windowed run is one frame further
  // than a headless run of the same scenario.
  if (!c.game.Frame(c.frameTime, file)) {
    return StepOutcome::Fail("screenshot " + file.string(), "the picture could not be written");
  }
  return StepOutcome::Done();
}

// Names must differ from one another, because they become keys in steps_ and a later entry would
// replace an earlier one. They must also not clash with the argument keys of other steps, as
// RunText finds the step by its key.
constexpr BuiltInStep kBuiltInSteps[] = {
    // Time.
    {"frames", &FramesStep},
    {"web", &WebStep},
    {"seconds", &SecondsStep},
    {"expect_clock", &ExpectClockStep},
    // Scenes, preferences and objects.
    {"expect_scene", &ExpectSceneStep},
    {"set_pref", &SetPrefStep},
    {"expect_pref", &ExpectPrefStep},
    {"expect_no_pref", &ExpectNoPrefStep},
    {"expect_exists", &ExpectExistsStep},
    {"expect_active", &ExpectActiveStep},
    {"expect_text", &ExpectTextStep},
    {"expect_field", &ExpectFieldStep},
    {"call", &CallStep},
    {"move", &MoveStep},
    {"look_at", &LookAtStep},
    // The player's hands.
    {"click", &ClickStep},
    {"press", &PressStep},
    {"release", &ReleaseStep},
    {"key", &KeyStep},
    // Pictures, in a windowed scenario.
    {"screenshot", &ScreenshotStep},
    // The simulated ad networks: change how they behave, put an advert on screen as a client
    // does when it shows one, or go through a network's own client as the game does.
    {"ads", &AdsStep},
    {"show_ad", &ShowAdStep},
    {"ad_request", &AdRequestStep},
    {"ad_show", &AdShowStep},
    {"ad_hide", &AdHideStep},
    {"ad_move", &AdMoveStep},
    {"ad_destroy", &AdDestroyStep},
    {"expect_ad_ready", &ExpectAdReadyStep},
    // The log and the links.
    {"expect_log", &ExpectLogStep},
    {"expect_no_log", &ExpectNoLogStep},
    {"expect_opened_link", &ExpectOpenedLinkStep},
};

}  // namespace

// For a comparison that was carried out, passed or not. `message` stays empty, which makes Report
// print the expected and got texts on failure.
StepOutcome StepOutcome::Check(std::string what, bool passed, std::string expected,
                               std::string got) {
  StepOutcome o;
  o.isCheck = true;
  o.passed = passed;
  o.what = std::move(what);
  o.expected = std::move(expected);
  o.got = std::move(got);
  return o;
}

// For a step that could not be carried out. It is marked as a check so that Report counts it,
// which makes even a failed action, such as a click on a missing button, fail the run.
StepOutcome StepOutcome::Fail(std::string what, std::string message) {
  StepOutcome o;
  o.isCheck = true;
  o.passed = false;
  o.what = std::move(what);
  o.message = std::move(message);
  return o;
}

// Splits the path at its slashes, tries the objects that match the first part and walks down from
// each until one has the whole rest. In "HUD/[1]/Label", HUD may be an object at any depth, [1] is
// its second child and Label a child of that by name.
SceneObject* ScenarioContext::Find(std::string_view path) const {
  std::vector<std::string> parts;
  std::size_t start = 0;
  // The "<=" lets the last part through: it sets `start` to one past the size, which ends the
  // loop. "A/B" gives two parts, "A/" gives "A" and an empty one, and an empty path gives one
  // empty part, refused below.
  while (start <= path.size()) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) slash = path.size();
    parts.emplace_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  if (parts.empty() || parts[0].empty()) return nullptr;
  // Reads a part like [12] as a number counted from 0, digit by digit: 1, then 1 * 10 + 2. Parts
  // such as [], [-1] or [a] give no index and are looked up as names.
  auto childIndex = [](const std::string& part) -> std::optional<std::size_t> {
    if (part.size() < 3 || part.front() != '[' || part.back() != ']') return std::nullopt;
    std::size_t k = 0;
    for (std::size_t i = 1; i + 1 < part.size(); ++i) {
      if (part[i] < '0' || part[i] > '9') return std::nullopt;
      k = k * 10 + static_cast<std::size_t>(part[i] - '0');
    }
    return k;
  };
  auto descend = [&](SceneObject* from) -> SceneObject* {
    Transform* t = &from->transform();
    for (std::size_t i = 1; i < parts.size() && t; ++i) {
      if (auto k = childIndex(parts[i])) {
        t = t->GetChild(*k);
      } else {
        Transform* next = nullptr;
        // The first child of that name is taken for good. If the rest of the path fails below it,
        // a sibling of the same name is not tried.
        for (Transform* c : t->children()) {
          if (c->gameObject().name() == parts[i]) {
            next = c;
            break;
          }
        }
        t = next;
      }
    }
    return t ? &t->gameObject() : nullptr;
  };
  std::vector<SceneObject*> firsts;
  // As the first part, an index counts the root objects of the active scene and one past the end
  // finds nothing, while a name is sought among all objects of the world.
  if (auto k = childIndex(parts[0])) {
    Scene* s = game.world().scenes().activeScene();
    if (s && *k < s->rootObjects().size()) firsts.push_back(s->rootObjects()[*k]);
  } else {
    for (SceneObject* o : game.world().AllObjects(true)) {
      if (o->name() == parts[0]) firsts.push_back(o);
    }
  }
  // Several objects can share the first name, so a dead end under one moves on to the next.
  for (SceneObject* o : firsts) {
    if (SceneObject* found = descend(o)) return found;
  }
  return nullptr;
}

// Made on first use and kept in the context, so the ad steps of a scenario share one driver: what
// ad_request ordered, a later ad_show can put on screen.
services::AdDriver& ScenarioContext::ads() {
  if (!adDriver) {
    adDriver = std::make_unique<services::AdDriver>(world().GetService<services::AdServices>());
  }
  return *adDriver;
}

void ScenarioContext::Frames(int count) {
  // A quit request ends the loop early without an error, so the step still succeeds with fewer
  // frames run. A count of 0 runs none.
  for (int i = 0; i < count && !game.world().app().quitRequested(); ++i) {
    try {
      // A windowed scenario draws every frame, so a picture shows what the frames led to.
      if (game.windowed()) {
        game.Frame(frameTime);
      } else {
        game.world().Step(frameTime);
      }
    } catch (const std::exception& e) {
      // Wrapped so that the report can say which frame broke, as in "frame 3 of 10 threw: ...".
      // RunText catches this type apart from the others and adds the step.
      throw FrameError("frame " + std::to_string(i + 1) + " of " + std::to_string(count) +
                       " threw: " + e.what());
    }
  }
}

// The stream is used until Finish and must outlive the runner. The built-in steps go in first, so
// a RegisterStep call made later with the same name replaces a built-in one.
ScenarioRunner::ScenarioRunner(LaunchOptions base, const ComponentRegistry& registry,
                               std::ostream& out)
    : base_(std::move(base)), registry_(registry), out_(out) {
  RegisterBuiltInSteps();
}

void ScenarioRunner::RegisterStep(std::string name, StepHandler handler) {
  steps_[std::move(name)] = std::move(handler);
}

// An outcome that is not a check prints nothing and takes no number, so the numbers run without
// gaps, over all files of a run. A failed comparison reads like "not ok 4 - expect_scene Menu:
// expected Menu, got Game".
void ScenarioRunner::Report(const StepOutcome& o) {
  if (!o.isCheck) return;
  ++number_;
  if (o.passed) {
    ++passed_;
    out_ << "ok " << number_ << " - " << o.what << "\n";
    return;
  }
  ++failed_;
  out_ << "not ok " << number_ << " - " << o.what << ": ";
  if (!o.message.empty()) {
    out_ << o.message << "\n";
  } else {
    out_ << "expected " << o.expected << ", got " << o.got << "\n";
  }
}

int ScenarioRunner::Finish() {
  out_ << passed_ << " passed, " << failed_ << " failed\n";
  out_.flush();
  // Success needs at least one passed check as well as no failed one, so a run whose scenarios
  // check nothing gives 1.
  return failed_ == 0 && passed_ > 0 ? 0 : 1;
}

void ScenarioRunner::RunFile(const std::filesystem::path& file) {
  // Binary mode hands the bytes to the parser unchanged on platforms that would translate line
  // ends. A file that cannot be opened counts as one failed check, and the caller can go on with
  // the next.
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    Report(StepOutcome::Fail("scenario " + file.string(), "cannot read the file"));
    return;
  }
  std::stringstream text;
  text << in.rdbuf();
  RunText(text.str(), file.string());
}

void ScenarioRunner::RunText(const std::string& text, const std::string& label) {
  Json doc;
  // A copy, so one scenario's header does not leak into the next. What the header leaves out keeps
  // the base value: without "online", for example, `offline` stays as the command line set it.
  LaunchOptions options = base_;
  std::string problem;
  if (!ReadScenarioText(text, label, doc, options, problem)) {
    Report(StepOutcome::Fail("scenario " + label, problem));
    return;
  }
  const Json& d = doc;
  // The header reader has already refused a name that is not text, so get cannot throw here.
  out_ << "# " << (d.contains("name") ? d["name"].get<std::string>() : label) << " (" << label
       << ")\n";

  if (!options.headless && !DisplayAvailable()) {
    out_ << "# no display: runs headless and takes no pictures\n";
    options.headless = true;
  }
  // Made before the game, so that it is there for the lines logged while the game is built and
  // started, and it is destroyed after the game.
  LogCapture log;
  GameApp game(options, registry_);
  // Nothing leaves the machine in a scenario: only files, or the answers of a "web" step.
  game.world().GetService<WebClient>().SetNetworkAllowed(false);
  // The store belongs to the game, so these can be written only once it exists; they go in before
  // Start so that the first scene already finds them. One bad value gives up the whole scenario.
  if (d.contains("prefs")) {
    if (!d["prefs"].is_object()) {
      Report(StepOutcome::Fail("scenario " + label, "prefs must be an object of key: value"));
      return;
    }
    for (const auto& item : d["prefs"].items()) {
      std::string error;
      auto value = ReadPrefValue(item.value(), error);
      if (!value) {
        Report(StepOutcome::Fail("prefs " + item.key(), error));
        return;
      }
      SetPref(game.prefs(), item.key(), *value);
    }
  }
  if (!game.Start()) {
    Report(
        StepOutcome::Fail("start " + (options.scene.empty() ? "at build index 0" : options.scene),
                          "the game did not start (see the log above)"));
    return;
  }
  // The context works on the game and log above and is declared after them, so its ad driver is
  // gone before they are. The driver starts null and is made by ads().
  ScenarioContext ctx{game, registry_, log, options.frameTime, nullptr};
  const Json& steps = d["steps"];
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Json& step = steps[i];
    // Counts the steps of this file from 1; it is separate from the check number that Report
    // prints.
    const std::string where = "step " + std::to_string(i + 1);
    if (!step.is_object() || step.empty()) {
      Report(StepOutcome::Fail(where,
                               "expected an object such as {\"frames\": 3}, got " + step.dump()));
      continue;
    }
    const StepHandler* handler = nullptr;
    std::string kind;
    // A step's other keys are its arguments. Keys come in sorted order and the first one with a
    // handler wins, so a new step name must not equal an argument key: a step called "arg" would
    // take over each "call" that has an "arg".
    for (const auto& item : step.items()) {
      if (auto it = steps_.find(item.key()); it != steps_.end()) {
        handler = &it->second;
        kind = item.key();
        break;
      }
    }
    if (!handler) {
      Report(StepOutcome::Fail(where, "unknown step " + step.dump()));
      continue;
    }
    StepOutcome outcome;
    // The handlers go from special to general: std::exception first would also take StepValueError
    // and the JSON exceptions, and their wording would be lost.
    try {
      outcome = (*handler)(step, ctx);
    } catch (const StepValueError& e) {
      outcome = StepOutcome::Fail(where + " " + kind, e.what());
    } catch (const FrameError& e) {
      outcome = StepOutcome::Fail(where + " " + kind, std::string("exception during ") + e.what());
    } catch (const nlohmann::json::exception& e) {
      // Shows the whole step, since the exception text alone may not tell which of its values was
      // at fault.
      outcome =
          StepOutcome::Fail(where + " " + step.dump(), std::string("malformed step: ") + e.what());
    } catch (const std::exception& e) {
      // Not the step's JSON: the game threw while the step drove it (a call, a click).
      outcome = StepOutcome::Fail(where + " " + kind,
                                  std::string("exception while the step ran: ") + e.what());
    }
    // A failed step is reported and the loop goes on, so later steps run against whatever state it
    // left, and one early failure can bring others after it.
    Report(outcome);
  }
}

void ScenarioRunner::RegisterBuiltInSteps() {
  for (const BuiltInStep& step : kBuiltInSteps) RegisterStep(step.name, step.run);
}

}  // namespace lw
