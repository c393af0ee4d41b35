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
    Require(false, owner, type->name + "." + field->name, field->skipped);
  }
}

bool DesignerCheck::Require(bool present, const Component& owner, std::string_view field,
                            std::string_view skipped) {
  if (present) return true;
  if (reported_.find(field) != reported_.end()) return false;
  reported_.emplace(field);
  std::string message = "Designer error: \"" + owner.gameObject().name() +
                        "\": " + std::string(field) + " is not set";
  if (!skipped.empty()) message += "; " + std::string(skipped);
  Log::Error(message);
  return false;
}

}  // namespace lw
