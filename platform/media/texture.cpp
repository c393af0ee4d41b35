/*
 * Turns image files, downloaded bytes and raw pixels into shared, read-only textures, cuts
 * pictures out of them, and converts textures, pictures and materials to and from JSON. A file
 * load looks in a cache by path key and stamp, reads and decodes on a miss, and stores the result
 * once it has succeeded, so a failed load is tried again next time. Loading a picture loads its
 * texture first, then applies the optional sidecar. Image failures come back as null, with the
 * reason in the caller's string or the log.
 */
#include "platform/media/texture.h"

#include <cmath>
#include <cstddef>
#include <system_error>

#include "platform/core/log.h"
#include "platform/data/content_file.h"
#include "platform/media/asset_cache.h"
#include "platform/media/probe.h"

// The decoder reads only what we ship, and only from memory: fewer formats, less to attack.
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STB_IMAGE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wcast-qual"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wdouble-promotion"
#pragma GCC diagnostic ignored "-Wconversion"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace lw {

namespace {

detail::AssetCache<Texture>& TextureCache() {
  static detail::AssetCache<Texture> cache;
  return cache;
}
detail::AssetCache<Picture>& PictureCache() {
  static detail::AssetCache<Picture> cache;
  return cache;
}

// Null, after handing the reason to the caller or, when it did not ask, to the log.
std::nullptr_t Fail(std::string message, std::string* error) {
  if (error) {
    *error = std::move(message);
  } else {
    Log::Error(message);
  }
  return nullptr;
}

std::string Quoted(const std::string& name) {
  return name.empty() ? "" : " \"" + name + "\"";
}

// Accepts whole numbers within 0..8192; 16.0 is refused, as JSON keeps it as a floating-point
// number. The range is checked in 64 bits before narrowing to int, and rect is written once the
// four have passed. A width of 0 gets through here and is refused by FromTexture.
bool ReadRect(const nlohmann::json& in, PixelRect& rect) {
  if (!in.is_array() || in.size() != 4) return false;
  int values[4];
  for (std::size_t i = 0; i < 4; ++i) {
    if (!in[i].is_number_integer()) return false;
    const auto v = in[i].get<std::int64_t>();
    if (v < 0 || v > Texture::kMaxDimension) return false;
    values[i] = static_cast<int>(v);
  }
  rect = {values[0], values[1], values[2], values[3]};
  return true;
}

// Values outside 0..1 are allowed. Components are written as they pass, so [0.2, "a"] fails with x
// already changed; the caller must drop the pivot on false, as Picture::Load does.
bool ReadPivot(const nlohmann::json& in, glm::vec2& pivot) {
  if (!in.is_array() || in.size() != 2) return false;
  for (std::size_t i = 0; i < 2; ++i) {
    if (!in[i].is_number() || !std::isfinite(in[i].get<double>())) return false;
    pivot[static_cast<glm::length_t>(i)] = in[i].get<float>();
  }
  return true;
}

}  // namespace

// --- textures -----------------------------------------------------------------------------------

std::shared_ptr<Texture> Texture::Decode(std::span<const std::uint8_t> bytes,
                                         const std::string& label, std::string* error) {
  if (bytes.size() > kMaxEncodedBytes) {
    return Fail(label + ": " + std::to_string(bytes.size()) + " bytes is over the 64 MB limit",
                error);
  }
  if (bytes.empty()) return Fail(label + ": no image data", error);
  const int length = static_cast<int>(bytes.size());
  int width = 0, height = 0, channels = 0;
  // The header first: an oversized image is refused before anything is allocated for it.
  if (!stbi_info_from_memory(bytes.data(), length, &width, &height, &channels)) {
    return Fail(label + ": not a PNG or JPEG image (" + stbi_failure_reason() + ")", error);
  }
  // At the limit of 8192 x 8192 the RGBA pixels take 268435456 bytes, which bounds the decoded
  // image however small the file is.
  if (width <= 0 || height <= 0 || width > kMaxDimension || height > kMaxDimension) {
    return Fail(label + ": " + std::to_string(width) + " x " + std::to_string(height) +
                    " pixels is over the limit of " + std::to_string(kMaxDimension),
                error);
  }
  // The final 4 asks for RGBA whatever the file holds, so an RGB image comes out with four bytes a
  // pixel and opaque alpha. channels receives the file's own count, which must not be used to size
  // the buffer.
  stbi_uc* decoded = stbi_load_from_memory(bytes.data(), length, &width, &height, &channels, 4);
  if (!decoded) return Fail(label + ": cannot decode (" + stbi_failure_reason() + ")", error);
  auto texture = std::make_shared<Texture>();
  texture->width_ = width;
  texture->height_ = height;
  // Copied because stb_image's buffer has to go back through stbi_image_free. The size_t cast
  // comes first, so the whole product is computed in size_t.
  texture->pixels_.assign(decoded, decoded + static_cast<std::size_t>(width) * height * 4);
  stbi_image_free(decoded);
  return texture;
}

// Not cached, and path_ stays empty, so such a texture is written to JSON as null.
TexturePtr Texture::FromBytes(std::span<const std::uint8_t> bytes, std::string name,
                              std::string* error) {
  auto texture = Decode(bytes, "Texture" + Quoted(name), error);
  if (texture) texture->name_ = std::move(name);
  return texture;
}

// A cache hit returns the texture as first loaded: its path() is the one given then, and the
// contentPath of this call is ignored.
TexturePtr Texture::Load(const std::filesystem::path& file, std::string contentPath,
                         std::string* error) {
  const std::string key = detail::CacheKey(file);
  // Taken before the read: if the file is rewritten in between, the pixels are filed under the
  // older stamp, not under one that belongs to newer contents.
  const detail::AssetStamp stamp = detail::AssetStampOf(file);
  if (auto found = TextureCache().Find(key, stamp)) return found;

  const std::string label = "Texture \"" + detail::AssetLabel(contentPath, file) + "\"";
  std::string why;
  bool tooBig = false;
  const auto read = ReadContentFile(file, why, kMaxEncodedBytes, &tooBig);
  if (!read) {
    return Fail(label + (tooBig ? ": the file is over the 64 MB limit" : ": cannot read the file"),
                error);
  }
  const std::span bytes(reinterpret_cast<const std::uint8_t*>(read->data()), read->size());
  auto texture = Decode(bytes, label, error);
  if (!texture) return nullptr;
  texture->name_ = file.stem().string();
  texture->path_ = std::move(contentPath);
  TextureCache().Put(key, stamp, texture);
  return texture;
}

TexturePtr Texture::FromPixels(int width, int height, std::vector<std::uint8_t> rgba,
                               std::string name) {
  const std::string label = "Texture" + Quoted(name);
  if (width <= 0 || height <= 0 || width > kMaxDimension || height > kMaxDimension) {
    return Fail(label + ": " + std::to_string(width) + " x " + std::to_string(height) +
                    " pixels is outside 1.." + std::to_string(kMaxDimension),
                nullptr);
  }
  // 2 x 2 pixels need exactly 16 bytes. GetPixel checks its arguments against width and height
  // alone, so it relies on this match.
  if (rgba.size() != static_cast<std::size_t>(width) * height * 4) {
    return Fail(label + ": " + std::to_string(rgba.size()) + " bytes for " + std::to_string(width) +
                    " x " + std::to_string(height) + " RGBA",
                nullptr);
  }
  auto texture = std::make_shared<Texture>();
  texture->name_ = std::move(name);
  texture->width_ = width;
  texture->height_ = height;
  texture->pixels_ = std::move(rgba);
  return texture;
}

Color Texture::GetPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return Color::Clear();
  // Four bytes a pixel, rows from the top: in a texture 4 wide, (1, 2) starts at byte (2 * 4 + 1)
  // * 4 = 36.
  const std::size_t at = (static_cast<std::size_t>(y) * width_ + x) * 4;
  return {pixels_[at] / 255.0f, pixels_[at + 1] / 255.0f, pixels_[at + 2] / 255.0f,
          pixels_[at + 3] / 255.0f};
}

bool FieldTraits<TexturePtr>::FromJson(TexturePtr& out, const Json& in, const FieldContext& ctx,
                                       std::string& error) {
  if (in.is_null()) {
    out.reset();
    return true;
  }
  auto asset = detail::ResolveContentAsset(in, "texture", ctx, error);
  if (!asset) return false;
  // Passing &error hands the reason to the content loader and keeps it out of the log. On failure
  // out is now null, while a reference that did not resolve left it as it was.
  out = Texture::Load(asset->file, asset->path, &error);
  return out != nullptr;
}

Json FieldTraits<TexturePtr>::ToJson(const TexturePtr& value) {
  if (!value || value->path().empty()) return nullptr;
  return Json{{"texture", value->path()}};
}

// --- pictures -----------------------------------------------------------------------------------

PicturePtr Picture::FromTexture(TexturePtr texture, std::optional<PixelRect> rect, glm::vec2 pivot,
                                std::string* error) {
  if (!texture) return Fail("Picture: no texture", error);
  const PixelRect whole{0, 0, texture->width(), texture->height()};
  const PixelRect r = rect.value_or(whole);
  const std::string label = "Picture" + Quoted(texture->name());
  // Summed in 64 bits: x 2147483647 with width 1 would overflow an int and could pass as inside.
  const auto right = static_cast<std::int64_t>(r.x) + r.width;
  const auto bottom = static_cast<std::int64_t>(r.y) + r.height;
  if (r.x < 0 || r.y < 0 || r.width <= 0 || r.height <= 0 || right > texture->width() ||
      bottom > texture->height()) {
    return Fail(label + ": rect [" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " +
                    std::to_string(r.width) + ", " + std::to_string(r.height) +
                    "] is not inside the " + std::to_string(texture->width()) + " x " +
                    std::to_string(texture->height()) + " texture",
                error);
  }
  if (!std::isfinite(pivot.x) || !std::isfinite(pivot.y)) {
    return Fail(label + ": the pivot is not a number", error);
  }
  auto picture = std::make_shared<Picture>();
  picture->name_ = texture->name();
  picture->path_ = texture->path();
  picture->texture_ = std::move(texture);
  picture->rect_ = r;
  picture->pivot_ = pivot;
  return picture;
}

PicturePtr Picture::Load(const std::filesystem::path& file, std::string contentPath,
                         std::string* error) {
  const std::string key = detail::CacheKey(file);
  const detail::AssetStamp stamp = detail::AssetStampOf(file);
  if (auto found = PictureCache().Find(key, stamp)) return found;

  TexturePtr texture = Texture::Load(file, contentPath, error);
  if (!texture) return nullptr;
  const std::string label = "Picture \"" + detail::AssetLabel(contentPath, file) + "\"";
  std::optional<PixelRect> rect;
  glm::vec2 pivot{0.5f, 0.5f};
  if (stamp.sidecar.exists) {
    std::string why;
    auto sidecar = ReadSidecar(file, why);
    if (!sidecar) return Fail(label + ": " + why, error);
    // A member left out keeps its default, the whole texture or the centre. An unknown one fails
    // the load, so a misspelt "rect" is reported instead of being ignored.
    for (const auto& item : sidecar->items()) {
      if (item.key() == "rect") {
        PixelRect r;
        if (!ReadRect(item.value(), r)) {
          return Fail(label + ": sidecar \"rect\" is not [x, y, width, height] in pixels", error);
        }
        rect = r;
      } else if (item.key() == "pivot") {
        if (!ReadPivot(item.value(), pivot)) {
          return Fail(label + ": sidecar \"pivot\" is not [x, y]", error);
        }
      } else {
        return Fail(label + ": unknown sidecar member \"" + item.key() + "\"; members: rect, pivot",
                    error);
      }
    }
  }
  std::string why;
  PicturePtr made = FromTexture(texture, rect, pivot, &why);
  // FromTexture labels its reason with the texture's name. Cutting at the first colon keeps the
  // part from ": rect ..." on and puts the file's label before it.
  if (!made) return Fail(label + why.substr(why.find(':')), error);
  // FromTexture returns a const picture, so a copy is made to set path_. The copy points to the
  // same texture, so no pixels are duplicated.
  auto picture = std::make_shared<Picture>(*made);
  picture->path_ = std::move(contentPath);
  PictureCache().Put(key, stamp, picture);
  return picture;
}

// Same contract as for textures: null clears the field, an unresolved reference leaves it alone,
// and a failed load sets it to null.
bool FieldTraits<PicturePtr>::FromJson(PicturePtr& out, const Json& in, const FieldContext& ctx,
                                       std::string& error) {
  if (in.is_null()) {
    out.reset();
    return true;
  }
  auto asset = detail::ResolveContentAsset(in, "picture", ctx, error);
  if (!asset) return false;
  out = Picture::Load(asset->file, asset->path, &error);
  return out != nullptr;
}

Json FieldTraits<PicturePtr>::ToJson(const PicturePtr& value) {
  if (!value || value->path().empty()) return nullptr;
  return Json{{"picture", value->path()}};
}

// --- materials ----------------------------------------------------------------------------------

bool FieldTraits<Material>::Read(Material& out, const Json& in, const FieldContext& ctx,
                                 const FieldErrors& errors) {
  if (!in.is_object()) {
    errors.Add(Expected(Describe(), in));
    return false;
  }
  // Reading goes on after a problem, so one pass can report several, and good members still take
  // effect beside a bad one. ReadValue stands left of "&& ok" in the lines below; the other way
  // round, an earlier failure would skip it.
  bool ok = true;
  for (const auto& item : in.items()) {
    const std::string& key = item.key();
    if (key == "color") {
      ok = ReadValue(out.color, item.value(), ctx, errors.Member("color")) && ok;
    } else if (key == "texture") {
      ok = ReadValue(out.mainTexture, item.value(), ctx, errors.Member("texture")) && ok;
    } else if (key == "normalMap") {
      ok = ReadValue(out.normalMap, item.value(), ctx, errors.Member("normalMap")) && ok;
    } else if (key == "textureScale") {
      // Read into a local so that a bad number leaves the old scale in place. NaN needs the
      // isfinite test, as it compares false with < 0.
      float scale = 0.0f;
      if (!ReadValue(scale, item.value(), ctx, errors.Member("textureScale"))) {
        ok = false;
      } else if (!std::isfinite(scale) || scale < 0.0f) {
        errors.Member("textureScale")
            .Add("expected 0 (mesh coordinates) or repeats a metre above 0");
        ok = false;
      } else {
        out.textureScale = scale;
      }
    } else if (key == "emission") {
      ok = ReadValue(out.emissionColor, item.value(), ctx, errors.Member("emission")) && ok;
    } else if (key == "emissionEnabled") {
      ok =
          ReadValue(out.emissionEnabled, item.value(), ctx, errors.Member("emissionEnabled")) && ok;
    } else {
      errors.Add("unknown member \"" + key +
                 "\" of material; members: color, texture, normalMap, textureScale, "
                 "emission, emissionEnabled");
      ok = false;
    }
  }
  return ok;
}

// The keys are the ones Read accepts, so a new member has to be added to both, and to Schema,
// which allows no others.
Json FieldTraits<Material>::ToJson(const Material& value) {
  return Json{{"color", WriteValue(value.color)},
              {"texture", WriteValue(value.mainTexture)},
              {"normalMap", WriteValue(value.normalMap)},
              {"textureScale", value.textureScale},
              {"emission", WriteValue(value.emissionColor)},
              {"emissionEnabled", value.emissionEnabled}};
}

}  // namespace lw
