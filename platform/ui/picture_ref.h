#pragma once

#include <memory>
#include <string>

#include "platform/data/field_traits.h"

namespace lw {

// A picture asset as an Image holds it: whatever the loader made of {"picture": path}, kept
// opaque so the UI does not depend on how pictures are decoded, plus the path for messages and
// for writing the field back.
struct PictureRef {
  std::shared_ptr<void> asset;
  std::string path;
  // `asset` is a picture made in code (a decoded download), not a content file.
  bool decoded = false;
  explicit operator bool() const { return asset != nullptr; }

  template <class P>
  static PictureRef Decoded(std::shared_ptr<const P> picture, std::string where) {
    PictureRef ref;
    ref.asset = std::const_pointer_cast<P>(std::move(picture));
    ref.path = std::move(where);
    ref.decoded = ref.asset != nullptr;
    return ref;
  }
};

template <>
struct FieldTraits<PictureRef> {
  static constexpr FieldKind kind = FieldKind::Asset;
  static std::string Describe() { return "picture"; }
  // null clears the picture.
  static bool FromJson(PictureRef& out, const Json& in, const FieldContext& ctx,
                       std::string& error);
  static Json ToJson(const PictureRef& value);
};

}  // namespace lw
