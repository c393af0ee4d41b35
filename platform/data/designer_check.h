#pragma once

// Scene data can be wrong: a reference left empty, an index past the end of a list. A component
// keeps one DesignerCheck. Fields registered as required (`.Field(...).Required("...")`) are
// checked once when the component wakes; each missing one is logged at error level, naming the
// object and the field, and the use site only skips its step:
//
//   void Awake() override { check_.RequireFields(*this); }
//   ...
//   if (!remainingBullet_txt) return;  // reported at Awake
//
// Anything else (an object found by tag, a component on a referenced object) is asked before the
// step that needs it; a missing one is logged once per component and what was asked for.
//
//   if (!check_.Require(player, *this, "object tagged \"Player\"", "the gun is not drawn"))
//     return;
//
// Main thread only.

#include <set>
#include <string>
#include <string_view>

#include "platform/core/ref.h"

namespace lw {

class Component;

class DesignerCheck {
 public:
  // True when `present`; otherwise logs (the first time for this field) and returns false.
  bool Require(bool present, const Component& owner, std::string_view field,
               std::string_view skipped = {});

  template <class T>
  bool Require(const Ref<T>& ref, const Component& owner, std::string_view field,
               std::string_view skipped = {}) {
    return Require(static_cast<bool>(ref), owner, field, skipped);
  }

  // Logs each required field of the owner's registered type (in the registry of its world) that
  // is unset, once per field. Cheap when everything is set; nothing for an unregistered type.
  void RequireFields(const Component& owner);

  // Forgets what was reported, so the next problem is logged again.
  void Reset() { reported_.clear(); }

 private:
  std::set<std::string, std::less<>> reported_;
};

}  // namespace lw
