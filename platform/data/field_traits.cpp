/*
 * Turns designer JSON into field values and back, doing the work that does not depend on the
 * field's type so that the templates in the header stay thin. Single values come in through a
 * FromJson, which returns false and fills one error string; records come in through ReadRecord,
 * which hands each member to its FieldInfo's set function and collects every problem with its path
 * in FieldErrors. Enum and record functions get the registered description as a pointer, null when
 * the type was not registered. References and assets are only checked for shape here, and the
 * callbacks in FieldContext find them.
 */
#include "platform/data/field_traits.h"

#include <cxxabi.h>

#include <cmath>
#include <cstdlib>
#include <optional>

#include "platform/data/suggest.h"

namespace lw {

std::string_view ToString(FieldKind kind) {
  switch (kind) {
    case FieldKind::Bool:
      return "bool";
    case FieldKind::Int:
      return "int";
    case FieldKind::Float:
      return "float";
    case FieldKind::Text:
      return "text";
    case FieldKind::Vec2:
      return "vec2";
    case FieldKind::Vec3:
      return "vec3";
    case FieldKind::Vec4:
      return "vec4";
    case FieldKind::Colour:
      return "colour";
    case FieldKind::Enum:
      return "enum";
    case FieldKind::Reference:
      return "reference";
    case FieldKind::List:
      return "list";
    case FieldKind::Array:
      return "array";
    case FieldKind::Record:
      return "record";
    case FieldKind::Asset:
      return "asset";
    case FieldKind::Event:
      return "event";
  }
  // Reached only by a value outside the enum. With no default case above, compilers can warn when
  // a new kind is left out.
  return "unknown";
}

namespace detail {
// FieldSchema falls back to this when the traits have no Schema() of their own. `description` is
// the traits' Describe() text: it completes the "$defs" name for enums and records and is the
// property key for assets, so it must match the name the definitions are stored under.
Json SchemaOfKind(FieldKind kind, const std::string& description) {
  // Equal minimum and maximum fix the length, matching the exact size check in ReadFloats.
  auto numbers = [](int count) {
    return Json{{"type", "array"},
                {"items", {{"type", "number"}}},
                {"minItems", count},
                {"maxItems", count}};
  };
  switch (kind) {
    case FieldKind::Bool:
      return {{"type", "boolean"}};
    case FieldKind::Int:
      return {{"type", "integer"}};
    case FieldKind::Float:
      return {{"type", "number"}};
    case FieldKind::Text:
      return {{"type", "string"}};
    case FieldKind::Vec2:
      return numbers(2);
    case FieldKind::Vec3:
      return numbers(3);
    case FieldKind::Vec4:
      return numbers(4);
    case FieldKind::Colour:
      return {{"$ref", "#/$defs/colour"}};
    case FieldKind::Enum:
      return {{"$ref", "#/$defs/enum." + description}};
    case FieldKind::Reference:
      return {{"$ref", "#/$defs/reference"}};
    case FieldKind::Record:
      return {{"$ref", "#/$defs/record." + description}};
    case FieldKind::Asset:
      // {"picture": "ui/scope.png"}, or null for none.
      return {{"anyOf", Json::array({{{"type", "null"}},
                                     {{"type", "object"},
                                      {"properties", {{description, {{"type", "string"}}}}},
                                      {"required", Json::array({description})},
                                      {"additionalProperties", false}}})}};
    case FieldKind::Event:
      return {{"$ref", "#/$defs/event"}};
    case FieldKind::List:
    // Says nothing of the elements, since only a kind and a text are known here. The vector and
    // array traits give a fuller Schema() themselves, so FieldSchema does not come here for them.
    case FieldKind::Array:
      return {{"type", "array"}};
  }
  return Json::object();
}
}  // namespace detail

// The path is put together only now, when there is a problem, so making nested places while
// reading costs no string work.
void FieldErrors::Add(std::string message) const {
  sink_->push_back({Path(), std::move(message)});
}

// Walks up to the root first and then appends its own part, so the parents must still be alive.
// Root "objectives", Element(2) and Member("index") give "objectives", then "objectives[2]", then
// "objectives[2].index".
std::string FieldErrors::Path() const {
  std::string path = parent_ ? parent_->Path() : std::string();
  if (index_ != kNoIndex) {
    path += "[" + std::to_string(index_) + "]";
  } else if (!name_.empty()) {
    if (!path.empty()) path += '.';
    path += name_;
  }
  return path;
}

std::string DescribeJson(const Json& value) {
  constexpr std::size_t kLongest = 40;
  std::string text = value.dump();
  // Keeps 37 characters and adds three dots, so a shortened value is exactly 40 long.
  if (text.size() > kLongest) text = text.substr(0, kLongest - 3) + "...";
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return "bool " + text;
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      return "number " + text;
    case Json::value_t::string:
      return "string " + text;
    case Json::value_t::array:
      return "array " + text;
    case Json::value_t::object:
      return "object " + text;
    default:
      return text;
  }
}

std::string Expected(std::string_view what, const Json& got) {
  return "expected " + std::string(what) + ", got " + DescribeJson(got);
}

std::string ReadableTypeName(const std::type_info& type) {
  int status = 0;
  // Returns a buffer from malloc that the caller owns, or null on failure. The name is copied out
  // before it is freed, and freeing null does nothing.
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : type.name();
  std::free(demangled);
  // Designers know "SceneObject", not "lw::SceneObject".
  for (std::string_view noise : {"(anonymous namespace)::", "lw::"}) {
    // Searches on from the place of the erasure, where the following text has moved up:
    // "lw::Ref<lw::SceneObject>" becomes "Ref<lw::SceneObject>", then "Ref<SceneObject>".
    for (auto at = name.find(noise); at != std::string::npos; at = name.find(noise, at)) {
      name.erase(at, noise.size());
    }
  }
  return name;
}

const FieldInfo* RecordInfo::FindField(std::string_view field) const {
  for (const FieldInfo& f : fields) {
    if (f.name == field) return &f;
  }
  return nullptr;
}

// The first match wins, so of two enumerators with the same value the one listed first is written.
// The pointer refers into `values` and is good only while that list is unchanged.
const std::string* EnumInfo::NameOf(std::int64_t value) const {
  for (const auto& [enumerator, v] : values) {
    if (v == value) return &enumerator;
  }
  return nullptr;
}

const std::int64_t* EnumInfo::ValueOf(std::string_view enumerator) const {
  for (const auto& [n, v] : values) {
    if (n == enumerator) return &v;
  }
  return nullptr;
}

std::shared_ptr<void> ResolveAsset(const Json& in, std::string_view kind, const FieldContext& ctx,
                                   std::string& error) {
  const std::string key(kind);
  // The order matters: operator[] on a const Json must not be used with a missing key, so
  // contains() comes first. Exactly one key is allowed, as in the schema for assets.
  if (!in.is_object() || in.size() != 1 || !in.contains(key) || !in[key].is_string()) {
    error = Expected(key + " ({\"" + key + "\": path})", in);
    return nullptr;
  }
  if (!ctx.resolveAsset) {
    error = "assets need a loader";
    return nullptr;
  }
  std::shared_ptr<void> asset = ctx.resolveAsset(in, kind, error);
  // A loader that gives its own reason keeps it; this general message only fills in for an empty
  // one.
  if (!asset && error.empty())
    error = "cannot load " + key + " \"" + in[key].get<std::string>() + "\"";
  return asset;
}

bool FieldTraits<bool>::FromJson(bool& out, const Json& in, const FieldContext&,
                                 std::string& error) {
  if (!in.is_boolean()) {
    error = Expected("bool", in);
    return false;
  }
  out = in.get<bool>();
  return true;
}

bool FieldTraits<std::string>::FromJson(std::string& out, const Json& in, const FieldContext&,
                                        std::string& error) {
  if (!in.is_string()) {
    error = Expected("text", in);
    return false;
  }
  out = in.get<std::string>();
  return true;
}

namespace detail {

bool ReadInteger(const Json& in, std::int64_t min, std::uint64_t max, std::string_view what,
                 std::int64_t& asSigned, std::uint64_t& asUnsigned, std::string& error) {
  auto outOfRange = [&] {
    error = "value " + in.dump() + " is out of range for " + std::string(what);
    return false;
  };
  // Must come before the is_number_integer() test, which is true for unsigned numbers as well.
  // Read as signed, a value above 2^63 - 1 would turn negative.
  if (in.is_number_unsigned()) {
    const auto value = in.get<std::uint64_t>();
    if (value > max) return outOfRange();
    asUnsigned = value;
    // May wrap for values past 2^63 - 1, but those pass the check only for unsigned 64-bit fields,
    // and the integer traits take asUnsigned for unsigned types.
    asSigned = static_cast<std::int64_t>(value);
    return true;
  }
  if (in.is_number_integer()) {
    const auto value = in.get<std::int64_t>();
    if (value < min) return outOfRange();
    asSigned = value;
    asUnsigned = static_cast<std::uint64_t>(value);
    return true;
  }
  if (in.is_number_float()) {
    const double value = in.get<double>();
    // Infinity equals its own truncation, so it needs the separate test. 4.0 goes on, while 4.5
    // fails with "expected int, got number 4.5".
    if (!std::isfinite(value) || std::trunc(value) != value) {
      error = Expected(what, in);
      return false;
    }
    // 2^63: doubles at or past it do not fit any 64-bit integer the checks below can hold.
    constexpr double kTwo63 = 9223372036854775808.0;
    if (value >= 0.0) {
      // The largest uint64 rounds up to 2^64 as a double, so comparing with max alone would let
      // 2^64 through to a cast that is undefined. The first test stops it.
      if (value >= 2.0 * kTwo63 || value > static_cast<double>(max)) return outOfRange();
      asUnsigned = static_cast<std::uint64_t>(value);
      // Repeated on the exact integer because max may have been rounded: for int64 it becomes 2^63
      // as a double, so the value 2^63 passes the test above and is caught here.
      if (asUnsigned > max) return outOfRange();
      asSigned = static_cast<std::int64_t>(asUnsigned);
    } else {
      if (value < -kTwo63 || value < static_cast<double>(min)) return outOfRange();
      asSigned = static_cast<std::int64_t>(value);
      if (asSigned < min) return outOfRange();
      asUnsigned = static_cast<std::uint64_t>(asSigned);
    }
    return true;
  }
  error = Expected(what, in);
  return false;
}

bool ReadFloat(const Json& in, double limit, double& out, std::string& error) {
  if (!in.is_number()) {
    error = Expected("float", in);
    return false;
  }
  const double value = in.get<double>();
  // Checked while still a double, because callers narrow the result afterwards and converting a
  // value too large for the target type is undefined. For a float field 1e39 is refused here.
  if (!std::isfinite(value) || std::fabs(value) > limit) {
    error = "value " + in.dump() + " is out of range for float";
    return false;
  }
  out = value;
  return true;
}

bool ReadFloats(const Json& in, std::string_view what, std::size_t count, float* out,
                std::string& error) {
  // Indexed by component count, so `count` must be 2, 3 or 4; the first two entries only fill the
  // places below that.
  static constexpr const char* kForms[] = {"", "", "[x, y]", "[x, y, z]", "[x, y, z, w]"};
  auto fail = [&] {
    error = Expected(std::string(what) + " (" + kForms[count] + ")", in);
    return false;
  };
  if (!in.is_array() || in.size() != count) return fail();
  for (std::size_t i = 0; i < count; ++i) {
    double value = 0.0;
    std::string ignored;
    // The message for the single number is dropped: fail() shows the whole expected form and the
    // whole array instead. Components before the bad one have already been written to `out`.
    if (!ReadFloat(in[i], std::numeric_limits<float>::max(), value, ignored)) return fail();
    out[i] = static_cast<float>(value);
  }
  return true;
}

namespace {
// Takes the two digits of one colour channel in either case and scales them to 0..1: "80" is 8 *
// 16 + 0 = 128, giving about 0.502. Any other character gives nothing.
std::optional<float> HexByte(std::string_view text) {
  int value = 0;
  for (char c : text) {
    value *= 16;
    if (c >= '0' && c <= '9') {
      value += c - '0';
    } else if (c >= 'a' && c <= 'f') {
      value += c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      value += c - 'A' + 10;
    } else {
      return std::nullopt;
    }
  }
  return static_cast<float>(value) / 255.0f;
}
}  // namespace

bool ReadEnum(const EnumInfo* info, std::string_view what, const Json& in, std::int64_t& out,
              std::string& error) {
  if (!info) {
    error = std::string(what) + " is not a registered enum";
    return false;
  }
  if (!in.is_string()) {
    error = Expected(std::string(what) + " (a name)", in);
    return false;
  }
  const auto& name = in.get_ref<const std::string&>();
  // Points into `info`, so no copy is made; null means the name is unknown, and the error then
  // lists every valid one.
  if (const std::int64_t* value = info->ValueOf(name)) {
    out = *value;
    return true;
  }
  error = "unknown " + std::string(what) + " \"" + name + "\"; valid names:";
  for (std::size_t i = 0; i < info->values.size(); ++i) {
    error += (i == 0 ? " " : ", ") + info->values[i].first;
  }
  return false;
}

Json WriteEnum(const EnumInfo* info, std::int64_t value) {
  if (info) {
    if (const std::string* name = info->NameOf(value)) return *name;
  }
  return value;  // not a named value: keep the number so nothing is lost
}

std::string ReferenceId(const Json& in) {
  if (in.is_object() && in.contains("ref") && in["ref"].is_string()) {
    return in["ref"].get<std::string>();
  }
  return in.dump();
}

Object* ResolveReference(const Json& in, const FieldContext& ctx, std::string_view what,
                         std::string& error) {
  // Checked in two steps: "ref" must be there as text, then any other key must be "component" with
  // text. A misspelt key such as "componet" is thus reported rather than ignored.
  bool wellFormed = in.is_object() && in.contains("ref") && in["ref"].is_string();
  if (wellFormed) {
    for (const auto& item : in.items()) {
      if (item.key() == "ref") continue;
      if (item.key() != "component" || !item.value().is_string()) wellFormed = false;
    }
  }
  if (!wellFormed) {
    error = Expected(std::string(what) + " ({\"ref\": id} or null)", in);
    return nullptr;
  }
  if (!ctx.resolveReference) {
    error = "references need a scene";
    return nullptr;
  }
  Object* found = ctx.resolveReference(in, error);
  if (!found && error.empty()) error = "nothing is called \"" + ReferenceId(in) + "\"";
  return found;
}

Json WriteReference(const SceneObject& object, std::string_view component) {
  Json out = {{"ref", object.name()}};
  // Left out when empty, so a reference to the object itself is written as {"ref": name} alone.
  if (!component.empty()) out["component"] = component;
  return out;
}

// Goes on after a bad member so that one pass reports them all. Members read before or after a
// failure stay written in `record`, so a caller that needs all or nothing must read into a copy.
bool ReadRecord(const RecordInfo* info, std::string_view what, void* record, const Json& in,
                const FieldContext& ctx, const FieldErrors& errors) {
  if (!info) {
    errors.Add(std::string(what) + " is not a registered record");
    return false;
  }
  if (!in.is_object()) {
    errors.Add(Expected(what, in));
    return false;
  }
  bool ok = true;
  for (const auto& item : in.items()) {
    // Driven by the JSON's keys, not by the field list: a member the JSON leaves out is never
    // touched and keeps its value.
    const FieldInfo* field = info->FindField(item.key());
    if (!field) {
      std::vector<std::string_view> names;
      for (const FieldInfo& f : info->fields) names.push_back(f.name);
      std::string message = "unknown member \"" + item.key() + "\" of " + info->name +
                            DidYouMean(item.key(), names) + "; members:";
      for (std::size_t i = 0; i < info->fields.size(); ++i) {
        message += (i == 0 ? " " : ", ") + info->fields[i].name;
      }
      errors.Add(std::move(message));
      ok = false;
    } else if (field->readOnly || !field->set) {
      errors.Member(field->name).Add("is read-only");
      ok = false;
    } else {
      // The call stands before `&& ok` on purpose: the other way round, the first failure would
      // stop later members from being read and their problems from being reported.
      ok = field->set(record, item.value(), ctx, errors.Member(field->name)) && ok;
    }
  }
  return ok;
}

Json WriteRecord(const RecordInfo* info, const void* record) {
  Json out = Json::object();
  // An unregistered record is written as an empty object, as there is no field list to go by.
  if (!info) return out;
  for (const FieldInfo& field : info->fields) out[field.name] = field.get(record);
  return out;
}

}  // namespace detail

bool FieldTraits<Color>::FromJson(Color& out, const Json& in, const FieldContext&,
                                  std::string& error) {
  // Replaces whatever ReadFloats put in `error`, so every bad colour gets the same message naming
  // the accepted forms.
  auto fail = [&] {
    error = Expected("colour ([r, g, b, a], [r, g, b] or \"#RRGGBB\")", in);
    return false;
  };
  if (in.is_string()) {
    const auto& text = in.get_ref<const std::string&>();
    // Seven characters are "#RRGGBB", nine add the alpha pair. Both leave an even number of digits
    // for the loop below.
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return fail();
    const std::string_view hex = std::string_view(text).substr(1);
    // Alpha starts at 1, so a colour given without it is opaque: "#FF0000" ends as 1, 0, 0, 1.
    float parts[4] = {0, 0, 0, 1};
    for (std::size_t i = 0; i < hex.size() / 2; ++i) {
      std::optional<float> part = detail::HexByte(hex.substr(i * 2, 2));
      if (!part) return fail();
      parts[i] = *part;
    }
    out = {parts[0], parts[1], parts[2], parts[3]};
    return true;
  }
  if (!in.is_array() || (in.size() != 3 && in.size() != 4)) return fail();
  float parts[4] = {0, 0, 0, 1};
  // The size was checked to be 3 or 4 above, so this fits `parts` and leaves the alpha of 1 in
  // place for three numbers.
  if (!detail::ReadFloats(in, "colour", in.size(), parts, error)) return fail();
  out = {parts[0], parts[1], parts[2], parts[3]};
  return true;
}

// Always writes four numbers, alpha included, a form that FromJson accepts.
Json FieldTraits<Color>::ToJson(const Color& value) {
  return Json::array({value.r, value.g, value.b, value.a});
}

}  // namespace lw
