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
  explicit operator bool() const { return asset != nullptr; }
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
