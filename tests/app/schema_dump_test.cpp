/*
 * Checks the JSON Schema that SceneSchema builds from the component registry. Shipped content must
 * pass it, a table of deliberate mistakes must fail at the right place, and its lists must agree
 * with the registry's types, fields and enums; a last test sends it through RunSchemaDump to a
 * file and to a stream. The schema is built once for the suite and then shared. Each document gets
 * a fresh SchemaValidator, which walks schema and document side by side and gathers one line of
 * text for each error, headed by the place of the value. An empty list means that the document
 * fits.
 */
#include "app/schema_dump.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "app/registration.h"
#include "platform/data/registry.h"
#include "tests/support/temp_dir.h"

namespace lw {
namespace {

using nlohmann::json;

// A validator for the part of JSON Schema the dump uses, and nothing more: a keyword it does not
// know is reported, so the dump cannot quietly grow past what this test checks.
class SchemaValidator {
 public:
  // Only a reference is kept, so the schema must outlive the validator. The pointers cached in
  // resolved_ lead into it as well.
  explicit SchemaValidator(const json& root) : root_(root) {}

  // The errors start afresh for each document. The resolved references stay, because they depend
  // on the schema alone.
  std::vector<std::string> Validate(const json& doc) {
    errors_.clear();
    Check(root_, doc, Path{});
    return errors_;
  }

 private:
  // Where a value is, spelt out only when something is wrong there.
  struct Path {
    // The parent is a Path in the stack frame of a calling Check. That is sound only while paths
    // are handed down the recursion and never stored. A temporary such as `at / name` lives until
    // the whole nested call has returned.
    const Path* parent = nullptr;
    std::string_view member;
    std::size_t index = 0;
    bool isIndex = false;

    Path operator/(std::string_view name) const { return {this, name, 0, false}; }
    Path operator/(std::size_t i) const { return {this, {}, i, true}; }
    // The recursion reaches the root first, so the parts come out in reading order: "objects",
    // then 0, then "nmae" give "/objects/0/nmae". The root itself gives an empty text, which Fail
    // prints as "/".
    std::string Text() const {
      if (!parent) return "";
      return parent->Text() + "/" + (isIndex ? std::to_string(index) : std::string(member));
    }
  };

  // Applies each keyword of `schema` to `value` and tells whether this call added any error. It
  // compares counts because errors_ may already hold the errors of values checked earlier. A
  // keyword meant for another kind of value is passed over: "required" says nothing about a
  // string, so only "type", "enum" or "const" refuses a value for being the wrong kind.
  bool Check(const json& schema, const json& value, const Path& at) {
    const std::size_t before = errors_.size();
    for (const auto& [key, rule] : schema.items()) {
      // These do not judge the value by themselves. "then" is applied from the "if" branch, and
      // the entries of "$defs" are reached through "$ref".
      if (key == "$schema" || key == "title" || key == "description" || key == "$defs" ||
          key == "then") {
        continue;
      } else if (key == "$ref") {
        // The target is checked at the same place in the document, and the loop then goes on, so
        // keywords beside "$ref" count too.
        Check(Resolve(rule.get_ref<const std::string&>()), value, at);
      } else if (key == "type") {
        if (!HasType(value, rule.get_ref<const std::string&>()))
          Fail(at, [&] {
            return std::string("expected " + rule.get<std::string>() + ", got " + value.dump());
          });
      } else if (key == "enum") {
        if (std::find(rule.begin(), rule.end(), value) == rule.end())
          Fail(at, [&] { return std::string(value.dump() + " is not one of the names"); });
      } else if (key == "const") {
        if (value != rule) Fail(at, [&] { return std::string("expected " + rule.dump()); });
      } else if (key == "properties") {
        // A member that is absent is no error here; "required" is the keyword that reports it.
        if (!value.is_object()) continue;
        for (const auto& [name, sub] : rule.items()) {
          if (value.contains(name)) Check(sub, value[name], at / name);
        }
      } else if (key == "additionalProperties") {
        if (!value.is_object()) continue;
        // This rule depends on its neighbour: members named under "properties" in the same schema
        // are exempt, and without that keyword every member counts as additional. The rule is then
        // either a boolean, where false refuses the member, or a schema that the member must fit.
        const auto known = schema.find("properties");
        for (const auto& [name, sub] : value.items()) {
          if (known != schema.end() && known->contains(name)) continue;
          if (rule.is_boolean()) {
            if (!rule.get<bool>()) Fail(at / name, [&] { return std::string("unknown member"); });
          } else {
            Check(rule, sub, at / name);
          }
        }
      } else if (key == "required") {
        if (!value.is_object()) continue;
        for (const json& name : rule) {
          if (!value.contains(name.get<std::string>()))
            Fail(at, [&] { return std::string("missing " + name.dump()); });
        }
      } else if (key == "items") {
        if (!value.is_array()) continue;
        for (std::size_t i = 0; i < value.size(); ++i) Check(rule, value[i], at / i);
      } else if (key == "minItems" || key == "maxItems") {
        if (!value.is_array()) continue;
        // A size equal to the bound passes both ways: with "minItems" 3, an array of two fails and
        // one of three fits.
        const bool low = key == "minItems" && value.size() < rule.get<std::size_t>();
        const bool high = key == "maxItems" && value.size() > rule.get<std::size_t>();
        if (low || high) Fail(at, [&] { return std::string(key + " " + rule.dump()); });
      } else if (key == "minimum" || key == "maximum") {
        if (!value.is_number()) continue;
        // Both sides are compared as doubles, and the limit itself is allowed.
        const double v = value.get<double>();
        const double limit = rule.get<double>();
        if ((key == "minimum" && v < limit) || (key == "maximum" && v > limit))
          Fail(at, [&] { return std::string(key + " " + rule.dump()); });
      } else if (key == "pattern") {
        // The search accepts a match anywhere in the text, so a pattern that must cover the whole
        // string needs its own ^ and $.
        if (value.is_string() &&
            !std::regex_search(value.get<std::string>(), std::regex(rule.get<std::string>())))
          Fail(at, [&] { return std::string("does not match " + rule.get<std::string>()); });
      } else if (key == "anyOf") {
        bool any = false;
        // Passes stands to the left of ||, so each option is tried even after one has fitted. What
        // the options found wrong is dropped, and one error speaks for them all.
        for (const json& option : rule) any = Passes(option, value) || any;
        if (!any)
          Fail(at, [&] { return std::string("fits none of the choices: " + value.dump()); });
      } else if (key == "allOf") {
        for (const json& part : rule) Check(part, value, at);
      } else if (key == "if") {
        // A value that fails the condition has done nothing wrong; it is merely not held to
        // "then".
        if (Passes(rule, value) && schema.contains("then")) Check(schema["then"], value, at);
      } else {
        Fail(at, [&] { return std::string("the validator does not know the keyword " + key); });
      }
    }
    return errors_.size() == before;
  }

  // Tries a schema without leaving a trace: errors found during the trial are counted for the
  // answer and then cut off again. trying_ is a counter and not a flag because an option may hold
  // an "anyOf" or "if" of its own, and the end of that inner trial must not end the outer one.
  bool Passes(const json& schema, const json& value) {
    // Only whether it fits matters here: no message is spelt out.
    const std::size_t before = errors_.size();
    ++trying_;
    const bool ok = Check(schema, value, Path{});
    --trying_;
    errors_.resize(before);
    return ok;
  }

  // "number" takes whole numbers too, while a bool is no number in this library. For "integer",
  // 2.5 is refused because cutting off its fraction gives 2. A type name not listed here fits no
  // value, so it surfaces as an error.
  static bool HasType(const json& value, const std::string& type) {
    if (type == "object") return value.is_object();
    if (type == "array") return value.is_array();
    if (type == "string") return value.is_string();
    if (type == "boolean") return value.is_boolean();
    if (type == "null") return value.is_null();
    if (type == "number") return value.is_number();
    // A number without a fraction is an integer, 4.0 included.
    if (type == "integer")
      return value.is_number_integer() ||
             (value.is_number_float() && value.get<double>() == std::trunc(value.get<double>()));
    return false;
  }

  // Looks each reference up once and remembers the answer, a failure included, so a broken
  // reference is reported again wherever it is used. In that case the caller gets an empty schema,
  // which has no keywords and so adds no further errors. References must point into this same
  // schema, as the leading character is cut off unread.
  const json& Resolve(const std::string& ref) {
    static const json kNothing = json::object();
    auto [it, added] = resolved_.try_emplace(ref, nullptr);
    if (added) {
      const json::json_pointer pointer(ref.substr(1));  // "#/$defs/x" -> "/$defs/x"
      if (root_.contains(pointer)) it->second = &root_.at(pointer);
    }
    if (!it->second) {
      errors_.push_back(ref + ": the reference goes nowhere");
      return kNothing;
    }
    return *it->second;
  }

  // `why` makes the message, only when one is wanted.
  template <class Why>
  void Fail(const Path& at, const Why& why) {
    // Check judges by the number of errors, so a trial must still add one, though its text stays
    // empty.
    if (trying_ > 0) {
      errors_.emplace_back();
      return;
    }
    const std::string where = at.Text();
    errors_.push_back((where.empty() ? "/" : where) + ": " + why());
  }

  const json& root_;
  // Null marks a reference that was looked up and not found.
  std::map<std::string, const json*> resolved_;
  std::vector<std::string> errors_;
  // How many Passes calls are under way, one inside another.
  int trying_ = 0;
};

class SceneSchemaTest : public ::testing::Test {
 protected:
  // Runs once, before the suite's first test. The global registry is shared by the whole program,
  // so BoxCollider is looked up as a sign that registration has been done and must not be
  // repeated.
  static void SetUpTestSuite() {
    // Other tests of this program may have registered them already.
    if (!ComponentRegistry::Global().Find("BoxCollider"))
      RegisterAllComponents(ComponentRegistry::Global());
    registry_ = &ComponentRegistry::Global();
    schema_ = new json(SceneSchema(*registry_));
  }
  // Only the schema is owned here. The registry is borrowed from the program and outlives the
  // suite.
  static void TearDownTestSuite() {
    delete schema_;
    schema_ = nullptr;
  }

  static std::vector<std::string> Validate(const json& doc) {
    return SchemaValidator(*schema_).Validate(doc);
  }

  static inline const ComponentRegistry* registry_ = nullptr;
  static inline json* schema_ = nullptr;
};

// An empty list gives an empty text, so comparing with "" both tests for no errors and prints all
// of them when there are some.
std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// Every scene and template the game ships fits the schema a designer's editor would use.
TEST_F(SceneSchemaTest, EveryShippedSceneAndTemplateFits) {
  const std::filesystem::path content = LW_SOURCE_CONTENT_DIR;
  std::size_t files = 0;
  for (const char* folder : {"scenes", "templates", "resources"}) {
    // A missing folder makes the iterator throw, which fails the test and does not pass for an
    // empty folder.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(content / folder)) {
      if (entry.path().extension() != ".json") continue;
      std::ifstream in(entry.path());
      const json doc = json::parse(in);
      EXPECT_EQ(Joined(Validate(doc)), "") << entry.path();
      ++files;
    }
  }
  // Without this, folders that held hardly any files would pass with almost nothing checked.
  EXPECT_GT(files, 10u);
}

// Mistakes the loader refuses are refused by the schema too, at the place they were made.
TEST_F(SceneSchemaTest, RefusesWhatTheLoaderRefuses) {
  // Wraps one component in the smallest scene that can hold it, so that its place is
  // /objects/0/components/0.
  auto scene = [](json component) {
    return json{{"objects", {{{"id", "a"}, {"components", {component}}}}}};
  };
  struct Case {
    const char* what;
    json doc;
    const char* where;
  };
  // The braces decide the shape: a list made up only of pairs that start with a string becomes an
  // object, and other lists become arrays. So {1, 2} is an array, and {{{"nmae", "x"}}} is an
  // array holding one object.
  const Case cases[] = {
      {"an unknown top-level key", {{"objects", json::array()}, {"objcts", 1}}, "/objcts"},
      {"an unknown object key", {{"objects", {{{"nmae", "x"}}}}}, "/objects/0/nmae"},
      {"a position of two numbers", {{"objects", {{{"position", {1, 2}}}}}}, "/objects/0/position"},
      {"an unknown component type", scene({{"type", "BoxColider"}}),
       "/objects/0/components/0/type"},
      {"a misspelt field", scene({{"type", "BoxCollider"}, {"fields", {{"sizee", {1, 1, 1}}}}}),
       "/objects/0/components/0/fields/sizee"},
      {"text for a vector", scene({{"type", "BoxCollider"}, {"fields", {{"size", "big"}}}}),
       "/objects/0/components/0/fields/size"},
      {"a bool for a number",
       scene({{"type", "myGameManager"}, {"fields", {{"totalCameras", true}}}}),
       "/objects/0/components/0/fields/totalCameras"},
      {"a fraction for a whole number",
       scene({{"type", "myGameManager"}, {"fields", {{"totalCameras", 2.5}}}}),
       "/objects/0/components/0/fields/totalCameras"},
      {"a reference without its id",
       scene({{"type", "myGameManager"}, {"fields", {{"uIController", {{"id", "ui"}}}}}}),
       "/objects/0/components/0/fields/uIController"},
      {"a record with an unknown member",
       scene({{"type", "myGameManager"},
              {"fields", {{"objectives", {{{"description", "x"}, {"indx", 1}}}}}}}),
       "/objects/0/components/0/fields/objectives/0/indx"},
      {"a call without its method",
       scene({{"type", "Button"}, {"fields", {{"onClick", {{{"target", "a"}}}}}}}),
       "/objects/0/components/0/fields/onClick/0"},
      {"a colour that is not one", scene({{"type", "Image"}, {"fields", {{"color", "#12345"}}}}),
       "/objects/0/components/0/fields/color"},
      {"an override of a type that does not exist",
       {{"objects",
         {{{"template", "templates/soldier.json"}, {"override", {{"Nope", json::object()}}}}}}},
       "/objects/0/override/Nope"},
      {"an override with a field of the wrong type",
       {{"objects",
         {{{"template", "templates/soldier.json"},
           {"override", {{"MyAISaver", {{"aiKey", 3}}}}}}}}},
       "/objects/0/override/MyAISaver/aiKey"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto errors = Validate(c.doc);
    ASSERT_FALSE(errors.empty());
    // Only the place is looked for, anywhere in the text. The wording may change, and other errors
    // may stand beside the expected one.
    EXPECT_NE(Joined(errors).find(c.where), std::string::npos) << Joined(errors);
  }
}

// Every component type a scene can create is in the schema with every designer field, and each
// enum lists its names, so an editor offers exactly what the loader takes.
TEST_F(SceneSchemaTest, ListsEveryComponentFieldAndEnumerator) {
  const json& defs = (*schema_)["$defs"];
  const json& names = defs["component"]["properties"]["type"]["enum"];
  for (const TypeInfo* type : registry_->types()) {
    SCOPED_TRACE(type->name);
    const bool listed = std::find(names.begin(), names.end(), type->name) != names.end();
    // Checks both directions: a type with a factory must be listed, and one without, which a scene
    // cannot create, must not be.
    EXPECT_EQ(listed, type->factory != nullptr);
    if (!type->factory) continue;
    const json& fields = defs["fields." + type->name]["properties"];
    for (const FieldInfo& field : type->fields) {
      // Equality again works both ways, so a read-only field that slipped into the schema fails
      // just like a missing designer field.
      EXPECT_EQ(fields.contains(field.name), !field.readOnly) << field.name;
      if (field.kind != FieldKind::Enum || field.readOnly) continue;
      const std::string enumName = field.typeDescription();
      const EnumInfo* info = registry_->FindEnum(enumName);
      ASSERT_NE(info, nullptr) << enumName;
      // Arrays compare element by element, so the names must also come in the registry's order.
      json expected = json::array();
      for (const auto& [enumerator, value] : info->values) expected.push_back(enumerator);
      EXPECT_EQ(defs["enum." + enumName]["enum"], expected);
    }
  }
}

// The same two streams serve all three calls, so what an earlier call printed is still there for
// the later checks.
TEST_F(SceneSchemaTest, WritesTheFileWholeOrSaysWhyNot) {
  test::ScratchDir dir("lw-schema-test");
  std::ostringstream out;
  std::ostringstream err;
  const auto file = dir.path() / "scene.schema.json";
  ASSERT_EQ(RunSchemaDump(*registry_, file, out, err), 0) << err.str();
  std::ifstream in(file);
  EXPECT_EQ(json::parse(in), *schema_);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "scene.schema.json.partial"));

  // The parent folder does not exist. The call must fail with a reason and must not create the
  // folder on the way.
  EXPECT_NE(RunSchemaDump(*registry_, dir.path() / "missing" / "scene.schema.json", out, err), 0);
  EXPECT_NE(err.str().find("cannot write the schema"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "missing"));

  // An empty path sends the schema to `out`. Parsing fails on any extra text, so this also shows
  // that the earlier calls wrote nothing else there.
  ASSERT_EQ(RunSchemaDump(*registry_, {}, out, err), 0);
  EXPECT_EQ(json::parse(out.str()), *schema_);
}

}  // namespace
}  // namespace lw
