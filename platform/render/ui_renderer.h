#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/ref.h"
#include "platform/core/world.h"
#include "platform/media/theora_decoder.h"
#include "platform/render/font.h"
#include "platform/render/lru_cache.h"
#include "platform/render/video_image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/widgets.h"

namespace lw {

class Picture;

// Draws the shown canvases over whatever is in the framebuffer: images, films, texts and sliders,
// in the UI's drawing order. A world service (`world.GetService<UiRenderer>()`); it touches OpenGL
// only inside Draw, so headless runs can make it and never draw.
//
// Films are decoded here, one decoder per VideoPlayer however many VideoImages show it, and only
// while one of them is drawn: a film nobody sees costs nothing.
class UiRenderer {
 public:
  // Loads the fonts shipped with the game (see DefaultFontFile).
  explicit UiRenderer(World& world);
  // Prefers the fonts under `contentRoot`.
  UiRenderer(World& world, const std::filesystem::path& contentRoot);
  ~UiRenderer();
  UiRenderer(const UiRenderer&) = delete;
  UiRenderer& operator=(const UiRenderer&) = delete;

  // Needs the window's GL context current. Leaves depth testing and blending as it found them.
  void Draw(World& world, glm::ivec2 drawableSize);

  // Replaces the font of a style; on failure logs an error and texts of that style are skipped
  // (bold texts fall back to the regular font) until a font loads.
  bool LoadFont(const std::filesystem::path& file, FontStyle style = FontStyle::Regular);
  Font* font(FontStyle style = FontStyle::Regular) const {
    return style == FontStyle::Bold ? bold_.get() : regular_.get();
  }
  // Rendered lines of text kept as textures, the least recently drawn let go past these bounds.
  static constexpr std::size_t kLineCacheEntries = 1024;
  static constexpr std::size_t kLineCacheTexels = std::size_t{16} << 20;
  // Laid-out texts (lines and where they go in their rect), so an unchanged text is not wrapped
  // again every frame.
  static constexpr std::size_t kLayoutCacheEntries = 2048;
  // The pictures decoded for `player`; null when no screen of it has been drawn lately.
  const VideoFrameSource* filmSource(const VideoPlayer& player) const;
  // Unseen this many draws, a film's decoder and texture are let go.
  static constexpr std::uint64_t kFilmIdleDraws = 300;

  // A grown object (a highlighted button) scales what is drawn for it and its children about its
  // pivot; innermost first.
  struct Scaling {
    glm::vec2 pivot;
    glm::vec2 scale;
  };

 private:
  struct Vertex {
    glm::vec2 position;
    glm::vec2 uv;
    glm::vec4 color;
    glm::vec4 uvBounds;  // min u, min v, max u, max v
  };
  static constexpr glm::vec4 kWholeTexture{0.0f, 0.0f, 1.0f, 1.0f};
  enum class Mode : int { Rgba = 0, Coverage = 1 };
  struct SpriteEntry {
    std::weak_ptr<void> asset;  // the key pointer may be reused once this is gone
    std::shared_ptr<const Picture> picture;
    std::uint32_t texture = 0;
    bool opaque = false;  // every texel's alpha is full
  };
  struct FilmEntry {
    Ref<VideoPlayer> player;  // the key pointer may be reused once this is gone
    std::unique_ptr<VideoFrameSource> source;
    std::uint32_t texture = 0;
    int width = 0;
    int height = 0;
    std::uint64_t uploaded = 0;   // the source's version in the texture
    std::uint64_t updatedAt = 0;  // the draw that last decoded
  };

  bool EnsureGl();
  void FreeGl();
  // `opaqueTexture`: every texel's alpha is full, so what is drawn fully opaque with it skips
  // blending (a software driver then writes pixels without reading them first).
  void Use(std::uint32_t texture, Mode mode, bool opaqueTexture = false);
  void Flush();
  void AddQuad(const UiRect& rect, glm::vec2 uvBottomLeft, glm::vec2 uvTopRight, glm::vec4 color,
               const std::vector<Scaling>& scalings);
  void AddTriangle(const glm::vec2 (&p)[3], const glm::vec2 (&uv)[3], glm::vec4 color,
                   const std::vector<Scaling>& scalings);
  void DrawImage(const Image& image, glm::vec4 tint, const std::vector<Scaling>& scalings);
  void DrawText(const Text& text, const std::vector<Scaling>& scalings);
  void DrawSlider(const Slider& slider, const std::vector<Scaling>& scalings);
  void DrawVideoImage(const VideoImage& image, const std::vector<Scaling>& scalings);
  // Decodes up to the player's time once per draw and uploads a new picture.
  const FilmEntry& Film(VideoPlayer& player);
  void DropIdleFilms();
  const SpriteEntry* Sprite(const PictureRef& ref);
  struct LineTexture {
    std::uint32_t texture = 0;  // 0 for a line with nothing to draw
    int width = 0;
    int height = 0;
  };
  const LineTexture& Line(Font& font, FontStyle style, const std::u32string& text, int pixelSize);

  std::unique_ptr<Font> regular_;
  std::unique_ptr<Font> bold_;

  bool glReady_ = false;
  bool glFailed_ = false;
  std::uint32_t program_ = 0;
  std::uint32_t vao_ = 0;
  std::uint32_t vbo_ = 0;
  std::uint32_t white_ = 0;
  int screenUniform_ = -1;
  int modeUniform_ = -1;
  std::unordered_map<const void*, SpriteEntry> sprites_;
  std::unordered_map<const VideoPlayer*, FilmEntry> films_;
  LruCache<std::vector<TextLine>> layouts_{kLayoutCacheEntries, kLayoutCacheEntries};
  std::vector<std::uint32_t> staleTextures_;  // let go of lines and fonts, freed at the next Draw
  // After staleTextures_, so it goes first and its evictions still have somewhere to go.
  LruCache<LineTexture> lines_{kLineCacheEntries, kLineCacheTexels, [this](LineTexture& line) {
                                 if (line.texture) staleTextures_.push_back(line.texture);
                               }};
  std::uint64_t drawCount_ = 0;

  std::vector<Vertex> batch_;
  std::uint32_t batchTexture_ = 0;
  Mode batchMode_ = Mode::Rgba;
  bool batchTextureOpaque_ = true;
  bool batchOpaque_ = false;            // every triangle in the batch covers what is under it
  glm::vec4 uvBounds_ = kWholeTexture;  // for what is added next
};

// --- geometry, without GL -------------------------------------------------------------------

// The part of `rect` a Horizontal (from the left) or Vertical (from the bottom) fill shows.
UiRect LinearFillRect(const UiRect& rect, FillMethod method, float amount);
// A Radial360 fill as a triangle fan: the rect's centre, then points on its edge clockwise from
// the top centre, ending at `amount` of a full turn. Empty for nothing to draw.
std::vector<glm::vec2> RadialFillFan(const UiRect& rect, float amount);

// What a button's state does to its target graphic's colour: rgb and alpha multipliers.
glm::vec4 ButtonTint(Button::State state);

}  // namespace lw
