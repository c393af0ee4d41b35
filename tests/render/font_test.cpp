/*
 * Tests text from font file to laid-out line: finding and loading a font, measuring and rendering
 * with it, wrapping lines, telling scripts apart and converting UTF-8, and also a bounded cache
 * that drops its least recently used entries. The ShippedFont tests share one Font, loaded once
 * before the first of them and freed after the last. Widths are mostly checked against each other
 * or within a tolerance, not as fixed pixel counts.
 */
#include "platform/render/font.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/render/lru_cache.h"

namespace lw {
namespace {

class ShippedFont : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    std::string error;
    // The suite takes ownership from the smart pointer here and must delete the font itself in
    // TearDownTestSuite.
    font_ = Font::Load(DefaultFontFile(), error).release();
    ASSERT_NE(font_, nullptr) << error;
  }
  static void TearDownTestSuite() {
    delete font_;
    font_ = nullptr;
  }
  static Font* font_;
};
Font* ShippedFont::font_ = nullptr;

TEST_F(ShippedFont, KerningAndShapingChangeAdvances) {
  Font& font = *font_;
  // Kerned pairs are narrower than their letters side by side.
  for (const char32_t* pair : {U"AV", U"To", U"Ty"}) {
    const std::u32string s(pair);
    SCOPED_TRACE(EncodeUtf8(s));
    // The pair must be more than one pixel narrower, so that rounding alone cannot pass for
    // kerning.
    EXPECT_LT(font.Measure(s, 48),
              font.Measure(s.substr(0, 1), 48) + font.Measure(s.substr(1, 1), 48) - 1.0f);
  }
  // A pair with no kerning adds up.
  EXPECT_NEAR(font.Measure(U"HH", 48), 2.0f * font.Measure(U"H", 48), 1.0f);
  EXPECT_GT(font.Measure(U"W", 48), font.Measure(U"i", 48));
  EXPECT_NEAR(font.Measure(U"Longwatch", 96), 2.0f * font.Measure(U"Longwatch", 48), 10.0f);
  // Sizes are the ink height, ascender to descender.
  const LineMetrics m = font.Metrics(48);
  // Descent lies below the baseline and is negative, so subtracting it adds the two parts up to
  // the full height.
  EXPECT_NEAR(m.ascent - m.descent, 48.0f, 1.5f);
  EXPECT_GE(m.lineHeight, m.ascent - m.descent);
}

TEST_F(ShippedFont, AccentedCyrillicAndGreekHaveGlyphsAndInk) {
  Font& font = *font_;
  const std::u32string text = DecodeUtf8("Привет, Ελληνικά, café, Ærøskøbing, Straße");
  EXPECT_EQ(font.MissingGlyphs(text), U"");
  // Ideographs are not in DejaVu: they show as its missing-glyph box.
  EXPECT_EQ(font.MissingGlyphs(DecodeUtf8("OK 日本")), U"日本");

  const LineBitmap line = font.Render(text, 24);
  ASSERT_GT(line.width, 0);
  EXPECT_NEAR(static_cast<float>(line.width), font.Measure(text, 24), 2.0f);
  EXPECT_EQ(line.coverage.size(),
            static_cast<std::size_t>(line.width) * static_cast<std::size_t>(line.height));
  int inked = 0;
  // Each comparison adds 0 or 1, which counts the pixels more than about half covered.
  for (auto v : line.coverage) inked += v > 128;
  EXPECT_GT(inked, 300);
  EXPECT_TRUE(font.Render(U"", 24).coverage.empty());
}

TEST_F(ShippedFont, LayoutWrapsAndCentresOnShapedWidths) {
  Font& font = *font_;
  const LineMetrics metrics = font.Metrics(20);
  // Layout knows nothing of the font and asks this for each width. It must use the same size, 20,
  // as the metrics.
  auto measure = [&](std::u32string_view run) { return font.Measure(run, 20); };
  const std::u32string text = DecodeUtf8("Привет мир и Ελληνικά");
  const float full = measure(text);
  // Wide enough: one line, centred on its real width.
  const UiRect wide{{0, 0}, {full + 100.0f, 100.0f}};
  auto lines = LayOutText(text, wide, Alignment::MiddleCenter, metrics, measure);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_FLOAT_EQ(lines[0].width, full);
  // The box is 100 wider than the text, which leaves 50 on each side.
  EXPECT_FLOAT_EQ(lines[0].pen.x, 50.0f);
  // Narrower than the last word needs: it wraps before it.
  const UiRect narrow{{0, 0}, {measure(U"Привет мир и") + 2.0f, 100.0f}};
  lines = LayOutText(text, narrow, Alignment::UpperLeft, metrics, measure);
  ASSERT_EQ(lines.size(), 2u);
  // The space at the break belongs to neither line.
  EXPECT_EQ(lines[0].glyphs, DecodeUtf8("Привет мир и"));
  EXPECT_EQ(lines[1].glyphs, DecodeUtf8("Ελληνικά"));
}

TEST(ScriptOf, TakesDirectionAndScriptFromTheFirstLetter) {
  struct Case {
    const char* text;
    bool rightToLeft;
    const char* script;
  };
  // Digits, spaces and brackets before the first letter are passed over, as in "42 Привет" and the
  // bracketed Arabic. With no letter at all, "123 !" falls back to left-to-right Latin.
  const Case cases[] = {
      {"Hello", false, "Latn"}, {"42 Привет", false, "Cyrl"}, {"Ελληνικά", false, "Grek"},
      {"שלום", true, "Hebr"},   {"(مرحبا)", true, "Arab"},    {"123 !", false, "Latn"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const ScriptRun run = ScriptOf(DecodeUtf8(c.text));
    EXPECT_EQ(run.rightToLeft, c.rightToLeft);
    EXPECT_EQ(run.script, c.script);
  }
}

TEST(Font, MissingOrBrokenFileIsAnErrorNotACrash) {
  std::string error;
  EXPECT_FALSE(Font::Load("/nonexistent/font.ttf", error));
  EXPECT_NE(error.find("/nonexistent/font.ttf"), std::string::npos);
  EXPECT_FALSE(
      Font::FromBytes({'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't', '!', '!', '!'}, error));
  EXPECT_NE(error.find("not a TrueType font"), std::string::npos);
  EXPECT_FALSE(Font::FromBytes({}, error));
}

TEST(Font, ShippedFontsAndContentFolderOverrides) {
  const auto builtIn = BuiltInFontFolder();
  EXPECT_EQ(DefaultFontFile(), builtIn / "DejaVuSans.ttf");
  EXPECT_EQ(DefaultFontFile({}, FontStyle::Bold), builtIn / "DejaVuSans-Bold.ttf");
  EXPECT_TRUE(std::filesystem::is_regular_file(DefaultFontFile()));
  EXPECT_TRUE(std::filesystem::is_regular_file(DefaultFontFile({}, FontStyle::Bold)));

  const auto root = std::filesystem::path(testing::TempDir()) / "font_override_content";
  // Clears what an interrupted run may have left, since copy_file fails when its target exists.
  std::filesystem::remove_all(root);
  EXPECT_EQ(DefaultFontFile(root), builtIn / "DejaVuSans.ttf");  // no fonts there
  std::filesystem::create_directories(root / "fonts");
  std::filesystem::copy_file(DefaultFontFile(), root / "fonts" / "DejaVuSans.ttf");
  EXPECT_EQ(DefaultFontFile(root), root / "fonts" / "DejaVuSans.ttf");
  std::filesystem::copy_file(DefaultFontFile(), root / "fonts" / "default.ttf");
  // In a content folder, default.ttf wins over DejaVuSans.ttf, and both win over the built-in
  // font.
  EXPECT_EQ(DefaultFontFile(root), root / "fonts" / "default.ttf");
  // The override is for the regular style only; bold still comes from the built-in folder.
  EXPECT_EQ(DefaultFontFile(root, FontStyle::Bold), builtIn / "DejaVuSans-Bold.ttf");
  std::filesystem::remove_all(root);
}

TEST(TextLayout, EncodesWhatItDecodes) {
  // The first four characters take one, two, three and four bytes in UTF-8, so each encoded length
  // is covered.
  const std::string text = "Aé€😀 Привет";
  EXPECT_EQ(EncodeUtf8(DecodeUtf8(text)), text);
  EXPECT_EQ(EncodeUtf8(U"\xD800"), "\xEF\xBF\xBD");  // a lone surrogate is no character
}

TEST(LruCache, KeepsWithinItsBoundsDroppingTheLeastRecentlyUsed) {
  std::vector<int> evicted;
  // At most 3 entries and a total cost of 100; the callback receives each value as it is dropped.
  LruCache<int> cache(3, 100, [&](int& v) { evicted.push_back(v); });
  cache.Insert("a", 1, 10);
  cache.Insert("b", 2, 10);
  cache.Insert("c", 3, 10);
  ASSERT_NE(cache.Find("a"), nullptr);  // now the most recent
  // The lookup of "a" left "b" as the oldest, so the fourth entry pushes out "b".
  cache.Insert("d", 4, 10);
  EXPECT_EQ(cache.size(), 3u);
  EXPECT_EQ(cache.Find("b"), nullptr);
  EXPECT_EQ(evicted, std::vector<int>{2});

  // The cost bound: one costly entry pushes out the rest but itself stays.
  cache.Insert("big", 5, 95);
  // The three entries cost 30, and 95 more makes 125. Dropping them one by one gives 115, 105 and
  // 95, so all three must go to get within 100.
  EXPECT_EQ(cache.size(), 1u);
  EXPECT_EQ(cache.cost(), 95u);
  ASSERT_NE(cache.Find("big"), nullptr);
  cache.Insert("huge", 6, 500);
  // At 500 it exceeds the bound alone, yet the newest entry is kept, so the cost can stand above
  // the limit.
  EXPECT_EQ(cache.size(), 1u);
  ASSERT_NE(cache.Find("huge"), nullptr);

  // Replacing a key lets the old value go; clearing lets every value go.
  evicted.clear();
  cache.Insert("huge", 7, 1);
  EXPECT_EQ(evicted, std::vector<int>{6});
  EXPECT_EQ(*cache.Find("huge"), 7);
  cache.Clear();
  EXPECT_EQ(evicted, (std::vector<int>{6, 7}));
  EXPECT_EQ(cache.cost(), 0u);
}

}  // namespace
}  // namespace lw
