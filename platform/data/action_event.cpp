/*
 * Turns an event's JSON list of calls into bindings, runs those bindings when the event fires, and
 * writes them back as JSON. Reading resolves each target and reference argument once and keeps
 * them as Refs, while the receiving component is searched for again on every call. Mistakes
 * visible in the data are reported through FieldErrors at read time. What can only be known at the
 * call, such as a destroyed target, is logged and that one call is skipped.
 */
#include "platform/data/action_event.h"

#include "platform/core/log.h"
#include "platform/data/registry.h"

namespace lw::detail {

namespace {

// Gives "Door" Door.CompleteObjective when a component is named and "Door" CompleteObjective when
// not.
std::string Describe(const EventBinding& b) {
  std::string text = "\"" + b.targetId + "\" ";
  if (!b.component.empty()) text += b.component + ".";
  return text + b.method;
}

// The first live component on `target` that has the operation (and is of the named type, if one).
Component* FindReceiver(const ComponentRegistry& registry, const SceneObject& target,
                        const EventBinding& b, const OperationInfo*& operation) {
  const TypeInfo* wanted = b.component.empty() ? nullptr : registry.Find(b.component);
  // An unknown type name must stop here: a null `wanted` below means any component will do.
  if (!b.component.empty() && !wanted) return nullptr;
  for (const auto& c : target.components()) {
    if (c->IsDestroyed() || (wanted && !wanted->IsInstance(*c))) continue;
    // The operation is looked up on the component's own registered type, not on `wanted`. A
    // component without it is passed over, so the order of components() decides between several
    // that have it.
    const TypeInfo* type = registry.Find(*c);
    if (!type) continue;
    if (const OperationInfo* op = type->FindOperation(b.method)) {
      operation = op;
      return c.get();
    }
  }
  return nullptr;
}

// Tells {"ref": "machine1"} from plain values: 2, "text" or an object without "ref" gives false.
bool IsReferenceArg(const EventBinding& b) {
  return b.arg && b.arg->is_object() && b.arg->contains("ref");
}

// Finds what a reference "arg" names, and checks it fits the operation when the type is known.
bool ReadReferenceArg(EventBinding& binding, const OperationInfo* op, const FieldContext& ctx,
                      const FieldErrors& at) {
  const FieldErrors argAt = at.Member("arg");
  std::string error;
  Object* found = ctx.resolveReference ? ctx.resolveReference(*binding.arg, error) : nullptr;
  if (!found) {
    argAt.Add(error.empty() ? "references need a scene" : error);
    return false;
  }
  // `op` is null when the binding names no component. Neither check runs then, and a misfit shows
  // only when the event is invoked.
  if (op && !op->takesReference) {
    argAt.Add(binding.component + "." + op->name + " takes " + op->argDescription() +
              ", not a reference");
    return false;
  }
  if (op && !op->narrowReference(*found)) {
    argAt.Add(binding.arg->dump() + " is not a " + op->argDescription());
    return false;
  }
  binding.argReference = found;
  return true;
}

}  // namespace

void InvokeBindings(const std::vector<EventBinding>& bindings, const Json* value) {
  for (const EventBinding& b : bindings) {
    // Read afresh for each binding, since an earlier call in this loop may have destroyed a later
    // target.
    SceneObject* target = b.target.get();
    if (!target) {
      Log::Warning("event call " + Describe(b) + " skipped: its target was destroyed");
      continue;
    }
    const ComponentRegistry& registry = b.registry ? *b.registry : ComponentRegistry::Global();
    const OperationInfo* op = nullptr;
    Component* receiver = FindReceiver(registry, *target, b, op);
    if (!receiver) {
      Log::Error("event call " + Describe(b) + " skipped: \"" + target->name() + "\" has no " +
                 (b.component.empty() ? std::string("component") : b.component) +
                 " with that operation");
      continue;
    }
    std::string error;
    // Both conditions matter: an operation that takes no reference gets a {"ref": ...} argument as
    // plain JSON through Call below.
    if (op->takesReference && IsReferenceArg(b)) {
      if (!b.argReference) {
        Log::Warning("event call " + Describe(b) + " skipped: its argument was destroyed");
      } else if (!registry.CallWithReference(*receiver, b.method, b.argReference.get(), &error)) {
        Log::Error("event call " + Describe(b) + " failed: " + error);
      }
      continue;
    }
    // The binding's own "arg" wins over the event's value: with "arg" 2 and a slider at 0.5 the
    // operation gets 2. The event's value is passed only to an operation that takes an argument,
    // so one without can still be wired to a value event.
    const Json* arg = b.arg ? &*b.arg : (op->takesArg ? value : nullptr);
    if (!registry.Call(*receiver, b.method, arg, &error)) {
      Log::Error("event call " + Describe(b) + " failed: " + error);
    }
  }
}

// Goes on after a bad entry so that one read reports the problems of the whole list. Good entries
// are appended to `out` even when the result is false, so a caller must drop `out` on failure. An
// empty list succeeds and adds nothing.
bool ReadBindings(std::vector<EventBinding>& out, const Json& in, const FieldContext& ctx,
                  const FieldErrors& errors, bool eventHasValue) {
  if (!in.is_array()) {
    errors.Add(Expected("a list of calls ([{\"target\": id, \"method\": name}])", in));
    return false;
  }
  const ComponentRegistry& registry = ctx.registry ? *ctx.registry : ComponentRegistry::Global();
  bool ok = true;
  for (std::size_t i = 0; i < in.size(); ++i) {
    const Json& item = in[i];
    const FieldErrors at = errors.Element(i);
    if (!item.is_object()) {
      at.Add(Expected("{\"target\": id, \"method\": name}", item));
      ok = false;
      continue;
    }
    EventBinding binding;
    // Kept as given, null included, and not owned: a registry passed in must outlive the binding.
    binding.registry = ctx.registry;
    bool good = true;
    for (const auto& member : item.items()) {
      const std::string& key = member.key();
      const Json& value = member.value();
      if (key == "arg") {
        binding.arg = value;
      } else if (key == "target" || key == "component" || key == "method") {
        if (!value.is_string()) {
          at.Member(key).Add(Expected("text", value));
          good = false;
          continue;
        }
        std::string text = value.get<std::string>();
        if (key == "target") binding.targetId = std::move(text);
        if (key == "component") binding.component = std::move(text);
        if (key == "method") binding.method = std::move(text);
      } else {
        at.Add("unknown member \"" + key + "\"; members: target, component, method, arg");
        good = false;
      }
    }
    // Asks the JSON rather than the binding, so a "target" of the wrong type is reported once and
    // not also as missing.
    if (!item.contains("target")) {
      at.Add("missing \"target\"");
      good = false;
    }
    if (!item.contains("method")) {
      at.Add("missing \"method\"");
      good = false;
    }
    if (!good) {
      ok = false;
      continue;
    }

    // With the type named, the call can be checked now rather than on the first click.
    const OperationInfo* namedOp = nullptr;
    if (!binding.component.empty()) {
      const TypeInfo* type = registry.Find(binding.component);
      const OperationInfo* op = type ? type->FindOperation(binding.method) : nullptr;
      if (!type) {
        at.Member("component").Add("unknown component type \"" + binding.component + "\"");
        good = false;
      } else if (!op) {
        at.Member("method").Add(type->name + " has no operation \"" + binding.method + "\"");
        // An explicit null "arg" is accepted for an operation that takes none.
        good = false;
      } else if (!op->takesArg && binding.arg && !binding.arg->is_null()) {
        at.Member("arg").Add(type->name + "." + op->name + " takes no argument");
        // When the event carries a value, a missing "arg" passes; whether that value suits the
        // operation is not checked until the call.
        good = false;
      } else if (op->takesArg && !binding.arg && !eventHasValue) {
        at.Add(type->name + "." + op->name + " needs an \"arg\" (" + op->argDescription() + ")");
        good = false;
      } else if (op->takesReference && binding.arg && !IsReferenceArg(binding)) {
        at.Member("arg").Add(type->name + "." + op->name + " takes " + op->argDescription() +
                             ", given as {\"ref\": id}");
        good = false;
      }
      namedOp = op;
    }
    if (good && IsReferenceArg(binding) && !ReadReferenceArg(binding, namedOp, ctx, at)) {
      good = false;
    }

    // Resolved even when a check above failed, so a wrong method and a wrong target in one entry
    // are both reported.
    std::string error;
    Object* found = nullptr;
    if (!ctx.resolveReference) {
      error = "references need a scene";
    } else {
      found = ctx.resolveReference(Json{{"ref", binding.targetId}}, error);
      if (!found && error.empty()) error = "nothing is called \"" + binding.targetId + "\"";
    }
    auto* object = dynamic_cast<SceneObject*>(found);
    if (!object) {
      // The id may name a component; its game object then becomes the target.
      if (auto* component = dynamic_cast<Component*>(found)) object = &component->gameObject();
    }
    if (!object) {
      at.Member("target").Add(error.empty() ? "not an object" : error);
      good = false;
    }
    binding.target = object;
    if (good) {
      out.push_back(std::move(binding));
    } else {
      ok = false;
    }
  }
  return ok;
}

// Writes the id as it was read, not the target's current name, so a binding whose target is gone
// still saves. "component" and "arg" appear only if they were given, and a reference argument goes
// out as its original JSON, not from `argReference`.
Json WriteBindings(const std::vector<EventBinding>& bindings) {
  Json out = Json::array();
  for (const EventBinding& b : bindings) {
    Json item = {{"target", b.targetId}, {"method", b.method}};
    if (!b.component.empty()) item["component"] = b.component;
    if (b.arg) item["arg"] = *b.arg;
    out.push_back(std::move(item));
  }
  return out;
}

}  // namespace lw::detail
