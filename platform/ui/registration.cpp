/*
 * Describes the UI components and the two enums they use to the component registry. Each name
 * string is paired with a member pointer, so data that knows only names can reach the C++ members.
 * Plain fields are bound directly, even where the class also has a checked setter; such a setter
 * is bound separately as an operation. Members shared by several types are added by the two
 * templates below, then each type adds its own.
 */
#include "platform/ui/registration.h"

#include "platform/data/registry.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/layout.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/widgets.h"

namespace lw {

namespace {

// A template because TypeBuilder is a different type for each component. The builder comes by
// reference, so the fields land on the caller's registration, and a field added here appears on
// both layout groups.
template <class T>
void LayoutFields(TypeBuilder<T>& type) {
  type.Field("spacing", &LayoutGroup::spacing)
      .Field("padding", &LayoutGroup::padding)
      .Field("childAlignment", &LayoutGroup::childAlignment)
      .Field("childForceExpandWidth", &LayoutGroup::childForceExpandWidth)
      .Field("childForceExpandHeight", &LayoutGroup::childForceExpandHeight);
}

// Does the same for the members Image and Text share through Graphic.
template <class T>
void GraphicFields(TypeBuilder<T>& type) {
  type.Field("color", &Graphic::color).Field("raycastTarget", &Graphic::raycastTarget);
}

}  // namespace

void RegisterUi(ComponentRegistry& registry) {
  registry.RegisterEnum<Alignment>("UiAlignment", {{"UpperLeft", Alignment::UpperLeft},
                                                   {"UpperCenter", Alignment::UpperCenter},
                                                   {"UpperRight", Alignment::UpperRight},
                                                   {"MiddleLeft", Alignment::MiddleLeft},
                                                   {"MiddleCenter", Alignment::MiddleCenter},
                                                   {"MiddleRight", Alignment::MiddleRight},
                                                   {"LowerLeft", Alignment::LowerLeft},
                                                   {"LowerCenter", Alignment::LowerCenter},
                                                   {"LowerRight", Alignment::LowerRight}});
  registry.RegisterEnum<FillMethod>("FillMethod", {{"Horizontal", FillMethod::Horizontal},
                                                   {"Vertical", FillMethod::Vertical},
                                                   {"Radial360", FillMethod::Radial360}});

  // Nothing needs to be notified when sortingOrder is written: UiSystem compares the orders of its
  // canvases each time it uses its cached drawing order.
  registry.Register<Canvas>("Canvas")
      .Field("sortingOrder", &Canvas::sortingOrder)
      .Field("referenceResolution", &Canvas::referenceResolution)
      .ReadOnly("scaleFactor", &Canvas::scaleFactor);

  registry.Register<RectTransform>("RectTransform")
      .Field("anchorMin", &RectTransform::anchorMin)
      .Field("anchorMax", &RectTransform::anchorMax)
      .Field("pivot", &RectTransform::pivot)
      .Field("anchoredPosition", &RectTransform::anchoredPosition)
      .Field("sizeDelta", &RectTransform::sizeDelta);

  // The builder is kept in a variable so that the shared fields can be added in a separate step.
  auto horizontal = registry.Register<HorizontalLayoutGroup>("HorizontalLayoutGroup");
  LayoutFields(horizontal);
  auto vertical = registry.Register<VerticalLayoutGroup>("VerticalLayoutGroup");
  LayoutFields(vertical);

  auto image = registry.Register<Image>("Image");
  GraphicFields(image);
  // The field is bound to the raw member, so a write by name skips the clamping in SetFillAmount.
  // Image::Awake repairs what was loaded: 1.5 becomes 1.
  image.Field("sprite", &Image::sprite)
      .Field("fillAmount", &Image::fillAmount_)
      .Field("fillMethod", &Image::fillMethod)
      .Op("SetFillAmount", &Image::SetFillAmount);

  auto text = registry.Register<Text>("Text");
  GraphicFields(text);
  text.Field("text", &Text::text)
      .Field("fontSize", &Text::fontSize)
      .Field("alignment", &Text::alignment)
      .Field("bold", &Text::bold);

  // The state is worked out on each read from the flags and the selection, so it has no writable
  // field. Click goes through the interactable check, unlike invoking onClick directly.
  registry.Register<Button>("Button")
      .Field("interactable", &Button::interactable)
      .Field("onClick", &Button::onClick)
      .Field("targetGraphic", &Button::targetGraphic)
      .Field("highlightScale", &Button::highlightScale)
      .ReadOnly("state", &Button::stateName)
      .Op("Click", &Button::Click);

  // These fields write the raw members: no rounding, no clamping and no onValueChanged.
  // Slider::Awake brings the loaded value into range, while the SetValue operation does all three.
  registry.Register<Slider>("Slider")
      .Field("minValue", &Slider::minValue_)
      .Field("maxValue", &Slider::maxValue_)
      .Field("value", &Slider::value_)
      .Field("wholeNumbers", &Slider::wholeNumbers_)
      .Field("interactable", &Slider::interactable)
      .Field("onValueChanged", &Slider::onValueChanged)
      .Op("SetValue", &Slider::SetValue);

  registry.Register<CanvasGroup>("CanvasGroup")
      .Field("alpha", &CanvasGroup::alpha)
      .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts)
      .Field("interactable", &CanvasGroup::interactable);

  // firstSelected is where UiSystem::Navigate starts when the current selection has no usable
  // button.
  registry.Register<EventSystem>("EventSystem")
      .Field("firstSelected", &EventSystem::firstSelected)
      .ReadOnly("currentSelected", &EventSystem::currentSelectedName);

  registry.Register<LifecycleEvents>("LifecycleEvents")
      .Field("onStart", &LifecycleEvents::onStart)
      .Field("onEnable", &LifecycleEvents::onEnable);
  registry.Register<EventTrigger>("EventTrigger")
      .Field("onPointerDown", &EventTrigger::onPointerDown)
      .Field("onPointerUp", &EventTrigger::onPointerUp)
      .Field("onPointerEnter", &EventTrigger::onPointerEnter)
      .Field("onPointerExit", &EventTrigger::onPointerExit);
}

}  // namespace lw
