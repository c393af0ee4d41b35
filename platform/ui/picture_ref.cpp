/*
 * Reads and writes a picture field as an object holding its path, with null standing for no
 * picture.
 */
#include "platform/ui/picture_ref.h"

namespace lw {

bool FieldTraits<PictureRef>::FromJson(PictureRef& out, const Json& in, const FieldContext& ctx,
                                       std::string& error) {
  if (in.is_null()) {
    out = PictureRef{};
    return true;
  }
  std::shared_ptr<void> asset = ResolveAsset(in, "picture", ctx, error);
  // The old picture stays in place, since out is not touched until the asset is resolved.
  if (!asset) return false;
  out.asset = std::move(asset);
  out.path = in["picture"].get<std::string>();
  return true;
}

Json FieldTraits<PictureRef>::ToJson(const PictureRef& value) {
  if (value.path.empty() || value.decoded) return nullptr;  // nothing in the content folder
  return Json{{"picture", value.path}};
}

}  // namespace lw
