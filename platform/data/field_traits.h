#pragma once

// How designer data in JSON becomes field values and back.
//
// Every C++ type that can be a field has a FieldTraits specialisation. Other libraries add their
// own (pictures, audio clips, templates...) next to the type, without touching this file:
//
//   template <>
//   struct FieldTraits<Picture> {
//     static constexpr FieldKind kind = FieldKind::Asset;
//     static std::string Describe() { return "picture"; }
//     static bool FromJson(Picture& out, const Json& in, const FieldContext& ctx,
//                          std::string& error);
//     static Json ToJson(const Picture& value);
//   };
//
// FromJson may leave `out` half written when it fails: the registry reads into a copy and keeps
// the field as it was. Traits of compound values (lists, records) implement instead
//   static bool Read(T& out, const Json& in, const FieldContext& ctx, const FieldErrors& errors);
// to report every problem with its place; read nested values with ReadValue, which takes either.
//
// An enum's names and a record's fields belong to the C++ type, not to one registry: ToJson has
// only the value to go on. Registering them in any registry makes them known everywhere.

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include "platform/core/color.h"
#include "platform/core/ref.h"
#include "platform/core/scene_object.h"

namespace lw {

using Json = nlohmann::json;

class ComponentRegistry;

enum class FieldKind {
  Bool,
  Int,
  Float,
  Text,
  Vec2,
  Vec3,
  Vec4,
  Colour,
  Enum,
  Reference,
  List,
  Array,
  Record,
  Asset,
  Event,
};
std::string_view ToString(FieldKind kind);

// What a value needs from the scene it is read into. Supplied by the loader; either callback may
// be missing (then references and assets cannot be read, but null references still can).
struct FieldContext {
  // Finds what {"ref": id} names: the object, or with "component": "Type" that component on it.
  // Returns null and sets `error` when there is no such thing.
  std::function<Object*(const Json& ref, std::string& error)> resolveReference;
  // Loads the asset {kind: path} names, e.g. {"picture": "hud/scope.png"} with kind "picture".
  std::function<std::shared_ptr<void>(const Json& asset, std::string_view kind, std::string& error)>
      resolveAsset;
  // The registry event bindings call through later; when null, the one reading the field.
  const ComponentRegistry* registry = nullptr;
};

// One problem in designer data: where inside the field ("objectives[2].index") and why.
struct FieldError {
  std::string path;
  std::string message;
  std::string ToString() const { return path.empty() ? message : path + ": " + message; }
};

// Collects problems, each stamped with the place being read. Member and Element make the place
// for a nested value; the names they are given must outlive the returned object.
class FieldErrors {
 public:
  FieldErrors(std::vector<FieldError>& sink, std::string_view root) : sink_(&sink), name_(root) {}

  FieldErrors Member(std::string_view name) const { return FieldErrors(*this, name, kNoIndex); }
  FieldErrors Element(std::size_t index) const { return FieldErrors(*this, {}, index); }

  void Add(std::string message) const;
  std::string Path() const;

 private:
  static constexpr std::size_t kNoIndex = static_cast<std::size_t>(-1);
  FieldErrors(const FieldErrors& parent, std::string_view name, std::size_t index)
      : sink_(parent.sink_), parent_(&parent), name_(name), index_(index) {}

  std::vector<FieldError>* sink_;
  const FieldErrors* parent_ = nullptr;
  std::string_view name_;
  std::size_t index_ = kNoIndex;
};

// A short description of a JSON value for messages: `string "abc"`, `number 4.5`, `null`.
std::string DescribeJson(const Json& value);
// "expected <what>, got <value>".
std::string Expected(std::string_view what, const Json& got);
// The C++ name of a type, demangled and without the engine's namespace, for types nobody
// registered.
std::string ReadableTypeName(const std::type_info& type);

// One field of a component type or record, as the registry and docs see it.
struct FieldInfo {
  std::string name;
  FieldKind kind = FieldKind::Bool;
  bool readOnly = false;  // run-time state: readable by name, never written from scene data
  std::string (*describe)() = nullptr;
  // `owner` is the Component (for component types) or the record itself.
  std::function<bool(void* owner, const Json&, const FieldContext&, const FieldErrors&)> set;
  std::function<Json(const void* owner)> get;
  // Event fields: invokes the event (a value event with its value type's default), as the widget
  // that owns it would.
  std::function<void(void* owner)> fire;

  // The JSON Schema of the values it takes (see FieldSchema).
  Json (*schema)() = nullptr;

  std::string typeDescription() const { return describe ? describe() : std::string(); }
};

struct RecordInfo {
  std::string name;
  std::type_index type;
  std::vector<FieldInfo> fields;
  const FieldInfo* FindField(std::string_view field) const;
};

struct EnumInfo {
  std::string name;
  std::type_index type;
  std::vector<std::pair<std::string, std::int64_t>> values;
  const std::string* NameOf(std::int64_t value) const;
  const std::int64_t* ValueOf(std::string_view enumerator) const;
};

namespace detail {
// Written at registration only (start-up, main thread); read-only afterwards.
template <class T>
struct NameSlot {
  static inline std::string name;
};
template <class R>
struct RecordSlot {
  static inline std::shared_ptr<const RecordInfo> info;
};
template <class E>
struct EnumSlot {
  static inline std::shared_ptr<const EnumInfo> info;
};
}  // namespace detail

// The registered name of a component, record or enum type, else its C++ name.
template <class T>
std::string RegisteredName() {
  const std::string& name = detail::NameSlot<T>::name;
  return name.empty() ? ReadableTypeName(typeid(T)) : name;
}

template <class T>
struct FieldTraits;

template <class T>
concept HasFieldTraits = requires(const T& value) {
  { FieldTraits<T>::kind } -> std::convertible_to<FieldKind>;
  { FieldTraits<T>::Describe() } -> std::convertible_to<std::string>;
  { FieldTraits<T>::ToJson(value) } -> std::convertible_to<Json>;
};

template <class T>
concept ReportsEveryError = requires(T& out, const Json& in, const FieldContext& ctx,
                                     const FieldErrors& errors) {
  { FieldTraits<T>::Read(out, in, ctx, errors) } -> std::same_as<bool>;
};

// Reads `in` into `out` through its traits; every problem goes to `errors`.
template <class T>
bool ReadValue(T& out, const Json& in, const FieldContext& ctx, const FieldErrors& errors);
template <class T>
Json WriteValue(const T& value) {
  return FieldTraits<T>::ToJson(value);
}

// The JSON Schema (draft 2020-12) of the values a field of type T takes, for designers' editors.
// Traits may give their own `static Json Schema()`; else it follows from the kind and the
// description. Shapes shared by many fields are named, and the schema dump defines them:
// "#/$defs/enum.<Name>", "#/$defs/record.<Name>", "#/$defs/reference", "#/$defs/colour" and
// "#/$defs/event".
template <class T>
Json FieldSchema();
namespace detail {
Json SchemaOfKind(FieldKind kind, const std::string& description);
}

// For asset traits: checks that `in` is {kind: "path"} and asks the loader for the asset. Returns
// null with `error` set when it cannot; a null `in` is the trait's to handle before calling.
std::shared_ptr<void> ResolveAsset(const Json& in, std::string_view kind, const FieldContext& ctx,
                                   std::string& error);

// ---------------------------------------------------------------------------------------------
// Plain values

template <>
struct FieldTraits<bool> {
  static constexpr FieldKind kind = FieldKind::Bool;
  static std::string Describe() { return "bool"; }
  static bool FromJson(bool& out, const Json& in, const FieldContext&, std::string& error);
  static Json ToJson(bool value) { return value; }
};

namespace detail {
// Whole numbers within [min, max]; a float without a fraction (4.0) counts as one.
bool ReadInteger(const Json& in, std::int64_t min, std::uint64_t max, std::string_view what,
                 std::int64_t& asSigned, std::uint64_t& asUnsigned, std::string& error);
template <class I>
std::string IntegerName() {
  if constexpr (std::is_same_v<I, int>) {
    return "int";
  } else {
    return (std::is_signed_v<I> ? "int" : "uint") + std::to_string(sizeof(I) * 8);
  }
}
}  // namespace detail

template <class I>
concept IntegerField = std::integral<I> && !std::is_same_v<I, bool> && !std::is_same_v<I, char> &&
                       !std::is_same_v<I, wchar_t> && !std::is_same_v<I, char8_t> &&
                       !std::is_same_v<I, char16_t> && !std::is_same_v<I, char32_t>;

template <IntegerField I>
struct FieldTraits<I> {
  static constexpr FieldKind kind = FieldKind::Int;
  static std::string Describe() { return detail::IntegerName<I>(); }
  static bool FromJson(I& out, const Json& in, const FieldContext&, std::string& error) {
    std::int64_t s = 0;
    std::uint64_t u = 0;
    if (!detail::ReadInteger(in, static_cast<std::int64_t>(std::numeric_limits<I>::min()),
                             static_cast<std::uint64_t>(std::numeric_limits<I>::max()), Describe(),
                             s, u, error)) {
      return false;
    }
    out = std::is_signed_v<I> ? static_cast<I>(s) : static_cast<I>(u);
    return true;
  }
  static Json ToJson(I value) { return value; }
  static Json Schema() {
    return {{"type", "integer"},
            {"minimum", std::numeric_limits<I>::min()},
            {"maximum", std::numeric_limits<I>::max()}};
  }
};

namespace detail {
bool ReadFloat(const Json& in, double limit, double& out, std::string& error);
}

template <std::floating_point F>
struct FieldTraits<F> {
  static constexpr FieldKind kind = FieldKind::Float;
  static std::string Describe() { return "float"; }
  static bool FromJson(F& out, const Json& in, const FieldContext&, std::string& error) {
    double value = 0.0;
    if (!detail::ReadFloat(in, static_cast<double>(std::numeric_limits<F>::max()), value, error)) {
      return false;
    }
    out = static_cast<F>(value);
    return true;
  }
  static Json ToJson(F value) { return value; }
};

template <>
struct FieldTraits<std::string> {
  static constexpr FieldKind kind = FieldKind::Text;
  static std::string Describe() { return "text"; }
  static bool FromJson(std::string& out, const Json& in, const FieldContext&, std::string& error);
  static Json ToJson(const std::string& value) { return value; }
};

namespace detail {
bool ReadFloats(const Json& in, std::string_view what, std::size_t count, float* out,
                std::string& error);
}

template <glm::length_t N, glm::qualifier Q>
struct FieldTraits<glm::vec<N, float, Q>> {
  static_assert(N >= 2 && N <= 4, "vector fields have 2, 3 or 4 components");
  static constexpr FieldKind kind =
      N == 2 ? FieldKind::Vec2 : (N == 3 ? FieldKind::Vec3 : FieldKind::Vec4);
  static std::string Describe() { return "vec" + std::to_string(N); }
  static bool FromJson(glm::vec<N, float, Q>& out, const Json& in, const FieldContext&,
                       std::string& error) {
    float values[N];
    if (!detail::ReadFloats(in, Describe(), N, values, error)) return false;
    for (glm::length_t i = 0; i < N; ++i) out[i] = values[i];
    return true;
  }
  static Json ToJson(const glm::vec<N, float, Q>& value) {
    Json out = Json::array();
    for (glm::length_t i = 0; i < N; ++i) out.push_back(value[i]);
    return out;
  }
};

// [r, g, b, a], [r, g, b] (opaque), "#RRGGBB" or "#RRGGBBAA".
template <>
struct FieldTraits<Color> {
  static constexpr FieldKind kind = FieldKind::Colour;
  static std::string Describe() { return "colour"; }
  static bool FromJson(Color& out, const Json& in, const FieldContext&, std::string& error);
  static Json ToJson(const Color& value);
};

// ---------------------------------------------------------------------------------------------
// Enums, by enumerator name

namespace detail {
bool ReadEnum(const EnumInfo* info, std::string_view what, const Json& in, std::int64_t& out,
              std::string& error);
Json WriteEnum(const EnumInfo* info, std::int64_t value);
}  // namespace detail

template <class E>
requires std::is_enum_v<E>
struct FieldTraits<E> {
  static constexpr FieldKind kind = FieldKind::Enum;
  static std::string Describe() { return RegisteredName<E>(); }
  static bool FromJson(E& out, const Json& in, const FieldContext&, std::string& error) {
    std::int64_t value = 0;
    if (!detail::ReadEnum(detail::EnumSlot<E>::info.get(), Describe(), in, value, error)) {
      return false;
    }
    out = static_cast<E>(value);
    return true;
  }
  static Json ToJson(E value) {
    return detail::WriteEnum(detail::EnumSlot<E>::info.get(), static_cast<std::int64_t>(value));
  }
};

// ---------------------------------------------------------------------------------------------
// References: {"ref": id}, {"ref": id, "component": "Type"} or null

namespace detail {
// Checks the shape and asks the loader; null with `error` set when it cannot.
Object* ResolveReference(const Json& in, const FieldContext& ctx, std::string_view what,
                         std::string& error);
std::string ReferenceId(const Json& in);
Json WriteReference(const SceneObject& object, std::string_view component);
}  // namespace detail

template <class T>
requires std::is_base_of_v<Object, T>
struct FieldTraits<Ref<T>> {
  static constexpr FieldKind kind = FieldKind::Reference;
  static std::string Describe() { return "reference to " + RegisteredName<T>(); }

  static bool FromJson(Ref<T>& out, const Json& in, const FieldContext& ctx, std::string& error) {
    if (in.is_null()) {
      out = nullptr;
      return true;
    }
    Object* found = detail::ResolveReference(in, ctx, Describe(), error);
    if (!found) return false;
    T* target = Narrow(found, in, error);
    if (!target) return false;
    out = target;
    return true;
  }

  static Json ToJson(const Ref<T>& value) {
    T* target = value.get();
    if (!target) return nullptr;
    if constexpr (std::is_base_of_v<SceneObject, T>) {
      return detail::WriteReference(*target, {});
    } else if constexpr (std::is_base_of_v<Component, T>) {
      return detail::WriteReference(
          target->gameObject(), std::is_same_v<T, Component> ? std::string() : RegisteredName<T>());
    } else {
      if (auto* object = dynamic_cast<SceneObject*>(target)) {
        return detail::WriteReference(*object, {});
      }
      if (auto* component = dynamic_cast<Component*>(target)) {
        return detail::WriteReference(component->gameObject(), {});
      }
      return nullptr;
    }
  }

 private:
  // The loader hands back an object, or a component when "component" was given.
  static T* Narrow(Object* found, const Json& in, std::string& error) {
    auto* object = dynamic_cast<SceneObject*>(found);
    auto* component = dynamic_cast<Component*>(found);
    if constexpr (std::is_base_of_v<SceneObject, T>) {
      if (!object && component) object = &component->gameObject();
      if (auto* t = dynamic_cast<T*>(object)) return t;
    } else if constexpr (std::is_base_of_v<Component, T>) {
      if (object) {
        if (T* t = object->GetComponent<T>()) return t;
        error = "object \"" + detail::ReferenceId(in) + "\" has no " + RegisteredName<T>();
        return nullptr;
      }
      if (auto* t = dynamic_cast<T*>(component)) return t;
    } else {
      if (auto* t = dynamic_cast<T*>(found)) return t;
    }
    error = "\"" + detail::ReferenceId(in) + "\" is not a " + RegisteredName<T>();
    return nullptr;
  }
};

// ---------------------------------------------------------------------------------------------
// Lists, fixed arrays and records

template <class E>
struct FieldTraits<std::vector<E>> {
  static constexpr FieldKind kind = FieldKind::List;
  static std::string Describe() { return "list of " + FieldTraits<E>::Describe(); }
  // New elements start from E{}; the list changes only when every element reads.
  static bool Read(std::vector<E>& out, const Json& in, const FieldContext& ctx,
                   const FieldErrors& errors) {
    if (!in.is_array()) {
      errors.Add(Expected(Describe(), in));
      return false;
    }
    std::vector<E> items;
    items.reserve(in.size());
    bool ok = true;
    for (std::size_t i = 0; i < in.size(); ++i) {
      E item{};
      ok = ReadValue(item, in[i], ctx, errors.Element(i)) && ok;
      items.push_back(std::move(item));
    }
    if (ok) out = std::move(items);
    return ok;
  }
  static Json ToJson(const std::vector<E>& value) {
    Json out = Json::array();
    for (const E& item : value) out.push_back(WriteValue<E>(item));
    return out;
  }
  static Json Schema() { return {{"type", "array"}, {"items", FieldSchema<E>()}}; }
};

template <class E, std::size_t N>
struct FieldTraits<std::array<E, N>> {
  static constexpr FieldKind kind = FieldKind::Array;
  static std::string Describe() {
    return "array of " + std::to_string(N) + " " + FieldTraits<E>::Describe();
  }
  static bool Read(std::array<E, N>& out, const Json& in, const FieldContext& ctx,
                   const FieldErrors& errors) {
    if (!in.is_array()) {
      errors.Add(Expected(Describe(), in));
      return false;
    }
    if (in.size() != N) {
      errors.Add("expected " + std::to_string(N) + " elements, got " + std::to_string(in.size()));
      return false;
    }
    bool ok = true;
    for (std::size_t i = 0; i < N; ++i) ok = ReadValue(out[i], in[i], ctx, errors.Element(i)) && ok;
    return ok;
  }
  static Json ToJson(const std::array<E, N>& value) {
    Json out = Json::array();
    for (const E& item : value) out.push_back(WriteValue<E>(item));
    return out;
  }
  static Json Schema() {
    return {{"type", "array"}, {"items", FieldSchema<E>()}, {"minItems", N}, {"maxItems", N}};
  }
};

namespace detail {
bool ReadRecord(const RecordInfo* info, std::string_view what, void* record, const Json& in,
                const FieldContext& ctx, const FieldErrors& errors);
Json WriteRecord(const RecordInfo* info, const void* record);
}  // namespace detail

// Any other plain struct is a record: registered with RegisterRecord, read from a JSON object.
// Members missing from the JSON keep their values; unknown ones are errors.
template <class R>
concept RecordType = std::is_class_v<R> && !std::is_base_of_v<Object, R> &&
                     std::is_default_constructible_v<R> && std::is_copy_assignable_v<R>;

template <RecordType R>
struct FieldTraits<R> {
  static constexpr FieldKind kind = FieldKind::Record;
  static std::string Describe() { return RegisteredName<R>(); }
  static bool Read(R& out, const Json& in, const FieldContext& ctx, const FieldErrors& errors) {
    return detail::ReadRecord(detail::RecordSlot<R>::info.get(), Describe(), &out, in, ctx, errors);
  }
  static Json ToJson(const R& value) {
    return detail::WriteRecord(detail::RecordSlot<R>::info.get(), &value);
  }
};

template <class T>
Json FieldSchema() {
  if constexpr (requires {
                  { FieldTraits<T>::Schema() } -> std::convertible_to<Json>;
                }) {
    return FieldTraits<T>::Schema();
  } else {
    return detail::SchemaOfKind(FieldTraits<T>::kind, FieldTraits<T>::Describe());
  }
}

template <class T>
bool ReadValue(T& out, const Json& in, const FieldContext& ctx, const FieldErrors& errors) {
  if constexpr (ReportsEveryError<T>) {
    return FieldTraits<T>::Read(out, in, ctx, errors);
  } else {
    std::string error;
    if (FieldTraits<T>::FromJson(out, in, ctx, error)) return true;
    errors.Add(error.empty() ? Expected(FieldTraits<T>::Describe(), in) : std::move(error));
    return false;
  }
}

}  // namespace lw
