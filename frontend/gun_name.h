#pragma once

// The guns of the front end, in the first-person kit's weapon order after `none`. Preference keys
// that hold a gun hold its name in lower case ("ak47").

#include <string>

namespace lw {

enum class GunName { none = 0, m1911 = 1, ak47 = 2, m4 = 3, mp5 = 4, shotgun = 5, sniper = 6 };

inline std::string GunKeyName(GunName gun) {
  switch (gun) {
    case GunName::none:
      return "none";
    case GunName::m1911:
      return "m1911";
    case GunName::ak47:
      return "ak47";
    case GunName::m4:
      return "m4";
    case GunName::mp5:
      return "mp5";
    case GunName::shotgun:
      return "shotgun";
    case GunName::sniper:
      return "sniper";
  }
  return "none";
}

}  // namespace lw
