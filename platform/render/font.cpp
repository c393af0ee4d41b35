#include "platform/render/font.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <system_error>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wcast-qual"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>
#pragma GCC diagnostic pop

namespace lw {

const BakedGlyph& GlyphAtlas::Glyph(char32_t c) const {
  if (c < kFirst || c > kLast) c = U'?';
  return glyphs_[c - kFirst];
}

struct Font::Impl {
  std::vector<std::uint8_t> bytes;
  stbtt_fontinfo info{};
};

Font::Font() : impl_(std::make_unique<Impl>()) {}
Font::~Font() = default;

std::unique_ptr<Font> Font::Load(const std::filesystem::path& file, std::string& error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = "cannot read the font " + file.string();
    return nullptr;
  }
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  auto font = FromBytes(std::move(bytes), error);
  if (!font) error = file.string() + ": " + error;
  return font;
}

std::unique_ptr<Font> Font::FromBytes(std::vector<std::uint8_t> bytes, std::string& error) {
  std::unique_ptr<Font> font(new Font());
  font->impl_->bytes = std::move(bytes);
  const unsigned char* data = font->impl_->bytes.data();
  // stb reads the table directory without bounds checks, so refuse anything too short for one.
  if (font->impl_->bytes.size() < 12) {
    error = "not a TrueType font";
    return nullptr;
  }
  const int offset = stbtt_GetFontOffsetForIndex(data, 0);
  if (offset < 0 || !stbtt_InitFont(&font->impl_->info, data, offset)) {
    error = "not a TrueType font";
    return nullptr;
  }
  return font;
}

const GlyphAtlas& Font::Atlas(int pixelSize) {
  pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
  auto found = atlases_.find(pixelSize);
  if (found != atlases_.end()) return *found->second;

  auto atlas = std::make_unique<GlyphAtlas>();
  atlas->pixelSize = pixelSize;
  const stbtt_fontinfo& info = impl_->info;
  const float scale = stbtt_ScaleForPixelHeight(&info, static_cast<float>(pixelSize));
  int ascent = 0;
  int descent = 0;
  int gap = 0;
  stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
  atlas->metrics.ascent = static_cast<float>(ascent) * scale;
  atlas->metrics.descent = static_cast<float>(descent) * scale;
  atlas->metrics.lineHeight = static_cast<float>(ascent - descent + gap) * scale;

  constexpr int kCount = static_cast<int>(GlyphAtlas::kLast - GlyphAtlas::kFirst + 1);
  std::array<stbtt_bakedchar, kCount> baked{};
  // Start about big enough and grow until every glyph fits.
  int w = 128;
  while (w < 4096 && w * w < kCount * pixelSize * pixelSize) w *= 2;
  int h = w / 2;
  for (;;) {
    atlas->coverage.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
    const int rows = stbtt_BakeFontBitmap(
        impl_->bytes.data(), stbtt_GetFontOffsetForIndex(impl_->bytes.data(), 0),
        static_cast<float>(pixelSize), atlas->coverage.data(), w, h,
        static_cast<int>(GlyphAtlas::kFirst), kCount, baked.data());
    if (rows > 0 || h >= 4096) break;
    if (h < w) {
      h *= 2;
    } else {
      w *= 2;
    }
  }
  atlas->width = w;
  atlas->height = h;
  const glm::vec2 texel(1.0f / static_cast<float>(w), 1.0f / static_cast<float>(h));
  for (int i = 0; i < kCount; ++i) {
    const stbtt_bakedchar& b = baked[static_cast<std::size_t>(i)];
    BakedGlyph& g = atlas->glyphs_[static_cast<std::size_t>(i)];
    g.uvMin = glm::vec2(b.x0, b.y0) * texel;
    g.uvMax = glm::vec2(b.x1, b.y1) * texel;
    g.size = glm::vec2(b.x1 - b.x0, b.y1 - b.y0);
    g.bearing = glm::vec2(b.xoff, -b.yoff);
    g.advance = b.xadvance;
  }
  return *atlases_.emplace(pixelSize, std::move(atlas)).first->second;
}

std::filesystem::path DefaultFontFile(const std::filesystem::path& contentRoot) {
  if (!contentRoot.empty()) {
    std::error_code ec;
    const std::filesystem::path own = contentRoot / "fonts" / "default.ttf";
    if (std::filesystem::is_regular_file(own, ec)) return own;
  }
  return kSystemFontFile;
}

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
      ++i;
      continue;
    }
    out.push_back(c);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

namespace {

float Width(std::u32string_view s, const std::function<float(char32_t)>& advance) {
  float w = 0.0f;
  for (char32_t c : s) w += advance(c);
  return w;
}

std::u32string TrimRight(std::u32string s) {
  while (!s.empty() && s.back() == U' ') s.pop_back();
  return s;
}

// Greedy wrapping of one paragraph: a line ends at its last space before the width runs out.
void WrapParagraph(std::u32string_view paragraph, float maxWidth,
                   const std::function<float(char32_t)>& advance,
                   std::vector<std::u32string>& lines) {
  // A little slack so text laid out exactly to its own width does not wrap on rounding.
  const float limit = maxWidth > 0.0f ? maxWidth + 0.01f : 0.0f;
  std::u32string line;
  float width = 0.0f;
  std::size_t lastSpace = std::u32string::npos;
  for (char32_t c : paragraph) {
    const float w = advance(c);
    if (c == U' ') {
      line.push_back(c);
      width += w;
      lastSpace = line.size() - 1;
      continue;
    }
    if (limit > 0.0f && width + w > limit && !TrimRight(line).empty()) {
      if (lastSpace != std::u32string::npos) {
        std::u32string rest = line.substr(lastSpace + 1);
        line.resize(lastSpace);
        lines.push_back(TrimRight(std::move(line)));
        line = std::move(rest);
      } else {
        lines.push_back(std::move(line));
        line.clear();
      }
      width = Width(line, advance);
      lastSpace = std::u32string::npos;
      // What moved down is a word still too wide with this letter: break it here.
      if (!line.empty() && width + w > limit) {
        lines.push_back(std::move(line));
        line.clear();
        width = 0.0f;
      }
    }
    line.push_back(c);
    width += w;
  }
  lines.push_back(TrimRight(std::move(line)));
}

}  // namespace

std::vector<TextLine> LayOutText(std::u32string_view text, const UiRect& rect, Alignment alignment,
                                 const LineMetrics& metrics,
                                 const std::function<float(char32_t)>& advance) {
  std::vector<std::u32string> raw;
  const float maxWidth = rect.size().x;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(U'\n', start);
    std::u32string_view paragraph = text.substr(
        start, end == std::u32string_view::npos ? std::u32string_view::npos : end - start);
    if (!paragraph.empty() && paragraph.back() == U'\r') paragraph.remove_suffix(1);
    WrapParagraph(paragraph, maxWidth, advance, raw);
    if (end == std::u32string_view::npos) break;
    start = end + 1;
  }

  const glm::vec2 f = AlignmentFactors(alignment);
  const float blockHeight =
      static_cast<float>(raw.size() - 1) * metrics.lineHeight + (metrics.ascent - metrics.descent);
  const float blockTop = rect.min.y + blockHeight + (rect.size().y - blockHeight) * f.y;
  std::vector<TextLine> lines;
  lines.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    TextLine line;
    line.width = Width(raw[i], advance);
    line.pen.x = rect.min.x + (rect.size().x - line.width) * f.x;
    line.pen.y = blockTop - metrics.ascent - static_cast<float>(i) * metrics.lineHeight;
    line.glyphs = std::move(raw[i]);
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace lw
