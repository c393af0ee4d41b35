#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/color.h"
#include "platform/core/component.h"
#include "platform/data/action_event.h"
#include "platform/ui/picture_ref.h"
#include "platform/ui/rect_transform.h"

namespace lw {

class Canvas;
class ComponentRegistry;
void RegisterUi(ComponentRegistry& registry);

// What the UI system tells the widget the pointer is doing. Positions are screen pixels.
class PointerTarget {
 public:
  virtual ~PointerTarget() = default;
  virtual void OnPointerEnter() {}
  virtual void OnPointerExit() {}
  virtual void OnPointerDown(glm::vec2 /*position*/) {}
  virtual void OnPointerUp(glm::vec2 /*position*/) {}
  virtual void OnPointerClick() {}
  virtual void OnDrag(glm::vec2 /*position*/) {}
};

class CanvasGroup;

// The canvas groups on an object and above it, nearest first (on one object in component order),
// looked up again once the world's structure moved (an object or component made or destroyed,
// or the hierarchy changed), so none is used after it is destroyed. A widget keeps one for
// itself: its groups' flags are read every frame, the lookup is not repeated.
class CanvasGroupsAbove {
 public:
  const std::vector<Ref<CanvasGroup>>& Of(const SceneObject& object) const;

 private:
  mutable std::uint64_t structure_ = 0;
  mutable std::vector<Ref<CanvasGroup>> groups_;
};

// Fades and shields everything on its object and below.
class CanvasGroup : public Component {
 public:
  float alpha = 1.0f;
  bool blocksRaycasts = true;  // false: the pointer goes through its widgets
  bool interactable = true;    // false: buttons and sliders below act disabled

  // Product of the alphas of the enabled groups on `object` and above, each clamped to 0..1.
  static float AlphaAt(const SceneObject& object);
  // The nearest enabled group on `object` or above that stops it taking the pointer / input.
  static CanvasGroup* NotBlockingAt(const SceneObject& object);
  static CanvasGroup* NotInteractableAt(const SceneObject& object);
  // The same over groups already found.
  static float AlphaOf(const std::vector<Ref<CanvasGroup>>& groups);
  static CanvasGroup* NotBlockingOf(const std::vector<Ref<CanvasGroup>>& groups);
  static CanvasGroup* NotInteractableOf(const std::vector<Ref<CanvasGroup>>& groups);
};

// Something drawn in a rect: the renderer reads its colour and rect, the pointer hits it when it
// is a raycast target.
class Graphic : public Component {
 public:
  Color color = Color::White();
  bool raycastTarget;

  // Colour alpha times the canvas groups above.
  float EffectiveAlpha() const;
  UiRect ScreenRect() const;
  Canvas* canvas() const;
  // The nearest enabled canvas group on its object or above that lets the pointer through it.
  CanvasGroup* NotBlockingGroup() const;

  // Join and leave the UI system's drawing list.
  void OnEnable() override;
  void OnDisable() override;

 protected:
  explicit Graphic(bool raycastTargetByDefault) : raycastTarget(raycastTargetByDefault) {}

 private:
  // Its rect and canvas, looked up again once the world's structure moved.
  struct Links {
    std::uint64_t structure = 0;
    Ref<RectTransform> rect;
    Ref<Canvas> canvas;
  };
  const Links& Linked() const;

  mutable Links links_;
  CanvasGroupsAbove groups_;
};

enum class FillMethod { Horizontal, Vertical, Radial360 };

class Image : public Graphic {
 public:
  Image() : Graphic(true) {}

  PictureRef sprite;
  FillMethod fillMethod = FillMethod::Horizontal;

  float fillAmount() const;  // 0..1
  void SetFillAmount(float amount);
  void Awake() override;

 private:
  friend void RegisterUi(ComponentRegistry& registry);
  float fillAmount_ = 1.0f;
};

// Plain text; "\n" breaks lines. Not a raycast target unless asked, so labels on buttons let the
// pointer through to the button's image.
class Text : public Graphic {
 public:
  Text() : Graphic(false) {}

  std::string text;
  int fontSize = 14;
  Alignment alignment = Alignment::UpperLeft;
  bool bold = false;  // drawn in the bold face
};

class Button : public Component, public PointerTarget {
 public:
  enum class State { Normal, Highlighted, Pressed, Disabled };

  bool interactable = true;
  ActionEvent onClick;
  Ref<Image> targetGraphic;  // optional: its object grows by highlightScale while highlighted
  float highlightScale = 1.1f;

  State state() const;
  std::string stateName() const;
  // Its own flag, enabled on an active object, and no non-interactable canvas group above.
  bool IsInteractable() const;
  // Selected by the event system.
  bool IsSelected() const;
  bool hovered() const { return hovered_; }
  bool pressed() const { return pressed_; }

  // Fires onClick when interactable; returns whether it did.
  bool Click();
  // Brings the target graphic's scale in line with the state.
  void RefreshLook();

  void OnEnable() override;
  void OnDisable() override;

  void OnPointerEnter() override;
  void OnPointerExit() override;
  void OnPointerDown(glm::vec2 position) override;
  void OnPointerUp(glm::vec2 position) override;
  void OnPointerClick() override;

 private:
  void RestoreLook();

  CanvasGroupsAbove groups_;
  bool hovered_ = false;
  bool pressed_ = false;
  Ref<SceneObject> scaledObject_;  // the object grown for the highlight, to put back
  glm::vec3 restScale_{1.0f};
};

// A value between minValue and maxValue, set by dragging the pointer across its rect from left
// (min) to right (max).
class Slider : public Component, public PointerTarget {
 public:
  bool interactable = true;
  ValueEvent<float> onValueChanged;  // only when the value really changes

  float minValue() const { return minValue_; }
  float maxValue() const { return maxValue_; }
  float value() const { return value_; }
  bool wholeNumbers() const { return wholeNumbers_; }
  // Each keeps the value in range (and whole), firing onValueChanged if that moved it.
  void SetMinValue(float v);
  void SetMaxValue(float v);
  void SetWholeNumbers(bool whole);
  void SetValue(float v);
  void SetValueWithoutNotify(float v);
  // 0..1 along the range, for drawing the fill.
  float normalizedValue() const;

  bool IsInteractable() const;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnPointerDown(glm::vec2 position) override;
  void OnDrag(glm::vec2 position) override;

 private:
  friend void RegisterUi(ComponentRegistry& registry);
  float Normalised(float v) const;
  void SetFromPointer(glm::vec2 position);

  CanvasGroupsAbove groups_;
  float minValue_ = 0.0f;
  float maxValue_ = 1.0f;
  float value_ = 0.0f;
  bool wholeNumbers_ = false;
};

}  // namespace lw
