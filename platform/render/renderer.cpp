/*
 * Draws one frame of a world's 3D view with OpenGL. Renderer::Draw gathers the lights and
 * settings, plans the view and the shadows, draws the shadow casters into a depth map, then draws
 * the visible meshes and the sky, and last sends an offscreen picture through the effects shader
 * or a plain blit. Plan structs carry the decisions from step to step, while Gl holds the GPU
 * objects and two work lists that the shadow and scene passes fill in turn. The steps must keep
 * this order, since later ones read what earlier ones left in the lists, targets and GL state.
 */
#include "platform/render/renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/gtc/type_ptr.hpp>

#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/media/texture.h"
#include "platform/render/camera.h"
#include "platform/render/effects.h"
#include "platform/render/gl_util.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/meshes.h"
#include "platform/render/mip_chain.h"
#include "platform/render/render_lists.h"
#include "platform/render/shadows.h"
#include "platform/render/sky_gradient.h"

namespace lw {
namespace {

// Per-object values come as instance attributes: one draw call per mesh and textures.
const char* const kSceneVertex = R"(layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in mat4 iModel;  // takes locations 3 to 6
layout(location = 7) in vec4 iNormal0;  // normal matrix columns; w of the first: texture scale
layout(location = 8) in vec3 iNormal1;
layout(location = 9) in vec3 iNormal2;
layout(location = 10) in vec4 iColor;
layout(location = 11) in vec4 iEmissionHeat;
uniform mat4 uViewProjection;
uniform mat4 uShadowMatrix;      // world to shadow-map texture coordinates and depth
uniform float uShadowNormalOffset;  // metres along the normal, against self-shadowing
out vec3 vWorldPosition;
out vec3 vNormal;
out vec2 vUv;
out vec3 vLocal;        // object-space position in metres (scaled, not rotated)
out vec3 vLocalNormal;
out vec3 vShadowCoord;
flat out mat3 vNormalMatrix;
flat out float vTextureScale;
flat out vec4 vColor;
flat out vec4 vEmissionHeat;
void main() {
  vec4 world = iModel * vec4(aPosition, 1.0);
  vWorldPosition = world.xyz;
  vNormalMatrix = mat3(iNormal0.xyz, iNormal1, iNormal2);
  vNormal = vNormalMatrix * aNormal;
  vUv = aUv;
  vec3 scale = vec3(length(iModel[0].xyz), length(iModel[1].xyz), length(iModel[2].xyz));
  vLocal = aPosition * scale;
  vLocalNormal = aNormal;
  vTextureScale = iNormal0.w;
  vColor = iColor;
  vEmissionHeat = iEmissionHeat;
  vec3 offset = normalize(vNormal) * uShadowNormalOffset;
  vShadowCoord = (uShadowMatrix * vec4(world.xyz + offset, 1.0)).xyz;
  gl_Position = uViewProjection * world;
}
)";

// What both scene shaders light and fog alike: the lamps and the fog, per pixel.
const char* const kPointLightsAndFog = R"(const int kMaxPoints = 4;
uniform int uPointCount;
uniform vec4 uPointPositionRange[kMaxPoints];
uniform vec3 uPointColor[kMaxPoints];
uniform vec3 uCameraPosition;
uniform vec3 uFogColor;
uniform float uFogDensity;  // 0 with fog off
vec3 PointLights(vec3 worldPosition, vec3 n) {
  vec3 light = vec3(0.0);
  for (int i = 0; i < uPointCount; ++i) {
    vec3 d = uPointPositionRange[i].xyz - worldPosition;
    float dist = length(d);
    float fade = clamp(1.0 - dist / uPointPositionRange[i].w, 0.0, 1.0);
    light += uPointColor[i] * fade * fade * max(dot(n, d / max(dist, 1e-4)), 0.0);
  }
  return light;
}
vec3 Fogged(vec3 c, vec3 worldPosition) {
  float f = uFogDensity * distance(worldPosition, uCameraPosition);
  return mix(uFogColor, c, exp(-f * f));
}
)";

// Create puts kPointLightsAndFog in front of this text, which is where uCameraPosition,
// PointLights and Fogged come from. Shadow() dims only the directional light, not the ambient or
// point light. With strength 0.85 and a fade from 32 to 40 m, a fully covered pixel 36 m away has
// a fade of 0.5 and gets 1 - 0.85 x 1 x 0.5 = 0.575.
const char* const kSceneFragmentBody = R"(in vec3 vWorldPosition;
in vec3 vNormal;
in vec2 vUv;
in vec3 vLocal;
in vec3 vLocalNormal;
in vec3 vShadowCoord;
flat in mat3 vNormalMatrix;
flat in float vTextureScale;
flat in vec4 vColor;
flat in vec4 vEmissionHeat;  // emission, then heat: negative for normal colours
uniform sampler2D uTexture;
uniform sampler2D uNormalMap;
uniform int uHasNormalMap;
uniform sampler2DShadow uShadowMap;
uniform int uShadowTaps;         // 0: no shadows
uniform float uShadowTexel;      // one shadow-map pixel in texture coordinates
uniform float uShadowStrength;
uniform float uShadowFadeStart;  // metres from the camera where shadows begin to fade
uniform float uShadowFadeEnd;
uniform vec3 uAmbient;
uniform vec3 uToLight;     // towards the directional light
uniform vec3 uLightColor;  // colour times intensity; black without a light
out vec4 fragColor;
float Shadow() {
  if (uShadowTaps == 0) return 1.0;
  vec3 p = vShadowCoord;
  // Outside the map is lit, said here since ES 3.0 has no border colour to say it with.
  if (p.z >= 1.0 || any(lessThan(p.xy, vec2(0.0))) || any(greaterThan(p.xy, vec2(1.0))))
    return 1.0;
  // Past the shadows' reach no lookups at all: most of a sniper's view is far away.
  float dist = distance(vWorldPosition, uCameraPosition);
  if (dist >= uShadowFadeEnd) return 1.0;
  float lit;
  if (uShadowTaps == 1) {
    lit = texture(uShadowMap, p);
  } else {
    // Four filtered lookups a pixel apart: a soft edge over about three pixels.
    float d = uShadowTexel;
    lit = 0.25 * (texture(uShadowMap, p + vec3(-d, -d, 0.0)) +
                  texture(uShadowMap, p + vec3(d, -d, 0.0)) +
                  texture(uShadowMap, p + vec3(-d, d, 0.0)) +
                  texture(uShadowMap, p + vec3(d, d, 0.0)));
  }
  float fade = clamp((dist - uShadowFadeStart) / max(uShadowFadeEnd - uShadowFadeStart, 1e-3),
                     0.0, 1.0);
  return 1.0 - uShadowStrength * (1.0 - lit) * (1.0 - fade);
}
void main() {
  vec3 n = normalize(vNormal);
  float heat = vEmissionHeat.w;
  if (heat >= 0.0) {
    // Thermal: the heat goes to the red channel for the palette pass; a little shading keeps
    // shapes readable.
    fragColor = vec4(heat * (0.8 + 0.2 * max(dot(n, uToLight), 0.0)), 0.0, 0.0, 1.0);
    return;
  }
  vec4 albedo;
  if (vTextureScale > 0.0) {
    // Projected along the surface's main axis in metres, so a stretched box keeps square texels.
    // The image's up follows the object's up on walls.
    vec3 a = abs(vLocalNormal);
    vec2 uv;
    vec3 t;
    vec3 b;
    if (a.x >= a.y && a.x >= a.z) {
      float s = vLocalNormal.x >= 0.0 ? 1.0 : -1.0;
      uv = vec2(-s * vLocal.z, vLocal.y);
      t = vec3(0.0, 0.0, -s);
      b = vec3(0.0, 1.0, 0.0);
    } else if (a.y >= a.z) {
      float s = vLocalNormal.y >= 0.0 ? 1.0 : -1.0;
      uv = vec2(vLocal.x, s * vLocal.z);
      t = vec3(1.0, 0.0, 0.0);
      b = vec3(0.0, 0.0, s);
    } else {
      float s = vLocalNormal.z >= 0.0 ? 1.0 : -1.0;
      uv = vec2(s * vLocal.x, vLocal.y);
      t = vec3(s, 0.0, 0.0);
      b = vec3(0.0, 1.0, 0.0);
    }
    // Texture rows are uploaded top first: up the image is down in t.
    uv = vec2(uv.x, -uv.y) * vTextureScale;
    albedo = texture(uTexture, uv) * vColor;
    if (uHasNormalMap != 0) {
      vec3 m = texture(uNormalMap, uv).xyz * 2.0 - 1.0;
      n = normalize(vNormalMatrix * (t * m.x + b * m.y + normalize(vLocalNormal) * m.z));
    }
  } else {
    // Texture rows are uploaded top first, so v runs downwards in the image.
    albedo = texture(uTexture, vec2(vUv.x, 1.0 - vUv.y)) * vColor;
  }
  float lambert = max(dot(n, uToLight), 0.0);
  vec3 light = uAmbient + uLightColor * lambert * (lambert > 0.0 ? Shadow() : 1.0);
  light += PointLights(vWorldPosition, n);
  fragColor = vec4(Fogged(albedo.rgb * light + vEmissionHeat.xyz, vWorldPosition), albedo.a);
}
)";

// The Low quality's scene shaders: the same inputs, but no normal maps and no shadows, the
// projected texture coordinates and the sun's light worked out per vertex (exact on flat faces),
// so a pixel costs one texture read. A software renderer pays per pixel.
const char* const kSimpleSceneVertex = R"(layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in mat4 iModel;
layout(location = 7) in vec4 iNormal0;
layout(location = 8) in vec3 iNormal1;
layout(location = 9) in vec3 iNormal2;
layout(location = 10) in vec4 iColor;
layout(location = 11) in vec4 iEmissionHeat;
uniform mat4 uViewProjection;
uniform vec3 uAmbient;
uniform vec3 uToLight;
uniform vec3 uLightColor;
out vec3 vWorldPosition;
out vec3 vNormal;
out vec2 vUv;
out vec3 vLight;  // ambient and sun
flat out vec4 vColor;
flat out vec4 vEmissionHeat;
void main() {
  vec4 world = iModel * vec4(aPosition, 1.0);
  vWorldPosition = world.xyz;
  vNormal = normalize(mat3(iNormal0.xyz, iNormal1, iNormal2) * aNormal);
  float textureScale = iNormal0.w;
  if (textureScale > 0.0) {
    // The full shader's projection along the face's main axis, per vertex.
    vec3 local = aPosition * vec3(length(iModel[0].xyz), length(iModel[1].xyz),
                                  length(iModel[2].xyz));
    vec3 a = abs(aNormal);
    vec2 uv;
    if (a.x >= a.y && a.x >= a.z) {
      uv = vec2(-(aNormal.x >= 0.0 ? 1.0 : -1.0) * local.z, local.y);
    } else if (a.y >= a.z) {
      uv = vec2(local.x, (aNormal.y >= 0.0 ? 1.0 : -1.0) * local.z);
    } else {
      uv = vec2((aNormal.z >= 0.0 ? 1.0 : -1.0) * local.x, local.y);
    }
    vUv = vec2(uv.x, -uv.y) * textureScale;
  } else {
    vUv = vec2(aUv.x, 1.0 - aUv.y);
  }
  vLight = uAmbient + uLightColor * max(dot(vNormal, uToLight), 0.0);
  vColor = iColor;
  vEmissionHeat = iEmissionHeat;
  gl_Position = uViewProjection * world;
}
)";

// Needs kPointLightsAndFog in front too. The heat test comes first, as in the full shader, so both
// give the effects pass the same kind of picture, with heat in red. Heat 0.2 on a face turned away
// from the light writes 0.2 x 0.8 = 0.16.
const char* const kSimpleSceneFragmentBody = R"(in vec3 vWorldPosition;
in vec3 vNormal;
in vec2 vUv;
in vec3 vLight;
flat in vec4 vColor;
flat in vec4 vEmissionHeat;
uniform sampler2D uTexture;
uniform vec3 uToLight;
out vec4 fragColor;
void main() {
  float heat = vEmissionHeat.w;
  if (heat >= 0.0) {
    fragColor = vec4(heat * (0.8 + 0.2 * max(dot(vNormal, uToLight), 0.0)), 0.0, 0.0, 1.0);
    return;
  }
  vec4 albedo = texture(uTexture, vUv) * vColor;
  vec3 light = vLight;
  // Point lights and fog stay per pixel: a lamp's pool, or the fog, on a large floor of one
  // quad falls between its corners.
  light += PointLights(vWorldPosition, vNormal);
  fragColor = vec4(Fogged(albedo.rgb * light + vEmissionHeat.xyz, vWorldPosition), albedo.a);
}
)";

// Depth only, from the light; the same meshes and instance data as the scene.
const char* const kShadowVertex = R"(layout(location = 0) in vec3 aPosition;
layout(location = 3) in mat4 iModel;
uniform mat4 uLightViewProjection;
void main() {
  gl_Position = uLightViewProjection * (iModel * vec4(aPosition, 1.0));
}
)";

const char* const kShadowFragment = R"(void main() {}
)";

// One triangle covering the screen, from the vertex index alone.
const char* const kPostVertex = R"(void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The same triangle on the far plane, so the depth test leaves only the pixels nothing covered.
// The far-plane point each corner sees, in world space before the divide: that is linear across
// the screen, so interpolating it is exact and saves each pixel a matrix product.
const char* const kSkyVertex = R"(uniform mat4 uInverseViewProjection;
out vec4 vFar;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
  vFar = uInverseViewProjection * vec4(p, 1.0, 1.0);
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

// The colour by the direction's height comes from the gradient strip (SkyGradient): texture,
// blend and fog worked out once on the processor; its alpha is what the fog leaves of the sun.
const char* const kSkyFragment = R"(in vec4 vFar;
uniform vec3 uCameraPosition;
uniform sampler2D uGradient;
uniform vec3 uToLight;
uniform vec3 uLightColor;
out vec4 fragColor;
void main() {
  vec3 dir = normalize(vFar.xyz / vFar.w - uCameraPosition);
  vec4 sky = textureLod(uGradient, vec2(dir.y * 0.5 + 0.5, 0.5), 0.0);
  vec3 c = sky.rgb;
  // The sun: a small bright disc in a wider glow. More than 50 degrees off the glow adds under
  // a thousandth, so most of the sky skips both powers.
  float s = dot(dir, uToLight);
  if (s > 0.6) c += sky.a * uLightColor * (pow(s, 900.0) * 2.0 + pow(s, 12.0) * 0.12);
  fragColor = vec4(c, 1.0);
}
)";

const char* const kPostFragment = R"(uniform sampler2D uScene;
uniform vec2 uSize;       // pixels drawn: the window's, or the smaller view's
uniform float uGrainCell;  // pixels of one grain: two of the window's
uniform int uThermal;
uniform int uNight;
uniform float uNightBrightness;
uniform float uNightNoise;
uniform float uTime;
uniform int uGrade;
uniform float uBrightness;
uniform float uContrast;
out vec4 fragColor;
vec3 HeatPalette(float h) {
  const vec3 k0 = vec3(0.02, 0.02, 0.12);
  const vec3 k1 = vec3(0.35, 0.05, 0.55);
  const vec3 k2 = vec3(0.90, 0.25, 0.05);
  const vec3 k3 = vec3(1.00, 0.85, 0.10);
  const vec3 k4 = vec3(1.00, 1.00, 0.95);
  h = clamp(h, 0.0, 1.0) * 4.0;
  if (h < 1.0) return mix(k0, k1, h);
  if (h < 2.0) return mix(k1, k2, h - 1.0);
  if (h < 3.0) return mix(k2, k3, h - 2.0);
  return mix(k3, k4, h - 3.0);
}
float Hash(vec2 p) {
  p = fract(p * vec2(123.34, 456.21));
  p += dot(p, p + 45.32);
  return fract(p.x * p.y);
}
void main() {
  vec2 at = gl_FragCoord.xy / uSize;
  vec3 c = texture(uScene, at).rgb;
  if (uThermal != 0) c = HeatPalette(c.r);
  if (uNight != 0) {
    // An image intensifier: the little light there is amplified (dark scenes gain most, bright
    // ones saturate softly instead of clipping), shown on a green phosphor with photon grain
    // that is strongest in the dark, inside the round tube.
    float l = dot(c, vec3(0.299, 0.587, 0.114));
    l = 1.0 - exp(-l * uNightBrightness * 4.5);
    float grain = Hash(floor(gl_FragCoord.xy / uGrainCell) + fract(uTime * 7.0) * 131.0) - 0.5;
    l += grain * uNightNoise * (1.6 - l);
    vec2 d = (at - 0.5) * vec2(uSize.x / uSize.y, 1.0);
    float tube = 1.0 - smoothstep(0.35, 0.75, length(d));
    l = clamp(l, 0.0, 1.0) * (0.25 + 0.75 * tube);
    c = mix(vec3(0.0, 0.03, 0.0), vec3(0.35, 1.0, 0.3), l);
  }
  if (uGrade != 0) c = (c * uBrightness - 0.5) * uContrast + 0.5;
  fragColor = vec4(clamp(c, 0.0, 1.0), 1.0);
}
)";

// One built-in mesh on the GPU, kept in Gl::meshes at the index of its PrimitiveMesh value. A
// handle of 0 means not made, which Destroy relies on when Create stopped halfway.
struct GpuMesh {
  GLuint vao = 0;
  GLuint vbo = 0;
  GLuint ebo = 0;
  GLsizei indexCount = 0;
  glm::vec3 boundsCenter{0.0f};
  float boundsRadius = 0.0f;
};

// A renderer's mesh as placed in the world, with the sphere round it.
struct PlacedMesh {
  int meshIndex = 0;
  glm::mat4 model{1.0f};
  glm::vec3 center{0.0f};
  float radius = 0.0f;
};

// Nothing for an unknown mesh or a zero scale, which leaves nothing to see (or cast) and no
// normal matrix.
std::optional<PlacedMesh> Place(const MeshRenderer& r,
                                const std::array<GpuMesh, kPrimitiveMeshCount>& meshes) {
  // Checked as a number because it becomes an array index, and an enum can hold a value that has
  // no name.
  const int meshIndex = static_cast<int>(r.mesh);
  if (meshIndex < 0 || meshIndex >= kPrimitiveMeshCount) return std::nullopt;
  const GpuMesh& mesh = meshes[static_cast<std::size_t>(meshIndex)];
  PlacedMesh placed;
  placed.meshIndex = meshIndex;
  placed.model = r.transform().localToWorldMatrix();
  const glm::mat4& model = placed.model;
  // The determinant is the volume scale: 0.01 on each axis gives 1e-6 and passes, while one axis
  // at 0 gives 0 and drops the object. UploadInstances inverts this matrix and counts on that.
  if (std::abs(glm::determinant(glm::mat3(model))) < 1e-12f) return std::nullopt;
  placed.center = glm::vec3(model * glm::vec4(mesh.boundsCenter, 1.0f));
  // The columns' lengths are the scales of the three axes. Taking the largest keeps the sphere
  // round a stretched mesh: scale (2, 1, 3) on a bounds radius of 0.5 gives 1.5.
  const float scale = std::max({glm::length(glm::vec3(model[0])), glm::length(glm::vec3(model[1])),
                                glm::length(glm::vec3(model[2]))});
  placed.radius = mesh.boundsRadius * scale;
  return placed;
}

// One mesh to draw, filled in by DrawShadowPass or CollectVisible and read by UploadInstances and
// DrawInstancedRuns. The renderer pointer is borrowed for the frame.
struct DrawItem {
  GLuint texture;
  GLuint normalMap;  // 0 for none
  int mesh;
  // Squared metres from the camera, enough to sort by without a square root.
  float distance2;
  const MeshRenderer* renderer;
  glm::mat4 model;
  // Negative draws normal colours, 0 or more the heat picture; it ends up in emissionHeat.w.
  float heat;
};

// Matches the instance attributes of the scene shader.
struct Instance {
  // The fields make nine vec4s in a row, 144 bytes: DrawInstancedRuns finds attribute a at a x 16
  // bytes. Adding or moving a field means changing that loop, the one in Create and the shaders'
  // inputs together.
  glm::mat4 model;
  glm::vec4 normalMatrix[3];  // columns; w of the first is the texture scale, the rest unused
  glm::vec4 color;
  glm::vec4 emissionHeat;
};
// Locations 0 to 2 hold the mesh's own vertex data and the nine instance attributes take 3 to 11.
// That makes 12, within the 16 that OpenGL guarantees.
constexpr GLuint kFirstInstanceAttribute = 3;

// Decides which heat CollectVisible gives a renderer. The flag comes first, so the hierarchy is
// walked only without it; the walk starts at the renderer's own object, so a tag there counts too.
bool IsWarm(const MeshRenderer& r) {
  if (r.warm) return true;
  // Soldiers are hierarchies: a tag on any ancestor warms every part.
  for (const Transform* t = &r.transform(); t; t = t->parent()) {
    const SceneObject& o = t->gameObject();
    if (o.CompareTag("Player") || o.CompareTag("Enemy")) return true;
  }
  return false;
}

glm::vec3 Rgb(const Color& c) {
  return {c.r, c.g, c.b};
}

// Within a thousandth of 1 and 1 no pixel moves by a step of 8-bit colour.
bool IsNeutral(const BrightnessContrast& grade) {
  return std::abs(grade.brightness - 1.0f) < 1e-3f && std::abs(grade.contrast - 1.0f) < 1e-3f;
}

// The lists are in creation order, so of several active components the oldest wins. Gives null
// when none is active, and the caller must have a fallback.
template <class T>
T* FirstActive(const ComponentList<T>& list) {
  for (T* c : list.items()) {
    if (c->isActiveAndEnabled()) return c;
  }
  return nullptr;
}

// What one frame is drawn with: the main camera's view, the effects that are on, and where the
// 3D view goes (the window, or the offscreen picture the effects read).
struct FramePlan {
  // These three are borrowed from the camera's object, so a plan must not be kept past its frame.
  const ThermalVisionEffect* thermal = nullptr;  // each set only while switched on
  const NightVisionEffect* night = nullptr;
  const BrightnessContrast* grade = nullptr;
  bool offscreen = false;  // drawn into the offscreen picture (effects on, or drawn smaller)
  bool effects = false;    // the offscreen picture goes through the effects pass, else a blit
  bool sky = false;        // the RenderSettings' sky where nothing is drawn
  // The window's size in pixels, then the size the 3D view is drawn at. They differ only when the
  // render scale made the view smaller and the offscreen picture could be made.
  glm::ivec2 size{0};
  glm::ivec2 sceneSize{0};
  glm::vec3 cameraPosition{0.0f};
  glm::mat4 view{1.0f};
  glm::mat4 viewProjection{1.0f};
  float fieldOfView = 60.0f;
  float aspect = 1.0f;
  float nearPlane = 0.1f;
  Color background;
};

// The scene-wide light: the first directional light, the first point lights, and the
// RenderSettings' ambient light and fog.
struct SceneLighting {
  // Points at the light, against the way it shines. With no directional light it stays straight
  // up; the black lightColor then cancels the sunlight, but the thermal picture still shades its
  // shapes by this direction.
  glm::vec3 toLight{0.0f, 1.0f, 0.0f};
  glm::vec3 lightColor{0.0f};
  bool shadows = false;  // the directional light casts them
  // The two vectors run in step, one entry a light: position and range (w) here, colour times
  // intensity there.
  std::vector<glm::vec4> pointPositionRange;
  std::vector<glm::vec3> pointColor;
  glm::vec3 ambient{0.0f};
  glm::vec3 fogColor{0.0f};
  float fogDensity = 0.0f;  // 0 with fog off
  bool sky = false;
  TexturePtr skyTexture;
  glm::vec3 skyZenith{0.0f};
  glm::vec3 skyHorizon{0.0f};
  float shadowDistance = 40.0f;
  float shadowStrength = 0.85f;
};

// The light's view this frame; mapSize 0 when no shadows are drawn.
struct ShadowPlan {
  int mapSize = 0;
  int taps = 0;
  ShadowCascade cascade;
};

// Turns the light and settings components into plain values for the rest of the frame. Lights are
// taken in list order: the first active directional one is the sun and later ones are ignored, and
// point lights past the limit are dropped however near they are.
SceneLighting CollectLighting(const RenderLists& lists) {
  SceneLighting out;
  bool haveDirectional = false;
  for (Light* light : lists.lights.items()) {
    if (!light->isActiveAndEnabled()) continue;
    const glm::vec3 c = Rgb(light->color) * light->intensity;
    if (light->type == LightType::Directional) {
      if (haveDirectional) continue;
      haveDirectional = true;
      out.toLight = -glm::normalize(light->transform().forward());
      out.lightColor = c;
      out.shadows = light->shadows;
    } else if (static_cast<int>(out.pointColor.size()) < Renderer::kMaxPointLights) {
      // The shader divides by the range, so it must not be 0. The light fades with the square of
      // what is left: 5 m away with a range of 10 m, 0.5 x 0.5 = 0.25 of the colour, before the
      // angle counts.
      out.pointPositionRange.emplace_back(light->transform().position(),
                                          std::max(light->range, 1e-3f));
      out.pointColor.push_back(c);
    }
  }
  // Without active settings the frame uses what a fresh RenderSettings starts with. `settings` may
  // point at this local object, so its values are copied into `out` before the return.
  const RenderSettings defaults;
  const RenderSettings* settings = FirstActive(lists.settings);
  if (!settings) settings = &defaults;
  out.ambient = Rgb(settings->ambientLight);
  out.fogColor = Rgb(settings->fogColor);
  // A density of 0 tells the later steps that fog is off: the shaders get exp(0) = 1 and keep the
  // surface's colour, and SkyGradientFor leaves fog out of the look.
  out.fogDensity = settings->fog ? std::max(settings->fogDensity, 0.0f) : 0.0f;
  out.sky = settings->sky;
  out.skyTexture = settings->skyTexture;
  out.skyZenith = Rgb(settings->skyZenithColor);
  out.skyHorizon = Rgb(settings->skyHorizonColor);
  // Tested for NaN first, since std::clamp would let it through. Finite distances are held to
  // 1..500 m: 0 becomes 1 and 2000 becomes 500.
  out.shadowDistance = std::isfinite(settings->shadowDistance)
                           ? std::clamp(settings->shadowDistance, 1.0f, 500.0f)
                           : 40.0f;
  out.shadowStrength = std::isfinite(settings->shadowStrength)
                           ? std::clamp(settings->shadowStrength, 0.0f, 1.0f)
                           : 0.85f;
  return out;
}

}  // namespace

// Owns the renderer's OpenGL objects. Handles start at 0 for not made, and the Ensure functions
// make the targets when a frame first needs them. No destructor frees them: Destroy must be
// called, with the GL context current, before this goes.
struct Renderer::Gl {
  GLuint sceneProgram = 0;
  GLuint simpleSceneProgram = 0;
  GLuint shadowProgram = 0;
  GLuint skyProgram = 0;
  GLuint postProgram = 0;
  GLuint emptyVao = 0;  // core profile needs one bound even for the full-screen triangle
  GLuint whiteTexture = 0;
  GLuint instanceBuffer = 0;
  std::array<GpuMesh, kPrimitiveMeshCount> meshes{};
  // The offscreen picture the 3D view is drawn into when effects are on or the view is smaller
  // than the window. Its colour is a texture because the effects shader samples it.
  GLuint fbo = 0;
  GLuint fboColor = 0;
  GLuint fboDepth = 0;
  glm::ivec2 fboSize{0};
  // The effects' picture when the view is drawn smaller than the window: the effects shade the
  // view's pixels, then a blit stretches it, instead of shading every window pixel.
  GLuint effectsFbo = 0;
  GLuint effectsColor = 0;
  glm::ivec2 effectsSize{0};
  GLuint shadowFbo = 0;
  GLuint shadowDepth = 0;
  int shadowSize = 0;
  bool errorsChecked = false;
  bool effectsFailed = false;  // the smaller effects picture could not be made: not tried again
  std::uint64_t frames = 0;

  struct TextureEntry {
    std::weak_ptr<const Texture> source;  // the key pointer may be reused once this expires
    GLuint id = 0;
  };
  // Uploads by the address of their source. Two live textures cannot share an address, and
  // TextureFor tests for an expired source before it uses a match.
  std::unordered_map<const Texture*, TextureEntry> textures;

  struct SceneUniforms {
    GLint viewProjection, texture, ambient, toLight, lightColor, pointCount, pointPositionRange,
        pointColor, cameraPosition, fogColor, fogDensity, normalMap, hasNormalMap, shadowMap,
        shadowTaps, shadowTexel, shadowStrength, shadowFadeStart, shadowFadeEnd, shadowMatrix,
        shadowNormalOffset;
  } su{}, simpleSu{};
  const SceneUniforms* scene = &su;  // the scene program this frame draws with
  struct SkyUniforms {
    GLint inverseViewProjection, cameraPosition, gradient, toLight, lightColor;
  } ku{};
  // The sky's colour by height, remade when the look changes.
  GLuint skyGradient = 0;
  std::optional<SkyLook> skyGradientLook;
  std::weak_ptr<const Texture> skyGradientTexture;  // the look's texture, while it lives
  GLint lightViewProjection = -1;
  struct PostUniforms {
    GLint scene, size, grainCell, thermal, night, nightBrightness, nightNoise, time, grade,
        brightness, contrast;
  } pu{};

  // Items and instances hold the same objects in the same order: DrawInstancedRuns finds a run in
  // the items and uses its index as the offset into the uploaded instances.
  std::vector<DrawItem> items;  // reused each frame
  std::vector<Instance> instances;

  static SceneUniforms SceneUniformsOf(GLuint program);
  bool Create();
  void Destroy();
  bool EnsureFramebuffer(glm::ivec2 size);
  bool EnsureEffectsTarget(glm::ivec2 size);
  bool EnsureShadowMap(int size);
  GLuint TextureFor(const TexturePtr& texture);
  void DropExpiredTextures();

  // The steps of one frame, in order.
  FramePlan Plan(const Camera& camera, glm::ivec2 size, float renderScale);
  ShadowPlan PlanShadows(const FramePlan& plan, const SceneLighting& lighting,
                         ShadowQuality quality);
  void DrawShadowPass(const RenderLists& lists, const ShadowPlan& shadows,
                      Renderer::FrameStats& stats);
  void CollectVisible(const RenderLists& lists, const FramePlan& plan, bool simple,
                      Renderer::FrameStats& stats);
  void DrawScenePass(const FramePlan& plan, const SceneLighting& lighting,
                     const ShadowPlan& shadows, bool simple, Renderer::FrameStats& stats);
  void DrawSky(const FramePlan& plan, const SceneLighting& lighting);
  GLuint SkyGradientFor(const SceneLighting& lighting);
  void UploadInstances();
  int DrawInstancedRuns(bool bindTextures);
  // Into `target` (0: the window) at `targetSize`.
  void DrawEffectsPass(const FramePlan& plan, double unscaledTime, GLuint target,
                       glm::ivec2 targetSize);
  void BlitToScreen(const FramePlan& plan, GLuint source);
  void FinishFrame();
};

// Serves both scene programs, so DrawScenePass can set either through the same fields. The names
// must stand in the order of SceneUniforms' fields: two swapped here would still compile, as all
// are GLint.
Renderer::Gl::SceneUniforms Renderer::Gl::SceneUniformsOf(GLuint program) {
  auto s = [program](const char* name) { return glGetUniformLocation(program, name); };
  return {s("uViewProjection"),
          s("uTexture"),
          s("uAmbient"),
          s("uToLight"),
          s("uLightColor"),
          s("uPointCount"),
          s("uPointPositionRange"),
          s("uPointColor"),
          s("uCameraPosition"),
          s("uFogColor"),
          s("uFogDensity"),
          s("uNormalMap"),
          s("uHasNormalMap"),
          s("uShadowMap"),
          s("uShadowTaps"),
          s("uShadowTexel"),
          s("uShadowStrength"),
          s("uShadowFadeStart"),
          s("uShadowFadeEnd"),
          s("uShadowMatrix"),
          s("uShadowNormalOffset")};
}

// Makes what depends on neither the window nor the settings: programs, meshes, the instance buffer
// and the white texture. On false the caller must still call Destroy, as EnsureGl does, to free
// what was made before the failure.
bool Renderer::Gl::Create() {
  const std::string sceneFragment = std::string(kPointLightsAndFog) + kSceneFragmentBody;
  const std::string simpleSceneFragment =
      std::string(kPointLightsAndFog) + kSimpleSceneFragmentBody;
  sceneProgram = gl::LinkProgram(kSceneVertex, sceneFragment.c_str(), "scene");
  simpleSceneProgram =
      gl::LinkProgram(kSimpleSceneVertex, simpleSceneFragment.c_str(), "simple scene");
  shadowProgram = gl::LinkProgram(kShadowVertex, kShadowFragment, "shadow");
  skyProgram = gl::LinkProgram(kSkyVertex, kSkyFragment, "sky");
  postProgram = gl::LinkProgram(kPostVertex, kPostFragment, "post");
  // All five are required, though a frame may use only some: shading, shadows, sky and effects can
  // be switched between frames without coming back here.
  if (!sceneProgram || !simpleSceneProgram || !shadowProgram || !skyProgram || !postProgram) {
    return false;
  }
  su = SceneUniformsOf(sceneProgram);
  // The simple program lacks the normal-map and shadow uniforms: -1, which glUniform ignores.
  simpleSu = SceneUniformsOf(simpleSceneProgram);
  auto k = [this](const char* name) { return glGetUniformLocation(skyProgram, name); };
  ku = {k("uInverseViewProjection"), k("uCameraPosition"), k("uGradient"), k("uToLight"),
        k("uLightColor")};
  lightViewProjection = glGetUniformLocation(shadowProgram, "uLightViewProjection");
  auto p = [this](const char* name) { return glGetUniformLocation(postProgram, name); };
  pu = {p("uScene"),           p("uSize"),       p("uGrainCell"), p("uThermal"), p("uNight"),
        p("uNightBrightness"), p("uNightNoise"), p("uTime"),      p("uGrade"),   p("uBrightness"),
        p("uContrast")};

  glGenBuffers(1, &instanceBuffer);
  for (int i = 0; i < kPrimitiveMeshCount; ++i) {
    const MeshData data = MakePrimitiveMesh(static_cast<PrimitiveMesh>(i));
    GpuMesh& m = meshes[static_cast<std::size_t>(i)];
    glGenVertexArrays(1, &m.vao);
    glGenBuffers(1, &m.vbo);
    glGenBuffers(1, &m.ebo);
    // The vertex array records the attribute setup and the index buffer bound while it is current,
    // so it comes first. The vertex buffer is recorded by each glVertexAttribPointer call instead.
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
                 data.vertices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(data.indices.size() * sizeof(std::uint32_t)),
                 data.indices.data(), GL_STATIC_DRAW);
    const auto stride = static_cast<GLsizei>(sizeof(MeshVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(MeshVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(MeshVertex, uv)));
    // Turns on the nine instance attributes and makes them step once an instance instead of once a
    // vertex. Their pointers are not set here, because DrawInstancedRuns sets them for each run.
    for (GLuint a = 0; a < 9; ++a) {
      glEnableVertexAttribArray(kFirstInstanceAttribute + a);
      glVertexAttribDivisor(kFirstInstanceAttribute + a, 1);
    }
    m.indexCount = static_cast<GLsizei>(data.indices.size());
    m.boundsCenter = data.boundsCenter;
    m.boundsRadius = data.boundsRadius;
  }
  glBindVertexArray(0);
  glGenVertexArrays(1, &emptyVao);

  // Stands in for a missing texture: white times the material's colour is that colour, so
  // untextured surfaces need no shader of their own.
  const std::uint8_t white[4] = {255, 255, 255, 255};
  glGenTextures(1, &whiteTexture);
  glBindTexture(GL_TEXTURE_2D, whiteTexture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glBindTexture(GL_TEXTURE_2D, 0);
  return gl::CheckErrors("creating the scene renderer");
}

// Frees everything and sets the handles back to 0, so it works on a half-made Gl and a second call
// deletes nothing. The context the objects were made in must be current.
void Renderer::Gl::Destroy() {
  for (auto& [key, entry] : textures) glDeleteTextures(1, &entry.id);
  textures.clear();
  for (GpuMesh& m : meshes) {
    if (m.vao) glDeleteVertexArrays(1, &m.vao);
    if (m.vbo) glDeleteBuffers(1, &m.vbo);
    if (m.ebo) glDeleteBuffers(1, &m.ebo);
    m = GpuMesh{};
  }
  if (instanceBuffer) glDeleteBuffers(1, &instanceBuffer);
  if (emptyVao) glDeleteVertexArrays(1, &emptyVao);
  if (whiteTexture) glDeleteTextures(1, &whiteTexture);
  if (skyGradient) glDeleteTextures(1, &skyGradient);
  skyGradient = 0;
  skyGradientLook.reset();
  if (fbo) glDeleteFramebuffers(1, &fbo);
  if (fboColor) glDeleteTextures(1, &fboColor);
  if (fboDepth) glDeleteRenderbuffers(1, &fboDepth);
  if (effectsFbo) glDeleteFramebuffers(1, &effectsFbo);
  if (effectsColor) glDeleteRenderbuffers(1, &effectsColor);
  effectsFbo = effectsColor = 0;
  effectsSize = {0, 0};
  if (shadowFbo) glDeleteFramebuffers(1, &shadowFbo);
  if (shadowDepth) glDeleteTextures(1, &shadowDepth);
  for (GLuint* program :
       {&sceneProgram, &simpleSceneProgram, &shadowProgram, &skyProgram, &postProgram}) {
    if (*program) glDeleteProgram(*program);
    *program = 0;
  }
  instanceBuffer = emptyVao = whiteTexture = fbo = fboColor = fboDepth = shadowFbo = shadowDepth =
      0;
  shadowSize = 0;
  fboSize = {0, 0};
}

// Makes the offscreen picture, or gives it new storage under the same names when the size changes.
// It leaves the window's framebuffer bound. On false, Plan sends the view straight to the window.
bool Renderer::Gl::EnsureFramebuffer(glm::ivec2 size) {
  if (fbo && size == fboSize) return true;
  if (!fbo) {
    glGenFramebuffers(1, &fbo);
    glGenTextures(1, &fboColor);
    glGenRenderbuffers(1, &fboDepth);
  }
  glBindTexture(GL_TEXTURE_2D, fboColor);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  // Linear: a view drawn smaller than the window is stretched smoothly; at full size each pixel
  // still reads exactly its own texel.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // GL repeats by default, and the linear filter would then blend in pixels from the opposite
  // edge.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);
  glBindRenderbuffer(GL_RENDERBUFFER, fboDepth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, size.x, size.y);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, fboColor, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, fboDepth);
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    Log::Error("The effects framebuffer is incomplete (" + std::to_string(status) +
               "); effects are off");
    // No real size matches 0 x 0, so a later call cannot take the early return with a broken
    // framebuffer.
    fboSize = {0, 0};
    return false;
  }
  fboSize = size;
  return true;
}

// Like EnsureFramebuffer, but its colour is a renderbuffer, as the result is only blitted, and it
// has no depth, as the effects pass runs with the depth test off.
bool Renderer::Gl::EnsureEffectsTarget(glm::ivec2 size) {
  if (effectsFbo && size == effectsSize) return true;
  if (!effectsFbo) {
    glGenFramebuffers(1, &effectsFbo);
    glGenRenderbuffers(1, &effectsColor);
  }
  glBindRenderbuffer(GL_RENDERBUFFER, effectsColor);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size.x, size.y);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, effectsFbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, effectsColor);
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    Log::Error("The effects' smaller picture is incomplete (" + std::to_string(status) +
               "); the effects shade the whole window");
    effectsSize = {0, 0};
    return false;
  }
  effectsSize = size;
  return true;
}

// Makes or resizes the square depth map; a change of shadow quality arrives here as a new size. On
// false, PlanShadows plans no shadows for the frame.
bool Renderer::Gl::EnsureShadowMap(int size) {
  if (shadowFbo && size == shadowSize) return true;
  if (!shadowFbo) {
    glGenFramebuffers(1, &shadowFbo);
    glGenTextures(1, &shadowDepth);
  }
  glBindTexture(GL_TEXTURE_2D, shadowDepth);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT,
               GL_UNSIGNED_INT, nullptr);
  // Linear comparison: the driver filters 2 x 2 depth tests into one soft lookup.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // With the comparison on, a sampler2DShadow lookup gives the result of a test instead of a
  // depth: 1 where the pixel's depth is at most the stored one, so nothing nearer to the light
  // covers it.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  // Outside the map is lit: the scene shader says so for lookups past its edge, and on the
  // desktop a white border lights the filter's taps that reach over it. ES 3.0 has no border, so
  // there those taps repeat the edge.
  if (gl::IsEs()) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  } else {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
    const float border[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowDepth, 0);
  // Depth only. glDrawBuffers, since ES has no glDrawBuffer.
  const GLenum noColour = GL_NONE;
  glDrawBuffers(1, &noColour);
  glReadBuffer(GL_NONE);
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    Log::Error("The shadow map framebuffer is incomplete (" + std::to_string(status) +
               "); shadows are off");
    shadowSize = 0;
    return false;
  }
  shadowSize = size;
  return true;
}

// Gives the GL texture for a source, uploading it on first use and from then on returning the same
// one without comparing pixels. The cache owns the result, so callers must not delete it. An
// upload changes the active unit's 2D binding.
GLuint Renderer::Gl::TextureFor(const TexturePtr& texture) {
  if (!texture || texture->width() <= 0 || texture->height() <= 0) return whiteTexture;
  auto it = textures.find(texture.get());
  if (it != textures.end()) {
    if (!it->second.source.expired()) return it->second.id;
    // The old source is gone and its address now belongs to a new texture, so this upload shows
    // the wrong picture.
    glDeleteTextures(1, &it->second.id);
    textures.erase(it);
  }
  GLuint id = 0;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture->width(), texture->height(), 0, GL_RGBA,
               GL_UNSIGNED_BYTE, texture->pixels().data());
  // The smaller levels are made here, not by glGenerateMipmap (see mip_chain.h).
  const std::vector<MipLevel> levels =
      MakeMipChain(texture->width(), texture->height(), texture->pixels());
  // Level 0 is the image itself, so levels[0] goes in as level 1. The chain must reach 1 x 1, or
  // GL treats a texture with a mipmap filter as incomplete: a 4 x 2 image adds 2 x 1 and 1 x 1.
  for (std::size_t i = 0; i < levels.size(); ++i) {
    glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i + 1), GL_RGBA8, levels[i].width,
                 levels[i].height, 0, GL_RGBA, GL_UNSIGNED_BYTE, levels[i].rgba.data());
  }
  // Bilinear from the nearest mip level: half the texel reads of trilinear, which a software
  // driver feels on every textured pixel.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  // The entry keeps a weak pointer, so the cache does not hold the source in memory once its other
  // users let go.
  textures[texture.get()] = TextureEntry{texture, id};
  return id;
}

Renderer::Renderer(World&) {}

Renderer::~Renderer() {
  ReleaseGl();
}

// Must run while the GL context is current. A later Draw builds everything again through EnsureGl;
// glFailed_ is not touched, so a renderer that failed to start stays off.
void Renderer::ReleaseGl() {
  if (!gl_) return;
  gl_->Destroy();
  gl_.reset();
}

// Sets the share of the window's width and height the 3D view is drawn at, from the next Draw on.
// 0.1 becomes 0.25, 2 becomes 1, and NaN or infinity becomes 1.
void Renderer::SetRenderScale(float scale) {
  renderScale_ = std::isfinite(scale) ? std::clamp(scale, 0.25f, 1.0f) : 1.0f;
}

// Both programs are linked up front, so switching compiles nothing. While this is on, Draw plans
// no shadows, whatever the shadow quality.
void Renderer::SetSimpleShading(bool on) {
  simpleShading_ = on;
}

void Renderer::SetShadowQuality(ShadowQuality quality) {
  shadowQuality_ = quality;
}

// Draws one frame into the window, `size` being its pixels. With no main camera, no RenderLists or
// a side of 0 it returns without drawing or clearing anything.
void Renderer::Draw(World& world, glm::ivec2 size) {
  // Reset before the early returns, so a skipped frame does not show the last one's figures.
  stats_ = FrameStats{};
  if (glFailed_ || size.x <= 0 || size.y <= 0) return;
  Camera* camera = FindMainCamera(world);
  const auto* lists = world.FindService<RenderLists>();
  if (!camera || !lists) return;
  if (!EnsureGl()) return;
  Gl& g = *gl_;
  ++g.frames;
  // About every ten seconds at 60 frames a second. TextureFor replaces an expired entry only when
  // a new texture lands on the same address; the others would hold GPU memory until this runs.
  if (g.frames % 600 == 0) g.DropExpiredTextures();

  const SceneLighting lighting = CollectLighting(*lists);
  FramePlan plan = g.Plan(*camera, size, renderScale_);
  // Thermal shows the sky as cold, the clear colour.
  plan.sky = lighting.sky && !plan.thermal;
  // Also true for a view that is only drawn smaller; `effects` tells whether effects were on.
  stats_.postProcessed = plan.offscreen;
  stats_.effects = plan.effects;
  stats_.sceneSize = plan.sceneSize;
  stats_.simpleShading = simpleShading_;
  // The simple shader has no shadows to show: no shadow pass either.
  const ShadowPlan shadows =
      g.PlanShadows(plan, lighting, simpleShading_ ? ShadowQuality::Off : shadowQuality_);
  stats_.shadowMapSize = shadows.mapSize;
  // Must come before CollectVisible, which clears and refills the same item list for the camera's
  // view.
  if (shadows.mapSize > 0) g.DrawShadowPass(*lists, shadows, stats_);
  g.CollectVisible(*lists, plan, simpleShading_, stats_);
  g.DrawScenePass(plan, lighting, shadows, simpleShading_, stats_);
  // Relies on DrawScenePass leaving its framebuffer, viewport and depth in place.
  if (plan.sky) g.DrawSky(plan, lighting);
  if (plan.effects) {
    // A smaller view gets its effects at its own size, then is stretched like one without.
    bool smaller = plan.sceneSize != plan.size && !g.effectsFailed;
    // Tried again only until it fails once: effectsFailed then keeps later frames on the full-size
    // path, which has the same effects but shades each window pixel.
    if (smaller && !g.EnsureEffectsTarget(plan.sceneSize)) {
      smaller = false;
      g.effectsFailed = true;
    }
    if (smaller) {
      // At scale 0.5 a 1920 x 1080 window has 960 x 540 pixels shaded here, a quarter as many, and
      // the blit does the stretching.
      g.DrawEffectsPass(plan, world.clock().unscaledTime(), g.effectsFbo, plan.sceneSize);
      g.BlitToScreen(plan, g.effectsFbo);
      stats_.effectsSize = plan.sceneSize;
    } else {
      g.DrawEffectsPass(plan, world.clock().unscaledTime(), 0, plan.size);
      stats_.effectsSize = plan.size;
    }
  } else if (plan.offscreen) {
    g.BlitToScreen(plan, g.fbo);
  }
  g.FinishFrame();
}

// Makes the GL objects on the first frame that needs them, so a context must be current by then. A
// failure is kept in glFailed_, so it is logged once and not tried again each frame.
bool Renderer::EnsureGl() {
  if (gl_) return true;
  gl_ = std::make_unique<Gl>();
  if (gl_->Create()) return true;
  Log::Error("The scene renderer cannot start; the 3D view stays blank");
  gl_->Destroy();
  gl_.reset();
  glFailed_ = true;
  return false;
}

void Renderer::Gl::DropExpiredTextures() {
  // Now and then, not every frame: uploads whose textures are gone.
  std::erase_if(textures, [](auto& kv) {
    if (!kv.second.source.expired()) return false;
    glDeleteTextures(1, &kv.second.id);
    return true;
  });
}

// Settles the targets, sizes and camera matrices for the frame. If the offscreen picture cannot be
// made, the view falls back to the window's full size with no effects pass. Draw fills in `sky`
// itself.
FramePlan Renderer::Gl::Plan(const Camera& camera, glm::ivec2 size, float renderScale) {
  FramePlan plan;
  const auto* thermal = camera.GetComponent<ThermalVisionEffect>();
  const auto* night = camera.GetComponent<NightVisionEffect>();
  const auto* grade = camera.GetComponent<BrightnessContrast>();
  if (thermal && thermal->enabled()) plan.thermal = thermal;
  if (night && night->enabled()) plan.night = night;
  // A neutral grade changes nothing, so it costs no pass either (the display options leave it on).
  if (grade && grade->enabled() && !IsNeutral(*grade)) plan.grade = grade;
  // At 0.75, 1280 x 720 becomes 960 x 540. The lower limit matters for tiny windows: a side of 1
  // pixel at 0.25 would round to 0.
  const glm::ivec2 scaled =
      glm::max(glm::ivec2(1), glm::ivec2(glm::round(glm::vec2(size) * renderScale)));
  const bool smaller = scaled != size;
  const bool anyEffect = plan.thermal || plan.night || plan.grade;
  // The && makes the offscreen picture only for frames that need it; a plain full-size view goes
  // straight to the window.
  plan.offscreen = (anyEffect || smaller) && EnsureFramebuffer(scaled);
  // Without an effect a smaller view is only stretched: a blit, not a full-size shader pass, so
  // the lower qualities cost less.
  plan.effects = plan.offscreen && anyEffect;
  plan.size = size;
  plan.sceneSize = plan.offscreen ? scaled : size;

  plan.cameraPosition = camera.transform().position();
  // Taken from the window, not the scaled size, whose rounding would distort the picture a little:
  // 101 x 50 at 0.5 is drawn as 51 x 25.
  plan.aspect = static_cast<float>(size.x) / static_cast<float>(size.y);
  plan.view = camera.viewMatrix();
  plan.viewProjection = camera.projectionMatrix(plan.aspect) * plan.view;
  plan.fieldOfView = camera.fieldOfView;
  plan.nearPlane = camera.nearClipPlane;
  // Red means heat in a thermal picture, so the camera's own colour would show as warmth; black is
  // the cold end of the palette.
  plan.background = plan.thermal ? Color::Black() : camera.backgroundColor;

  return plan;
}

// mapSize is set only after each test has passed, so mapSize > 0 tells the later steps that the
// map exists and the cascade is filled in.
ShadowPlan Renderer::Gl::PlanShadows(const FramePlan& plan, const SceneLighting& lighting,
                                     ShadowQuality quality) {
  ShadowPlan out;
  // Heat pictures have no light to cast shadows with.
  if (plan.thermal || !lighting.shadows || glm::length(lighting.lightColor) <= 0.0f) return out;
  const ShadowSettings settings = ShadowSettingsFor(quality);
  if (settings.mapSize <= 0 || !EnsureShadowMap(settings.mapSize)) return out;
  out.mapSize = settings.mapSize;
  out.taps = settings.taps;
  out.cascade =
      FitShadowCascade(glm::inverse(plan.view), plan.fieldOfView, plan.aspect, plan.nearPlane,
                       lighting.shadowDistance, -lighting.toLight, settings.mapSize);
  return out;
}

void Renderer::Gl::DrawShadowPass(const RenderLists& lists, const ShadowPlan& shadows,
                                  Renderer::FrameStats& stats) {
  // Casters inside the light's box, grouped by mesh: a few instanced depth-only draws.
  const Frustum frustum = FrustumFromMatrix(shadows.cascade.viewProjection);
  items.clear();
  for (MeshRenderer* r : lists.meshRenderers.items()) {
    if (!r->castShadows || !r->isActiveAndEnabled()) continue;
    const auto placed = Place(*r, meshes);
    // Tested against the light's box and not the camera's view, since a caster the camera cannot
    // see may still throw its shadow into the picture.
    if (!placed || !SphereInFrustum(frustum, placed->center, placed->radius)) continue;
    // This pass uses only the mesh and the matrix. With both textures 0 everywhere, runs break on
    // the mesh alone.
    items.push_back({0, 0, placed->meshIndex, 0.0f, r, placed->model, -1.0f});
  }
  std::sort(items.begin(), items.end(),
            [](const DrawItem& a, const DrawItem& b) { return a.mesh < b.mesh; });

  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
  glViewport(0, 0, shadows.mapSize, shadows.mapSize);
  // Clearing depth obeys the depth mask, so the mask must be on first.
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  // Both sides, so one-sided planes and quads cast too; the slope offset keeps lit faces from
  // shadowing themselves.
  glDisable(GL_CULL_FACE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.5f, 2.0f);
  glUseProgram(shadowProgram);
  glUniformMatrix4fv(lightViewProjection, 1, GL_FALSE,
                     glm::value_ptr(shadows.cascade.viewProjection));
  UploadInstances();
  stats.shadowCasters = DrawInstancedRuns(false);
  // Turned off again, or the scene pass would draw its depths with the same offset.
  glDisable(GL_POLYGON_OFFSET_FILL);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void Renderer::Gl::CollectVisible(const RenderLists& lists, const FramePlan& plan, bool simple,
                                  Renderer::FrameStats& stats) {
  // Visible renderers, grouped by texture and mesh, nearest first inside a group so the depth
  // test throws away hidden pixels before shading.
  const Frustum frustum = FrustumFromMatrix(plan.viewProjection);
  items.clear();
  for (MeshRenderer* r : lists.meshRenderers.items()) {
    if (!r->isActiveAndEnabled()) continue;
    const auto placed = Place(*r, meshes);
    if (!placed) continue;
    const int meshIndex = placed->meshIndex;
    const glm::mat4& model = placed->model;
    const glm::vec3& center = placed->center;
    if (!SphereInFrustum(frustum, center, placed->radius)) {
      // Counts only what the frustum test rejects, not renderers that Place turned down.
      ++stats.culled;
      continue;
    }
    const glm::vec3 d = center - plan.cameraPosition;
    // Normal maps only bend surfaces whose textures are projected (see Material); the simple
    // shader reads none, so surfaces that differ only in theirs share a draw.
    const GLuint normalMap = !simple && r->material.normalMap && r->material.textureScale > 0.0f
                                 ? TextureFor(r->material.normalMap)
                                 : 0;
    // A normal map without a size comes back from TextureFor as the white texture. Read as a
    // normal, white would be (1, 1, 1) and tilt the surface, so it counts as none. Heat 0.95 lands
    // near the palette's white end, 0.2 between its dark blue and violet.
    items.push_back({TextureFor(r->material.mainTexture), normalMap == whiteTexture ? 0 : normalMap,
                     meshIndex, glm::dot(d, d), r, model,
                     plan.thermal ? (IsWarm(*r) ? 0.95f : 0.2f) : -1.0f});
  }
  // The ids' order has no meaning of its own: it puts equal ones side by side, which
  // DrawInstancedRuns needs to join them. Distance comes last, so nearest first does not hold
  // across groups.
  std::sort(items.begin(), items.end(), [](const DrawItem& a, const DrawItem& b) {
    if (a.texture != b.texture) return a.texture < b.texture;
    if (a.normalMap != b.normalMap) return a.normalMap < b.normalMap;
    if (a.mesh != b.mesh) return a.mesh < b.mesh;
    return a.distance2 < b.distance2;
  });
}

// Draws the collected items into the window or the offscreen picture. At the end it turns culling
// and the depth test off again, which the effects pass relies on, but leaves the target bound for
// DrawSky.
void Renderer::Gl::DrawScenePass(const FramePlan& plan, const SceneLighting& lighting,
                                 const ShadowPlan& shadows, bool simple,
                                 Renderer::FrameStats& stats) {
  glBindFramebuffer(GL_FRAMEBUFFER, plan.offscreen ? fbo : 0);
  glViewport(0, 0, plan.sceneSize.x, plan.sceneSize.y);
  glClearColor(plan.background.r, plan.background.g, plan.background.b, 1.0f);
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CW);  // the view matrix mirrors Z, see ViewMatrix

  // Remembered because DrawInstancedRuns sets hasNormalMap through it, a location that is -1 in
  // the simple program.
  scene = simple ? &simpleSu : &su;
  const SceneUniforms& u = *scene;
  glUseProgram(simple ? simpleSceneProgram : sceneProgram);
  glUniformMatrix4fv(u.viewProjection, 1, GL_FALSE, glm::value_ptr(plan.viewProjection));
  glUniform1i(u.texture, 0);
  glUniform3fv(u.ambient, 1, glm::value_ptr(lighting.ambient));
  glUniform3fv(u.toLight, 1, glm::value_ptr(lighting.toLight));
  glUniform3fv(u.lightColor, 1, glm::value_ptr(lighting.lightColor));
  glUniform1i(u.pointCount, static_cast<GLint>(lighting.pointColor.size()));
  // An empty vector has no element 0 to point at.
  if (!lighting.pointColor.empty()) {
    const auto n = static_cast<GLsizei>(lighting.pointColor.size());
    glUniform4fv(u.pointPositionRange, n, glm::value_ptr(lighting.pointPositionRange[0]));
    glUniform3fv(u.pointColor, n, glm::value_ptr(lighting.pointColor[0]));
  }
  glUniform3fv(u.cameraPosition, 1, glm::value_ptr(plan.cameraPosition));
  glUniform3fv(u.fogColor, 1, glm::value_ptr(lighting.fogColor));
  glUniform1f(u.fogDensity, lighting.fogDensity);
  glUniform1i(u.normalMap, 1);
  // Set even without shadows: GL refuses to draw when samplers of different types share a unit,
  // and this one would otherwise stay on unit 0 with uTexture.
  glUniform1i(u.shadowMap, 2);
  // With 0, Shadow() returns before it samples the map, so the strength, texel and fade uniforms
  // can stay unset.
  glUniform1i(u.shadowTaps, shadows.mapSize > 0 ? shadows.taps : 0);
  if (shadows.mapSize > 0) {
    // Clip space to texture coordinates and depth, 0..1.
    const glm::mat4 bias(0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, 0.5f, 0.5f, 0.5f, 1.0f);
    // The bias halves and then shifts: -1 becomes 0, 0 becomes 0.5 and 1 stays 1. glm takes its
    // numbers column by column, so the shift is in the last four. The shader does not divide by w,
    // so the light's projection must leave w at 1.
    const glm::mat4 shadowMatrix = bias * shadows.cascade.viewProjection;
    glUniformMatrix4fv(u.shadowMatrix, 1, GL_FALSE, glm::value_ptr(shadowMatrix));
    glUniform1f(u.shadowTexel, 1.0f / static_cast<float>(shadows.mapSize));
    glUniform1f(u.shadowNormalOffset, shadows.cascade.texelSize * 1.5f);
    glUniform1f(u.shadowStrength, lighting.shadowStrength);
    // Shadows fade over the last fifth of their reach: for 40 m, from 32 to 40 m.
    glUniform1f(u.shadowFadeStart, lighting.shadowDistance * 0.8f);
    glUniform1f(u.shadowFadeEnd, lighting.shadowDistance);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, shadowDepth);
  } else {
    // The vertex shader works out a shadow coordinate even with shadows off, so it gets plain
    // values.
    const glm::mat4 none(1.0f);
    glUniformMatrix4fv(u.shadowMatrix, 1, GL_FALSE, glm::value_ptr(none));
    glUniform1f(u.shadowNormalOffset, 0.0f);
  }
  glActiveTexture(GL_TEXTURE0);

  UploadInstances();
  stats.drawn += DrawInstancedRuns(true);
  if (shadows.mapSize > 0) {
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindVertexArray(0);
  glDisable(GL_CULL_FACE);
  glFrontFace(GL_CCW);
  glDisable(GL_DEPTH_TEST);
}

// Turns the item list into the instance buffer, one entry an item in the same order. It leaves the
// buffer bound to GL_ARRAY_BUFFER, where DrawInstancedRuns needs it, so the two calls belong
// together.
void Renderer::Gl::UploadInstances() {
  // Every visible object's values in one upload.
  instances.clear();
  for (const DrawItem& item : items) {
    const glm::mat3 linear(item.model);
    // Normals need the inverse transpose to stay square to a stretched surface: with scale (2, 1,
    // 1) the normal (1, 1, 0) becomes (0.5, 1, 0). Its length does not matter, as the shaders
    // normalise it.
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(linear));
    const Material& m = item.renderer->material;
    const glm::vec3 emission = m.emissionEnabled ? Rgb(m.emissionColor) : glm::vec3(0.0f);
    // 0 selects the mesh's own texture coordinates; a negative, infinite or NaN scale is treated
    // the same way.
    const float textureScale =
        std::isfinite(m.textureScale) ? std::max(m.textureScale, 0.0f) : 0.0f;
    instances.push_back({item.model,
                         {glm::vec4(normalMatrix[0], textureScale),
                          glm::vec4(normalMatrix[1], 0.0f), glm::vec4(normalMatrix[2], 0.0f)},
                         {m.color.r, m.color.g, m.color.b, m.color.a},
                         glm::vec4(emission, item.heat)});
  }
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
  // A fresh store each frame, so the driver need not wait for last frame's draws.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances.size() * sizeof(Instance)),
               instances.data(), GL_STREAM_DRAW);
}

// Walks the sorted items and returns how many objects were drawn, not how many draw calls. The
// shadow pass sets bindTextures to false, as its program has no texture uniforms.
int Renderer::Gl::DrawInstancedRuns(bool bindTextures) {
  // One instanced draw per run of the same mesh and textures (the shadow pass: the same mesh).
  int drawn = 0;
  // With textures equal, meshes A A A B give two draws: items 0 to 2, then item 3.
  for (std::size_t first = 0; first < items.size();) {
    std::size_t end = first + 1;
    while (end < items.size() && items[end].mesh == items[first].mesh &&
           items[end].texture == items[first].texture &&
           items[end].normalMap == items[first].normalMap) {
      ++end;
    }
    const GpuMesh& mesh = meshes[static_cast<std::size_t>(items[first].mesh)];
    if (bindTextures) {
      glUniform1i(scene->hasNormalMap, items[first].normalMap ? 1 : 0);
      glActiveTexture(GL_TEXTURE1);
      glBindTexture(GL_TEXTURE_2D, items[first].normalMap ? items[first].normalMap : whiteTexture);
      glActiveTexture(GL_TEXTURE0);
      glBindTexture(GL_TEXTURE_2D, items[first].texture);
    }
    glBindVertexArray(mesh.vao);
    // Core 3.3 has no base instance, so the instance attributes point at this run.
    const auto stride = static_cast<GLsizei>(sizeof(Instance));
    // A run that begins at item 10 starts 10 x 144 = 1440 bytes into the buffer.
    const std::size_t base = first * sizeof(Instance);
    for (GLuint a = 0; a < 9; ++a) {
      // Attributes 5 and 6 are the last two normal matrix columns, vec3 in the shader. They still
      // take 16 bytes each, as Instance stores them as vec4 with w unused.
      const GLint components = a >= 5 && a < 7 ? 3 : 4;
      // Reads from the buffer bound to GL_ARRAY_BUFFER, which is the one UploadInstances left;
      // binding a vertex array does not change that.
      glVertexAttribPointer(kFirstInstanceAttribute + a, components, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<const void*>(base + a * sizeof(glm::vec4)));
    }
    glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr,
                            static_cast<GLsizei>(end - first));
    drawn += static_cast<int>(end - first);
    first = end;
  }
  return drawn;
}

// Fills what the meshes left open. The triangle comes from the vertex index alone: 0, 1 and 2 give
// the corners (-1, -1), (3, -1) and (-1, 3), which cover the whole -1..1 square, so an empty
// vertex array is enough.
void Renderer::Gl::DrawSky(const FramePlan& plan, const SceneLighting& lighting) {
  // After the scene, on the far plane: only the pixels nothing covered are shaded.
  glEnable(GL_DEPTH_TEST);
  // The triangle lies at depth 1, the same as the cleared depth, so GL_LESS would reject it
  // everywhere.
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glUseProgram(skyProgram);
  const glm::mat4 inverse = glm::inverse(plan.viewProjection);
  glUniformMatrix4fv(ku.inverseViewProjection, 1, GL_FALSE, glm::value_ptr(inverse));
  glUniform3fv(ku.cameraPosition, 1, glm::value_ptr(plan.cameraPosition));
  // Chosen before the call below, since SkyGradientFor may bind and upload its strip on the active
  // unit.
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, SkyGradientFor(lighting));
  glUniform1i(ku.gradient, 0);
  glUniform3fv(ku.toLight, 1, glm::value_ptr(lighting.toLight));
  glUniform3fv(ku.lightColor, 1, glm::value_ptr(lighting.lightColor));
  glBindVertexArray(emptyVao);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindVertexArray(0);
  glDepthMask(GL_TRUE);
  glDepthFunc(GL_LESS);
  glDisable(GL_DEPTH_TEST);
}

// Returns the sky's strip of colours, rebuilt only when the look has changed. The shader reads it
// by the height of the view direction: straight down at the left end, the horizon in the middle,
// straight up at the right.
GLuint Renderer::Gl::SkyGradientFor(const SceneLighting& lighting) {
  const Texture* texture =
      lighting.skyTexture && lighting.skyTexture->width() > 0 && lighting.skyTexture->height() > 0
          ? lighting.skyTexture.get()
          : nullptr;
  SkyLook look{texture, lighting.skyZenith, lighting.skyHorizon, lighting.fogColor,
               lighting.fogDensity > 0.0f};
  // With fog off its colour does not show, so it is blanked: changing it then does not rebuild the
  // strip.
  if (!look.fog) look.fogColor = glm::vec3(0.0f);
  // The same address may be a new texture once the old one is gone.
  const bool sameTexture = !texture || skyGradientTexture.lock() == lighting.skyTexture;
  if (skyGradient && skyGradientLook == look && sameTexture) return skyGradient;
  // Fine enough near the horizon, where the texture and the fog change fastest: a step is a
  // tenth of a degree there.
  constexpr int kSteps = 1024;
  const std::vector<glm::vec4> gradient = SkyGradient(look, kSteps);
  std::vector<std::uint8_t> rgba;
  rgba.reserve(gradient.size() * 4);
  for (const glm::vec4& c : gradient) {
    for (int i = 0; i < 4; ++i) {
      // Rounds to the nearest of 256 steps: 0.5 x 255 = 127.5 gives 128. The clamp comes first
      // because a larger value would not fit in 8 bits.
      rgba.push_back(static_cast<std::uint8_t>(std::lround(std::clamp(c[i], 0.0f, 1.0f) * 255.0f)));
    }
  }
  if (!skyGradient) glGenTextures(1, &skyGradient);
  glBindTexture(GL_TEXTURE_2D, skyGradient);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSteps, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Looking straight up reads the very end of the strip; repeating would mix in the colour from
  // straight down.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  skyGradientLook = look;
  skyGradientTexture = lighting.skyTexture;
  return skyGradient;
}

// Copies a picture of sceneSize pixels to the window, stretched if the sizes differ. The source is
// the 3D view itself when no effect is on, else the effects' smaller picture.
void Renderer::Gl::BlitToScreen(const FramePlan& plan, GLuint source) {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glBlitFramebuffer(0, 0, plan.sceneSize.x, plan.sceneSize.y, 0, 0, plan.size.x, plan.size.y,
                    GL_COLOR_BUFFER_BIT, GL_LINEAR);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Draws one triangle over the target and runs kPostFragment on each pixel, reading the 3D view
// from fboColor. The target must not be fbo, as GL cannot read a picture while drawing into it.
void Renderer::Gl::DrawEffectsPass(const FramePlan& plan, double unscaledTime, GLuint target,
                                   glm::ivec2 targetSize) {
  // The offscreen picture through the effect chain.
  glBindFramebuffer(GL_FRAMEBUFFER, target);
  glViewport(0, 0, targetSize.x, targetSize.y);
  glUseProgram(postProgram);
  glBindTexture(GL_TEXTURE_2D, fboColor);
  glUniform1i(pu.scene, 0);
  // The target's size and not the window's, since gl_FragCoord counts the target's pixels. For the
  // grain below, a window 1280 wide drawn at 640 gives cells of 1 pixel, which the blit stretches
  // to 2.
  glUniform2f(pu.size, static_cast<float>(targetSize.x), static_cast<float>(targetSize.y));
  // The grain keeps its size on screen however small the view is drawn.
  glUniform1f(pu.grainCell, 2.0f * static_cast<float>(targetSize.x) /
                                static_cast<float>(std::max(plan.size.x, 1)));
  glUniform1i(pu.thermal, plan.thermal ? 1 : 0);
  glUniform1i(pu.night, plan.night ? 1 : 0);
  glUniform1f(pu.nightBrightness, plan.night ? plan.night->brightness : 1.0f);
  glUniform1f(pu.nightNoise, plan.night ? plan.night->noise : 0.0f);
  // Wrapped at 1000 s because a float's steps get coarser as it grows, and the grain depends on
  // the fraction of the time.
  glUniform1f(pu.time, static_cast<float>(std::fmod(unscaledTime, 1000.0)));
  glUniform1i(pu.grade, plan.grade ? 1 : 0);
  glUniform1f(pu.brightness, plan.grade ? plan.grade->brightness : 1.0f);
  glUniform1f(pu.contrast, plan.grade ? plan.grade->contrast : 1.0f);
  glBindVertexArray(emptyVao);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindVertexArray(0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Errors are looked for after the first drawn frame only, so later frames do not pay for the
// query.
void Renderer::Gl::FinishFrame() {
  glBindTexture(GL_TEXTURE_2D, 0);
  glUseProgram(0);
  if (!errorsChecked) {
    errorsChecked = true;
    gl::CheckErrors("the first scene frame");
  }
}

}  // namespace lw
