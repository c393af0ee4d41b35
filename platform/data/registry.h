#pragma once

// The component registry: every component type's name, factory, designer fields and callable
// operations, so that scene data, delayed calls, button bindings and scenario checks can create
// components, write and read their fields and call their operations by name.
//
//   registry.Register<Door>("Door")
//       .Field("speed", &Door::speed)
//       .Field("parts", &Door::parts)
//       .Field("frame", &Door::frame).Required("the door does not move")
//       .ReadOnly("timesOpened", &Door::timesOpened)
//       .Op("Open", &Door::Open)
//       .Op("CompleteObjective", &Door::CompleteObjective);
//
// Threads: register everything at start-up on the main thread, before the first lookup. After
// that the registry is only read, and reads may come from any thread.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/scene_object.h"
#include "platform/data/action_event.h"
#include "platform/data/content.h"
#include "platform/data/field_traits.h"

namespace lw {

class World;

struct OperationInfo {
  std::string name;
  bool takesArg = false;
  FieldKind argKind = FieldKind::Bool;  // when takesArg
  std::string (*describeArg)() = nullptr;
  // Called with a present, non-null argument exactly when takesArg; ComponentRegistry::Call checks.
  std::function<bool(Component&, const Json* arg, std::string& error)> call;

  std::string argDescription() const { return describeArg ? describeArg() : std::string(); }

  // Operations whose argument is an object or component of the scene (`Ref<T>` or `T&`): scene
  // bindings and scenario steps name it as {"ref": id} or {"ref": id, "component": "Type"}.
  // `call` refuses them; ComponentRegistry::CallWithReference calls them.
  bool takesReference = false;
  // What `given` (an object, or a component) hands the operation: the first component of the
  // wanted type on an object, the object of a component; null when it does not fit.
  std::function<Object*(Object& given)> narrowReference;
  // Called with what narrowReference returned.
  std::function<void(Component&, Object& arg)> callWithReference;
};

// A designer field the component cannot do its work without (a reference, a clip, a list). The
// loader reports it when a scene leaves it unset, and DesignerCheck::RequireFields logs it when
// the component wakes; the component then skips `skipped` without naming the field again.
struct RequiredField {
  std::string name;
  std::string skipped;  // what the component leaves undone, for the message; may be empty
  std::function<bool(const Component&)> isSet;
};

struct TypeInfo {
  TypeInfo(std::string typeName, std::type_index cppType)
      : name(std::move(typeName)), type(cppType) {}

  std::string name;
  std::type_index type;
  const TypeInfo* base = nullptr;
  // Designer fields in registration order (a base's first), then the read-only ones.
  std::vector<FieldInfo> fields;
  std::vector<OperationInfo> operations;
  std::vector<RequiredField> required;                // a base's first
  std::unique_ptr<Component> (*factory)() = nullptr;  // null for abstract types
  bool (*isInstance)(const Component&) = nullptr;     // this type or one derived from it
  // Components this one works with on the same object (`Requires<T>()`), in declaration order.
  std::vector<std::type_index> requiredSiblings;

  const FieldInfo* FindField(std::string_view field) const;
  const OperationInfo* FindOperation(std::string_view operation) const;
  bool IsInstance(const Component& component) const { return isInstance(component); }
};

namespace detail {

template <class T>
T& OwnerOf(void* owner) {
  if constexpr (std::is_base_of_v<Component, T>) {
    return static_cast<T&>(*static_cast<Component*>(owner));
  } else {
    return *static_cast<T*>(owner);
  }
}
template <class T>
const T& OwnerOf(const void* owner) {
  if constexpr (std::is_base_of_v<Component, T>) {
    return static_cast<const T&>(*static_cast<const Component*>(owner));
  } else {
    return *static_cast<const T*>(owner);
  }
}

template <class M>
FieldInfo MakeFieldInfo(std::string name, bool readOnly) {
  static_assert(HasFieldTraits<M>, "this type has no FieldTraits specialisation");
  FieldInfo info;
  info.name = std::move(name);
  info.kind = FieldTraits<M>::kind;
  info.readOnly = readOnly;
  info.describe = &FieldTraits<M>::Describe;
  info.schema = &FieldSchema<M>;
  return info;
}

template <class M>
struct EventValue {};  // fires an event field with its value type's default
template <class... A>
struct EventValue<BasicEvent<A...>> {
  static void Fire(BasicEvent<A...>& event) { event.Invoke(A{}...); }
};

template <class Owner, class C, class M>
FieldInfo DataField(std::string name, M C::*member, bool readOnly) {
  static_assert(std::is_base_of_v<C, Owner>, "the member belongs to another type");
  FieldInfo info = MakeFieldInfo<std::remove_const_t<M>>(std::move(name), readOnly);
  if constexpr (!std::is_const_v<M>) {
    if (!readOnly) {
      info.set = [member](void* owner, const Json& in, const FieldContext& ctx,
                          const FieldErrors& errors) {
        M& field = OwnerOf<Owner>(owner).*member;
        if constexpr (std::is_base_of_v<Component, Owner>) {
          // A component field changes only when the whole value reads.
          M value = field;
          if (!ReadValue(value, in, ctx, errors)) return false;
          field = std::move(value);
          return true;
        } else {
          return ReadValue(field, in, ctx, errors);  // inside a value already copied
        }
      };
    }
  }
  info.get = [member](const void* owner) { return WriteValue(OwnerOf<Owner>(owner).*member); };
  if constexpr (FieldTraits<std::remove_const_t<M>>::kind == FieldKind::Event &&
                !std::is_const_v<M>) {
    info.fire = [member](void* owner) { EventValue<M>::Fire(OwnerOf<Owner>(owner).*member); };
  }
  return info;
}

// Whether a component's member holds a value: a reference or pointer that is set, a list or text
// that is not empty. Null for members that are always "set" (numbers, flags).
template <class Owner, class C, class M>
std::function<bool(const Component&)> PresenceOf(M C::*member) {
  if constexpr (!std::is_base_of_v<Component, Owner>) {
    return nullptr;
  } else if constexpr (requires(const M& m) { m.empty(); }) {
    return [member](const Component& c) { return !(static_cast<const Owner&>(c).*member).empty(); };
  } else if constexpr (std::is_constructible_v<bool, const M&> && !std::is_arithmetic_v<M> &&
                       !std::is_enum_v<M>) {
    return [member](const Component& c) {
      return static_cast<bool>(static_cast<const Owner&>(c).*member);
    };
  } else {
    return nullptr;
  }
}

template <class Owner, class C, class R>
FieldInfo GetterField(std::string name, R (C::*getter)() const) {
  static_assert(std::is_base_of_v<C, Owner>, "the getter belongs to another type");
  using V = std::remove_cvref_t<R>;
  FieldInfo info = MakeFieldInfo<V>(std::move(name), true);
  info.get = [getter](const void* owner) {
    return WriteValue<V>((OwnerOf<Owner>(owner).*getter)());
  };
  return info;
}

// Adds a field, keeping designer fields ahead of read-only ones; logs and drops duplicates.
void AddField(std::vector<FieldInfo>& fields, std::string_view owner, FieldInfo field,
              bool isComponent);

template <class F>
struct MemberFunction {
  static_assert(sizeof(F) == 0, "an operation is a member function of the component type");
};
template <class R, class C, class... A>
struct MemberFunction<R (C::*)(A...)> {
  using Class = C;
  using Args = std::tuple<A...>;
};
template <class R, class C, class... A>
struct MemberFunction<R (C::*)(A...) const> : MemberFunction<R (C::*)(A...)> {};
template <class R, class C, class... A>
struct MemberFunction<R (C::*)(A...) noexcept> : MemberFunction<R (C::*)(A...)> {};
template <class R, class C, class... A>
struct MemberFunction<R (C::*)(A...) const noexcept> : MemberFunction<R (C::*)(A...)> {};

// The value an operation's argument is read into: a view is read as a string.
template <class A>
using OperationArg = std::conditional_t<std::is_same_v<std::remove_cvref_t<A>, std::string_view>,
                                        std::string, std::remove_cvref_t<A>>;

template <class V>
concept PlainValue = std::is_same_v<V, bool> || IntegerField<V> || std::is_floating_point_v<V> ||
    std::is_same_v<V, std::string> || std::is_enum_v<V>;
// Taken by value, const reference or rvalue reference: the call gets a temporary.
template <class A>
concept PlainArgument = PlainValue<OperationArg<A>> &&
    (!std::is_lvalue_reference_v<A> || std::is_const_v<std::remove_reference_t<A>>);

template <class T>
bool IsInstance(const Component& component) {
  return dynamic_cast<const T*>(&component) != nullptr;
}

// An operation's argument naming an object or component of the scene: `Ref<T>` (by value or
// const reference) or `T&`, T a SceneObject or component type.
template <class A>
struct ReferenceArgumentOf {
  static constexpr bool kIs = false;
};
template <class T>
requires std::is_base_of_v<Object, T>
struct ReferenceArgumentOf<Ref<T>> {
  static constexpr bool kIs = true;
  using Target = T;
};
template <class A>
using ReferenceArgumentTraits =
    std::conditional_t<std::is_lvalue_reference_v<A> &&
                           !std::is_const_v<std::remove_reference_t<A>> &&
                           std::is_base_of_v<Object, std::remove_reference_t<A>>,
                       ReferenceArgumentOf<Ref<std::remove_reference_t<A>>>,
                       ReferenceArgumentOf<std::remove_cvref_t<A>>>;
template <class A>
concept ReferenceArgument = ReferenceArgumentTraits<A>::kIs;

// A component stays itself (when it is a T); an object gives its first T; a component's object
// stands for it when the operation takes an object.
template <class T>
T* NarrowReferenceArgument(Object& given) {
  auto* object = dynamic_cast<SceneObject*>(&given);
  auto* component = dynamic_cast<Component*>(&given);
  if constexpr (std::is_base_of_v<SceneObject, T>) {
    if (!object && component) object = &component->gameObject();
    return dynamic_cast<T*>(object);
  } else if constexpr (std::is_base_of_v<Component, T>) {
    if (component) return dynamic_cast<T*>(component);
    return object ? object->GetComponent<T>() : nullptr;
  } else {
    return dynamic_cast<T*>(&given);
  }
}

}  // namespace detail

// Adds fields to a component type or a record. Returned by the registry's Register calls.
template <class Self, class Owner>
class FieldListBuilder {
 public:
  // A designer field: written from scene data, read by name.
  template <class C, class M>
  Self& Field(std::string name, M C::*member) {
    static_assert(!std::is_const_v<M>, "a const member can only be ReadOnly");
    lastField_ = name;
    lastPresence_ = detail::PresenceOf<Owner>(member);
    return Add(detail::DataField<Owner>(std::move(name), member, false));
  }
  // Run-time state: read by name (scenario checks), refused from scene data.
  template <class C, class M>
  Self& ReadOnly(std::string name, M C::*member) {
    ForgetLastField();
    return Add(detail::DataField<Owner>(std::move(name), member, true));
  }
  template <class C, class R>
  Self& ReadOnly(std::string name, R (C::*getter)() const) {
    ForgetLastField();
    return Add(detail::GetterField<Owner>(std::move(name), getter));
  }

 protected:
  FieldListBuilder(std::vector<FieldInfo>& fields, const std::string& owner)
      : fields_(&fields), owner_(&owner) {}
  void ForgetLastField() {
    lastField_.clear();
    lastPresence_ = nullptr;
  }
  std::vector<FieldInfo>* fields_;
  const std::string* owner_;
  // The designer field added last, for Required.
  std::string lastField_;
  std::function<bool(const Component&)> lastPresence_;

 private:
  Self& Add(FieldInfo field) {
    detail::AddField(*fields_, *owner_, std::move(field), std::is_base_of_v<Component, Owner>);
    return static_cast<Self&>(*this);
  }
};

class ComponentRegistry;

template <class T>
class TypeBuilder : public FieldListBuilder<TypeBuilder<T>, T> {
 public:
  // Takes over the fields and operations the base type has registered so far (so register it
  // whole first), ahead of this type's own.
  template <class B>
  TypeBuilder& Base();

  // Declares a component this one works with on the same object, for tests and tools that
  // build objects from the registry. Nothing adds it by itself.
  template <class R>
  TypeBuilder& Requires() {
    static_assert(std::is_base_of_v<Component, R>, "only components are required");
    if (!scratch_) info_->requiredSiblings.emplace_back(typeid(R));
    return *this;
  }

  // A member function taking nothing or one plain argument (bool, a whole number, float,
  // std::string, std::string_view or a registered enum), or one object or component of the
  // scene (`Ref<T>` or `T&`). What it returns is ignored.
  template <class F>
  TypeBuilder& Op(std::string name, F function);

  // Marks the designer field just added as required; `skipped` says what the component leaves
  // undone without it. Only a field that can be unset (a reference, pointer, list or text) can
  // be required; anything else is logged and ignored.
  TypeBuilder& Required(std::string skipped = {});

 private:
  friend class ComponentRegistry;
  TypeBuilder(ComponentRegistry& registry, TypeInfo& info)
      : FieldListBuilder<TypeBuilder<T>, T>(info.fields, info.name),
        registry_(&registry),
        info_(&info) {}
  // For a refused registration: the calls that follow go nowhere.
  TypeBuilder(ComponentRegistry& registry, std::unique_ptr<TypeInfo> scratch)
      : TypeBuilder(registry, *scratch) {
    scratch_ = std::move(scratch);
  }

  ComponentRegistry* registry_;
  TypeInfo* info_;
  std::unique_ptr<TypeInfo> scratch_;
};

template <class R>
class RecordBuilder : public FieldListBuilder<RecordBuilder<R>, R> {
 private:
  friend class ComponentRegistry;
  explicit RecordBuilder(std::shared_ptr<RecordInfo> info)
      : FieldListBuilder<RecordBuilder<R>, R>(info->fields, info->name), info_(std::move(info)) {}
  std::shared_ptr<RecordInfo> info_;
};

class ComponentRegistry {
 public:
  ComponentRegistry() = default;
  ComponentRegistry(const ComponentRegistry&) = delete;
  ComponentRegistry& operator=(const ComponentRegistry&) = delete;

  // The one the game uses. Tests may make their own.
  static ComponentRegistry& Global();

  // Names are unique across component types, records and enums: a second registration of a name
  // (or of a C++ type) is logged and ignored, the first stays.
  template <class T>
  TypeBuilder<T> Register(std::string name);
  template <class R>
  RecordBuilder<R> RegisterRecord(std::string name);
  template <class E>
  void RegisterEnum(std::string name, std::vector<std::pair<std::string, E>> values);

  const TypeInfo* Find(std::string_view name) const;
  const TypeInfo* Find(const std::type_info& type) const;
  // By the component's dynamic type.
  const TypeInfo* Find(const Component& component) const;
  const RecordInfo* FindRecord(std::string_view name) const;
  const EnumInfo* FindEnum(std::string_view name) const;
  // Component types in registration order, for docs.
  std::vector<const TypeInfo*> types() const;
  // The registry `world`'s delayed calls go through (see InstallDispatcher), else Global().
  static const ComponentRegistry& Of(const World& world);
  // The registered name, else the C++ name.
  std::string TypeName(const Component& component) const;

  // Creates a component of the named type and adds it to `object`.
  Component* AddComponent(SceneObject& object, std::string_view typeName,
                          std::string* error = nullptr) const;
  // The first live component on `object` that is of the named type or derives from it.
  Component* FindComponent(const SceneObject& object, std::string_view typeName) const;

  // Writes one field from scene data; "enabled" is the component's enabled flag. On any problem
  // the field keeps its value and every problem is added to `errors`.
  bool SetField(Component& component, std::string_view field, const Json& value,
                const FieldContext& ctx, std::vector<FieldError>& errors) const;
  bool SetField(Component& component, std::string_view field, const Json& value,
                const FieldContext& ctx, std::vector<std::string>& errors) const;
  // Writes every member of a JSON object as a field.
  bool SetFields(Component& component, const Json& fields, const FieldContext& ctx,
                 std::vector<FieldError>& errors) const;
  // Any field, read-only ones included; nothing when the field is unknown.
  std::optional<Json> GetField(const Component& component, std::string_view field) const;

  // The required fields of the component's type (see RequiredField) that it leaves unset, in
  // registration order; none for an unregistered type.
  std::vector<const RequiredField*> MissingRequiredFields(const Component& component) const;
  // Adds one problem per missing required field to `report`, at `where` + "." + the field's
  // name. The loader's dry run uses it; a missing field does not refuse the scene.
  void CheckRequiredFields(const Component& component, const std::string& file,
                           const std::string& where, std::vector<ContentError>& report) const;

  // Calls an operation by name. `arg` may be null (or point at null) for one taking nothing.
  bool Call(Component& component, std::string_view operation, const Json* arg,
            std::string* error = nullptr) const;
  // Calls an operation that takes an object or component (OperationInfo::takesReference) with
  // `arg`, narrowed as the operation needs. A null or unfitting `arg` is refused.
  bool CallWithReference(Component& component, std::string_view operation, Object* arg,
                         std::string* error = nullptr) const;
  // Makes the world's delayed calls (Invoke, InvokeRepeating) go through this registry, which
  // must outlive the world.
  void InstallDispatcher(World& world) const;

 private:
  // The operation `operation` of `component`'s registered type; null with the reason in `problem`
  // when the type is not registered or has no such operation.
  const OperationInfo* FindOperationOf(const Component& component, std::string_view operation,
                                       const TypeInfo*& info, std::string& problem) const;
  template <class T>
  friend class TypeBuilder;

  bool ClaimName(const std::string& name, std::string_view what);
  TypeInfo* AddType(std::string name, std::type_index type, std::unique_ptr<Component> (*factory)(),
                    bool (*isInstance)(const Component&));
  std::shared_ptr<RecordInfo> AddRecord(std::string name, std::type_index type);
  std::shared_ptr<EnumInfo> AddEnum(std::string name, std::type_index type,
                                    std::vector<std::pair<std::string, std::int64_t>> values);
  void Inherit(TypeInfo& derived, std::type_index base);
  void AddOperation(TypeInfo& type, OperationInfo operation);
  void MarkRequired(TypeInfo& type, const std::string& field,
                    std::function<bool(const Component&)> isSet, std::string skipped);

  std::vector<std::unique_ptr<TypeInfo>> types_;
  std::map<std::string, TypeInfo*, std::less<>> typesByName_;
  std::unordered_map<std::type_index, TypeInfo*> typesByType_;
  std::map<std::string, std::shared_ptr<RecordInfo>, std::less<>> records_;
  std::map<std::string, std::shared_ptr<EnumInfo>, std::less<>> enums_;
  std::unordered_map<std::type_index, std::string> namesByType_;  // records and enums
};

// ---------------------------------------------------------------------------------------------

template <class T>
template <class B>
TypeBuilder<T>& TypeBuilder<T>::Base() {
  static_assert(std::is_base_of_v<B, T> && !std::is_same_v<B, T>, "not a base of this type");
  if (!scratch_) registry_->Inherit(*info_, typeid(B));
  this->ForgetLastField();
  return *this;
}

template <class T>
template <class F>
TypeBuilder<T>& TypeBuilder<T>::Op(std::string name, F function) {
  using Signature = detail::MemberFunction<F>;
  using Args = typename Signature::Args;
  static_assert(std::is_base_of_v<typename Signature::Class, T>,
                "the operation belongs to another type");
  static_assert(std::tuple_size_v<Args> <= 1, "operations take at most one argument");
  OperationInfo op;
  op.name = std::move(name);
  if constexpr (std::tuple_size_v<Args> == 0) {
    op.call = [function](Component& c, const Json*, std::string&) {
      (static_cast<T&>(c).*function)();
      return true;
    };
  } else if constexpr (detail::ReferenceArgument<std::tuple_element_t<0, Args>>) {
    using A = std::tuple_element_t<0, Args>;
    using Target = typename detail::ReferenceArgumentTraits<A>::Target;
    op.takesArg = true;
    op.takesReference = true;
    op.argKind = FieldKind::Reference;
    op.describeArg = &FieldTraits<Ref<Target>>::Describe;
    op.call = [](Component&, const Json*, std::string& error) {
      error = "takes an object or component of the scene, named {\"ref\": id}";
      return false;
    };
    op.narrowReference = [](Object& given) -> Object* {
      return detail::NarrowReferenceArgument<Target>(given);
    };
    op.callWithReference = [function](Component& c, Object& arg) {
      auto* target = dynamic_cast<Target*>(&arg);
      if (!target) return;
      if constexpr (std::is_lvalue_reference_v<A> && !std::is_const_v<std::remove_reference_t<A>>) {
        (static_cast<T&>(c).*function)(*target);
      } else {
        (static_cast<T&>(c).*function)(Ref<Target>(target));
      }
    };
  } else {
    using A = std::tuple_element_t<0, Args>;
    static_assert(detail::PlainArgument<A>,
                  "an operation's argument is a bool, number, string or registered enum");
    using V = detail::OperationArg<A>;
    op.takesArg = true;
    op.argKind = FieldTraits<V>::kind;
    op.describeArg = &FieldTraits<V>::Describe;
    op.call = [function](Component& c, const Json* arg, std::string& error) {
      V value{};
      if (!FieldTraits<V>::FromJson(value, *arg, FieldContext{}, error)) return false;
      (static_cast<T&>(c).*function)(std::move(value));
      return true;
    };
  }
  registry_->AddOperation(*info_, std::move(op));
  this->ForgetLastField();
  return *this;
}

template <class T>
TypeBuilder<T>& TypeBuilder<T>::Required(std::string skipped) {
  if (!scratch_) {
    registry_->MarkRequired(*info_, this->lastField_, std::move(this->lastPresence_),
                            std::move(skipped));
  }
  this->ForgetLastField();
  return *this;
}

template <class T>
TypeBuilder<T> ComponentRegistry::Register(std::string name) {
  static_assert(std::is_base_of_v<Component, T>, "only components are registered with Register");
  std::unique_ptr<Component> (*factory)() = nullptr;
  if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>) {
    factory = [] { return std::unique_ptr<Component>(MakeComponent<T>()); };
  }
  if (TypeInfo* info = AddType(name, typeid(T), factory, &detail::IsInstance<T>)) {
    detail::NameSlot<T>::name = info->name;
    return TypeBuilder<T>(*this, *info);
  }
  auto scratch = std::make_unique<TypeInfo>(std::move(name), typeid(T));
  return TypeBuilder<T>(*this, std::move(scratch));
}

template <class R>
RecordBuilder<R> ComponentRegistry::RegisterRecord(std::string name) {
  static_assert(RecordType<R>, "a record is a plain, default-constructible, copyable struct");
  if (auto info = AddRecord(name, typeid(R))) {
    detail::RecordSlot<R>::info = info;
    detail::NameSlot<R>::name = info->name;
    return RecordBuilder<R>(std::move(info));
  }
  return RecordBuilder<R>(std::make_shared<RecordInfo>(RecordInfo{std::move(name), typeid(R), {}}));
}

template <class E>
void ComponentRegistry::RegisterEnum(std::string name,
                                     std::vector<std::pair<std::string, E>> values) {
  static_assert(std::is_enum_v<E>);
  std::vector<std::pair<std::string, std::int64_t>> raw;
  raw.reserve(values.size());
  for (auto& [enumerator, value] : values) {
    raw.emplace_back(std::move(enumerator), static_cast<std::int64_t>(value));
  }
  if (auto info = AddEnum(std::move(name), typeid(E), std::move(raw))) {
    detail::EnumSlot<E>::info = info;
    detail::NameSlot<E>::name = info->name;
  }
}

}  // namespace lw
