#pragma once

// TrueType fonts for screen text: glyph atlases baked per pixel size, and line layout inside a
// rect. Layout needs no GL and no font file, so it can be checked on its own.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "platform/ui/rect_transform.h"

namespace lw {

// One glyph in an atlas. `bearing` goes from the pen on the baseline to the glyph's top-left
// corner, y up; `size` is its box in pixels.
struct BakedGlyph {
  glm::vec2 uvMin{0.0f};  // top-left in the atlas
  glm::vec2 uvMax{0.0f};  // bottom-right
  glm::vec2 bearing{0.0f};
  glm::vec2 size{0.0f};
  float advance = 0.0f;
};

// Heights of a font at one pixel size. `descent` is negative (below the baseline).
struct LineMetrics {
  float ascent = 0.0f;
  float descent = 0.0f;
  float lineHeight = 0.0f;
};

// Printable ASCII and Latin-1 glyphs of one font at one pixel size, as 8-bit coverage.
class GlyphAtlas {
 public:
  static constexpr char32_t kFirst = 32;
  static constexpr char32_t kLast = 255;

  int pixelSize = 0;
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> coverage;  // width * height, rows from the top
  LineMetrics metrics;

  // Characters outside the baked range come out as '?'.
  const BakedGlyph& Glyph(char32_t c) const;
  float Advance(char32_t c) const { return Glyph(c).advance; }

 private:
  friend class Font;
  std::array<BakedGlyph, kLast - kFirst + 1> glyphs_{};
};

class Font {
 public:
  // Null, with the reason in `error`, when the file cannot be read or is no TrueType font.
  static std::unique_ptr<Font> Load(const std::filesystem::path& file, std::string& error);
  static std::unique_ptr<Font> FromBytes(std::vector<std::uint8_t> bytes, std::string& error);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // Baked on first use and kept; sizes are clamped to 1..kMaxPixelSize.
  const GlyphAtlas& Atlas(int pixelSize);
  static constexpr int kMaxPixelSize = 128;

 private:
  Font();
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::map<int, std::unique_ptr<GlyphAtlas>> atlases_;
};

// The font the game's text uses: `fonts/default.ttf` in the content folder when there is one,
// else the system's DejaVu Sans.
std::filesystem::path DefaultFontFile(const std::filesystem::path& contentRoot = {});
inline constexpr const char* kSystemFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// UTF-8 to code points; broken sequences become U+FFFD.
std::u32string DecodeUtf8(std::string_view text);

struct TextLine {
  std::u32string glyphs;
  glm::vec2 pen{0.0f};  // where the first glyph starts, on the baseline, screen pixels
  float width = 0.0f;
};

// Breaks `text` into lines at "\n" and, when the rect has a width, wraps words to it (a word wider
// than the rect is broken between letters), then places the block in `rect` by `alignment`.
// Spaces at a wrap are dropped. Text taller or wider than the rect overflows it.
std::vector<TextLine> LayOutText(std::u32string_view text, const UiRect& rect, Alignment alignment,
                                 const LineMetrics& metrics,
                                 const std::function<float(char32_t)>& advance);

}  // namespace lw
