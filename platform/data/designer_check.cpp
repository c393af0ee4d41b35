/*
 * Reports unset designer fields once each. RequireFields asks the world's registry for the owner's
 * missing required fields and hands each to Require as "Type.field". Require looks the path up in
 * reported_ and, only when it is new, stores it and logs the text that FieldPath::ToString builds.
 */
#include "platform/data/designer_check.h"

#include "platform/core/component.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/data/registry.h"

namespace lw {

void DesignerCheck::RequireFields(const Component& owner) {
  const ComponentRegistry& registry = ComponentRegistry::Of(owner.world());
  const TypeInfo* type = registry.Find(owner);
  if (!type) return;
  for (const RequiredField* field : registry.MissingRequiredFields(owner)) {
    const std::string name = type->name + "." + field->name;
    Require(false, owner, FieldPath(name), field->skipped);
  }
}

std::string FieldPath::ToString() const {
  std::string text(field);
  if (index != kWhole) {
    text += field.ends_with(' ') ? std::to_string(index) : "[" + std::to_string(index) + "]";
  }
  if (!member.empty()) {
    // A plain member such as "target" gets a dot, giving "Type.list[3].target"; " (its Image)" is
    // appended as it stands.
    if (member.front() != ' ' && member.front() != '(' && member.front() != '[') text += ".";
    text += member;
  }
  return text;
}

bool DesignerCheck::Require(bool present, const Component& owner, const FieldPath& field,
                            std::string_view skipped) {
  if (present) return true;
  if (reported_.find(field) != reported_.end()) return false;
  // FieldPath holds only views, and RequireFields passes one into a local string, so the set must
  // own copies.
  reported_.insert({std::string(field.field), field.index, std::string(field.member)});
  std::string message =
      "Designer error: \"" + owner.gameObject().name() + "\": " + field.ToString() + " is not set";
  if (!skipped.empty()) message += "; " + std::string(skipped);
  Log::Error(message);
  return false;
}

}  // namespace lw
