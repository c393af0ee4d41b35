#pragma once

// Images: textures (decoded RGBA8 pixels), pictures (a part of a texture, for the user interface
// and sprites) and materials (how a surface is drawn).
//
// Limits, for files and downloaded bytes alike: at most 8192 pixels wide or high and 64 MB of
// encoded data; PNG and JPEG only.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/color.h"
#include "platform/data/field_traits.h"

namespace lw {

class Texture {
 public:
  static constexpr int kMaxDimension = 8192;
  static constexpr std::size_t kMaxEncodedBytes = 64u * 1024u * 1024u;

  // Decodes a PNG or JPEG file; shared by absolute path. Null when it cannot: the reason goes to
  // `error` when given, else to the log as an error.
  static std::shared_ptr<const Texture> Load(const std::filesystem::path& file,
                                             std::string contentPath = {},
                                             std::string* error = nullptr);
  // Decodes bytes from a download or a pack, under the same limits.
  static std::shared_ptr<const Texture> FromBytes(std::span<const std::uint8_t> bytes,
                                                  std::string name = {},
                                                  std::string* error = nullptr);
  // Wraps pixels made in code: width * height * 4 bytes, rows top first. Null (logged) when the
  // sizes do not agree or break the limits.
  static std::shared_ptr<const Texture> FromPixels(int width, int height,
                                                   std::vector<std::uint8_t> rgba,
                                                   std::string name = {});

  const std::string& name() const { return name_; }
  // Relative to the content folder; empty for textures not from it.
  const std::string& path() const { return path_; }
  int width() const { return width_; }
  int height() const { return height_; }
  // RGBA8, rows from the top of the image.
  std::span<const std::uint8_t> pixels() const { return pixels_; }
  // (0, 0) is the top-left pixel; outside the image reads Color::Clear().
  Color GetPixel(int x, int y) const;

 private:
  static std::shared_ptr<Texture> Decode(std::span<const std::uint8_t> bytes,
                                         const std::string& label, std::string* error);

  std::string name_;
  std::string path_;
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint8_t> pixels_;
};

using TexturePtr = std::shared_ptr<const Texture>;

// {"texture": "props/crate.png"} or null; expects the content loader's plain ContentAsset.
template <>
struct FieldTraits<TexturePtr> {
  static constexpr FieldKind kind = FieldKind::Asset;
  static std::string Describe() { return "texture"; }
  static bool FromJson(TexturePtr& out, const Json& in, const FieldContext& ctx,
                       std::string& error);
  static Json ToJson(const TexturePtr& value);
};

// A rectangle of pixels: x right and y down from the image's top-left corner, as an image
// editor shows them.
struct PixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// A part of a texture to draw: an icon, a crosshair, a sprite.
class Picture {
 public:
  // The whole texture, unless the sidecar `<file>.json` gives {"rect": [x, y, w, h],
  // "pivot": [px, py]}. Null when the image or the sidecar is bad: the reason goes to `error`
  // when given, else to the log. Shared by absolute path.
  static std::shared_ptr<const Picture> Load(const std::filesystem::path& file,
                                             std::string contentPath = {},
                                             std::string* error = nullptr);
  // `rect` (default: the whole texture) must lie inside the texture and not be empty. The pivot
  // is relative to the rectangle with (0, 0) its bottom-left and (1, 1) its top-right corner, as
  // the user interface lays out; default the centre.
  static std::shared_ptr<const Picture> FromTexture(std::shared_ptr<const Texture> texture,
                                                    std::optional<PixelRect> rect = {},
                                                    glm::vec2 pivot = {0.5f, 0.5f},
                                                    std::string* error = nullptr);

  const std::shared_ptr<const Texture>& texture() const { return texture_; }
  const PixelRect& rect() const { return rect_; }
  glm::vec2 pivot() const { return pivot_; }
  const std::string& name() const { return name_; }
  const std::string& path() const { return path_; }

 private:
  std::shared_ptr<const Texture> texture_;
  PixelRect rect_;
  glm::vec2 pivot_{0.5f, 0.5f};
  std::string name_;
  std::string path_;
};

using PicturePtr = std::shared_ptr<const Picture>;

// {"picture": "ui/scope.png"} or null; expects the content loader's plain ContentAsset.
template <>
struct FieldTraits<PicturePtr> {
  static constexpr FieldKind kind = FieldKind::Asset;
  static std::string Describe() { return "picture"; }
  static bool FromJson(PicturePtr& out, const Json& in, const FieldContext& ctx,
                       std::string& error);
  static Json ToJson(const PicturePtr& value);
};

// How a surface is drawn: its texture tinted by `color`, bumped by `normalMap` (tangent space,
// x right and y up the image), glowing with `emissionColor` when emission is on.
// `textureScale` 0 maps the textures by the mesh's own coordinates; above 0 they are projected
// along the surface's main axis in metres of the scaled object, repeating `textureScale` times a
// metre, so a stretched box keeps square texels. The normal map is used only with a texture scale
// above 0: the built-in meshes carry no tangents for their own coordinates.
struct Material {
  TexturePtr mainTexture;
  Color color = Color::White();
  Color emissionColor = Color::Black();
  bool emissionEnabled = false;
  TexturePtr normalMap;
  float textureScale = 0.0f;

  friend bool operator==(const Material&, const Material&) = default;
};

// {"color": [r, g, b, a], "texture": {"texture": path}, "normalMap": {"texture": path},
//  "textureScale": 0.5, "emission": [r, g, b], "emissionEnabled": true}; every member optional,
//  missing ones keep their value. A negative or non-finite textureScale is a problem (kept 0).
template <>
struct FieldTraits<Material> {
  static constexpr FieldKind kind = FieldKind::Record;
  static std::string Describe() { return "material"; }
  static bool Read(Material& out, const Json& in, const FieldContext& ctx,
                   const FieldErrors& errors);
  static Json ToJson(const Material& value);
  static Json Schema() {
    return {{"type", "object"},
            {"properties",
             {{"color", FieldSchema<Color>()},
              {"texture", FieldSchema<TexturePtr>()},
              {"normalMap", FieldSchema<TexturePtr>()},
              {"textureScale", {{"type", "number"}, {"minimum", 0}}},
              {"emission", FieldSchema<Color>()},
              {"emissionEnabled", FieldSchema<bool>()}}},
            {"additionalProperties", false}};
  }
};

}  // namespace lw
