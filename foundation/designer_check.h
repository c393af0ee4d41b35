#pragma once

// Scene data can be wrong: a reference left empty, an index past the end of a list. A component
// keeps one DesignerCheck and asks it before each step that needs a designer's value; a missing
// one is logged at error level once per component and field, naming the object and the field,
// and the caller skips that step.
//
//   if (!check_.Require(player, *this, "myGameManager.player", "the stored gun is not drawn"))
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

  // Forgets what was reported, so the next problem is logged again.
  void Reset() { reported_.clear(); }

 private:
  std::set<std::string, std::less<>> reported_;
};

}  // namespace lw
