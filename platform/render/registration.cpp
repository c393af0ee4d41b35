/*
 * Describes the render components to the component registry: each gets a name, and each field it
 * exposes gets a name and a pointer to the member. The two enums go in before MeshRenderer and
 * Light, whose fields use them. Two values go in through ReadOnly instead of Field.
 */
#include "platform/render/registration.h"

#include "platform/data/registry.h"
#include "platform/render/camera.h"
#include "platform/render/colour_cue.h"
#include "platform/render/effects.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/subtitles.h"
#include "platform/render/video_image.h"

namespace lw {

void RegisterRender(ComponentRegistry& registry) {
  // The names are strings of their own, so renaming an enumerator leaves them as they are. A new
  // mesh needs an entry here as well as a higher kPrimitiveMeshCount.
  registry.RegisterEnum<PrimitiveMesh>("PrimitiveMesh", {{"Cube", PrimitiveMesh::Cube},
                                                         {"Plane", PrimitiveMesh::Plane},
                                                         {"Sphere", PrimitiveMesh::Sphere},
                                                         {"Capsule", PrimitiveMesh::Capsule},
                                                         {"Cylinder", PrimitiveMesh::Cylinder},
                                                         {"Quad", PrimitiveMesh::Quad}});
  registry.RegisterEnum<LightType>(
      "LightType", {{"Directional", LightType::Directional}, {"Point", LightType::Point}});
  registry.Register<Subtitles>("Subtitles").Field("videoPlayer", &Subtitles::videoPlayer);
  registry.Register<Captions>("Captions").ReadOnly("shown", &Captions::shown);
  registry.Register<Camera>("Camera")
      .Field("fieldOfView", &Camera::fieldOfView)
      .Field("nearClipPlane", &Camera::nearClipPlane)
      .Field("farClipPlane", &Camera::farClipPlane)
      .Field("backgroundColor", &Camera::backgroundColor)
      .Field("depth", &Camera::depth);
  // The renderer reads castShadows only for the shadow pass and warm only for the thermal picture.
  registry.Register<MeshRenderer>("MeshRenderer")
      .Field("mesh", &MeshRenderer::mesh)
      .Field("material", &MeshRenderer::material)
      .Field("castShadows", &MeshRenderer::castShadows)
      .Field("warm", &MeshRenderer::warm);
  registry.Register<ColourCue>("ColourCue")
      .Field("safeColor", &ColourCue::safeColor)
      .ReadOnly("showingSafe", &ColourCue::showingSafe);
  // In the renderer, range matters only for point lights, and shadows only for the directional
  // light it picks.
  registry.Register<Light>("Light")
      .Field("type", &Light::type)
      .Field("color", &Light::color)
      .Field("intensity", &Light::intensity)
      .Field("range", &Light::range)
      .Field("shadows", &Light::shadows);
  // Drawing limits shadowDistance to 1..500 m and shadowStrength to 0..1, so a distance of 0 acts
  // as 1 m.
  registry.Register<RenderSettings>("RenderSettings")
      .Field("ambientLight", &RenderSettings::ambientLight)
      .Field("fog", &RenderSettings::fog)
      .Field("fogColor", &RenderSettings::fogColor)
      .Field("fogDensity", &RenderSettings::fogDensity)
      .Field("sky", &RenderSettings::sky)
      .Field("skyTexture", &RenderSettings::skyTexture)
      .Field("skyZenithColor", &RenderSettings::skyZenithColor)
      .Field("skyHorizonColor", &RenderSettings::skyHorizonColor)
      .Field("shadowDistance", &RenderSettings::shadowDistance)
      .Field("shadowStrength", &RenderSettings::shadowStrength);
  registry.Register<NightVisionEffect>("NightVisionEffect")
      .Field("brightness", &NightVisionEffect::brightness)
      .Field("noise", &NightVisionEffect::noise);
  // No fields: the renderer reads only whether it is there and enabled.
  registry.Register<ThermalVisionEffect>("ThermalVisionEffect");
  registry.Register<BrightnessContrast>("BrightnessContrast")
      .Field("brightness", &BrightnessContrast::brightness)
      .Field("contrast", &BrightnessContrast::contrast);
  // color and raycastTarget are members of Graphic, which VideoImage must go on deriving from.
  registry.Register<VideoImage>("VideoImage")
      .Field("color", &Graphic::color)
      .Field("raycastTarget", &Graphic::raycastTarget)
      .Field("videoPlayer", &VideoImage::videoPlayer);
}

}  // namespace lw
