#pragma once

// TrueType fonts for screen text, shaped (kerning, ligatures, right-to-left scripts) and
// rasterised by SDL_ttf with FreeType and HarfBuzz, and line layout inside a rect. Layout needs no
// GL and no font file, so it can be checked on its own; fonts need no display.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "platform/render/lru_cache.h"
#include "platform/ui/rect_transform.h"

namespace lw {

// Heights of a font at one pixel size. `descent` is negative (below the baseline).
struct LineMetrics {
  float ascent = 0.0f;
  float descent = 0.0f;
  float lineHeight = 0.0f;
};

// One line of text as 8-bit coverage, rows from the top. Column 0 is the pen on the baseline,
// row 0 is `ascent` above it.
struct LineBitmap {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> coverage;
};

// How a line is shaped: its writing direction and ISO 15924 script tag, from its first letter
// that has one (digits and punctuation follow the letters around them).
struct ScriptRun {
  bool rightToLeft = false;
  std::string script = "Latn";
};
ScriptRun ScriptOf(std::u32string_view text);

class Font {
 public:
  // Null, with the reason in `error`, when the file cannot be read or is no TrueType font.
  static std::unique_ptr<Font> Load(const std::filesystem::path& file, std::string& error);
  static std::unique_ptr<Font> FromBytes(std::vector<std::uint8_t> bytes, std::string& error);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // `pixelSize` is the height from the highest ascender to the lowest descender; sizes are
  // clamped to 1..kMaxPixelSize (draw larger text by stretching).
  static constexpr int kMaxPixelSize = 128;
  LineMetrics Metrics(int pixelSize);
  // The advance of the shaped run, kerning included. Widths are remembered (a bounded cache).
  float Measure(std::u32string_view text, int pixelSize);
  // Empty for an empty run or one the font cannot draw (logged).
  LineBitmap Render(std::u32string_view text, int pixelSize);

  // Whether the font has a glyph of its own for `c`; others show as its missing-glyph box.
  bool HasGlyph(char32_t c);
  // The characters of `text` (line breaks aside) the font has no glyph for, in order.
  std::u32string MissingGlyphs(std::u32string_view text);

  static constexpr std::size_t kMeasureCacheEntries = 4096;

 private:
  Font();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The folder of the fonts shipped with the game, `content/fonts` of the source tree: what the
// renderer falls back to when the content folder it was given has no fonts.
std::filesystem::path BuiltInFontFolder();
enum class FontStyle { Regular, Bold };
// `fonts/default.ttf` (or `fonts/default-bold.ttf`) under `contentRoot` when there is one, else the
// shipped DejaVu Sans (Bold) in `fonts/` there, else in the built-in folder. Never a system font.
std::filesystem::path DefaultFontFile(const std::filesystem::path& contentRoot = {},
                                      FontStyle style = FontStyle::Regular);

// UTF-8 to code points; broken sequences become U+FFFD.
std::u32string DecodeUtf8(std::string_view text);
std::string EncodeUtf8(std::u32string_view text);

struct TextLine {
  std::u32string glyphs;
  glm::vec2 pen{0.0f};  // where the line starts, on the baseline, screen pixels
  float width = 0.0f;
};

// The width of a run of characters on one line.
using MeasureRun = std::function<float(std::u32string_view)>;

// Breaks `text` into lines at "\n" and, when the rect has a width, wraps words to it (a word wider
// than the rect is broken between letters), then places the block in `rect` by `alignment`.
// Spaces at a wrap are dropped. Text taller or wider than the rect overflows it. Words are
// measured whole, so kerning inside a word counts; a line's width is measured as one run.
std::vector<TextLine> LayOutText(std::u32string_view text, const UiRect& rect, Alignment alignment,
                                 const LineMetrics& metrics, const MeasureRun& measure);
// The same with a fixed advance per character (no kerning).
std::vector<TextLine> LayOutText(std::u32string_view text, const UiRect& rect, Alignment alignment,
                                 const LineMetrics& metrics,
                                 const std::function<float(char32_t)>& advance);

}  // namespace lw
