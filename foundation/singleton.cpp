/*
 * Shortens a qualified type name in one left-to-right scan that tracks bracket depth.
 */
#include "foundation/singleton.h"

namespace lw::detail {

std::string ShortTypeName(std::string_view fullName) {
  // The last "::" outside template brackets starts the short name.
  std::size_t start = 0;
  // In "ns::Outer<ns::Inner>::Watchtower" the "::" before Inner sits at depth 1 and is passed
  // over.
  int depth = 0;
  for (std::size_t i = 0; i < fullName.size(); ++i) {
    const char c = fullName[i];
    if (c == '<' || c == '(') {
      ++depth;
    } else if ((c == '>' || c == ')') && depth > 0) {
      --depth;
    } else if (depth == 0 && c == ':' && i + 1 < fullName.size() && fullName[i + 1] == ':') {
      start = i + 2;
      ++i;
    }
  }
  return std::string(fullName.substr(start));
}

}  // namespace lw::detail
