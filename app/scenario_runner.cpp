#include "app/scenario_runner.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include "platform/data/content.h"
#include "platform/data/registry.h"
#include "platform/input/input.h"
#include "platform/net/web_client.h"
#include "platform/services/ad_services.h"
#include "platform/ui/ui_system.h"

namespace lw {
namespace {

using Json = nlohmann::json;

std::string Show(const Json& v) {
  return v.is_string() ? "\"" + v.get<std::string>() + "\"" : v.dump();
}

// Pref values in scenarios: a whole number is an integer, {"float": x} a float, a string a text.
struct PrefValue {
  PrefKind kind;
  Json value;
};

std::optional<PrefValue> ReadPrefValue(const Json& v, std::string& error) {
  if (v.is_number_integer()) return PrefValue{PrefKind::Int, v};
  if (v.is_string()) return PrefValue{PrefKind::String, v};
  if (v.is_object() && v.size() == 1 && v.contains("float") && v["float"].is_number()) {
    return PrefValue{PrefKind::Float, v["float"]};
  }
  error = "expected a whole number, {\"float\": x} or a text, got " + v.dump();
  return std::nullopt;
}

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
  return nullptr;
}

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

bool Near(double a, double b, double within) {
  return std::fabs(a - b) <= within;
}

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
    return Near(got.get<double>(), expected.get<double>(),
                1e-6 * std::max(1.0, std::fabs(expected.get<double>())));
  }
  if (got.is_array() && expected.is_array() && got.size() == expected.size()) {
    for (std::size_t i = 0; i < got.size(); ++i) {
      if (!SameValue(got[i], expected[i])) return false;
    }
    return true;
  }
  return got == expected;
}

std::string TextOf(const Json& step, const char* key) {
  return step.contains(key) && step[key].is_string() ? step[key].get<std::string>() : "";
}

// The advert an ad step names: {"network": "admob", "format": "rewarded"}. The network defaults
// to AdMob; the format to `defaultFormat` when one is given.
struct AdTarget {
  services::AdNetwork network = services::AdNetwork::AdMob;
  services::AdFormat format = services::AdFormat::Banner;
  std::string what;  // "AdMob rewarded", for the report
};

std::optional<AdTarget> ReadAdTarget(const Json& v, const char* defaultFormat, std::string& error) {
  if (!v.is_object()) {
    error = "expected {\"network\": ..., \"format\": ...}, got " + v.dump();
    return std::nullopt;
  }
  AdTarget target;
  const std::string network = v.contains("network") ? v["network"].get<std::string>() : "admob";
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
  const std::string format = v.contains("format") ? v["format"].get<std::string>() : defaultFormat;
  auto f = services::FormatFromKey(format);
  if (!f) {
    error = "unknown format \"" + format +
            "\" (banner, interstitial, rewarded, rewardedInterstitial, appOpen)";
    return std::nullopt;
  }
  target.format = *f;
  target.what = std::string(services::DisplayName(target.network)) + " " + format;
  return target;
}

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

}  // namespace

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

StepOutcome StepOutcome::Fail(std::string what, std::string message) {
  StepOutcome o;
  o.isCheck = true;
  o.passed = false;
  o.what = std::move(what);
  o.message = std::move(message);
  return o;
}

SceneObject* ScenarioContext::Find(std::string_view path) const {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) slash = path.size();
    parts.emplace_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  if (parts.empty() || parts[0].empty()) return nullptr;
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
  if (auto k = childIndex(parts[0])) {
    Scene* s = game.world().scenes().activeScene();
    if (s && *k < s->rootObjects().size()) firsts.push_back(s->rootObjects()[*k]);
  } else {
    for (SceneObject* o : game.world().AllObjects(true)) {
      if (o->name() == parts[0]) firsts.push_back(o);
    }
  }
  for (SceneObject* o : firsts) {
    if (SceneObject* found = descend(o)) return found;
  }
  return nullptr;
}

services::AdDriver& ScenarioContext::ads() {
  if (!adDriver) {
    adDriver = std::make_unique<services::AdDriver>(world().GetService<services::AdServices>());
  }
  return *adDriver;
}

void ScenarioContext::Frames(int count) {
  for (int i = 0; i < count && !game.world().app().quitRequested(); ++i)
    game.world().Step(frameTime);
}

ScenarioRunner::ScenarioRunner(LaunchOptions base, const ComponentRegistry& registry,
                               std::ostream& out)
    : base_(std::move(base)), registry_(registry), out_(out) {
  RegisterBuiltInSteps();
}

void ScenarioRunner::RegisterStep(std::string name, StepHandler handler) {
  steps_[std::move(name)] = std::move(handler);
}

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
  return failed_ == 0 && passed_ > 0 ? 0 : 1;
}

void ScenarioRunner::RunFile(const std::filesystem::path& file) {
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
  std::vector<ContentError> errors;
  auto doc = ParseJsonText(text, label, errors);
  if (!doc) {
    Report(StepOutcome::Fail("scenario " + label, errors.front().ToString()));
    return;
  }
  static const std::vector<std::string> kKeys = {"name",  "prefs",      "online",  "start",
                                                 "steps", "frame_time", "data_dir"};
  if (!doc->is_object() || !doc->contains("steps") || !(*doc)["steps"].is_array()) {
    Report(StepOutcome::Fail("scenario " + label, "expected an object with a \"steps\" list"));
    return;
  }
  for (const auto& item : doc->items()) {
    if (std::find(kKeys.begin(), kKeys.end(), item.key()) == kKeys.end()) {
      Report(StepOutcome::Fail("scenario " + label, "unknown key \"" + item.key() + "\""));
      return;
    }
  }
  const Json& d = *doc;
  out_ << "# "
       << (d.contains("name") && d["name"].is_string() ? d["name"].get<std::string>() : label)
       << " (" << label << ")\n";

  LaunchOptions options = base_;
  options.headless = true;
  options.seconds.reset();
  options.scene =
      d.contains("start") && d["start"].is_string() ? d["start"].get<std::string>() : "";
  options.inMemoryPrefs = !d.contains("data_dir");
  if (d.contains("data_dir")) options.dataDir = d["data_dir"].get<std::string>();
  if (d.contains("online")) options.offline = !d["online"].get<bool>();
  if (d.contains("frame_time")) {
    if (!d["frame_time"].is_number() || d["frame_time"].get<double>() <= 0.0) {
      Report(StepOutcome::Fail("scenario " + label, "frame_time must be a positive number"));
      return;
    }
    options.frameTime = d["frame_time"].get<float>();
  }

  LogCapture log;
  GameApp game(options, registry_);
  // Nothing leaves the machine in a scenario: only files, or the answers of a "web" step.
  game.world().GetService<WebClient>().SetNetworkAllowed(false);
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
  ScenarioContext ctx{game, registry_, log, options.frameTime, nullptr};
  const Json& steps = d["steps"];
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Json& step = steps[i];
    const std::string where = "step " + std::to_string(i + 1);
    if (!step.is_object() || step.empty()) {
      Report(StepOutcome::Fail(where,
                               "expected an object such as {\"frames\": 3}, got " + step.dump()));
      continue;
    }
    const StepHandler* handler = nullptr;
    for (const auto& item : step.items()) {
      if (auto it = steps_.find(item.key()); it != steps_.end()) {
        handler = &it->second;
        break;
      }
    }
    if (!handler) {
      Report(StepOutcome::Fail(where, "unknown step " + step.dump()));
      continue;
    }
    StepOutcome outcome;
    try {
      outcome = (*handler)(step, ctx);
    } catch (const std::exception& e) {
      outcome =
          StepOutcome::Fail(where + " " + step.dump(), std::string("malformed step: ") + e.what());
    }
    Report(outcome);
  }
}

void ScenarioRunner::RegisterBuiltInSteps() {
  RegisterStep("frames", [](const Json& s, ScenarioContext& c) {
    if (!s["frames"].is_number_integer() || s["frames"].get<int>() < 0) {
      return StepOutcome::Fail("frames",
                               "expected a whole number of frames, got " + s["frames"].dump());
    }
    c.Frames(s["frames"].get<int>());
    return StepOutcome::Done();
  });
  // {"web": {"<address>": {"file": "<path under content>", "delay_seconds": 1},
  //          "<address>": {"fails": "<error text>"}}}: from here on a GET of exactly one of
  // these addresses gets the file's bytes or fails with the text, after the delay (default: the
  // next frame); any other address fails.
  RegisterStep("web", [](const Json& s, ScenarioContext& c) {
    const Json& table = s["web"];
    if (!table.is_object()) return StepOutcome::Fail("web", "expected {address: answer}");
    std::map<std::string, CannedWebAnswer> answers;
    for (const auto& item : table.items()) {
      const Json& a = item.value();
      const std::string what = "web " + item.key();
      if (!a.is_object() || (a.contains("file") == a.contains("fails"))) {
        return StepOutcome::Fail(what, "give either \"file\" or \"fails\", got " + a.dump());
      }
      CannedWebAnswer answer;
      if (a.contains("fails")) {
        answer.fails = a["fails"].get<std::string>();
        if (answer.fails.empty()) return StepOutcome::Fail(what, "\"fails\" needs a text");
      } else {
        std::vector<ContentError> errors;
        auto file = c.game.content().folder().Resolve(a["file"].get<std::string>(), &errors);
        if (!file) return StepOutcome::Fail(what, "\"file\" must lie under the content folder");
        answer.file = *file;
      }
      if (a.contains("delay_seconds")) {
        answer.delaySeconds = a["delay_seconds"].get<double>();
        if (answer.delaySeconds < 0.0) return StepOutcome::Fail(what, "a negative delay");
      }
      answers.emplace(item.key(), std::move(answer));
    }
    c.world().GetService<WebClient>().UseCannedAnswers(std::move(answers));
    return StepOutcome::Done();
  });
  RegisterStep("seconds", [](const Json& s, ScenarioContext& c) {
    if (!s["seconds"].is_number() || s["seconds"].get<double>() < 0.0) {
      return StepOutcome::Fail("seconds",
                               "expected a number of seconds, got " + s["seconds"].dump());
    }
    c.Frames(static_cast<int>(std::lround(s["seconds"].get<double>() / c.frameTime)));
    return StepOutcome::Done();
  });
  RegisterStep("expect_clock", [](const Json& s, ScenarioContext& c) {
    const double expected = s["expect_clock"].get<double>();
    const double got = c.world().clock().speed();
    return StepOutcome::Check("expect_clock " + s["expect_clock"].dump(),
                              Near(got, expected, 1e-6 * std::max(1e-3, std::fabs(expected))),
                              s["expect_clock"].dump(), Json(got).dump());
  });
  RegisterStep("expect_scene", [](const Json& s, ScenarioContext& c) {
    const std::string expected = s["expect_scene"].get<std::string>();
    const std::string got = c.world().scenes().activeSceneName();
    return StepOutcome::Check("expect_scene " + expected, got == expected, expected, got);
  });
  RegisterStep("set_pref", [](const Json& s, ScenarioContext& c) {
    for (const auto& item : s["set_pref"].items()) {
      std::string error;
      auto value = ReadPrefValue(item.value(), error);
      if (!value) return StepOutcome::Fail("set_pref " + item.key(), error);
      SetPref(c.game.prefs(), item.key(), *value);
    }
    return StepOutcome::Done();
  });
  RegisterStep("expect_pref", [](const Json& s, ScenarioContext& c) {
    // One line per key would need several outcomes; the first mismatch is reported.
    std::vector<std::string> keys;
    for (const auto& item : s["expect_pref"].items()) {
      std::string error;
      auto value = ReadPrefValue(item.value(), error);
      if (!value) return StepOutcome::Fail("expect_pref " + item.key(), error);
      keys.push_back(item.key());
      const PreferenceStore& prefs = c.game.prefs();
      auto kind = prefs.KindOf(item.key());
      bool same = kind && *kind == value->kind;
      if (same && value->kind == PrefKind::Float) {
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
    std::string what = "expect_pref";
    for (const std::string& k : keys) what += " " + k;
    return StepOutcome::Check(what, true, "", "");
  });
  RegisterStep("expect_no_pref", [](const Json& s, ScenarioContext& c) {
    std::vector<std::string> keys;
    if (s["expect_no_pref"].is_string()) {
      keys.push_back(s["expect_no_pref"].get<std::string>());
    } else {
      keys = s["expect_no_pref"].get<std::vector<std::string>>();
    }
    for (const std::string& k : keys) {
      if (c.game.prefs().HasKey(k)) {
        return StepOutcome::Check("expect_no_pref " + k, false, "no key",
                                  Show(ShowPref(c.game.prefs(), k)));
      }
    }
    std::string what = "expect_no_pref";
    for (const std::string& k : keys) what += " " + k;
    return StepOutcome::Check(what, true, "", "");
  });
  RegisterStep("expect_exists", [](const Json& s, ScenarioContext& c) {
    const std::string path = s["expect_exists"].get<std::string>();
    const bool expected = s.contains("is") ? s["is"].get<bool>() : true;
    const bool got = c.Find(path) != nullptr;
    return StepOutcome::Check("expect_exists " + path + " is " + (expected ? "true" : "false"),
                              got == expected, expected ? "true" : "false", got ? "true" : "false");
  });
  RegisterStep("expect_active", [](const Json& s, ScenarioContext& c) {
    const std::string path = s["expect_active"].get<std::string>();
    const bool expected = s.contains("is") ? s["is"].get<bool>() : true;
    const std::string what = "expect_active " + path + " is " + (expected ? "true" : "false");
    SceneObject* o = c.Find(path);
    if (!o) return StepOutcome::Fail(what, "no object at path " + path);
    const bool got = o->activeInHierarchy();
    return StepOutcome::Check(what, got == expected, expected ? "true" : "false",
                              got ? "true" : "false");
  });
  RegisterStep("expect_text", [](const Json& s, ScenarioContext& c) {
    const std::string path = s["expect_text"].get<std::string>();
    const bool contains = s.contains("contains");
    const std::string expected = TextOf(s, contains ? "contains" : "equals");
    const std::string what =
        "expect_text " + path + (contains ? " contains \"" : " equals \"") + expected + "\"";
    SceneObject* o = c.Find(path);
    if (!o) return StepOutcome::Fail(what, "no object at path " + path);
    Component* text = c.registry.FindComponent(*o, "Text");
    if (!text) return StepOutcome::Fail(what, path + " has no Text component");
    auto value = c.registry.GetField(*text, "text");
    const std::string got = value && value->is_string() ? value->get<std::string>() : "";
    const bool ok = contains ? got.find(expected) != std::string::npos : got == expected;
    return StepOutcome::Check(what, ok, "\"" + expected + "\"", "\"" + got + "\"");
  });
  RegisterStep("expect_field", [](const Json& s, ScenarioContext& c) {
    const std::string path = s["expect_field"].get<std::string>();
    const std::string type = TextOf(s, "component");
    const std::string field = TextOf(s, "field");
    std::string what = "expect_field " + path + " " + type + "." + field;
    SceneObject* o = c.Find(path);
    if (!o) return StepOutcome::Fail(what, "no object at path " + path);
    std::optional<Json> got;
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
    if (s.contains("near")) {
      // A number, or a list of numbers (a position, a colour) compared element by element.
      const Json& target = s["near"];
      const double within = s.contains("within") ? s["within"].get<double>() : 1e-4;
      what += " near " + target.dump();
      const std::string expected = target.dump() + " within " + Json(within).dump();
      if (target.is_number()) {
        if (!got->is_number()) return StepOutcome::Check(what, false, expected, got->dump());
        return StepOutcome::Check(what, Near(got->get<double>(), target.get<double>(), within),
                                  expected, got->dump());
      }
      if (!target.is_array()) return StepOutcome::Fail(what, "\"near\" takes a number or a list");
      bool close = got->is_array() && got->size() == target.size();
      for (std::size_t i = 0; close && i < target.size(); ++i) {
        close = (*got)[i].is_number() && target[i].is_number() &&
                Near((*got)[i].get<double>(), target[i].get<double>(), within);
      }
      return StepOutcome::Check(what, close, expected, got->dump());
    }
    if (!s.contains("equals")) return StepOutcome::Fail(what, "give \"equals\" or \"near\"");
    what += " equals " + s["equals"].dump();
    return StepOutcome::Check(what, SameValue(*got, s["equals"]), s["equals"].dump(), got->dump());
  });
  RegisterStep("call", [](const Json& s, ScenarioContext& c) {
    const std::string path = s["call"].get<std::string>();
    const std::string type = TextOf(s, "component");
    const std::string method = TextOf(s, "method");
    const std::string what = "call " + path + " " + type + "." + method;
    SceneObject* o = c.Find(path);
    if (!o) return StepOutcome::Fail(what, "no object at path " + path);
    Component* comp = c.registry.FindComponent(*o, type);
    if (!comp) return StepOutcome::Fail(what, path + " has no " + type + " component");
    std::string error;
    const Json* arg = s.contains("arg") ? &s["arg"] : nullptr;
    if (!c.registry.Call(*comp, method, arg, &error)) return StepOutcome::Fail(what, error);
    return StepOutcome::Done();
  });
  RegisterStep("move", [](const Json& s, ScenarioContext& c) {
    const std::string who = s["move"].get<std::string>();
    const std::string what = "move " + who;
    SceneObject* o = nullptr;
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
    if (to.is_array() && to.size() == 3) {
      o->transform().SetPosition({to[0].get<float>(), to[1].get<float>(), to[2].get<float>()});
    } else if (to.is_string()) {
      SceneObject* target = c.Find(to.get<std::string>());
      if (!target) return StepOutcome::Fail(what, "no object at path " + to.get<std::string>());
      o->transform().SetPosition(target->transform().position());
    } else {
      return StepOutcome::Fail(what, "\"to\" must be a path or [x, y, z], got " + to.dump());
    }
    return StepOutcome::Done();
  });
  // Pointer steps go through the user interface's hit test, so a covered or disabled widget
  // fails the step with the reason.
  auto pointerStep = [](const char* name, bool (UiSystem::*action)(SceneObject&, std::string&)) {
    return [name, action](const Json& s, ScenarioContext& c) {
      const std::string path = s[name].get<std::string>();
      const std::string what = std::string(name) + " " + path;
      SceneObject* o = c.Find(path);
      if (!o) return StepOutcome::Fail(what, "no object at path " + path);
      std::string why;
      if (!(c.world().GetService<UiSystem>().*action)(*o, why)) return StepOutcome::Fail(what, why);
      return StepOutcome::Done();
    };
  };
  RegisterStep("click", pointerStep("click", &UiSystem::ClickOn));
  RegisterStep("press", pointerStep("press", &UiSystem::PressOn));
  RegisterStep("release", pointerStep("release", &UiSystem::ReleaseOn));
  // The simulated ad networks: change how they behave, or put an advert on screen as a client
  // does when it shows one.
  RegisterStep("ads", [](const Json& s, ScenarioContext& c) {
    auto& settings = c.world().GetService<services::AdServices>().settings();
    for (const auto& item : s["ads"].items()) {
      if (!settings.Set(item.key(), item.value())) {
        return StepOutcome::Fail("ads " + item.key(),
                                 "not a setting of the simulation, or the "
                                 "wrong kind of value: " +
                                     item.value().dump());
      }
    }
    return StepOutcome::Done();
  });
  RegisterStep("show_ad", [](const Json& s, ScenarioContext& c) {
    const Json& ad = s["show_ad"];
    services::AdScreen::Request request;
    const std::string format = ad.value("format", "interstitial");
    request.format =
        format == "rewarded" ? services::AdFormat::Rewarded : services::AdFormat::Interstitial;
    request.rewarded = request.format == services::AdFormat::Rewarded;
    const std::string network = ad.value("network", "admob");
    request.network = network == "ironsource" ? services::AdNetwork::IronSource
                      : network == "unityads" ? services::AdNetwork::UnityAds
                                              : services::AdNetwork::AdMob;
    request.unitId = ad.value("unit", "scenario");
    request.closeAfterSeconds = ad.value("seconds", 5.0);
    request.closeButtonAfterSeconds = ad.value("close_button_after", 0.0);
    request.userWatchesToEnd = ad.value("watch_to_end", true);
    auto& screen = c.world().GetService<services::AdServices>().screen();
    if (!screen.Open(request, [](bool watched) {
          Log::Info(watched ? "Scenario advert watched to the end"
                            : "Scenario advert closed early");
        })) {
      return StepOutcome::Fail("show_ad", "another advert is already on screen");
    }
    return StepOutcome::Done();
  });
  // The ad steps go through a network's own client, as the game does: its load, its show.
  RegisterStep("ad_request", [](const Json& s, ScenarioContext& c) {
    const Json& a = s["ad_request"];
    std::string error;
    auto target = ReadAdTarget(a, nullptr, error);
    if (!target) return StepOutcome::Fail("ad_request", error);
    const std::string what = "ad_request " + target->what;
    services::AdOrder order;
    order.network = target->network;
    order.format = target->format;
    order.unitId = TextOf(a, "unit");
    if (a.contains("size")) {
      const Json& size = a["size"];
      if (size.is_string()) {
        order.size = size.get<std::string>();
      } else if (size.is_array() && size.size() == 2 && size[0].is_number_integer() &&
                 size[1].is_number_integer()) {
        order.customSize = services::AdSize{size[0].get<int>(), size[1].get<int>()};
      } else {
        return StepOutcome::Fail(what,
                                 "size must be a name or [width, height], got " + size.dump());
      }
    }
    if (a.contains("position")) {
      auto position = ReadAdPosition(a["position"], error);
      if (!position) return StepOutcome::Fail(what, error);
      order.position = *position;
    }
    if (!c.ads().Request(order, error)) return StepOutcome::Fail(what, error);
    return StepOutcome::Done();
  });
  RegisterStep("ad_show", [](const Json& s, ScenarioContext& c) {
    std::string error;
    auto target = ReadAdTarget(s["ad_show"], nullptr, error);
    if (!target) return StepOutcome::Fail("ad_show", error);
    if (!c.ads().Show(target->network, target->format, error)) {
      return StepOutcome::Fail("ad_show " + target->what, error);
    }
    return StepOutcome::Done();
  });
  RegisterStep("ad_hide", [](const Json& s, ScenarioContext& c) {
    std::string error;
    auto target = ReadAdTarget(s["ad_hide"], "banner", error);
    if (!target) return StepOutcome::Fail("ad_hide", error);
    if (target->format != services::AdFormat::Banner) {
      return StepOutcome::Fail("ad_hide " + target->what, "only banners are hidden");
    }
    if (!c.ads().Hide(target->network, error)) {
      return StepOutcome::Fail("ad_hide " + target->what, error);
    }
    return StepOutcome::Done();
  });
  RegisterStep("ad_move", [](const Json& s, ScenarioContext& c) {
    const Json& a = s["ad_move"];
    std::string error;
    auto target = ReadAdTarget(a, "banner", error);
    if (!target) return StepOutcome::Fail("ad_move", error);
    const std::string what = "ad_move " + target->what;
    if (target->format != services::AdFormat::Banner) {
      return StepOutcome::Fail(what, "only banners are moved");
    }
    if (!a.contains("position")) return StepOutcome::Fail(what, "give the \"position\"");
    auto position = ReadAdPosition(a["position"], error);
    if (!position) return StepOutcome::Fail(what, error);
    if (!c.ads().Move(target->network, *position, error)) return StepOutcome::Fail(what, error);
    return StepOutcome::Done();
  });
  RegisterStep("ad_destroy", [](const Json& s, ScenarioContext& c) {
    std::string error;
    auto target = ReadAdTarget(s["ad_destroy"], nullptr, error);
    if (!target) return StepOutcome::Fail("ad_destroy", error);
    if (!c.ads().Destroy(target->network, target->format, error)) {
      return StepOutcome::Fail("ad_destroy " + target->what, error);
    }
    return StepOutcome::Done();
  });
  RegisterStep("expect_ad_ready", [](const Json& s, ScenarioContext& c) {
    std::string error;
    auto target = ReadAdTarget(s["expect_ad_ready"], nullptr, error);
    if (!target) return StepOutcome::Fail("expect_ad_ready", error);
    const bool expected = s.contains("is") ? s["is"].get<bool>() : true;
    const bool got = c.ads().IsReady(target->network, target->format);
    return StepOutcome::Check(
        "expect_ad_ready " + target->what + " is " + (expected ? "true" : "false"), got == expected,
        expected ? "true" : "false", got ? "true" : "false");
  });
  RegisterStep("key", [](const Json& s, ScenarioContext& c) {
    // A tap: down in the next frame, up in the one after; the step runs no frames itself.
    const std::string key = s["key"].get<std::string>();
    c.world().GetService<Input>().InjectKeyTap(key);
    return StepOutcome::Done();
  });
  RegisterStep("look_at", [](const Json& s, ScenarioContext& c) {
    // Turns an object (a camera, a gun) to face another object, or a point, plus an offset.
    const std::string who = s["look_at"].get<std::string>();
    const std::string what = "look_at " + who;
    SceneObject* o = c.Find(who);
    if (!o) return StepOutcome::Fail(what, "no object at path " + who);
    glm::vec3 target(0.0f);
    const Json& to = s.contains("to") ? s["to"] : Json();
    if (to.is_array() && to.size() == 3) {
      target = {to[0].get<float>(), to[1].get<float>(), to[2].get<float>()};
    } else if (to.is_string()) {
      SceneObject* t = c.Find(to.get<std::string>());
      if (!t) return StepOutcome::Fail(what, "no object at path " + to.get<std::string>());
      target = t->transform().position();
    } else {
      return StepOutcome::Fail(what, "give \"to\": a path or [x, y, z]");
    }
    if (s.contains("offset")) {
      const Json& off = s["offset"];
      target += glm::vec3(off[0].get<float>(), off[1].get<float>(), off[2].get<float>());
    }
    o->transform().LookAt(target);
    return StepOutcome::Done();
  });
  auto logStep = [](bool present) {
    return [present](const Json& s, ScenarioContext& c) {
      const std::string key = present ? "expect_log" : "expect_no_log";
      const std::string text = s[key].get<std::string>();
      std::size_t count = c.log.CountContaining(text);
      // "error" and "warning" also mean any line of that level.
      if (text == "error") count += c.log.Count(LogLevel::Error);
      if (text == "warning") count += c.log.Count(LogLevel::Warning);
      const bool ok = present ? count > 0 : count == 0;
      return StepOutcome::Check(key + " \"" + text + "\"", ok,
                                present ? "a log line with it" : "no log line with it",
                                std::to_string(count) + (count == 1 ? " line" : " lines"));
    };
  };
  RegisterStep("expect_log", logStep(true));
  RegisterStep("expect_no_log", logStep(false));
  RegisterStep("expect_opened_link", [](const Json& s, ScenarioContext& c) {
    const std::string prefix = s["expect_opened_link"].get<std::string>();
    std::string got = "none";
    bool ok = false;
    if (auto* rec = dynamic_cast<RecordingLinkHandler*>(&c.world().app().linkHandler())) {
      auto links = rec->opened();
      if (!links.empty()) got.clear();
      for (const std::string& l : links) {
        ok = ok || l.rfind(prefix, 0) == 0;
        got += (got.empty() ? "" : ", ") + l;
      }
    }
    return StepOutcome::Check("expect_opened_link " + prefix, ok, "a link starting " + prefix, got);
  });
}

}  // namespace lw
