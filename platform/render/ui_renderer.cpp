/*
 * Draws the user interface over the finished picture: images, texts, sliders and films, as
 * textured triangles in window pixels. Draw merges the graphics and sliders into one back-to-front
 * list and sends each item to its own method, which picks a texture with Use and adds triangles to
 * a shared batch. Flush sends the batch to OpenGL whenever the texture, the mode or the need for
 * blending changes, and once more at the end. Textures for pictures, text lines and film frames
 * are cached between draws. Fonts load without a context, while the GL objects are made at the
 * first Draw that has something to show.
 */
#include "platform/render/ui_renderer.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <limits>
#include <numbers>
#include <string>

#include "platform/core/log.h"
#include "platform/data/scene_loader.h"
#include "platform/media/texture.h"
#include "platform/render/gl_util.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ui_system.h"

namespace lw {

namespace {

// Positions are pixels with the origin at the bottom left and y upwards: on an 800 x 600 screen
// (400, 300) becomes (0, 0), the middle of clip space.
constexpr const char* kVertexShader = R"(layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aUvBounds;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
out vec4 vUvBounds;
void main() {
  gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, 0.0, 1.0);
  vUv = aUv;
  vColor = aColor;
  vUvBounds = aUvBounds;
}
)";

// Mode 0 tints an RGBA texture (a white texel for plain colour); mode 1 reads glyph coverage.
// Coordinates stay within the picture's rect so filtering never pulls in its neighbours.
constexpr const char* kFragmentShader = R"(in vec2 vUv;
in vec4 vColor;
in vec4 vUvBounds;
uniform sampler2D uTexture;
uniform int uMode;
out vec4 fragColor;
void main() {
  vec4 t = texture(uTexture, clamp(vUv, vUvBounds.xy, vUvBounds.zw));
  if (uMode == 1) t = vec4(1.0, 1.0, 1.0, t.r);
  fragColor = t * vColor;
}
)";

// Slider looks: a dark track, a light fill up to the value and a white handle.
constexpr glm::vec4 kSliderTrack{0.2f, 0.2f, 0.2f, 0.85f};
constexpr glm::vec4 kSliderFill{0.7f, 0.7f, 0.7f, 1.0f};
constexpr glm::vec4 kSliderHandle{1.0f, 1.0f, 1.0f, 1.0f};
constexpr float kSliderTrackHeight = 0.4f;  // of the slider's height
constexpr float kDisabledAlpha = 0.5f;

// Rows are packed without padding, hence the alignment of 1: a glyph bitmap 5 pixels wide has 5
// bytes a row, where GL's default of 4 would step 8. The new texture is left bound, which does no
// harm to a waiting batch because Flush binds its own.
GLuint MakeTexture(GLint internalFormat, GLenum format, int width, int height,
                   const std::uint8_t* pixels) {
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, format, GL_UNSIGNED_BYTE,
               pixels);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return tex;
}

glm::vec2 Apply(glm::vec2 p, const std::vector<UiRenderer::Scaling>& scalings);

// Written as a negated test so that a size that is not a number counts as empty too.
bool Empty(const UiRect& r) {
  return !(r.size().x > 0.0f && r.size().y > 0.0f);
}

// The point on the rect's edge in the direction `turn` (0 top, 0.25 right, clockwise).
glm::vec2 EdgePoint(const UiRect& rect, float turn) {
  const float angle = turn * 2.0f * std::numbers::pi_v<float>;
  glm::vec2 d(std::sin(angle), std::cos(angle));
  // Quarter turns land exactly on the axes, so a quarter fill ends exactly on the middle line.
  if (std::abs(d.x) < 1e-6f) d.x = 0.0f;
  if (std::abs(d.y) < 1e-6f) d.y = 0.0f;
  const glm::vec2 half = rect.size() * 0.5f;
  // Goes along the direction until the nearer pair of edges is met. For a rect of 100 x 50 and
  // turn 0.125 the limits are about 70.7 and 35.4, so the smaller one puts the point (25, 25) from
  // the centre, on the top edge.
  float t = std::numeric_limits<float>::max();
  if (d.x != 0.0f) t = std::min(t, half.x / std::abs(d.x));
  if (d.y != 0.0f) t = std::min(t, half.y / std::abs(d.y));
  glm::vec2 p = rect.center() + d * t;
  // Rounding may land a hair outside the rect; the clamp brings the point back onto it.
  return glm::clamp(p, rect.min, rect.max);
}

// The GL state the UI pass changes, put back afterwards so the 3D pass finds what it left.
struct SavedGlState {
  GLboolean blend, depth, cull, scissor;
  GLint program, vao, arrayBuffer, texture, activeTexture;
  GLint blendSrcRgb, blendDstRgb, blendSrcAlpha, blendDstAlpha;
  GLint viewport[4];

  SavedGlState() {
    blend = glIsEnabled(GL_BLEND);
    depth = glIsEnabled(GL_DEPTH_TEST);
    cull = glIsEnabled(GL_CULL_FACE);
    scissor = glIsEnabled(GL_SCISSOR_TEST);
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vao);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
    // The active unit was read just above, before this switch. The pass binds its textures on unit
    // 0, so it is that unit's binding which must be saved.
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    glGetIntegerv(GL_BLEND_SRC_RGB, &blendSrcRgb);
    glGetIntegerv(GL_BLEND_DST_RGB, &blendDstRgb);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &blendSrcAlpha);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &blendDstAlpha);
    glGetIntegerv(GL_VIEWPORT, viewport);
  }
  ~SavedGlState() {
    auto set = [](GLenum cap, GLboolean on) { on ? glEnable(cap) : glDisable(cap); };
    set(GL_BLEND, blend);
    set(GL_DEPTH_TEST, depth);
    set(GL_CULL_FACE, cull);
    set(GL_SCISSOR_TEST, scissor);
    glUseProgram(static_cast<GLuint>(program));
    glBindVertexArray(static_cast<GLuint>(vao));
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer));
    // Unit 0 is still active here, so this gives it its old texture back; the caller's own unit is
    // selected again only afterwards. Swapping the two would bind the texture to the wrong unit.
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
    glActiveTexture(static_cast<GLenum>(activeTexture));
    glBlendFuncSeparate(static_cast<GLenum>(blendSrcRgb), static_cast<GLenum>(blendDstRgb),
                        static_cast<GLenum>(blendSrcAlpha), static_cast<GLenum>(blendDstAlpha));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  }
  SavedGlState(const SavedGlState&) = delete;
  SavedGlState& operator=(const SavedGlState&) = delete;
};

}  // namespace

// --- geometry -----------------------------------------------------------------------------------

UiRect LinearFillRect(const UiRect& rect, FillMethod method, float amount) {
  // The fill grows from the left, or from the bottom when vertical: a rect 200 wide at 0.25 keeps
  // its left 50. Methods other than Vertical are treated as horizontal.
  amount = std::clamp(amount, 0.0f, 1.0f);
  UiRect out = rect;
  if (method == FillMethod::Vertical) {
    out.max.y = rect.min.y + rect.size().y * amount;
  } else {
    out.max.x = rect.min.x + rect.size().x * amount;
  }
  return out;
}

std::vector<glm::vec2> RadialFillFan(const UiRect& rect, float amount) {
  amount = std::clamp(amount, 0.0f, 1.0f);
  if (amount <= 0.0f || Empty(rect)) return {};
  // Corners are where the edge turns, so the fan needs a point there to follow the rect.
  const glm::vec2 half = rect.size() * 0.5f;
  // The share of a full turn from the top middle to the top right corner. A square gives 0.125, so
  // its corners lie at 0.125, 0.375, 0.625 and 0.875; a wide rect has its first corner later.
  const float corner = std::atan2(half.x, half.y) / (2.0f * std::numbers::pi_v<float>);
  const float turns[] = {corner, 0.5f - corner, 0.5f + corner, 1.0f - corner};
  std::vector<glm::vec2> fan{rect.center(), EdgePoint(rect, 0.0f)};
  // The turns ascend, so the points come out clockwise. A square filled to 0.3 gets the centre,
  // the top middle, the corner at 0.125 and the edge at 0.3: two triangles. A full fill takes the
  // four corners and ends where it began.
  for (float t : turns) {
    if (t < amount) fan.push_back(EdgePoint(rect, t));
  }
  fan.push_back(EdgePoint(rect, amount));
  return fan;
}

// These factors multiply the image's own colour, so 1.1 brightens 0.5 to 0.55, and only the
// disabled state changes the alpha.
glm::vec4 ButtonTint(Button::State state) {
  switch (state) {
    case Button::State::Highlighted:
      return {1.1f, 1.1f, 1.1f, 1.0f};
    case Button::State::Pressed:
      return {0.8f, 0.8f, 0.8f, 1.0f};
    case Button::State::Disabled:
      return {0.78f, 0.78f, 0.78f, 0.5f};
    case Button::State::Normal:
      break;
  }
  return glm::vec4(1.0f);
}

namespace {

glm::vec2 Apply(glm::vec2 p, const std::vector<UiRenderer::Scaling>& scalings) {
  // Applied in list order, the innermost object first, so a child grown about its own pivot is
  // then moved along by its parent's growth. With a pivot at 100 and a scale of 1.1, a point at
  // 200 goes to 210.
  for (const auto& s : scalings) p = s.pivot + (p - s.pivot) * s.scale;
  return p;
}

// Grown button objects and their children: each scaled object scales about its own pivot.
std::vector<UiRenderer::Scaling> ScalingsOf(const SceneObject& object) {
  std::vector<UiRenderer::Scaling> out;
  for (const Transform* t = &object.transform(); t; t = t->parent()) {
    const SceneObject& o = t->gameObject();
    // The walk ends at the canvas, whose own scale is therefore not applied here.
    if (o.GetComponent<Canvas>()) break;
    const glm::vec2 scale(t->localScale());
    if (scale == glm::vec2(1.0f)) continue;
    const auto* rt = o.GetComponent<RectTransform>();
    if (!rt) continue;
    const UiRect r = rt->ScreenRect();
    out.push_back({r.min + r.size() * rt->pivot, scale});
  }
  return out;
}

}  // namespace

// --- the service --------------------------------------------------------------------------------

UiRenderer::UiRenderer(World& world) : UiRenderer(world, {}) {}

UiRenderer::UiRenderer(World& /*world*/, const std::filesystem::path& contentRoot) {
  LoadFont(DefaultFontFile(contentRoot, FontStyle::Regular), FontStyle::Regular);
  LoadFont(DefaultFontFile(contentRoot, FontStyle::Bold), FontStyle::Bold);
}

UiRenderer::~UiRenderer() {
  // Without a current context the GL objects went with it.
  if (glReady_ && SDL_GL_GetCurrentContext()) FreeGl();
}

bool UiRenderer::LoadFont(const std::filesystem::path& file, FontStyle style) {
  // Lines drawn in the old fonts are let go; they are drawn afresh in the new one.
  lines_.Clear();
  // The layouts must go as well: their keys hold size, style and text but not which font file was
  // measured, so old entries would still be found.
  layouts_.Clear();
  std::string error;
  std::unique_ptr<Font>& slot = style == FontStyle::Bold ? bold_ : regular_;
  // The slot is replaced even when loading fails, so the previous font is gone then. DrawText
  // checks for a missing bold or regular font each time.
  slot = Font::Load(file, error);
  if (!slot) {
    Log::Error(
        std::string("No ") + (style == FontStyle::Bold ? "bold" : "regular") +
        " font for screen text: " + error +
        (style == FontStyle::Bold ? "; bold texts use the regular font" : "; texts are not drawn"));
    return false;
  }
  return true;
}

bool UiRenderer::EnsureGl() {
  if (glReady_) return true;
  // A failed build is remembered, so the shaders are not compiled and the error not logged again
  // on each draw.
  if (glFailed_) return false;
  // gl::LinkProgram logs the driver's message when the shaders do not build.
  program_ = gl::LinkProgram(kVertexShader, kFragmentShader, "UI");
  if (!program_) {
    Log::Error("The UI shader cannot be built, the UI is not drawn");
    glFailed_ = true;
    return false;
  }
  screenUniform_ = glGetUniformLocation(program_, "uScreen");
  modeUniform_ = glGetUniformLocation(program_, "uMode");
  glUseProgram(program_);
  // The sampler reads unit 0, the unit SavedGlState leaves active for the pass.
  glUniform1i(glGetUniformLocation(program_, "uTexture"), 0);

  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  // The vertex array records these attribute layouts together with the buffer they read from, so
  // Draw has no need to set them again. Numbers and component counts must match the shader's
  // layout lines, and the offsets follow Vertex.
  const auto stride = static_cast<GLsizei>(sizeof(Vertex));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(offsetof(Vertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(offsetof(Vertex, uv)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(offsetof(Vertex, color)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(offsetof(Vertex, uvBounds)));

  const std::uint8_t white[4] = {255, 255, 255, 255};
  // One white texel lets plain colours go through the same shader as pictures: white times the
  // vertex colour is that colour.
  white_ = MakeTexture(GL_RGBA8, GL_RGBA, 1, 1, white);
  glReady_ = true;
  return true;
}

void UiRenderer::FreeGl() {
  for (auto& [key, entry] : sprites_) {
    if (entry.texture) glDeleteTextures(1, &entry.texture);
  }
  sprites_.clear();
  for (auto& [key, film] : films_) {
    if (film.texture) glDeleteTextures(1, &film.texture);
  }
  films_.clear();
  lines_.Clear();
  // Done after the lines are cleared, so textures put on this list by then are deleted too.
  for (GLuint tex : staleTextures_) glDeleteTextures(1, &tex);
  staleTextures_.clear();
  if (white_) glDeleteTextures(1, &white_);
  if (vbo_) glDeleteBuffers(1, &vbo_);
  if (vao_) glDeleteVertexArrays(1, &vao_);
  if (program_) glDeleteProgram(program_);
  // With the names at zero and glReady_ off, a later Draw can make everything afresh.
  white_ = vbo_ = vao_ = program_ = 0;
  glReady_ = false;
}

void UiRenderer::Use(std::uint32_t texture, Mode mode, bool opaqueTexture) {
  // Neighbours with the same texture and mode share a batch, so a run of opaque plain images
  // becomes one draw call. Call this before adding triangles: they join whatever batch is current.
  if (texture == batchTexture_ && mode == batchMode_) return;
  Flush();
  batchTexture_ = texture;
  batchMode_ = mode;
  // Glyph coverage has soft edges, so a text batch is never taken as opaque.
  batchTextureOpaque_ = opaqueTexture && mode == Mode::Rgba;
}

void UiRenderer::Flush() {
  if (batch_.empty()) return;
  // Triangles are drawn in the order they were added, which keeps overlapping items right without
  // a depth test. The program, vertex array and buffer must already be bound, as Draw does.
  glBindTexture(GL_TEXTURE_2D, batchTexture_);
  glUniform1i(modeUniform_, static_cast<int>(batchMode_));
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(batch_.size() * sizeof(Vertex)),
               batch_.data(), GL_STREAM_DRAW);
  // Blending a full alpha gives the source itself: the same pixels without reading the old ones.
  if (batchOpaque_) glDisable(GL_BLEND);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(batch_.size()));
  if (batchOpaque_) glEnable(GL_BLEND);
  batch_.clear();
}

void UiRenderer::AddTriangle(const glm::vec2 (&p)[3], const glm::vec2 (&uv)[3], glm::vec4 color,
                             const std::vector<Scaling>& scalings) {
  const bool opaque = batchTextureOpaque_ && color.a >= 1.0f;
  // Blending is set once per draw call, so opaque and see-through triangles cannot share one. In a
  // slider at full alpha the track (0.85) is blended, then this flushes, and the fill and handle
  // go out together without blending.
  if (opaque != batchOpaque_) {
    Flush();
    batchOpaque_ = opaque;
  }
  for (int i = 0; i < 3; ++i) batch_.push_back({Apply(p[i], scalings), uv[i], color, uvBounds_});
}

void UiRenderer::AddQuad(const UiRect& r, glm::vec2 uvBottomLeft, glm::vec2 uvTopRight,
                         glm::vec4 color, const std::vector<Scaling>& scalings) {
  const glm::vec2 tl(r.min.x, r.max.y);
  const glm::vec2 br(r.max.x, r.min.y);
  const glm::vec2 uvTl(uvBottomLeft.x, uvTopRight.y);
  const glm::vec2 uvBr(uvTopRight.x, uvBottomLeft.y);
  // Both triangles share the diagonal from r.min to r.max, so a uv that varies evenly over the
  // rect runs on across the seam.
  AddTriangle({r.min, br, r.max}, {uvBottomLeft, uvBr, uvTopRight}, color, scalings);
  AddTriangle({r.min, r.max, tl}, {uvBottomLeft, uvTopRight, uvTl}, color, scalings);
}

const UiRenderer::SpriteEntry* UiRenderer::Sprite(const PictureRef& ref) {
  const void* key = ref.asset.get();
  auto it = sprites_.find(key);
  // Entries are keyed by address, and a new asset may be given the address of one that is gone.
  // The expired check keeps it from getting the old asset's texture.
  if (it != sprites_.end() && it->second.asset.expired()) {
    if (it->second.texture) glDeleteTextures(1, &it->second.texture);
    sprites_.erase(it);
    it = sprites_.end();
  }
  if (it == sprites_.end()) {
    SpriteEntry entry;
    entry.asset = ref.asset;
    if (ref.decoded) {
      entry.picture = std::static_pointer_cast<const Picture>(ref.asset);
    } else {
      // The loader hands pictures over as the checked file; decoding is ours.
      const auto* asset = static_cast<const ContentAsset*>(ref.asset.get());
      entry.picture = Picture::Load(asset->file, asset->path);
    }
    if (entry.picture) {
      const Texture& t = *entry.picture->texture();
      entry.texture = MakeTexture(GL_RGBA8, GL_RGBA, t.width(), t.height(), t.pixels().data());
      const auto pixels = t.pixels();
      // Looks at the alpha byte of each pixel, the fourth of every four, and stops at the first
      // that is not full. The whole texture is scanned, not just the picture's rect, so a
      // see-through pixel elsewhere merely costs blending.
      entry.opaque = true;
      for (std::size_t i = 3; i < pixels.size() && entry.opaque; i += 4) {
        entry.opaque = pixels[i] == 255;
      }
    }
    // A picture that failed to load is stored too, so it is not decoded again on each draw. The
    // null returned for it makes DrawImage paint the plain colour instead.
    it = sprites_.emplace(key, std::move(entry)).first;
  }
  return it->second.picture ? &it->second : nullptr;
}

const UiRenderer::LineTexture& UiRenderer::Line(Font& font, FontStyle style,
                                                const std::u32string& text, int pixelSize) {
  // The size and style come first and end in a newline, so regular "Hi" at 24 pixels is kept as
  // "24r", a newline and "Hi", apart from its bold twin.
  std::string key = std::to_string(pixelSize) + (style == FontStyle::Bold ? "b\n" : "r\n");
  key += EncodeUtf8(text);
  if (const LineTexture* known = lines_.Find(key)) return *known;
  const LineBitmap bitmap = font.Render(text, pixelSize);
  LineTexture line;
  // A line with nothing to show is cached with texture 0, which DrawText skips.
  if (bitmap.width > 0 && bitmap.height > 0) {
    line.width = bitmap.width;
    line.height = bitmap.height;
    line.texture = MakeTexture(GL_R8, GL_RED, bitmap.width, bitmap.height, bitmap.coverage.data());
  }
  return lines_.Insert(key, line, bitmap.coverage.size());
}

void UiRenderer::DrawImage(const Image& image, glm::vec4 tint,
                           const std::vector<Scaling>& scalings) {
  const UiRect rect = image.ScreenRect();
  const float amount = image.fillAmount();
  const glm::vec4 color(image.color.r * tint.r, image.color.g * tint.g, image.color.b * tint.b,
                        image.EffectiveAlpha() * tint.a);
  if (Empty(rect) || amount <= 0.0f || color.a <= 0.0f) return;

  // Texture coordinates at the rect's bottom-left and top-right; texture rows run top down.
  glm::vec2 uvBl(0.0f, 1.0f);
  glm::vec2 uvTr(1.0f, 0.0f);
  GLuint texture = white_;
  bool opaqueTexture = true;
  uvBounds_ = kWholeTexture;
  if (image.sprite) {
    if (const SpriteEntry* s = Sprite(image.sprite)) {
      const Texture& t = *s->picture->texture();
      const PixelRect& pr = s->picture->rect();
      const glm::vec2 size(static_cast<float>(t.width()), static_cast<float>(t.height()));
      // Pixel rows count from the top, so the bottom edge has the larger v. In a 256 x 128 texture
      // a 32 x 32 picture at (64, 32) gets (0.25, 0.5) at its bottom left and (0.375, 0.25) at its
      // top right.
      uvBl = glm::vec2(static_cast<float>(pr.x), static_cast<float>(pr.y + pr.height)) / size;
      uvTr = glm::vec2(static_cast<float>(pr.x + pr.width), static_cast<float>(pr.y)) / size;
      // Half a texel in from the rect's edge: the last texel centres inside it.
      const glm::vec2 half = 0.5f / size;
      // The minimum and maximum are needed because v runs downwards while clamp wants its lower
      // bound first. For a picture spanning columns 64 to 95 of 256, u stays between 64.5 and 95.5
      // over 256.
      uvBounds_ = glm::vec4(glm::min(uvBl, uvTr) + half, glm::max(uvBl, uvTr) - half);
      texture = s->texture;
      opaqueTexture = s->opaque;
    }
  }
  Use(texture, Mode::Rgba, opaqueTexture);
  // Measured against the full rect, not the filled part, so a half fill shows half the picture
  // rather than squeezing all of it in. The Empty check above rules out a division by zero.
  auto uvAt = [&](glm::vec2 p) { return uvBl + (uvTr - uvBl) * ((p - rect.min) / rect.size()); };

  if (image.fillMethod == FillMethod::Radial360) {
    const std::vector<glm::vec2> fan = RadialFillFan(rect, amount);
    // Each triangle joins the centre to two neighbouring edge points, starting with points 1 and
    // 2; an empty fan draws nothing.
    for (std::size_t i = 2; i < fan.size(); ++i) {
      AddTriangle({fan[0], fan[i - 1], fan[i]}, {uvAt(fan[0]), uvAt(fan[i - 1]), uvAt(fan[i])},
                  color, scalings);
    }
    uvBounds_ = kWholeTexture;
    return;
  }
  const UiRect part = LinearFillRect(rect, image.fillMethod, amount);
  AddQuad(part, uvAt(part.min), uvAt(part.max), color, scalings);
  // The bounds are copied into each vertex as it is added, so they can be reset before the batch
  // is drawn. Left as they were, they would clamp the next text or slider to this picture.
  uvBounds_ = kWholeTexture;
}

void UiRenderer::DrawText(const Text& text, const std::vector<Scaling>& scalings) {
  const FontStyle style = text.bold && bold_ ? FontStyle::Bold : FontStyle::Regular;
  Font* font = this->font(style);
  if (!font || text.text.empty()) return;
  const float alpha = text.EffectiveAlpha();
  if (alpha <= 0.0f) return;
  const Canvas* canvas = text.canvas();
  const float scale = canvas ? canvas->scaleFactor() : 1.0f;
  const int wanted =
      std::max(1, static_cast<int>(std::lround(static_cast<float>(text.fontSize) * scale)));
  // The size asked for sets the layout, the capped one is what the font renders, and k links the
  // two. Were the cap 100, a wanted 150 would be rendered at 100 and drawn 1.5 times as large.
  const int pixelSize = std::min(wanted, Font::kMaxPixelSize);
  // Past the largest rendered size the lines are stretched.
  const float k = static_cast<float>(wanted) / static_cast<float>(pixelSize);
  const LineMetrics rendered = font->Metrics(pixelSize);
  LineMetrics metrics = rendered;
  metrics.ascent *= k;
  metrics.descent *= k;
  metrics.lineHeight *= k;
  // Laid out in a rect at the origin and kept; placed at the text's rect each frame.
  const UiRect rect = text.ScreenRect();
  // Everything the layout depends on apart from the font file, which LoadFont takes care of. The
  // position is left out, so a text that moves keeps its layout. The text comes last, so its own
  // characters cannot be taken for the fields before it.
  std::string key = std::to_string(wanted) + (style == FontStyle::Bold ? 'b' : 'r') + ' ' +
                    std::to_string(rect.size().x) + ' ' + std::to_string(rect.size().y) + ' ' +
                    std::to_string(static_cast<int>(text.alignment)) + '\n' + text.text;
  const std::vector<TextLine>* lines = layouts_.Find(key);
  if (!lines) {
    lines = &layouts_.Insert(
        key,
        LayOutText(DecodeUtf8(text.text), {glm::vec2(0.0f), rect.size()}, text.alignment, metrics,
                   [&](std::u32string_view run) { return font->Measure(run, pixelSize) * k; }),
        1);
  }
  const glm::vec4 color(text.color.r, text.color.g, text.color.b, alpha);
  for (const TextLine& line : *lines) {
    // Blank lines keep their height in the layout but need no texture or quad.
    if (line.glyphs.find_first_not_of(U' ') == std::u32string::npos) continue;
    const LineTexture& drawn = Line(*font, style, line.glyphs, pixelSize);
    if (!drawn.texture) continue;
    // Whole pixels keep the text as sharp as it was rendered.
    const glm::vec2 pen = glm::round(rect.min + line.pen);
    UiRect quad;
    // The pen sits on the baseline, so the bitmap's top is one ascent above it and the quad hangs
    // down from there. The ascent is the rendered one times k, like the width and height.
    quad.max = glm::vec2(pen.x + static_cast<float>(drawn.width) * k, pen.y + rendered.ascent * k);
    quad.min = glm::vec2(pen.x, quad.max.y - static_cast<float>(drawn.height) * k);
    Use(drawn.texture, Mode::Coverage);
    AddQuad(quad, {0.0f, 1.0f}, {1.0f, 0.0f}, color, scalings);
  }
}

void UiRenderer::DrawSlider(const Slider& slider, const std::vector<Scaling>& scalings) {
  // Not checked for null: Draw lists only sliders whose object has a RectTransform.
  const auto* rt = slider.GetComponent<RectTransform>();
  const UiRect rect = rt->ScreenRect();
  if (Empty(rect)) return;
  float alpha = CanvasGroup::AlphaAt(slider.gameObject());
  if (!slider.IsInteractable()) alpha *= kDisabledAlpha;
  if (alpha <= 0.0f) return;
  auto faded = [alpha](glm::vec4 c) { return glm::vec4(glm::vec3(c), c.a * alpha); };

  const glm::vec2 size = rect.size();
  // The handle stays inside the rect, so the track runs between its two end positions.
  const float handle = std::min(size.y, size.x * 0.25f);
  const float trackHalf = size.y * kSliderTrackHeight * 0.5f;
  UiRect track{{rect.min.x + handle * 0.5f, rect.center().y - trackHalf},
               {rect.max.x - handle * 0.5f, rect.center().y + trackHalf}};
  // A rect 200 wide and 20 high has a handle of 20 and a track from 10 to 190. At 0.5 the handle
  // is centred on 100; at 1 it covers 180 to 200 and ends level with the rect.
  const float x = track.min.x + track.size().x * slider.normalizedValue();
  Use(white_, Mode::Rgba, true);
  AddQuad(track, {0, 0}, {1, 1}, faded(kSliderTrack), scalings);
  AddQuad({track.min, {x, track.max.y}}, {0, 0}, {1, 1}, faded(kSliderFill), scalings);
  AddQuad({{x - handle * 0.5f, rect.min.y}, {x + handle * 0.5f, rect.max.y}}, {0, 0}, {1, 1},
          faded(kSliderHandle), scalings);
}

const VideoFrameSource* UiRenderer::filmSource(const VideoPlayer& player) const {
  auto it = films_.find(&player);
  return it != films_.end() && it->second.player.get() == &player ? it->second.source.get()
                                                                  : nullptr;
}

const UiRenderer::FilmEntry& UiRenderer::Film(VideoPlayer& player) {
  auto it = films_.find(&player);
  // As with sprites, the key is an address: when the entry's own reference no longer leads to this
  // player, a new one has taken the place of the old, and its texture and source must be made
  // afresh.
  if (it != films_.end() && it->second.player.get() != &player) {
    if (it->second.texture) glDeleteTextures(1, &it->second.texture);
    films_.erase(it);
    it = films_.end();
  }
  if (it == films_.end()) {
    FilmEntry entry;
    entry.player = &player;
    entry.source = std::make_unique<VideoFrameSource>(player);
    it = films_.emplace(&player, std::move(entry)).first;
  }
  FilmEntry& film = it->second;
  if (film.updatedAt == drawCount_) return film;  // a second screen of the same film
  // Set before looking for a new frame, so a paused film that is still drawn does not count as
  // idle.
  film.updatedAt = drawCount_;
  VideoFrameSource& source = *film.source;
  source.Update();
  if (!source.hasFrame() || (film.texture && source.version() == film.uploaded)) return film;
  const auto pixels = source.rgba();
  // A frame of the same size overwrites the texture in place; a new size needs a new texture. The
  // version noted below saves uploading an unchanged frame again.
  if (film.texture && film.width == source.width() && film.height == source.height()) {
    glBindTexture(GL_TEXTURE_2D, film.texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, film.width, film.height, GL_RGBA, GL_UNSIGNED_BYTE,
                    pixels.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  } else {
    if (film.texture) glDeleteTextures(1, &film.texture);
    film.width = source.width();
    film.height = source.height();
    film.texture = MakeTexture(GL_RGBA8, GL_RGBA, film.width, film.height, pixels.data());
  }
  film.uploaded = source.version();
  return film;
}

void UiRenderer::DropIdleFilms() {
  std::erase_if(films_, [this](const auto& item) {
    const FilmEntry& film = item.second;
    // A film shown in the previous draw is just 1 behind, since the count has gone up and this
    // draw has not reached it yet. It is let go after kFilmIdleDraws draws unseen, or when its
    // player is gone.
    if (film.player && drawCount_ - film.updatedAt < kFilmIdleDraws) return false;
    if (film.texture) glDeleteTextures(1, &film.texture);
    return true;
  });
}

void UiRenderer::DrawVideoImage(const VideoImage& image, const std::vector<Scaling>& scalings) {
  VideoPlayer* player = image.videoPlayer.get();
  if (!player || !player->isActiveAndEnabled()) return;
  const UiRect rect = image.ScreenRect();
  const glm::vec4 color(image.color.r, image.color.g, image.color.b, image.EffectiveAlpha());
  if (Empty(rect) || color.a <= 0.0f) return;
  const FilmEntry& film = Film(*player);
  // Before its first frame a film has no texture, and nothing is drawn rather than a white rect.
  if (!film.texture) return;
  Use(film.texture, Mode::Rgba);
  // Rows run top first; half a texel in, so the edges never wrap round.
  const glm::vec2 half =
      0.5f / glm::vec2(static_cast<float>(film.width), static_cast<float>(film.height));
  uvBounds_ = glm::vec4(half, glm::vec2(1.0f) - half);
  AddQuad(rect, {0.0f, 1.0f}, {1.0f, 0.0f}, color, scalings);
  uvBounds_ = kWholeTexture;
}

void UiRenderer::Draw(World& world, glm::ivec2 drawableSize) {
  if (drawableSize.x <= 0 || drawableSize.y <= 0) return;
  UiSystem& ui = world.GetService<UiSystem>();
  const std::vector<Graphic*> graphics = ui.DrawOrder();

  // Sliders are no graphics, so they join the drawing order by where they sit in the hierarchy:
  // after the graphics of their own object, before those of later objects on their canvas.
  struct Key {
    // Compared member by member in this order, so the declaration order is the sorting rule. On
    // one canvas, the graphic of object 5 (slider 0) comes before its slider (1), and both before
    // object 6.
    int sortingOrder;
    std::size_t canvas, object;
    int slider;
    auto operator<=>(const Key&) const = default;
  };
  struct Item {
    Key key;
    Graphic* graphic = nullptr;
    Slider* slider = nullptr;
  };
  HierarchyOrder& hierarchy = HierarchyOrderOf(world);
  auto keyOf = [&](const SceneObject& o, const Canvas& c, int slider) {
    return Key{c.sortingOrder, hierarchy.RankOf(c.gameObject()), hierarchy.RankOf(o), slider};
  };
  // Found once for the whole draw, so an image need not search the buttons for the one that tints
  // it.
  std::unordered_map<const Image*, const Button*> buttonFor;
  for (const Button* b : ui.buttons()) {
    if (const Image* target = b->targetGraphic.get()) buttonFor[target] = b;
  }
  std::vector<Item> sliders;
  for (Slider* s : ui.sliders()) {
    const SceneObject& o = s->gameObject();
    const Canvas* c = o.GetComponentInParent<Canvas>();
    // These checks are made here because the sliders come straight from the UI's own list, not
    // from DrawOrder.
    if (!s->isActiveAndEnabled() || !c || !c->IsShown() || !o.GetComponent<RectTransform>())
      continue;
    sliders.push_back({keyOf(o, *c, 1), nullptr, s});
  }
  if (graphics.empty() && sliders.empty()) return;
  std::vector<Item> items;
  items.reserve(graphics.size());
  for (Graphic* g : graphics)
    items.push_back({keyOf(g->gameObject(), *g->canvas(), 0), g, nullptr});
  // The merge needs both lists sorted by the same key. Sliders are sorted here, while the graphics
  // are taken as DrawOrder gives them, so a change to Key must still agree with that order.
  std::stable_sort(sliders.begin(), sliders.end(),
                   [](const Item& a, const Item& b) { return a.key < b.key; });
  std::vector<Item> merged;
  merged.reserve(items.size() + sliders.size());
  std::merge(items.begin(), items.end(), sliders.begin(), sliders.end(), std::back_inserter(merged),
             [](const Item& a, const Item& b) { return a.key < b.key; });

  if (!EnsureGl()) return;
  SavedGlState saved;
  // Textures given up between draws wait on this list until now, when the context is current.
  for (GLuint tex : staleTextures_) glDeleteTextures(1, &tex);
  staleTextures_.clear();
  // Sprite drops an expired entry only when its address is asked for again, so this sweep on each
  // 300th draw frees the rest.
  if (++drawCount_ % 300 == 0) {
    std::erase_if(sprites_, [](auto& entry) {
      if (!entry.second.asset.expired()) return false;
      if (entry.second.texture) glDeleteTextures(1, &entry.second.texture);
      return true;
    });
  }
  DropIdleFilms();

  glViewport(0, 0, drawableSize.x, drawableSize.y);
  glEnable(GL_BLEND);
  // Alpha has factors of its own so that coverage adds up: 0.5 over 0.5 gives 0.75, where the
  // colour factors would give 0.5.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_SCISSOR_TEST);
  glUseProgram(program_);
  glUniform2f(screenUniform_, static_cast<float>(drawableSize.x),
              static_cast<float>(drawableSize.y));
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  // The batch starts from a known state, since a texture name left from the last draw may since
  // have been deleted and given out again. The three texture values describe white_ and must agree
  // with each other.
  batchTexture_ = white_;
  batchMode_ = Mode::Rgba;
  batchTextureOpaque_ = true;
  batchOpaque_ = false;

  for (const Item& item : merged) {
    if (item.slider) {
      DrawSlider(*item.slider, ScalingsOf(item.slider->gameObject()));
    } else if (const auto* image = dynamic_cast<const Image*>(item.graphic)) {
      const Button* button = nullptr;
      if (auto b = buttonFor.find(image); b != buttonFor.end()) {
        button = b->second;
      } else {
        // A switched-off button is out of the UI's lists but still dims its own object's image.
        for (const Button* own : image->gameObject().GetComponents<Button>()) {
          if (own->targetGraphic.get() == image) button = own;
        }
      }
      // The tint is a factor, so an image without a button gets ones and keeps its colour.
      const glm::vec4 tint = button ? ButtonTint(button->state()) : glm::vec4(1.0f);
      DrawImage(*image, tint, ScalingsOf(image->gameObject()));
    } else if (const auto* text = dynamic_cast<const Text*>(item.graphic)) {
      DrawText(*text, ScalingsOf(text->gameObject()));
    } else if (const auto* video = dynamic_cast<const VideoImage*>(item.graphic)) {
      DrawVideoImage(*video, ScalingsOf(video->gameObject()));
    }
  }
  // The last batch is still waiting at this point. It has to go out before `saved` is destroyed
  // and puts the caller's program and buffers back.
  Flush();
}

}  // namespace lw
