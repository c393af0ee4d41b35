/*
 * Turns a font file into measured and rasterised lines of text, and text into lines placed in a
 * rect. Loading keeps the file's bytes in memory and probes one size to learn the points-per-pixel
 * ratio, which later maps requested pixel sizes to SDL_ttf fonts opened on demand. Measuring and
 * drawing pick a font this way and set its direction and script for the run first, so both shape
 * it alike. Layout knows nothing of fonts: it splits paragraphs, wraps them by a width callback
 * and positions the lines from the metrics it is handed.
 */
#include "platform/render/font.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <system_error>

#include "platform/core/log.h"
#include "platform/data/content_file.h"

#ifndef LW_BUILTIN_FONT_DIR
// Relative, so unless the build defines another folder it is looked up from the working directory.
#define LW_BUILTIN_FONT_DIR "content/fonts"
#endif

namespace lw {

namespace {

// Point sizes are measured once at this size to find how many points give a pixel size.
constexpr int kProbePointSize = 100;

bool InRange(char32_t c, char32_t lo, char32_t hi) {
  return c >= lo && c <= hi;
}

}  // namespace

// The first character inside a listed range decides for the whole run, so "12 км" gives Cyrl
// because the digits and the space match nothing. Letters of unlisted scripts are passed over too;
// with no match the result is the default, left to right and Latn.
ScriptRun ScriptOf(std::u32string_view text) {
  for (char32_t c : text) {
    if (InRange(c, 0x0590, 0x05FF) || InRange(c, 0xFB1D, 0xFB4F)) return {true, "Hebr"};
    if (InRange(c, 0x0600, 0x06FF) || InRange(c, 0x0750, 0x077F) || InRange(c, 0xFB50, 0xFDFF) ||
        InRange(c, 0xFE70, 0xFEFF))
      return {true, "Arab"};
    if (InRange(c, 0x0400, 0x052F)) return {false, "Cyrl"};
    if (InRange(c, 0x0370, 0x03FF) || InRange(c, 0x1F00, 0x1FFF)) return {false, "Grek"};
    if (InRange(c, U'A', U'Z') || InRange(c, U'a', U'z') || InRange(c, 0x00C0, 0x024F))
      return {false, "Latn"};
  }
  return {};
}

// Owns the bytes, the library start and the opened fonts. `bytes` must not be resized or replaced
// once a font is open, since the fonts read from that memory.
struct Font::Impl {
  std::vector<std::uint8_t> bytes;  // SDL_ttf reads the file from here while the font lives
  bool ttfStarted = false;
  float pointsPerPixel = 1.0f;
  std::map<int, TTF_Font*> sizes;  // by point size
  LruCache<float> widths{kMeasureCacheEntries, kMeasureCacheEntries};

  ~Impl() {
    // Fonts close before the library quits, and `bytes` is freed only after this body has run, so
    // the fonts never outlive the memory they read. The quit is skipped when the start failed, as
    // SDL_ttf counts starts against quits.
    for (auto& [points, font] : sizes) TTF_CloseFont(font);
    if (ttfStarted) TTF_Quit();
  }

  TTF_Font* Open(int points) {
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) return nullptr;
    // The 1 hands the stream over to SDL_ttf, which closes it; the bytes behind it stay ours.
    return TTF_OpenFontRW(rw, 1, points);
  }

  // Never below one point, however small the request. If 100 points measured 116 pixels the ratio
  // is 0.862, so 32 pixels give 27.6, rounded to 28 points. Neighbouring sizes can meet: 3 and 4
  // pixels both give 3 points and share one font.
  int PointsFor(int pixelSize) const {
    pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
    return std::max(1,
                    static_cast<int>(std::lround(static_cast<float>(pixelSize) * pointsPerPixel)));
  }

  // The font at a pixel size, made on first use and kept; null only if the file stops opening.
  TTF_Font* At(int pixelSize) {
    const int points = PointsFor(pixelSize);
    auto found = sizes.find(points);
    if (found != sizes.end()) return found->second;
    TTF_Font* font = Open(points);
    if (!font) {
      Log::Error(std::string("A font cannot be opened at ") + std::to_string(points) +
                 " points: " + TTF_GetError());
      return nullptr;
    }
    TTF_SetFontKerning(font, 1);
    sizes.emplace(points, font);
    return font;
  }

  // The direction and script HarfBuzz shapes the run with.
  static void Prepare(TTF_Font* font, std::u32string_view text) {
    // Direction and script stay set on the font, and fonts are shared between calls, so this has
    // to run before each measure or draw; otherwise a Latin line could be shaped with the settings
    // of the Hebrew line before it.
    const ScriptRun run = ScriptOf(text);
    TTF_SetFontDirection(font, run.rightToLeft ? TTF_DIRECTION_RTL : TTF_DIRECTION_LTR);
    TTF_SetFontScriptName(font, run.script.c_str());
  }
};

Font::Font() : impl_(std::make_unique<Impl>()) {}
// Defined here because the unique_ptr needs the complete Impl to destroy it, and the header only
// declares that type.
Font::~Font() = default;

std::unique_ptr<Font> Font::Load(const std::filesystem::path& file, std::string& error) {
  std::string why;
  const auto read = ReadContentFile(file, why);
  if (!read) {
    error = "cannot read the font " + file.string();
    return nullptr;
  }
  auto font = FromBytes(std::vector<std::uint8_t>(read->begin(), read->end()), error);
  if (!font) error = file.string() + ": " + error;
  return font;
}

std::unique_ptr<Font> Font::FromBytes(std::vector<std::uint8_t> bytes, std::string& error) {
  // Anything too short for a table directory is no font; FreeType need not look.
  if (bytes.size() < 12) {
    error = "not a TrueType font";
    return nullptr;
  }
  std::unique_ptr<Font> font(new Font());
  Impl& impl = *font->impl_;
  impl.bytes = std::move(bytes);
  if (TTF_Init() != 0) {
    error = std::string("the font library does not start: ") + TTF_GetError();
    return nullptr;
  }
  // Set before the probe, so that a failure below still balances the start when the font is
  // destroyed on return.
  impl.ttfStarted = true;
  TTF_Font* probe = impl.Open(kProbePointSize);
  if (!probe) {
    error = std::string("not a TrueType font (") + TTF_GetError() + ")";
    return nullptr;
  }
  // Sizes are asked for as the height of the lines' ink, ascender to descender.
  const int height = TTF_FontAscent(probe) - TTF_FontDescent(probe);
  // The descent is negative, so the subtraction adds it: ascent 93 and descent -23 give 116, and
  // 100 / 116 = 0.862 points per pixel. A font reporting no height falls back to one point per
  // pixel.
  impl.pointsPerPixel =
      height > 0 ? static_cast<float>(kProbePointSize) / static_cast<float>(height) : 1.0f;
  TTF_CloseFont(probe);
  return font;
}

LineMetrics Font::Metrics(int pixelSize) {
  TTF_Font* font = impl_->At(pixelSize);
  if (!font) return {};
  LineMetrics m;
  m.ascent = static_cast<float>(TTF_FontAscent(font));
  m.descent = static_cast<float>(TTF_FontDescent(font));
  m.lineHeight = static_cast<float>(TTF_FontLineSkip(font));
  return m;
}

float Font::Measure(std::u32string_view text, int pixelSize) {
  if (text.empty()) return 0.0f;
  const std::string utf8 = EncodeUtf8(text);
  // Keyed by points, not pixels, so sizes that share a font share widths. The number holds no
  // newline, so the first one ends it and keys cannot run together.
  const std::string key = std::to_string(impl_->PointsFor(pixelSize)) + '\n' + utf8;
  if (const float* known = impl_->widths.Find(key)) return *known;
  TTF_Font* font = impl_->At(pixelSize);
  int w = 0;
  int h = 0;
  if (font) {
    Impl::Prepare(font, text);
    if (TTF_SizeUTF8(font, utf8.c_str(), &w, &h) != 0) w = 0;
  }
  // Each width costs 1, so the cache's entry and cost limits are the same bound.
  return impl_->widths.Insert(key, static_cast<float>(w), 1);
}

LineBitmap Font::Render(std::u32string_view text, int pixelSize) {
  LineBitmap out;
  TTF_Font* font = impl_->At(pixelSize);
  if (!font || text.empty()) return out;
  Impl::Prepare(font, text);
  const std::string utf8 = EncodeUtf8(text);
  SDL_Surface* surface = TTF_RenderUTF8_Blended(font, utf8.c_str(), SDL_Color{255, 255, 255, 255});
  if (!surface) {
    Log::Error(std::string("A line of text cannot be drawn: ") + TTF_GetError());
    return out;
  }
  // Blended text comes as white ARGB whose alpha is the coverage.
  SDL_Surface* argb = surface->format->format == SDL_PIXELFORMAT_ARGB8888
                          ? surface
                          : SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
  if (argb) {
    out.width = argb->w;
    out.height = argb->h;
    out.coverage.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
    SDL_LockSurface(argb);
    for (int y = 0; y < out.height; ++y) {
      // Rows are stepped by the pitch in bytes, which may exceed four times the width; the output
      // rows are packed without padding.
      const auto* row = reinterpret_cast<const std::uint32_t*>(
          static_cast<const std::uint8_t*>(argb->pixels) + y * argb->pitch);
      std::uint8_t* dst =
          out.coverage.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(out.width);
      // Alpha is the top byte of the 32-bit pixel: 0x80FFFFFF becomes 128, about half covered.
      for (int x = 0; x < out.width; ++x) dst[x] = static_cast<std::uint8_t>(row[x] >> 24);
    }
    SDL_UnlockSurface(argb);
    // A converted surface is a separate copy and needs its own free; when no conversion was needed
    // both pointers are the same and only the free below applies.
    if (argb != surface) SDL_FreeSurface(argb);
  }
  SDL_FreeSurface(surface);
  return out;
}

bool Font::HasGlyph(char32_t c) {
  // Which glyphs a TrueType font has does not depend on size, so one fixed size serves. False also
  // when the font cannot be opened.
  TTF_Font* font = impl_->At(16);
  return font && TTF_GlyphIsProvided32(font, static_cast<Uint32>(c)) != 0;
}

std::u32string Font::MissingGlyphs(std::u32string_view text) {
  std::u32string missing;
  for (char32_t c : text) {
    if (c == U'\n' || c == U'\r') continue;
    // Repeats are kept: a character missing twice is listed twice.
    if (!HasGlyph(c)) missing.push_back(c);
  }
  return missing;
}

std::filesystem::path BuiltInFontFolder() {
  return LW_BUILTIN_FONT_DIR;
}

// Each style is looked up separately: a content folder with only `default.ttf` still gets the
// shipped bold face for Bold. The last path is returned without checking that it exists, so a
// missing file shows only on loading.
std::filesystem::path DefaultFontFile(const std::filesystem::path& contentRoot, FontStyle style) {
  const bool bold = style == FontStyle::Bold;
  if (!contentRoot.empty()) {
    const std::filesystem::path own =
        contentRoot / "fonts" / (bold ? "default-bold.ttf" : "default.ttf");
    if (ContentFileExists(own)) return own;
  }
  const char* shipped = bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf";
  if (!contentRoot.empty()) {
    const std::filesystem::path inContent = contentRoot / "fonts" / shipped;
    if (ContentFileExists(inContent)) return inContent;
  }
  return BuiltInFontFolder() / shipped;
}

// The lead byte gives the sequence length and its top bits, and each following byte adds six more:
// C3 A9 gives 3, then 3 * 64 + 0x29 = U+00E9.
std::u32string DecodeUtf8(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    int extra = 0;
    char32_t c = 0;
    if (lead < 0x80) {
      c = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1;
      c = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2;
      c = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3;
      c = lead & 0x07;
    } else {
      out.push_back(U'\uFFFD');
      ++i;
      continue;
    }
    // The last byte of the sequence must lie inside the text; if not, the loop is skipped and
    // nothing is read past the end.
    bool ok = i + static_cast<std::size_t>(extra) < text.size();
    for (int k = 1; ok && k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      if ((next & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      c = (c << 6) | (next & 0x3F);
    }
    if (!ok) {
      out.push_back(U'\uFFFD');
      // Only the lead byte is skipped, so decoding picks up again at the next one: E2 82 41 gives
      // two U+FFFD and then "A", keeping the letter.
      ++i;
      continue;
    }
    out.push_back(c);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

std::string EncodeUtf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) {
    // Surrogates and values past the Unicode range have no UTF-8 form and are replaced first, so
    // the branches below need to handle four bytes at most. U+20AC takes the third branch and
    // becomes E2 82 AC.
    if (c > 0x10FFFF || InRange(c, 0xD800, 0xDFFF)) c = U'\uFFFD';
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

namespace {

std::u32string TrimRight(std::u32string s) {
  while (!s.empty() && s.back() == U' ') s.pop_back();
  return s;
}

// True for an empty string as well; the wrapping relies on that to treat a fresh line like one
// holding only spaces.
bool OnlySpaces(std::u32string_view s) {
  return s.find_first_not_of(U' ') == std::u32string_view::npos;
}

// Greedy wrapping of one paragraph: a line ends at its last space before the width runs out.
void WrapParagraph(std::u32string_view paragraph, float maxWidth, const MeasureRun& measure,
                   std::vector<std::u32string>& lines) {
  // A little slack so text laid out exactly to its own width does not wrap on rounding.
  const float limit = maxWidth > 0.0f ? maxWidth + 0.01f : 0.0f;
  std::u32string line;
  float width = 0.0f;
  std::size_t i = 0;
  while (i < paragraph.size()) {
    // The next run of spaces or of other characters.
    const bool space = paragraph[i] == U' ';
    std::size_t end = i;
    while (end < paragraph.size() && (paragraph[end] == U' ') == space) ++end;
    const std::u32string_view run = paragraph.substr(i, end - i);
    i = end;
    const float w = measure(run);
    // Spaces never wrap a line; a word that fits stays on it.
    if (space || limit <= 0.0f || width + w <= limit) {
      line.append(run);
      // A running sum of separately measured runs, used only to decide wraps; the final line width
      // is measured again as one run.
      width += w;
      continue;
    }
    // With a limit of 10 and characters 1 wide, "hello big world" reaches 10 after the second
    // space; "world" would make 15, so "hello big" is pushed and "world" starts the next line. A
    // line of nothing but spaces is not pushed, which avoids a blank line.
    if (!OnlySpaces(line)) {
      lines.push_back(TrimRight(std::move(line)));
      line.clear();
      width = 0.0f;
      if (w <= limit) {
        line.append(run);
        width = w;
        continue;
      }
    }
    // A word wider than the line: broken between letters.
    for (std::size_t k = 0; k < run.size(); ++k) {
      std::u32string next = line;
      next.push_back(run[k]);
      const float nextWidth = measure(next);
      // A line without letters takes the next one even if it is too wide, so a rect narrower than
      // one character still makes progress.
      if (nextWidth > limit && !OnlySpaces(line)) {
        lines.push_back(std::move(line));
        line.assign(1, run[k]);
        width = measure(line);
      } else {
        line = std::move(next);
        width = nextWidth;
      }
    }
  }
  // Pushed even when empty, so each paragraph yields at least one line and blank lines keep their
  // height.
  lines.push_back(TrimRight(std::move(line)));
}

}  // namespace

std::vector<TextLine> LayOutText(std::u32string_view text, const UiRect& rect, Alignment alignment,
                                 const LineMetrics& metrics, const MeasureRun& measure) {
  std::vector<std::u32string> raw;
  const float maxWidth = rect.size().x;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(U'\n', start);
    std::u32string_view paragraph = text.substr(
        start, end == std::u32string_view::npos ? std::u32string_view::npos : end - start);
    // Drops the carriage return of a "\r\n" break.
    if (!paragraph.empty() && paragraph.back() == U'\r') paragraph.remove_suffix(1);
    WrapParagraph(paragraph, maxWidth, measure, raw);
    if (end == std::u32string_view::npos) break;
    start = end + 1;
  }

  const glm::vec2 f = AlignmentFactors(alignment);
  // Relies on at least one line, or the unsigned size minus one would wrap round.
  const float blockHeight =
      static_cast<float>(raw.size() - 1) * metrics.lineHeight + (metrics.ascent - metrics.descent);
  // Y grows upwards. Two lines with ascent 12, descent -4 and line height 18 make a block of 34;
  // centred in a rect 100 high from 0, its top is 34 + 66 * 0.5 = 67 and the baselines are 55 and
  // 37.
  const float blockTop = rect.min.y + blockHeight + (rect.size().y - blockHeight) * f.y;
  std::vector<TextLine> lines;
  lines.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    TextLine line;
    line.width = raw[i].empty() ? 0.0f : measure(raw[i]);
    line.pen.x = rect.min.x + (rect.size().x - line.width) * f.x;
    line.pen.y = blockTop - metrics.ascent - static_cast<float>(i) * metrics.lineHeight;
    line.glyphs = std::move(raw[i]);
    lines.push_back(std::move(line));
  }
  return lines;
}

std::vector<TextLine> LayOutText(std::u32string_view text, const UiRect& rect, Alignment alignment,
                                 const LineMetrics& metrics,
                                 const std::function<float(char32_t)>& advance) {
  // Capturing `advance` by reference is enough, as the callback is used only during this call.
  return LayOutText(text, rect, alignment, metrics, [&](std::u32string_view run) {
    float w = 0.0f;
    for (char32_t c : run) w += advance(c);
    return w;
  });
}

}  // namespace lw
