/*
 * Holds tables of component types, records and enums, and serves name-based requests from them.
 * Registration goes through the Add functions, which check the name and then the C++ type, and
 * report a refusal by returning null after logging it. Requests on a live component start from its
 * dynamic type: Find gives the TypeInfo, the TypeInfo gives a field or operation, and the callback
 * stored there does the typed work. Lookups hand out pointers into these tables, so registration
 * has to be finished before anything keeps one. Problems during registration are logged, while
 * most run-time failures go back to the caller as text or FieldError entries.
 */
#include "platform/data/registry.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/data/suggest.h"

namespace lw {

namespace {
// Reserved on components: AddField refuses it there, and SetField and GetField answer it from the
// component itself before they look in the field list.
constexpr std::string_view kEnabled = "enabled";

// The registry a world was given, as a world service.
struct InstalledRegistry {
  // Not owned. The registry has to outlive the world that carries this service.
  const ComponentRegistry* registry;
};

// The fields scene data can write, for suggesting one in place of a misspelt name.
std::vector<std::string_view> WritableFieldNames(const TypeInfo& info) {
  // "enabled" is never in a component's field list, so it is added by hand. The other views point
  // at the names inside `info` and are good only while that TypeInfo stays unchanged.
  std::vector<std::string_view> names{kEnabled};
  for (const FieldInfo& f : info.fields) {
    if (!f.readOnly && f.set) names.push_back(f.name);
  }
  return names;
}
}  // namespace

// The result points into `fields`, so adding another field or calling Inherit on this type can
// leave it dangling. Matching is exact and case-sensitive; null means no such field.
const FieldInfo* TypeInfo::FindField(std::string_view field) const {
  for (const FieldInfo& f : fields) {
    if (f.name == field) return &f;
  }
  return nullptr;
}

// Like FindField, this returns a pointer into the vector, which a later AddOperation may
// reallocate.
const OperationInfo* TypeInfo::FindOperation(std::string_view operation) const {
  for (const OperationInfo& op : operations) {
    if (op.name == operation) return &op;
  }
  return nullptr;
}

namespace detail {

void AddField(std::vector<FieldInfo>& fields, std::string_view owner, FieldInfo field,
              bool isComponent) {
  // Only components reserve the name; a record may have an ordinary field called "enabled".
  if (isComponent && field.name == kEnabled) {
    Log::Error(std::string(owner) + ": \"enabled\" is every component's own flag; field dropped");
    return;
  }
  for (const FieldInfo& f : fields) {
    if (f.name == field.name) {
      Log::Error(std::string(owner) + " already has a field \"" + field.name +
                 "\"; keeping the first");
      return;
    }
  }
  auto at = fields.end();
  if (!field.readOnly) {
    // A designer field goes in just before the first read-only one, which keeps registration order
    // within each group. With speed, parts and the read-only timesOpened present, adding frame
    // inserts at index 2 and gives speed, parts, frame, timesOpened. With no read-only field,
    // find_if returns end() and the field is appended.
    at = std::find_if(fields.begin(), fields.end(), [](const FieldInfo& f) { return f.readOnly; });
  }
  fields.insert(at, std::move(field));
}

}  // namespace detail

ComponentRegistry& ComponentRegistry::Global() {
  // Built on the first call, so code that registers during static initialisation finds it ready
  // whatever the order of the source files.
  static ComponentRegistry registry;
  return registry;
}

// Checks a name without reserving it: the calling Add function must insert the name itself once
// its own type check has passed too.
bool ComponentRegistry::ClaimName(const std::string& name, std::string_view what) {
  if (name.empty()) {
    Log::Error("component registry: a " + std::string(what) + " needs a name");
    return false;
  }
  // All three maps are searched because component types, records and enums share one set of names.
  if (typesByName_.contains(name) || records_.contains(name) || enums_.contains(name)) {
    Log::Error("component registry: \"" + name + "\" is already registered; keeping the first");
    return false;
  }
  return true;
}

TypeInfo* ComponentRegistry::AddType(std::string name, std::type_index type,
                                     std::unique_ptr<Component> (*factory)(),
                                     bool (*isInstance)(const Component&)) {
  if (!ClaimName(name, "component type")) return nullptr;
  if (auto it = typesByType_.find(type); it != typesByType_.end()) {
    Log::Error("component registry: \"" + name + "\" is the type already registered as \"" +
               it->second->name + "\"; keeping the first");
    return nullptr;
  }
  auto info = std::make_unique<TypeInfo>(std::move(name), type);
  info->factory = factory;
  info->isInstance = isInstance;
  // Taken before the move below empties `info`. The TypeInfo is on the heap, so this pointer stays
  // good when `types_` grows; both maps, the builders and the `base` links depend on that.
  TypeInfo* raw = info.get();
  types_.push_back(std::move(info));
  // `name` was moved into the TypeInfo above, so the key has to come from `raw->name`.
  typesByName_.emplace(raw->name, raw);
  typesByType_.emplace(type, raw);
  return raw;
}

std::shared_ptr<RecordInfo> ComponentRegistry::AddRecord(std::string name, std::type_index type) {
  if (!ClaimName(name, "record")) return nullptr;
  if (auto it = namesByType_.find(type); it != namesByType_.end()) {
    Log::Error("component registry: \"" + name + "\" is the type already registered as \"" +
               it->second + "\"; keeping the first");
    return nullptr;
  }
  auto info = std::make_shared<RecordInfo>(RecordInfo{name, type, {}});
  records_.emplace(name, info);
  // `name` is moved only here, in its last use; the RecordInfo and the map key above each needed
  // their own copy.
  namesByType_.emplace(type, std::move(name));
  return info;
}

std::shared_ptr<EnumInfo> ComponentRegistry::AddEnum(
    std::string name, std::type_index type,
    std::vector<std::pair<std::string, std::int64_t>> values) {
  if (!ClaimName(name, "enum")) return nullptr;
  // Records and enums share `namesByType_`, which keeps the first name so that the message can
  // quote it.
  if (auto it = namesByType_.find(type); it != namesByType_.end()) {
    Log::Error("component registry: \"" + name + "\" is the type already registered as \"" +
               it->second + "\"; keeping the first");
    return nullptr;
  }
  auto info = std::make_shared<EnumInfo>(EnumInfo{name, type, std::move(values)});
  enums_.emplace(name, info);
  namesByType_.emplace(type, std::move(name));
  return info;
}

// Copies what the base has at this moment; anything added to the base later does not reach
// `derived`. An unregistered base is logged and leaves `derived` as it was.
void ComponentRegistry::Inherit(TypeInfo& derived, std::type_index base) {
  auto it = typesByType_.find(base);
  if (it == typesByType_.end()) {
    Log::Error("component registry: " + derived.name +
               " names a base that is not registered yet; register the base first");
    return;
  }
  const TypeInfo& from = *it->second;
  derived.base = &from;
  // The type's own fields are set aside so that the base's can go in first. The same vector object
  // is then refilled, because the type's builder holds a pointer to it.
  std::vector<FieldInfo> own = std::move(derived.fields);
  derived.fields.clear();
  for (const FieldInfo& f : from.fields) detail::AddField(derived.fields, derived.name, f, true);
  // Going through AddField again keeps the read-only fields last across both types. On a name
  // clash the base's field is already there, so the derived type's one is logged and dropped.
  for (FieldInfo& f : own) detail::AddField(derived.fields, derived.name, std::move(f), true);
  std::vector<RequiredField> ownRequired = std::move(derived.required);
  derived.required = from.required;
  for (RequiredField& r : ownRequired) derived.required.push_back(std::move(r));
  std::vector<OperationInfo> ownOps = std::move(derived.operations);
  derived.operations = from.operations;
  // AddOperation applies the same rule to operations: the base's entry wins over one of the same
  // name.
  for (OperationInfo& op : ownOps) AddOperation(derived, std::move(op));
}

void ComponentRegistry::AddOperation(TypeInfo& type, OperationInfo operation) {
  if (type.FindOperation(operation.name)) {
    Log::Error(type.name + " already has an operation \"" + operation.name +
               "\"; keeping the first");
    return;
  }
  type.operations.push_back(std::move(operation));
}

const TypeInfo* ComponentRegistry::Find(std::string_view name) const {
  auto it = typesByName_.find(name);
  return it == typesByName_.end() ? nullptr : it->second;
}

const TypeInfo* ComponentRegistry::Find(const std::type_info& type) const {
  // An exact match on the C++ type: an unregistered class derived from a registered one is not
  // found here.
  auto it = typesByType_.find(std::type_index(type));
  return it == typesByType_.end() ? nullptr : it->second;
}

const TypeInfo* ComponentRegistry::Find(const Component& component) const {
  return Find(typeid(component));
}

const RecordInfo* ComponentRegistry::FindRecord(std::string_view name) const {
  auto it = records_.find(name);
  return it == records_.end() ? nullptr : it->second.get();
}

const EnumInfo* ComponentRegistry::FindEnum(std::string_view name) const {
  auto it = enums_.find(name);
  return it == enums_.end() ? nullptr : it->second.get();
}

std::vector<const TypeInfo*> ComponentRegistry::types() const {
  std::vector<const TypeInfo*> out;
  out.reserve(types_.size());
  for (const auto& t : types_) out.push_back(t.get());
  return out;
}

std::string ComponentRegistry::TypeName(const Component& component) const {
  if (const TypeInfo* info = Find(component)) return info->name;
  return ReadableTypeName(typeid(component));
}

Component* ComponentRegistry::AddComponent(SceneObject& object, std::string_view typeName,
                                           std::string* error) const {
  const TypeInfo* info = Find(typeName);
  std::string problem;
  if (!info) {
    std::vector<std::string_view> names;
    for (const auto& t : types_) {
      // Abstract types have no factory, so suggesting one would only lead to the next error.
      if (t->factory) names.push_back(t->name);
    }
    problem =
        "unknown component type \"" + std::string(typeName) + "\"" + DidYouMean(typeName, names);
  } else if (!info->factory) {
    problem = info->name + " cannot be created: it is abstract";
  } else if (Component* added = object.AddComponent(info->factory())) {
    return added;
  } else {
    problem = "cannot add " + info->name + " to \"" + object.name() + "\"";
  }
  if (error) *error = std::move(problem);
  return nullptr;
}

Component* ComponentRegistry::FindComponent(const SceneObject& object,
                                            std::string_view typeName) const {
  const TypeInfo* info = Find(typeName);
  if (!info) return nullptr;
  for (const auto& c : object.components()) {
    // IsInstance is a dynamic_cast to the named type, so derived components match even when their
    // own class is not registered.
    if (!c->IsDestroyed() && info->IsInstance(*c)) return c.get();
  }
  return nullptr;
}

bool ComponentRegistry::SetField(Component& component, std::string_view field, const Json& value,
                                 const FieldContext& ctx, std::vector<FieldError>& errors) const {
  const std::string fieldName(field);
  const TypeInfo* info = Find(component);
  if (!info) {
    errors.push_back({fieldName, TypeName(component) + " is not a registered component type"});
    return false;
  }
  FieldErrors sink(errors, field);
  // Handled before FindField, which would not find it. The value is read into a local first, so a
  // bad value leaves the flag alone, and the change is made through SetEnabled.
  if (field == kEnabled) {
    bool enabled = component.enabled();
    if (!ReadValue(enabled, value, ctx, sink)) return false;
    component.SetEnabled(enabled);
    return true;
  }
  const FieldInfo* f = info->FindField(field);
  if (!f) {
    errors.push_back({fieldName, info->name + " has no field \"" + fieldName + "\"" +
                                     DidYouMean(fieldName, WritableFieldNames(*info))});
    return false;
  }
  // `set` is empty for fields made from a getter or a const member, so this test also keeps an
  // empty std::function from being called.
  if (f->readOnly || !f->set) {
    errors.push_back({fieldName, info->name + "." + fieldName + " is read-only"});
    return false;
  }
  if (ctx.registry) return f->set(&component, value, ctx, sink);
  // The caller's context is const, so a copy carries this registry to the field's reader. A
  // registry the caller has already chosen is kept.
  FieldContext withRegistry = ctx;
  withRegistry.registry = this;
  return f->set(&component, value, withRegistry, sink);
}

bool ComponentRegistry::SetField(Component& component, std::string_view field, const Json& value,
                                 const FieldContext& ctx, std::vector<std::string>& errors) const {
  std::vector<FieldError> found;
  const bool ok = SetField(component, field, value, ctx, found);
  for (const FieldError& e : found) errors.push_back(e.ToString());
  return ok;
}

bool ComponentRegistry::SetFields(Component& component, const Json& fields, const FieldContext& ctx,
                                  std::vector<FieldError>& errors) const {
  if (!fields.is_object()) {
    errors.push_back({"", Expected("an object of fields", fields)});
    return false;
  }
  bool ok = true;
  for (const auto& item : fields.items()) {
    // SetField stands left of `&&` so that it runs for each member even after a failure. If the
    // second of three fields is bad, the first and third are still written and the result is
    // false; nothing is rolled back.
    ok = SetField(component, item.key(), item.value(), ctx, errors) && ok;
  }
  return ok;
}

std::optional<Json> ComponentRegistry::GetField(const Component& component,
                                                std::string_view field) const {
  // Answered before the type lookup, so it works for unregistered components too, whereas SetField
  // refuses those first.
  if (field == kEnabled) return Json(component.enabled());
  const TypeInfo* info = Find(component);
  if (!info) return std::nullopt;
  const FieldInfo* f = info->FindField(field);
  if (!f) return std::nullopt;
  return f->get(&component);
}

const OperationInfo* ComponentRegistry::FindOperationOf(const Component& component,
                                                        std::string_view operation,
                                                        const TypeInfo*& info,
                                                        std::string& problem) const {
  // `info` is set even when the lookup fails and may then be null; callers use it only when an
  // operation comes back.
  info = Find(component);
  const OperationInfo* op = info ? info->FindOperation(operation) : nullptr;
  if (!info) {
    problem = TypeName(component) + " is not a registered component type";
  } else if (!op) {
    problem = info->name + " has no operation \"" + std::string(operation) + "\"";
  }
  return op;
}

bool ComponentRegistry::Call(Component& component, std::string_view operation, const Json* arg,
                             std::string* error) const {
  std::string problem;
  const TypeInfo* info = nullptr;
  if (const OperationInfo* op = FindOperationOf(component, operation, info, problem)) {
    // A JSON null counts as no argument, so the operation's callback can dereference `arg`
    // whenever it takes one.
    const bool hasArg = arg && !arg->is_null();
    const std::string qualified = info->name + "." + op->name;
    if (!op->takesArg && hasArg) {
      problem = qualified + " takes no argument, got " + DescribeJson(*arg);
    } else if (op->takesArg && !hasArg) {
      problem = qualified + " needs an argument (" + op->argDescription() + ")";
    } else if (op->call(component, arg, problem)) {
      return true;
    } else {
      problem = qualified + ": " + problem;
    }
  }
  if (error) *error = std::move(problem);
  return false;
}

const ComponentRegistry& ComponentRegistry::Of(const World& world) {
  const auto* installed = world.FindService<InstalledRegistry>();
  return installed && installed->registry ? *installed->registry : Global();
}

bool ComponentRegistry::CallWithReference(Component& component, std::string_view operation,
                                          Object* arg, std::string* error) const {
  std::string problem;
  const TypeInfo* info = nullptr;
  if (const OperationInfo* op = FindOperationOf(component, operation, info, problem)) {
    const std::string qualified = info->name + "." + op->name;
    Object* narrowed = nullptr;
    // Tested first because `narrowReference` and `callWithReference` are filled in only for
    // operations that take a reference.
    if (!op->takesReference) {
      problem = qualified + (op->takesArg ? " takes " + op->argDescription() + ", not a reference"
                                          : " takes no argument");
    } else if (!arg || arg->IsDestroyed()) {
      problem = qualified + " needs an argument (" + op->argDescription() + "), got none";
    } else if (!(narrowed = op->narrowReference(*arg))) {
      problem = qualified + " takes " + op->argDescription() + ", which that is not";
    } else {
      op->callWithReference(component, *narrowed);
      return true;
    }
  }
  if (error) *error = std::move(problem);
  return false;
}

void ComponentRegistry::InstallDispatcher(World& world) const {
  world.AddService(std::make_shared<InstalledRegistry>(InstalledRegistry{this}));
  // The lambda keeps a bare `this`. It returns false only when the operation is unknown. A call
  // that fails is logged here and still returns true, so the world does not report it as unknown
  // as well. No argument is passed, so an operation that needs one fails in Call.
  world.SetOperationDispatcher([this](Component& component, std::string_view operation) {
    const TypeInfo* info = Find(component);
    if (!info || !info->FindOperation(operation)) return false;  // the world logs unknown ones
    std::string error;
    if (!Call(component, operation, nullptr, &error)) Log::Error(error);
    return true;
  });
}

void ComponentRegistry::MarkRequired(TypeInfo& type, const std::string& field,
                                     std::function<bool(const Component&)> isSet,
                                     std::string skipped) {
  // The builder clears its last field after Op, ReadOnly, Base and Required, so an empty name
  // means that Required did not directly follow Field.
  if (field.empty()) {
    Log::Error("component registry: " + type.name +
               ": Required() follows no designer field; nothing marked");
    return;
  }
  if (!isSet) {
    Log::Error("component registry: " + type.name + "." + field +
               " is always set (a number or flag); it cannot be required");
    return;
  }
  for (const RequiredField& r : type.required) {
    // A field already marked, perhaps by the base type, keeps its first entry and message.
    if (r.name == field) return;
  }
  type.required.push_back({field, std::move(skipped), std::move(isSet)});
}

std::vector<const RequiredField*> ComponentRegistry::MissingRequiredFields(
    const Component& component) const {
  std::vector<const RequiredField*> missing;
  const TypeInfo* type = Find(component);
  if (!type) return missing;
  for (const RequiredField& r : type->required) {
    // The result points into the type's own `required` list, so it is good only while the registry
    // lives and that list is unchanged.
    if (!r.isSet(component)) missing.push_back(&r);
  }
  return missing;
}

void ComponentRegistry::CheckRequiredFields(const Component& component, const std::string& file,
                                            const std::string& where,
                                            std::vector<ContentError>& report) const {
  for (const RequiredField* r : MissingRequiredFields(component)) {
    std::string reason = "required field \"" + r->name + "\" is not set";
    // For a field "frame" whose `skipped` is "the door does not move", the reason reads: required
    // field "frame" is not set; the door does not move.
    if (!r->skipped.empty()) reason += "; " + r->skipped;
    report.push_back({file, where + "." + r->name, std::move(reason)});
  }
}

}  // namespace lw
