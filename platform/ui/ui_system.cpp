/*
 * Turns the frame's input into widget events. Tick runs once a frame: it moves, presses, drags and
 * releases the main pointer, then handles the extra fingers, then the navigation keys, and last
 * refreshes the button looks. A hit test walks the cached drawing order from the top down, and the
 * graphic it finds is mapped to the nearest object above it that takes events. The scenario calls
 * at the end check that a widget can be reached, then use the same pointer methods as real input.
 * Hovered and pressed objects are held as Refs, since handlers may destroy them.
 */
#include "platform/ui/ui_system.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/ui/canvas.h"

namespace lw {

namespace {

// How far an axis must be pushed, either way, to count as a press; exactly this value counts too.
constexpr float kAxisThreshold = 0.5f;

std::string Quoted(const SceneObject& o) {
  return "'" + o.name() + "'";
}

// Shows one decimal for messages: (12.34, 5) becomes "(12.3, 5.0)".
std::string Point(glm::vec2 p) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "(%.1f, %.1f)", static_cast<double>(p.x),
                static_cast<double>(p.y));
  return buf;
}

// Every enabled pointer target on the object, snapshotted so a handler may change the object.
std::vector<std::pair<Ref<Component>, PointerTarget*>> TargetsOn(SceneObject* object) {
  // PointerTarget is reached by a cross cast and can't tell whether its component is still there,
  // so each one travels with a Ref to the component that can.
  std::vector<std::pair<Ref<Component>, PointerTarget*>> out;
  if (!object) return out;
  for (const auto& c : object->components()) {
    if (c->IsDestroyed() || !c->isActiveAndEnabled()) continue;
    if (auto* t = dynamic_cast<PointerTarget*>(c.get())) out.emplace_back(c.get(), t);
  }
  return out;
}

// Calls every target on the object, checking each again just before its turn, because an earlier
// handler may have disabled or destroyed it. A null object gets no calls, so callers need not
// check.
template <class F>
void Send(SceneObject* object, F&& call) {
  for (auto& [ref, target] : TargetsOn(object)) {
    if (ref && ref->isActiveAndEnabled()) call(*target);
  }
}

}  // namespace

UiSystem::UiSystem(World& world)
    : world_(world),
      input_(world.GetService<Input>()),
      eventSystems_(world, ComponentOrder::Creation),
      canvases_(world, ComponentOrder::Hierarchy),
      graphics_(world, ComponentOrder::Hierarchy),
      buttons_(world, ComponentOrder::Hierarchy),
      sliders_(world, ComponentOrder::Hierarchy) {
  // Input's own hook is in by now, so ours runs after it has read the devices.
  hook_ = world_.AddHook(FramePhase::Input, [this] { Tick(); });
}

UiSystem::~UiSystem() {
  // The hook captures this, so it must not outlive the system.
  world_.RemoveHook(hook_);
}

// ---------------------------------------------------------------------------------------------
// Hit testing

std::vector<Graphic*> UiSystem::DrawOrder() const {
  // Returns a copy, which stays as it is when the cache is rebuilt.
  return CachedDrawOrder();
}

// The returned reference is to the cache itself, and the next rebuild refills it. Don't hold it
// across calls that may run handlers.
const std::vector<Graphic*>& UiSystem::CachedDrawOrder() const {
  const std::vector<Canvas*>& canvases = canvases_.items();
  const std::uint64_t hierarchy = world_.hierarchyVersion();
  const std::uint64_t canvasesVersion = canvases_.membershipVersion();
  const std::uint64_t graphicsVersion = graphics_.membershipVersion();
  // Membership and hierarchy have version counters, but sortingOrder is a plain field, so the
  // orders are compared one by one. The size check must come before std::equal, which reads as
  // many stored orders as there are canvases.
  if (drawOrderFor_ && drawOrderFor_->hierarchy == hierarchy &&
      drawOrderFor_->canvases == canvasesVersion && drawOrderFor_->graphics == graphicsVersion &&
      drawOrderFor_->sortingOrders.size() == canvases.size() &&
      std::equal(canvases.begin(), canvases.end(), drawOrderFor_->sortingOrders.begin(),
                 [](const Canvas* c, int order) { return c->sortingOrder == order; })) {
    return drawOrder_;
  }
  DrawOrderKey key;
  key.hierarchy = hierarchy;
  key.canvases = canvasesVersion;
  key.graphics = graphicsVersion;
  for (Canvas* c : canvases) key.sortingOrders.push_back(c->sortingOrder);
  drawOrderFor_ = std::move(key);

  struct Batch {
    Canvas* canvas;
    std::vector<Graphic*> graphics;
  };
  std::vector<Batch> batches;
  auto batchOf = [&](Canvas* c) -> Batch* {
    for (Batch& b : batches) {
      if (b.canvas == c) return &b;
    }
    return nullptr;
  };
  // Both lists are in hierarchy order, and a canvas is above (or on) its graphics' objects.
  for (Canvas* c : canvases_.items()) {
    if (c->IsShown()) batches.push_back({c, {}});
  }
  for (Graphic* g : graphics_.items()) {
    if (!g->isActiveAndEnabled()) continue;
    Canvas* c = g->canvas();
    if (!c || !c->IsShown()) continue;
    if (Batch* b = batchOf(c)) b->graphics.push_back(g);
  }
  // The sort must be stable so that canvases with equal orders stay in hierarchy order. Canvases
  // A, B, C with orders 1, 0, 1 come out as B, A, C.
  std::stable_sort(batches.begin(), batches.end(), [](const Batch& a, const Batch& b) {
    return a.canvas->sortingOrder < b.canvas->sortingOrder;
  });
  drawOrder_.clear();
  for (Batch& b : batches)
    drawOrder_.insert(drawOrder_.end(), b.graphics.begin(), b.graphics.end());
  return drawOrder_;
}

Graphic* UiSystem::Raycast(glm::vec2 position) const {
  const std::vector<Graphic*>& order = CachedDrawOrder();
  // Nothing changes during a hit test: parents' rects and canvas scales are worked out once.
  UiRectPass pass;
  // The list runs from bottom to top, so it is walked backwards and the first match is the
  // topmost. A graphic that is no raycast target, or sits in a group that lets rays through, is
  // skipped and the ones beneath it get their chance.
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    Graphic* g = *it;
    if (!g->raycastTarget) continue;
    if (!g->ScreenRect().Contains(position)) continue;
    if (!g->NotBlockingGroup()) return g;
  }
  return nullptr;
}

// Climbs from the hit object to the first one with an enabled target. A hit on a button's label
// thus ends up at the button, and an object whose targets are all disabled is passed over.
SceneObject* UiSystem::HandlerFor(SceneObject* hit) {
  for (Transform* t = hit ? &hit->transform() : nullptr; t; t = t->parent()) {
    if (!TargetsOn(&t->gameObject()).empty()) return &t->gameObject();
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Pointer

void UiSystem::PointerMove(glm::vec2 position) {
  Graphic* hit = Raycast(position);
  SceneObject* now = HandlerFor(hit ? &hit->gameObject() : nullptr);
  SceneObject* before = hovered_.get();
  // Handlers are compared, not graphics: moving from a button's image to its label changes nothing
  // and sends no events.
  if (now == before) return;
  // Stored before the events go out, so a handler that asks for hovered() gets the new object.
  hovered_ = now;
  Send(before, [](PointerTarget& t) { t.OnPointerExit(); });
  Send(now, [](PointerTarget& t) { t.OnPointerEnter(); });
}

void UiSystem::PointerDown(glm::vec2 position) {
  // Brings hovered_ up to date first, since the press goes to whatever is hovered at this
  // position.
  PointerMove(position);
  pressed_ = hovered_;
  // A press that hits no widget is left unclaimed.
  if (pressed_) input_.ClaimPointerPress();
  Send(pressed_.get(), [position](PointerTarget& t) { t.OnPointerDown(position); });
}

// Goes to the pressed widget wherever the pointer is now, so a slider keeps following after the
// pointer leaves its rect.
void UiSystem::PointerDrag(glm::vec2 position) {
  Send(pressed_.get(), [position](PointerTarget& t) { t.OnDrag(position); });
}

void UiSystem::PointerUp(glm::vec2 position) {
  PointerMove(position);
  SceneObject* target = pressed_.get();
  // Cleared before any handler runs, so pressed() is already null inside OnPointerUp and
  // OnPointerClick. The order for a widget is enter or exit, then up, then click.
  pressed_.reset();
  if (!target) return;
  Send(target, [position](PointerTarget& t) { t.OnPointerUp(position); });
  // A click is a press and a release on the same widget.
  if (hovered_.get() == target) Send(target, [](PointerTarget& t) { t.OnPointerClick(); });
}

// Relies on the stored flag rather than the Ref, so the answer stays true after the release and
// even if the widget is destroyed during the touch.
bool UiSystem::TouchOnControl(std::int64_t id) const {
  auto it = touches_.find(id);
  return it != touches_.end() && it->second.onControl;
}

SceneObject* UiSystem::PressedByTouch(std::int64_t id) const {
  auto it = touches_.find(id);
  return it == touches_.end() ? nullptr : it->second.pressed.get();
}

void UiSystem::ReadTouches() {
  // Kept until the finger leaves the input's list, so the game still knows in the frame it
  // lifts whose drag it was.
  std::erase_if(touches_, [this](const auto& entry) { return !input_.FindTouch(entry.first); });
  const std::vector<Touch> fingers = input_.touches();  // a handler may inject more
  for (const Touch& t : fingers) {
    if (t.isPointer) {
      // The pointer's own press was just dealt with above.
      if (t.down) touches_[t.id] = {pressed_, pressed_ != nullptr};
      continue;
    }
    if (t.down) {
      Graphic* hit = Raycast(t.position);
      SceneObject* handler = HandlerFor(hit ? &hit->gameObject() : nullptr);
      // Recorded before the event, so TouchOnControl already answers for this finger inside the
      // handler.
      touches_[t.id] = {handler, handler != nullptr};
      const glm::vec2 at = t.position;
      Send(handler, [at](PointerTarget& target) { target.OnPointerDown(at); });
      continue;
    }
    auto it = touches_.find(t.id);
    // A finger whose landing was not seen here has no entry and is ignored until it lands again.
    if (it == touches_.end()) continue;
    SceneObject* target = it->second.pressed.get();
    const glm::vec2 at = t.position;
    if (t.held) {
      // A finger resting still sends no drag events.
      if (t.motion != glm::vec2(0.0f)) Send(target, [at](PointerTarget& p) { p.OnDrag(at); });
      continue;
    }
    if (!t.up || !target) continue;
    // The press is cleared but the entry stays, so TouchOnControl still holds in this frame. The
    // hit test for the click runs after OnPointerUp, so it sees whatever that handler changed.
    // Extra fingers never touch hovered_.
    it->second.pressed.reset();
    Send(target, [at](PointerTarget& p) { p.OnPointerUp(at); });
    Graphic* hit = Raycast(at);
    if (HandlerFor(hit ? &hit->gameObject() : nullptr) == target)
      Send(target, [](PointerTarget& p) { p.OnPointerClick(); });
  }
}

// ---------------------------------------------------------------------------------------------
// Selection

void UiSystem::Register(EventSystem& system) {
  if (eventSystems_.Contains(system)) return;
  if (!eventSystems_.empty()) {
    Log::Warning("A second EventSystem on '" + system.gameObject().name() +
                 "' is ignored while the first one is enabled");
  }
  // A second system is added in spite of the warning, so it takes over once the first is disabled.
  eventSystems_.Add(system);
}

void UiSystem::Unregister(EventSystem& system) {
  eventSystems_.Remove(system);
}

EventSystem* UiSystem::eventSystem() const {
  for (EventSystem* e : eventSystems_.items()) {
    if (e->isActiveAndEnabled()) return e;
  }
  return nullptr;
}

void UiSystem::Select(SceneObject* object) {
  if (EventSystem* es = eventSystem()) es->SetSelected(object);
}

std::vector<Button*> UiSystem::SelectableButtons() const {
  std::vector<Button*> out;
  for (Button* b : buttons_.items()) {
    // The first button of an object stands for it.
    if (!b->IsInteractable() || b->gameObject().GetComponent<Button>() != b) continue;
    auto* c = b->gameObject().GetComponentInParent<Canvas>();
    if (c && c->IsShown()) out.push_back(b);
  }
  return out;
}

namespace {
// Gives the object's first Button if it can be used now, else null. The canvas is not checked
// here; Submit does that itself.
Button* UsableButton(SceneObject* o) {
  if (!o || !o->activeInHierarchy()) return nullptr;
  auto* b = o->GetComponent<Button>();
  return b && b->IsInteractable() ? b : nullptr;
}
// An object without a RectTransform counts as being at (0, 0).
glm::vec2 CentreOf(const SceneObject& o) {
  auto* rt = o.GetComponent<RectTransform>();
  return rt ? rt->ScreenRect().center() : glm::vec2(0.0f);
}
}  // namespace

bool UiSystem::Navigate(Direction direction) {
  EventSystem* es = eventSystem();
  if (!es) return false;
  SceneObject* from = es->selected();
  if (!UsableButton(from)) {
    // Nothing to move from: start where the designer said, never on a random button.
    SceneObject* first = es->firstSelected.get();
    if (!UsableButton(first) || first == from) return false;
    es->SetSelected(first);
    return true;
  }
  // Screen y grows upwards, so Up is +1.
  glm::vec2 dir(0.0f);
  switch (direction) {
    case Direction::Left:
      dir = {-1, 0};
      break;
    case Direction::Right:
      dir = {1, 0};
      break;
    case Direction::Up:
      dir = {0, 1};
      break;
    case Direction::Down:
      dir = {0, -1};
      break;
  }
  const glm::vec2 origin = CentreOf(*from);
  Button* best = nullptr;
  float bestScore = 0.0f;
  for (Button* b : SelectableButtons()) {
    if (&b->gameObject() == from) continue;
    const glm::vec2 v = CentreOf(b->gameObject()) - origin;
    const float along = glm::dot(dir, v);
    // Drops buttons that lie behind the start or level with it, and keeps the division below away
    // from zero.
    if (along <= 1e-3f) continue;
    // Close and straight ahead wins; sideways distance counts double, so a move keeps to its
    // row or column over a nearer diagonal neighbour.
    const float side = v.x * dir.y - v.y * dir.x;
    // Going right, a button at (100, 0) from the start scores 100 / 10000 = 0.01. One at (50, 50)
    // is nearer but scores 50 / (2500 + 4 * 2500) = 0.004, so the one straight ahead wins.
    const float score = along / (along * along + 4.0f * side * side);
    // On equal scores the button earlier in the hierarchy stays chosen.
    if (score > bestScore) {
      bestScore = score;
      best = b;
    }
  }
  if (!best) return false;
  es->SetSelected(&best->gameObject());
  return true;
}

bool UiSystem::SelectNext(bool backwards) {
  EventSystem* es = eventSystem();
  if (!es) return false;
  const std::vector<Button*> list = SelectableButtons();
  if (list.empty()) return false;
  SceneObject* from = es->selected();
  auto it = std::find_if(list.begin(), list.end(),
                         [from](Button* b) { return &b->gameObject() == from; });
  std::size_t next = 0;
  if (it == list.end()) {
    // With no selection in the list, going forwards starts at the first button and going backwards
    // at the last.
    next = backwards ? list.size() - 1 : 0;
  } else {
    const auto at = static_cast<std::size_t>(it - list.begin());
    // The size is added before taking one away because the index is unsigned. With three buttons,
    // going back from 0 gives (0 + 3 - 1) % 3 = 2.
    next = backwards ? (at + list.size() - 1) % list.size() : (at + 1) % list.size();
  }
  es->SetSelected(&list[next]->gameObject());
  return true;
}

// Uses the same Button::Click as the pointer does. The canvas is checked because a button can be
// interactable while its canvas is not shown.
bool UiSystem::Submit() {
  EventSystem* es = eventSystem();
  Button* b = es ? UsableButton(es->selected()) : nullptr;
  auto* c = b ? b->gameObject().GetComponentInParent<Canvas>() : nullptr;
  if (!c || !c->IsShown()) return false;
  return b->Click();
}

// ---------------------------------------------------------------------------------------------
// The frame

void UiSystem::Tick() {
  // A locked cursor switches off pointer and touch handling, while keyboard navigation goes on.
  if (!input_.cursorLocked()) {
    const glm::vec2 real = input_.pointerPosition();
    const bool down = input_.GetPointerDown();
    const bool up = input_.GetPointerUp();
    // A scripted position holds only while the real pointer is idle; any movement, press or
    // release hands control back. Without this the next Tick would move the hover to where the
    // real pointer rests.
    if (scriptedPointer_ && (real != lastRealPointer_ || down || up)) scriptedPointer_.reset();
    lastRealPointer_ = real;
    const glm::vec2 at = scriptedPointer_ ? *scriptedPointer_ : real;
    // Runs even when the pointer is still, since widgets may have moved, appeared or vanished
    // under it.
    PointerMove(at);
    if (down) PointerDown(at);
    // No drag is sent in the frame of the press, as OnPointerDown has just delivered the same
    // position.
    if (input_.GetPointer() && !down && pressed_) PointerDrag(at);
    if (up) PointerUp(at);
    ReadTouches();
  }
  ReadNavigation();
  // Interactable flags and canvas groups change without telling anyone. Refreshing a look only
  // scales a transform, which calls no game code, so the list cannot change while it is walked.
  for (Button* b : buttons_.items()) b->RefreshLook();
}

void UiSystem::ReadNavigation() {
  if (!eventSystem()) return;
  struct AxisKeys {
    const char* axis;
    const char* negative;
    const char* positive;
    Direction negativeDir;
    Direction positiveDir;
  };
  static constexpr AxisKeys kAxes[2] = {
      {"Horizontal", "LeftArrow", "RightArrow", Direction::Left, Direction::Right},
      {"Vertical", "DownArrow", "UpArrow", Direction::Down, Direction::Up},
  };
  std::optional<Direction> move;
  // Horizontal is read first, so when both axes start in one frame the horizontal move wins and
  // only one is made.
  for (int i = 0; i < 2; ++i) {
    const AxisKeys& a = kAxes[i];
    const float value = input_.GetAxis(a.axis);
    const bool keyHeld = input_.GetKey(a.negative) || input_.GetKey(a.positive);
    // The arrows also drive the axis: one press must move once, not once per source.
    if (input_.GetKeyDown(a.negative) || input_.GetKeyDown(a.positive)) {
      if (!move) move = input_.GetKeyDown(a.positive) ? a.positiveDir : a.negativeDir;
      axisEngaged_[i] = true;
      continue;
    }
    if (std::fabs(value) >= kAxisThreshold) {
      // Moves only when the axis crosses the threshold, not while it stays there. Readings of 0.6,
      // 0.7, 0.2, 0.8 over four frames move on the first and the last.
      if (!axisEngaged_[i] && !move) move = value > 0 ? a.positiveDir : a.negativeDir;
      axisEngaged_[i] = true;
    } else if (!keyHeld) {
      // Re-arms only once both arrow keys are up. An axis still climbing under a held key would
      // otherwise re-arm here and move a second time on reaching the threshold.
      axisEngaged_[i] = false;
    }
  }
  if (move) Navigate(*move);
  // Runs after the arrow move, and Submit after both, so a submit in the same frame clicks the
  // newly selected button.
  if (input_.GetKeyDown("Tab")) SelectNext(input_.GetKey("LeftShift"));
  if (input_.GetKeyDown("Return") || input_.GetKeyDown("Space")) Submit();
}

// ---------------------------------------------------------------------------------------------
// Scenario entry points

bool UiSystem::Reachable(SceneObject& widget, bool needInteractable, SceneObject*& handler,
                         glm::vec2& at, std::string& why) const {
  // The checks run from the plainest cause to the least obvious, so the first one that fails gives
  // the most useful reason.
  if (!widget.activeInHierarchy()) {
    why = Quoted(widget) + " is inactive";
    return false;
  }
  auto* rt = widget.GetComponent<RectTransform>();
  if (!rt) {
    why = Quoted(widget) + " has no RectTransform";
    return false;
  }
  auto* canvas = widget.GetComponentInParent<Canvas>();
  if (!canvas || !canvas->IsShown()) {
    why = Quoted(widget) + " is not under an active Canvas";
    return false;
  }
  // The handler may be a parent of the widget. Its interactable state is what counts, but the
  // point aimed at is the centre of the widget named.
  handler = HandlerFor(&widget);
  if (!handler) {
    why = Quoted(widget) + " has no Button, Slider or EventTrigger on it or above it";
    return false;
  }
  if (needInteractable) {
    auto* button = handler->GetComponent<Button>();
    auto* slider = handler->GetComponent<Slider>();
    if ((button && !button->IsInteractable()) || (slider && !slider->IsInteractable())) {
      if (CanvasGroup* g = CanvasGroup::NotInteractableAt(*handler)) {
        why = Quoted(*handler) + " is not interactable: the CanvasGroup on " +
              Quoted(g->gameObject()) + " has interactable false";
      } else {
        why = Quoted(*handler) + " is not interactable";
      }
      return false;
    }
  }
  at = rt->ScreenRect().center();
  Graphic* hit = Raycast(at);
  SceneObject* reached = HandlerFor(hit ? &hit->gameObject() : nullptr);
  // Comparing handlers lets a button pass when its own label lies over its centre.
  if (reached == handler) return true;
  if (CanvasGroup* g = CanvasGroup::NotBlockingAt(widget)) {
    why = Quoted(widget) + " is blocked: the CanvasGroup on " + Quoted(g->gameObject()) +
          " has blocksRaycasts false";
  } else if (hit) {
    why = Quoted(widget) + " is covered by " + Quoted(hit->gameObject()) + " at " + Point(at);
  } else {
    why = Quoted(widget) + " has no raycast target at " + Point(at) +
          " (a Text is not one unless raycastTarget is on)";
  }
  return false;
}

bool UiSystem::PressOn(SceneObject& widget, std::string& why) {
  SceneObject* handler = nullptr;
  glm::vec2 at(0.0f);
  if (!Reachable(widget, true, handler, at, why)) return false;
  // Keeps later Ticks at this point; the idle real pointer would otherwise take the hover away
  // from the widget.
  scriptedPointer_ = at;
  PointerDown(at);
  return true;
}

bool UiSystem::ReleaseOn(SceneObject& widget, std::string& why) {
  SceneObject* handler = nullptr;
  glm::vec2 at(0.0f);
  // A press may end on a widget that turned non-interactable meanwhile.
  if (!Reachable(widget, false, handler, at, why)) return false;
  // Checked before any event is sent, so a refused release leaves the current press as it was.
  if (pressed_.get() != handler) {
    why = Quoted(*handler) + " is not pressed";
    return false;
  }
  scriptedPointer_ = at;
  PointerUp(at);
  return true;
}

// Press and release happen within this call, so the button's onClick has run by the time it
// returns. True means the events were sent.
bool UiSystem::ClickOn(SceneObject& widget, std::string& why) {
  SceneObject* handler = nullptr;
  glm::vec2 at(0.0f);
  if (!Reachable(widget, true, handler, at, why)) return false;
  scriptedPointer_ = at;
  PointerDown(at);
  PointerUp(at);
  return true;
}

}  // namespace lw
