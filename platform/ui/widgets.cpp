/*
 * Implements the widgets' behaviour: canvas group lookups, graphics' rects and alpha, button
 * states and highlighting, and slider values. Widgets join UiSystem in OnEnable and leave in
 * OnDisable, and in between it sends them pointer events. Links to parents and groups are cached
 * against the world's structure version, while flags such as enabled and interactable are read
 * afresh each time. Scene data writes raw fields, so Awake brings Image and Slider values into
 * range.
 */
#include "platform/ui/widgets.h"

#include <algorithm>
#include <cmath>

#include "platform/core/math.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ui_system.h"

namespace lw {

namespace {
// Components leaving at shutdown may find the UI system gone with the other services.
UiSystem* UiOf(const Component& c) {
  return c.world().FindService<UiSystem>();
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// CanvasGroup

const std::vector<Ref<CanvasGroup>>& CanvasGroupsAbove::Of(const SceneObject& object) const {
  // The list is rebuilt only when the structure version moves. Disabled groups are kept in it, so
  // that switching one needs no rebuild; the functions that read the list check enabled()
  // themselves.
  const std::uint64_t structure = object.world().structureVersion();
  if (structure_ == structure) return groups_;
  structure_ = structure;
  groups_.clear();
  // Starts at the object itself and climbs, so the nearest group comes first and is the one the
  // lookups below report.
  for (const Transform* t = &object.transform(); t; t = t->parent()) {
    for (const auto& c : t->gameObject().components()) {
      if (c->IsDestroyed()) continue;
      if (auto* g = dynamic_cast<CanvasGroup*>(c.get())) groups_.push_back(g);
    }
  }
  return groups_;
}

float CanvasGroup::AlphaOf(const std::vector<Ref<CanvasGroup>>& groups) {
  float a = 1.0f;
  for (const Ref<CanvasGroup>& g : groups) {
    // Alphas multiply: groups at 0.5 and 0.5 give 0.25. Values outside 0 to 1 are clamped, and one
    // that is not finite counts as 1.
    if (g && g->enabled()) a *= std::isfinite(g->alpha) ? std::clamp(g->alpha, 0.0f, 1.0f) : 1.0f;
  }
  return a;
}

CanvasGroup* CanvasGroup::NotBlockingOf(const std::vector<Ref<CanvasGroup>>& groups) {
  for (const Ref<CanvasGroup>& g : groups) {
    if (g && g->enabled() && !g->blocksRaycasts) return g.get();
  }
  return nullptr;
}

CanvasGroup* CanvasGroup::NotInteractableOf(const std::vector<Ref<CanvasGroup>>& groups) {
  for (const Ref<CanvasGroup>& g : groups) {
    if (g && g->enabled() && !g->interactable) return g.get();
  }
  return nullptr;
}

float CanvasGroup::AlphaAt(const SceneObject& object) {
  // The temporary lives until the end of the full expression, so the list it returns by reference
  // stays valid during the call. It caches nothing between calls; widgets that ask often keep
  // their own.
  return AlphaOf(CanvasGroupsAbove().Of(object));
}

CanvasGroup* CanvasGroup::NotBlockingAt(const SceneObject& object) {
  return NotBlockingOf(CanvasGroupsAbove().Of(object));
}

CanvasGroup* CanvasGroup::NotInteractableAt(const SceneObject& object) {
  return NotInteractableOf(CanvasGroupsAbove().Of(object));
}

// ---------------------------------------------------------------------------------------------
// Graphic, Image

const Graphic::Links& Graphic::Linked() const {
  // Both links are looked up again together when the structure changes; otherwise this costs one
  // comparison.
  const std::uint64_t structure = world().structureVersion();
  if (links_.structure == structure) return links_;
  links_.structure = structure;
  links_.rect = GetComponent<RectTransform>();
  links_.canvas = gameObject().GetComponentInParent<Canvas>();
  return links_;
}

float Graphic::EffectiveAlpha() const {
  return color.a * CanvasGroup::AlphaOf(groups_.Of(gameObject()));
}

UiRect Graphic::ScreenRect() const {
  const Links& links = Linked();
  // A graphic with no RectTransform covers its whole canvas, and one with neither gets an empty
  // default rect.
  if (links.rect) return links.rect->ScreenRect();
  if (links.canvas) return links.canvas->ScreenRect();
  return {};
}

Canvas* Graphic::canvas() const {
  return Linked().canvas.get();
}

CanvasGroup* Graphic::NotBlockingGroup() const {
  return CanvasGroup::NotBlockingOf(groups_.Of(gameObject()));
}

void Graphic::OnEnable() {
  world().GetService<UiSystem>().Register(*this);
}

void Graphic::OnDisable() {
  if (UiSystem* ui = UiOf(*this)) ui->Unregister(*this);
}

float Image::fillAmount() const {
  return fillAmount_;
}

void Image::SetFillAmount(float amount) {
  if (std::isfinite(amount)) fillAmount_ = std::clamp(amount, 0.0f, 1.0f);
}

void Image::Awake() {
  // Scene data writes the field directly.
  const float raw = fillAmount_;
  // Starts from full because SetFillAmount ignores values that are not finite: a loaded NaN ends
  // as 1, while 0.3 stays 0.3.
  fillAmount_ = 1.0f;
  SetFillAmount(raw);
}

// ---------------------------------------------------------------------------------------------
// Button

bool Button::IsInteractable() const {
  return interactable && isActiveAndEnabled() &&
         !CanvasGroup::NotInteractableOf(groups_.Of(gameObject()));
}

bool Button::IsSelected() const {
  UiSystem* ui = UiOf(*this);
  EventSystem* es = ui ? ui->eventSystem() : nullptr;
  return es && es->selected() == &gameObject();
}

// The order of the tests sets the priority: disabled hides pressed, and pressed hides highlighted.
// Selection by keyboard looks the same as hovering.
Button::State Button::state() const {
  if (!IsInteractable()) return State::Disabled;
  if (pressed_) return State::Pressed;
  if (hovered_ || IsSelected()) return State::Highlighted;
  return State::Normal;
}

std::string Button::stateName() const {
  switch (state()) {
    case State::Normal:
      return "Normal";
    case State::Highlighted:
      return "Highlighted";
    case State::Pressed:
      return "Pressed";
    case State::Disabled:
      return "Disabled";
  }
  return "Normal";
}

// Pointer clicks and UiSystem::Submit both end here, so the interactable check covers both.
bool Button::Click() {
  if (!IsInteractable()) return false;
  onClick.Invoke();
  return true;
}

void Button::RefreshLook() {
  const State s = isActiveAndEnabled() ? state() : State::Normal;
  // Pressed keeps the highlight so the button does not jump under the finger.
  const bool grown = s == State::Highlighted || s == State::Pressed;
  SceneObject* target = grown && targetGraphic ? &targetGraphic->gameObject() : nullptr;
  // Already in the right look, so the scale must not be applied again. With a rest scale of 1 and
  // highlightScale of 1.1, repeated calls stay at 1.1 instead of growing to 1.21.
  if (scaledObject_.get() == target) return;
  // The old object is put back before the new one is measured, so restScale_ belongs to just one
  // object at a time.
  RestoreLook();
  if (target) {
    restScale_ = target->transform().localScale();
    target->transform().SetLocalScale(restScale_ * highlightScale);
    scaledObject_ = target;
  }
}

void Button::OnEnable() {
  world().GetService<UiSystem>().Register(*this);
}

void Button::RestoreLook() {
  // The Ref gives null if the object was destroyed while grown, and then there is nothing to
  // restore.
  if (SceneObject* old = scaledObject_.get()) old->transform().SetLocalScale(restScale_);
  scaledObject_.reset();
}

void Button::OnDisable() {
  // Events are not sent to a disabled button, so no exit or release would clear these flags later.
  hovered_ = false;
  pressed_ = false;
  RestoreLook();
  if (UiSystem* ui = UiOf(*this)) ui->Unregister(*this);
}

void Button::OnPointerEnter() {
  hovered_ = true;
  RefreshLook();
}
void Button::OnPointerExit() {
  hovered_ = false;
  RefreshLook();
}
void Button::OnPointerDown(glm::vec2) {
  // A press on a button that is not interactable leaves no pressed state behind, even if it
  // becomes interactable before the release.
  pressed_ = IsInteractable();
  RefreshLook();
}
void Button::OnPointerUp(glm::vec2) {
  pressed_ = false;
  RefreshLook();
}
void Button::OnPointerClick() {
  Click();
}

// ---------------------------------------------------------------------------------------------
// Slider

float Slider::Normalised(float v) const {
  // Rounds first and clamps last, so the limits win: with a range of 0 to 2.5, 2.6 rounds to 3 and
  // ends at 2.5. The limits are sorted because std::clamp needs the lower one first, and scene
  // data may give them reversed.
  if (wholeNumbers_) v = std::round(v);
  const float lo = std::min(minValue_, maxValue_);
  const float hi = std::max(minValue_, maxValue_);
  return std::clamp(v, lo, hi);
}

void Slider::SetValue(float v) {
  if (!std::isfinite(v)) return;
  const float next = Normalised(v);
  if (next == value_) return;
  // Stored before the event, so listeners read the new value, and one that sets the same value
  // again stops at the check above.
  value_ = next;
  onValueChanged.Invoke(value_);
}

void Slider::SetValueWithoutNotify(float v) {
  if (std::isfinite(v)) value_ = Normalised(v);
}

void Slider::SetMinValue(float v) {
  if (!std::isfinite(v)) return;
  minValue_ = v;
  // Passes the current value through the new range and notifies only if it changes. Raising the
  // minimum from 0 to 5 with a value of 2 and a maximum of 10 sets 5 and invokes onValueChanged.
  SetValue(value_);
}

void Slider::SetMaxValue(float v) {
  if (!std::isfinite(v)) return;
  maxValue_ = v;
  SetValue(value_);
}

void Slider::SetWholeNumbers(bool whole) {
  wholeNumbers_ = whole;
  SetValue(value_);
}

float Slider::normalizedValue() const {
  // An empty range would divide by zero, so it reads as 0.
  if (maxValue_ == minValue_) return 0.0f;
  // Also works for a reversed range: from 10 to 0, a value of 2.5 gives -7.5 / -10 = 0.75.
  return Clamp01((value_ - minValue_) / (maxValue_ - minValue_));
}

bool Slider::IsInteractable() const {
  return interactable && isActiveAndEnabled() &&
         !CanvasGroup::NotInteractableOf(groups_.Of(gameObject()));
}

void Slider::Awake() {
  // Scene data writes the fields directly; bring the value into range quietly.
  if (!std::isfinite(value_)) value_ = minValue_;
  // Set directly, so loading a scene does not fire onValueChanged.
  value_ = Normalised(value_);
}

void Slider::OnEnable() {
  world().GetService<UiSystem>().Register(*this);
}

void Slider::OnDisable() {
  if (UiSystem* ui = UiOf(*this)) ui->Unregister(*this);
}

void Slider::SetFromPointer(glm::vec2 position) {
  if (!IsInteractable()) return;
  auto* rt = GetComponent<RectTransform>();
  if (!rt) return;
  const UiRect r = rt->ScreenRect();
  // On a rect from x 100 to 300, a pointer at 150 gives 0.25, which on a range of 0 to 10 is 2.5,
  // or 3 with whole numbers. Positions outside the rect stick to the nearer end, and a rect
  // without width gives 0.
  const float t = r.max.x > r.min.x ? Clamp01((position.x - r.min.x) / (r.max.x - r.min.x)) : 0.0f;
  SetValue(minValue_ + (maxValue_ - minValue_) * t);
}

// The value jumps to the pressed point at once, without waiting for a drag.
void Slider::OnPointerDown(glm::vec2 position) {
  SetFromPointer(position);
}
void Slider::OnDrag(glm::vec2 position) {
  SetFromPointer(position);
}

}  // namespace lw
