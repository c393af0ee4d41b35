/*
 * Feeds small images, built in memory or written to a temporary folder, through loading and checks
 * what comes out: exact pixels, a rect and a pivot, or null with a reason. Textures are tested
 * first, from files, encoded bytes and raw pixels. Pictures follow, each a checked rect over a
 * texture, with its settings read from a JSON sidecar or passed in. A refusal puts its reason in
 * the caller's string when one is given, and a texture refused without one is logged instead.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/data/scene_loader.h"
#include "platform/media/texture.h"
#include "tests/media/media_fixtures.h"

namespace lw {
namespace {

using test::Bytes;

// 3 x 2: red, green, blue over white, black, half-clear grey.
const Bytes kPixels = {255, 0,   0,   255, 0, 255, 0, 255, 0,   0,   255, 255,
                       255, 255, 255, 255, 0, 0,   0, 255, 128, 128, 128, 128};

TEST(Texture, LoadsPngAndJpegFiles) {
  test::TempDir dir;
  const auto png = dir.Write("ui/flag.png", test::MakePng(3, 2, kPixels));
  TexturePtr texture = Texture::Load(png, "ui/flag.png");
  ASSERT_TRUE(texture);
  EXPECT_EQ(texture->width(), 3);
  EXPECT_EQ(texture->height(), 2);
  EXPECT_EQ(texture->name(), "flag");
  EXPECT_EQ(texture->path(), "ui/flag.png");
  // The pixels must match byte for byte, half-clear grey included. Multiplying colour by alpha on
  // loading would turn its 128 into about 64.
  EXPECT_EQ(Bytes(texture->pixels().begin(), texture->pixels().end()), kPixels);
  // Pixel (2, 0) starts at byte (0 * 3 + 2) * 4 = 8 of kPixels, which is the blue one. Column 3 is
  // outside and reads as clear; it must not run on into the white pixel that starts the next row.
  EXPECT_EQ(texture->GetPixel(2, 0), (Color{0, 0, 1, 1}));
  EXPECT_EQ(texture->GetPixel(3, 0), Color::Clear());
  // This call gives no display path, yet gets the same object, so sharing depends on the file and
  // not on the name passed with it.
  EXPECT_EQ(Texture::Load(png), texture);  // one copy per file

  Bytes grey(16 * 8 * 4, 200);
  TexturePtr jpeg = Texture::Load(dir.Write("photo.jpg", test::MakeJpeg(16, 8, grey)));
  ASSERT_TRUE(jpeg);
  EXPECT_EQ(jpeg->width(), 16);
  EXPECT_EQ(jpeg->height(), 8);
  // JPEG is lossy, so the grey may be off by 0.02, about 5 steps of 255.
  EXPECT_NEAR(jpeg->GetPixel(5, 5).r, 200 / 255.0f, 0.02f);
}

TEST(Texture, RefusesWhatBreaksTheLimits) {
  const Bytes png = test::MakePng(3, 2, kPixels);
  struct Case {
    const char* name;
    Bytes bytes;
    const char* reason;
  };
  // Each case must fail for its own reason. The two oversized images are valid PNGs just one pixel
  // past 8192, so only the size check can refuse them.
  const std::vector<Case> cases = {
      {"nothing", {}, "no image data"},
      {"garbage", Bytes(300, 0x5A), "not a PNG or JPEG"},
      {"cut in half", Bytes(png.begin(), png.begin() + png.size() / 2), "cannot decode"},
      {"too wide", test::MakePng(8193, 1, Bytes(8193 * 4, 9)), "over the limit of 8192"},
      {"too tall", test::MakePng(1, 8193, Bytes(8193 * 4, 9)), "over the limit of 8192"},
      {"a BMP", test::MakeBmp(3, 2, kPixels), "not a PNG or JPEG"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(Texture::FromBytes(c.bytes, "download", &error), nullptr) << c.name;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    EXPECT_NE(error.find("\"download\""), std::string::npos) << c.name << ": " << error;
  }
  // The limit itself is allowed: 8192 passes where 8193 failed.
  EXPECT_TRUE(Texture::FromBytes(test::MakePng(8192, 1, Bytes(8192 * 4, 9))));

  // Without a place for the reason it goes to the log.
  LogCapture log;
  EXPECT_EQ(Texture::FromBytes(Bytes(10, 1)), nullptr);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "not a PNG or JPEG"));

  // Zeros are no image either, so getting the size message shows that the length is checked before
  // the format.
  Bytes huge(Texture::kMaxEncodedBytes + 1, 0);
  std::string error;
  EXPECT_EQ(Texture::FromBytes(huge, {}, &error), nullptr);
  EXPECT_NE(error.find("64 MB"), std::string::npos) << error;

  test::TempDir dir;
  const auto big = dir.Write("big.png", png);
  // The file still begins with a valid PNG and only its length is wrong. The error is cleared next
  // so that the text of the previous check cannot satisfy this one.
  std::filesystem::resize_file(big, Texture::kMaxEncodedBytes + 1);  // sparse: costs nothing
  error.clear();
  EXPECT_EQ(Texture::Load(big, "big.png", &error), nullptr);
  EXPECT_NE(error.find("\"big.png\": the file is over the 64 MB limit"), std::string::npos)
      << error;
}

TEST(Texture, MadeFromPixels) {
  EXPECT_TRUE(Texture::FromPixels(3, 2, kPixels, "flag"));
  LogCapture log;
  // 2 x 2 needs 16 bytes and kPixels has 24. In the next call 0 x 6 needs 0 bytes and gets 0, so
  // the length agrees and the zero width itself must be refused.
  EXPECT_FALSE(Texture::FromPixels(2, 2, kPixels));
  EXPECT_FALSE(Texture::FromPixels(0, 6, {}));
  EXPECT_EQ(log.Count(LogLevel::Error), 2u);
}

TEST(Picture, RectAndPivotFromTheSidecar) {
  test::TempDir dir;
  const Bytes sheet = test::MakePng(64, 32, Bytes(64 * 32 * 4, 77));
  const auto whole = dir.Write("ui/scope.png", sheet);
  const auto icon = dir.Write("ui/icons.png", sheet);
  // The sidecar is named after the whole image file, extension included, plus ".json". The scope
  // has none and so gets the full rect and a centred pivot.
  dir.Write("ui/icons.png.json", R"({"rect": [16, 0, 16, 16], "pivot": [0.5, 0]})");

  PicturePtr scope = Picture::Load(whole, "ui/scope.png");
  ASSERT_TRUE(scope);
  EXPECT_EQ(scope->rect(), (PixelRect{0, 0, 64, 32}));
  EXPECT_EQ(scope->pivot(), glm::vec2(0.5f, 0.5f));
  EXPECT_EQ(scope->path(), "ui/scope.png");

  PicturePtr part = Picture::Load(icon, "ui/icons.png");
  ASSERT_TRUE(part);
  EXPECT_EQ(part->rect(), (PixelRect{16, 0, 16, 16}));
  EXPECT_EQ(part->pivot(), glm::vec2(0.5f, 0.0f));
  EXPECT_EQ(part->texture(), Texture::Load(icon));

  struct Case {
    const char* sidecar;
    const char* reason;
  };
  // In the first case 60 + 16 = 76 passes the width of 64. A negative number is reported as a
  // malformed rect, not as one outside the texture.
  const Case broken[] = {
      {R"({"rect": [60, 0, 16, 16]})", "is not inside the 64 x 32 texture"},
      {R"({"rect": [0, 0, 0, 16]})", "is not inside"},
      {R"({"rect": [0, 0, 16]})", "\"rect\" is not [x, y, width, height]"},
      {R"({"rect": [0, -1, 16, 16]})", "\"rect\" is not"},
      {R"({"pivot": "middle"})", "\"pivot\" is not [x, y]"},
      {R"({"pivto": [0, 0]})", "unknown sidecar member \"pivto\""},
      {R"(not json)", "not a JSON object"},
  };
  int i = 0;
  for (const Case& c : broken) {
    // A new name for each case keeps it from meeting an image or sidecar used by an earlier one.
    const std::string name = "ui/bad" + std::to_string(i++) + ".png";
    const auto file = dir.Write(name, sheet);
    dir.Write(name + ".json", c.sidecar);
    std::string error;
    EXPECT_EQ(Picture::Load(file, name, &error), nullptr) << c.sidecar;
    EXPECT_NE(error.find("Picture \"" + name + "\""), std::string::npos) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.sidecar << ": " << error;
  }
}

TEST(Picture, FromTextureChecksTheRect) {
  TexturePtr texture = Texture::FromPixels(3, 2, kPixels, "flag");
  struct Case {
    PixelRect rect;
    bool ok;
  };
  // The texture is 3 x 2. At x = 2 a width of 1 ends at 3 and fits, while a width of 2 ends at 4
  // and does not. In the last case 1 + 2147483647 in 32 bits could turn negative and seem to fit.
  const Case cases[] = {
      {{0, 0, 3, 2}, true},           {{2, 1, 1, 1}, true},   {{2, 1, 2, 1}, false},
      {{0, 0, 3, 3}, false},          {{-1, 0, 1, 1}, false}, {{0, 0, 0, 1}, false},
      {{1, 1, 2147483647, 1}, false},  // does not wrap around
  };
  for (const Case& c : cases) {
    std::string error;
    PicturePtr picture = Picture::FromTexture(texture, c.rect, {0, 1}, &error);
    EXPECT_EQ(picture != nullptr, c.ok) << c.rect.x << "," << c.rect.y << " " << c.rect.width << "x"
                                        << c.rect.height << ": " << error;
    if (picture) {
      EXPECT_EQ(picture->pivot(), glm::vec2(0, 1));
    }
  }
  EXPECT_EQ(Picture::FromTexture(texture)->rect(), (PixelRect{0, 0, 3, 2}));
  std::string error;
  EXPECT_EQ(Picture::FromTexture(nullptr, {}, {0.5f, 0.5f}, &error), nullptr);
  EXPECT_EQ(error, "Picture: no texture");
}

}  // namespace
}  // namespace lw
