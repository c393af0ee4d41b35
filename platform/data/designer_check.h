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
// Anything else (an object found by tag, a component on a referenced object, one element of a
// list) is asked before the step that needs it; a missing one is logged once per component and
// what was asked for. The text of the message is only put together when it is logged, so asking
// every frame costs a comparison:
//
//   if (!check_.Require(player, *this, "object tagged \"Player\"", "the gun is not drawn"))
//     return;
//   if (!check_.Require(part.target, *this, {"ObjectiveMachine.movingObjects", i, "target"}))
//     continue;
//
// Main thread only.

#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "platform/core/ref.h"

namespace lw {

class Component;

// What a message names: a field "Type.field", one element of a list "Type.list[3]", or a member
// of one "Type.list[3].member". A member starting with a space or bracket is added as it is
// (" (its Image)"), and after a name ending in a space the index stands bare ("Type.row child 2").
// Views of text that outlives the call; nothing is copied.
struct FieldPath {
  static constexpr std::int64_t kWhole = std::numeric_limits<std::int64_t>::min();

  FieldPath(const char* name) : field(name) {}       // NOLINT: a plain name reads as a path
  FieldPath(std::string_view name) : field(name) {}  // NOLINT
  template <class I>
  requires std::is_integral_v<I> FieldPath(std::string_view list, I element,
                                           std::string_view part = {})
      : field(list), index(static_cast<std::int64_t>(element)), member(part) {}

  std::string ToString() const;

  std::string_view field;
  std::int64_t index = kWhole;  // may be out of range, negative too: that is what is reported
  std::string_view member;
};

class DesignerCheck {
 public:
  // True when `present`; otherwise logs (the first time for this field) and returns false.
  bool Require(bool present, const Component& owner, const FieldPath& field,
               std::string_view skipped = {});

  template <class T>
  bool Require(const Ref<T>& ref, const Component& owner, const FieldPath& field,
               std::string_view skipped = {}) {
    return Require(static_cast<bool>(ref), owner, field, skipped);
  }

  // Logs each required field of the owner's registered type (in the registry of its world) that
  // is unset, once per field. Cheap when everything is set; nothing for an unregistered type.
  void RequireFields(const Component& owner);

  // Forgets what was reported, so the next problem is logged again.
  void Reset() { reported_.clear(); }

 private:
  struct Reported {
    std::string field;
    std::int64_t index;
    std::string member;
  };
  // Orders what was reported and what is asked about alike, without copying the latter.
  struct Order {
    using is_transparent = void;
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
      return Key(a) < Key(b);
    }
    template <class P>
    static auto Key(const P& p) {
      return std::tuple<std::string_view, std::int64_t, std::string_view>(p.field, p.index,
                                                                          p.member);
    }
  };
  std::set<Reported, Order> reported_;
};

}  // namespace lw
