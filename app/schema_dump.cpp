/*
 * Builds a JSON Schema for scene and template files out of the registered component types, and
 * writes it to a stream or a file. SceneSchema first defines the settable fields of each type that
 * has a factory, then adds the fixed shapes, and last follows "$ref" strings to add the enums and
 * records those definitions name. All definitions sit in one "$defs" object, so the key prefixes
 * "fields.", "enum." and "record." keep a type's name from colliding with shared keys such as
 * "object". RunSchemaDump turns the result into text and an exit status.
 */
#include "app/schema_dump.h"

#include <fstream>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "platform/data/registry.h"

namespace lw {
namespace {

constexpr std::string_view kDefsPrefix = "#/$defs/";

// A $defs key as a JSON pointer token: "~" and "/" are escaped.
std::string PointerTo(const std::string& key) {
  std::string token;
  for (char c : key) {
    if (c == '~') {
      token += "~0";
    } else if (c == '/') {
      token += "~1";
    } else {
      token += c;
    }
  }
  return std::string(kDefsPrefix) + token;
}

// Undoes PointerTo. The caller must have checked that ref starts with kDefsPrefix, since the
// prefix is cut off unchecked. Escapes are decoded in one pass: "~01" gives "~1", where replacing
// "~1" after "~0" would wrongly give "/".
std::string DefKeyOf(std::string_view ref) {
  ref.remove_prefix(kDefsPrefix.size());
  std::string key;
  for (std::size_t i = 0; i < ref.size(); ++i) {
    if (ref[i] == '~' && i + 1 < ref.size()) {
      key += ref[i + 1] == '1' ? '/' : '~';
      ++i;
    } else {
      key += ref[i];
    }
  }
  return key;
}

// Every "#/$defs/..." a schema names, anywhere inside it.
void CollectRefs(const Json& schema, std::set<std::string>& refs) {
  if (schema.is_object()) {
    for (const auto& [key, value] : schema.items()) {
      // A property that is merely called "$ref" has a schema object as its value, not a string, so
      // it is searched like any other key.
      if (key == "$ref" && value.is_string() && value.get<std::string>().starts_with(kDefsPrefix)) {
        refs.insert(DefKeyOf(value.get<std::string>()));
      } else {
        CollectRefs(value, refs);
      }
    }
  } else if (schema.is_array()) {
    for (const Json& item : schema) CollectRefs(item, refs);
  }
}

// The schema of one field, with its description from the traits ("list of reference to Door").
Json FieldValueSchema(const FieldInfo& field) {
  // Without a schema function the field gets an empty schema, which accepts any value.
  Json schema = field.schema ? field.schema() : Json::object();
  const std::string description = field.typeDescription();
  // A description the schema already carries wins over the one from the traits.
  if (schema.is_object() && !schema.contains("description") && !description.empty())
    schema["description"] = description;
  return schema;
}

// The fields a scene may set: designer fields only, read-only ones are refused by the loader.
Json FieldsObject(const std::vector<FieldInfo>& fields, bool component) {
  Json properties = Json::object();
  // "enabled" is the component's enabled flag, settable among the fields too.
  if (component) properties["enabled"] = {{"type", "boolean"}};
  for (const FieldInfo& field : fields) {
    if (field.readOnly || !field.set) continue;
    properties[field.name] = FieldValueSchema(field);
  }
  // Refusing other keys makes a misspelt field name an error; a component with no settable fields
  // still accepts "enabled".
  return {{"type", "object"}, {"properties", properties}, {"additionalProperties", false}};
}

Json Vec3() {
  return {{"type", "array"}, {"items", {{"type", "number"}}}, {"minItems", 3}, {"maxItems", 3}};
}

Json Text() {
  return {{"type", "string"}};
}

// The shapes every scene uses: objects, references, colours, event calls.
void AddSharedDefs(Json& defs, const Json& componentNames) {
  // "children" refers back to this same definition, so objects nest to any depth. No key is
  // required.
  defs["object"] = {
      {"type", "object"},
      {"description", "a scene object with its components and children"},
      {"properties",
       {{"id", Text()},
        {"name", Text()},
        {"tag", Text()},
        {"active", {{"type", "boolean"}}},
        {"position", Vec3()},
        {"rotation", Vec3()},
        {"scale", Vec3()},
        {"components", {{"type", "array"}, {"items", {{"$ref", "#/$defs/component"}}}}},
        {"children", {{"type", "array"}, {"items", {{"$ref", "#/$defs/object"}}}}},
        {"template",
         {{"type", "string"}, {"description", "a template file, e.g. templates/x.json"}}},
        {"override", {{"$ref", "#/$defs/override"}}}}},
      {"additionalProperties", false}};
  // "fields" is only a plain object here; the "allOf" cases narrow it by type. It must still be
  // listed, because "additionalProperties" looks only at the properties beside it and not at those
  // inside "allOf".
  defs["component"] = {{"type", "object"},
                       {"properties",
                        {{"type", {{"enum", componentNames}}},
                         {"enabled", {{"type", "boolean"}}},
                         {"fields", {{"type", "object"}}}}},
                       {"required", Json::array({"type"})},
                       {"additionalProperties", false},
                       {"allOf", Json::array()}};
  defs["reference"] = {
      {"description", "{\"ref\": id} or {\"ref\": id, \"component\": \"Type\"}, or null"},
      {"anyOf", Json::array({{{"type", "null"}},
                             {{"type", "object"},
                              {"properties", {{"ref", Text()}, {"component", Text()}}},
                              {"required", Json::array({"ref"})},
                              {"additionalProperties", false}}})}};
  // The pattern is anchored at both ends: "#FF8800" matches, while "#F80" and seven digits do not.
  defs["colour"] = {
      {"description", "[r, g, b, a] or [r, g, b] from 0 to 1, or \"#RRGGBB\" / \"#RRGGBBAA\""},
      {"anyOf",
       Json::array(
           {{{"type", "array"}, {"items", {{"type", "number"}}}, {"minItems", 3}, {"maxItems", 4}},
            {{"type", "string"}, {"pattern", "^#([0-9A-Fa-f]{6}|[0-9A-Fa-f]{8})$"}}})}};
  // "arg" has an empty schema, so a call may pass any JSON value.
  defs["event"] = {
      {"description", "calls made when the event fires"},
      {"type", "array"},
      {"items",
       {{"type", "object"},
        {"properties",
         {{"target", Text()}, {"component", Text()}, {"method", Text()}, {"arg", Json::object()}}},
        {"required", Json::array({"target", "method"})},
        {"additionalProperties", false}}}};
}

}  // namespace

Json SceneSchema(const ComponentRegistry& registry) {
  Json defs = Json::object();
  Json names = Json::array();
  Json overrides = Json::object();
  Json cases = Json::array();
  for (const TypeInfo* type : registry.types()) {
    if (!type->factory) continue;  // abstract: no scene can create one
    names.push_back(type->name);
    const std::string key = "fields." + type->name;
    defs[key] = FieldsObject(type->fields, true);
    overrides[type->name] = {{"$ref", PointerTo(key)}};
    // One case per type: when "type" is this name, "fields" must match this type's definition. The
    // "if" needs its "required", because a component without "type" would otherwise satisfy every
    // condition and be held to every type's fields at once.
    cases.push_back({{"if",
                      {{"properties", {{"type", {{"const", type->name}}}}},
                       {"required", Json::array({"type"})}}},
                     {"then", {{"properties", {{"fields", {{"$ref", PointerTo(key)}}}}}}}});
  }
  AddSharedDefs(defs, names);
  // Has to follow AddSharedDefs, which assigns the whole "component" entry with an empty "allOf".
  defs["component"]["allOf"] = std::move(cases);
  defs["override"] = {
      {"description", "with \"template\": field values for the template root's components"},
      {"type", "object"},
      {"properties", std::move(overrides)},
      {"additionalProperties", false}};

  // Enums and records the fields name, and the ones their own fields name in turn.
  std::set<std::string> wanted;
  // Runs once the component fields and shared shapes are in place, so their references are all
  // seen. Keys such as "object" are collected too and dropped below as already defined.
  CollectRefs(defs, wanted);
  std::set<std::string> done;
  while (!wanted.empty()) {
    const std::string key = *wanted.begin();
    wanted.erase(wanted.begin());
    // Each key is handled once, so records that name themselves or each other do not loop forever.
    if (!done.insert(key).second || defs.contains(key)) continue;
    if (key.starts_with("enum.")) {
      Json values = Json::array();
      // The 5 is the length of "enum.", as the 7 below is that of "record.": "enum.Side" looks up
      // "Side".
      if (const EnumInfo* info = registry.FindEnum(key.substr(5))) {
        for (const auto& [enumerator, value] : info->values) values.push_back(enumerator);
      }
      defs[key] = {{"enum", values}};
    } else if (key.starts_with("record.")) {
      if (const RecordInfo* info = registry.FindRecord(key.substr(7))) {
        defs[key] = FieldsObject(info->fields, false);
        std::set<std::string> more;
        // Only the new record is searched; whatever it names joins the queue, so a chain of nested
        // records is followed to its end.
        CollectRefs(defs[key], more);
        wanted.insert(more.begin(), more.end());
      } else {
        defs[key] = {{"type", "object"}};  // not registered: the loader refuses it anyway
      }
    }
  }

  return {
      {"$schema", "https://json-schema.org/draft/2020-12/schema"},
      {"title", "Longwatch scene or template"},
      {"description", "content/scenes/*.json and content/templates/*.json"},
      {"type", "object"},
      {"properties", {{"objects", {{"type", "array"}, {"items", {{"$ref", "#/$defs/object"}}}}}}},
      {"required", Json::array({"objects"})},
      {"additionalProperties", false},
      {"$defs", std::move(defs)}};
}

int RunSchemaDump(const ComponentRegistry& registry, const std::filesystem::path& file,
                  std::ostream& out, std::ostream& err) {
  // The text is complete before any output is opened, so an exception while building it leaves an
  // existing file untouched.
  const std::string text = SceneSchema(registry).dump(2) + "\n";
  if (file.empty()) {
    out << text;
    out.flush();
    // Flushing first lets a failed write show in the stream's state, and so in the exit status.
    return out ? 0 : 1;
  }
  // Written beside the file and renamed over it once whole.
  std::filesystem::path partial = file;
  // Appends to the name without a separator: "scene.json" becomes "scene.json.partial" in the same
  // directory.
  partial += ".partial";
  {
    std::ofstream stream(partial, std::ios::binary | std::ios::trunc);
    stream << text;
    // Closing writes out what is still buffered, so the check after it catches late write errors
    // as well as a failed open.
    stream.close();
    if (!stream) {
      std::error_code ec;
      std::filesystem::remove(partial, ec);
      err << "longwatch: cannot write the schema to " << file.string() << "\n";
      return 1;
    }
  }
  std::error_code ec;
  std::filesystem::rename(partial, file, ec);
  if (ec) {
    // The message is copied first because the remove below reuses ec and would overwrite the
    // reason.
    const std::string why = ec.message();
    std::filesystem::remove(partial, ec);
    err << "longwatch: cannot write the schema to " << file.string() << ": " << why << "\n";
    return 1;
  }
  return 0;
}

}  // namespace lw
