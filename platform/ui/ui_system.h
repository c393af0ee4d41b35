#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/component_list.h"
#include "platform/core/world.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/widgets.h"

namespace lw {

class Input;

// The UI service: hit tests the pointer against the shown canvases and sends pointer events to
// the widgets, moves the keyboard selection, and keeps button looks in step with their state.
// It runs in the Input phase, after the Input service has read the devices.
class UiSystem {
 public:
  enum class Direction { Left, Right, Up, Down };

  explicit UiSystem(World& world);
  ~UiSystem();
  UiSystem(const UiSystem&) = delete;
  UiSystem& operator=(const UiSystem&) = delete;

  // --- hit testing ----------------------------------------------------------------------------
  // Graphics of the shown canvases in drawing order: canvases by sortingOrder, then hierarchy
  // order; inside one, depth first, so the last is on top.
  std::vector<Graphic*> DrawOrder() const;
  // The topmost raycast target under `position` that no canvas group lets through; null if none.
  Graphic* Raycast(glm::vec2 position) const;
  // The object whose Button, Slider or EventTrigger takes events for `hit`: the nearest one with
  // any of them, `hit` first.
  static SceneObject* HandlerFor(SceneObject* hit);

  // --- pointer, in screen pixels (the frame hook feeds these from Input) -----------------------
  void PointerMove(glm::vec2 position);
  void PointerDown(glm::vec2 position);
  void PointerDrag(glm::vec2 position);
  void PointerUp(glm::vec2 position);
  SceneObject* hovered() const { return hovered_.get(); }
  SceneObject* pressed() const { return pressed_.get(); }
  // Every finger after the first reaches the widget under it on its own, so a second finger can
  // press a button while the first holds the stick. The first finger is the pointer above.
  // Whether touch `id` landed on a widget that takes events: its drag belongs to that widget.
  bool TouchOnControl(std::int64_t id) const;
  // The widget an extra finger holds down; null when none (or for the pointer's finger).
  SceneObject* PressedByTouch(std::int64_t id) const;

  // --- selection --------------------------------------------------------------------------------
  // The event system in charge: the first enabled one.
  EventSystem* eventSystem() const;
  // Moves the selection to the nearest interactable button that way; false when none is.
  bool Navigate(Direction direction);
  // The next (or previous) interactable button in hierarchy order, wrapping round.
  bool SelectNext(bool backwards = false);
  // Clicks the selected button; false when nothing clickable is selected.
  bool Submit();

  // --- for scenarios: the pointer goes to the widget's rect centre and the hit test decides.
  // Effects happen before these return. On false `why` says what stopped it.
  bool PressOn(SceneObject& widget, std::string& why);
  bool ReleaseOn(SceneObject& widget, std::string& why);
  bool ClickOn(SceneObject& widget, std::string& why);

  // --- what the UI is made of: the switched-on canvases, graphics, buttons and sliders, each in
  // hierarchy order. The components add themselves in OnEnable and leave in OnDisable.
  const std::vector<Canvas*>& canvases() const { return canvases_.items(); }
  const std::vector<Graphic*>& graphics() const { return graphics_.items(); }
  const std::vector<Button*>& buttons() const { return buttons_.items(); }
  const std::vector<Slider*>& sliders() const { return sliders_.items(); }

  void Register(EventSystem& system);
  void Unregister(EventSystem& system);
  void Register(Canvas& canvas) { canvases_.Add(canvas); }
  void Unregister(Canvas& canvas) { canvases_.Remove(canvas); }
  void Register(Graphic& graphic) { graphics_.Add(graphic); }
  void Unregister(Graphic& graphic) { graphics_.Remove(graphic); }
  void Register(Button& button) { buttons_.Add(button); }
  void Unregister(Button& button) { buttons_.Remove(button); }
  void Register(Slider& slider) { sliders_.Add(slider); }
  void Unregister(Slider& slider) { sliders_.Remove(slider); }

 private:
  struct TouchPress {
    Ref<SceneObject> pressed;
    bool onControl = false;
  };

  void Tick();
  void ReadTouches();
  void ReadNavigation();
  // Checks that the pointer can reach `widget`; gives its handler and the point to use.
  bool Reachable(SceneObject& widget, bool needInteractable, SceneObject*& handler, glm::vec2& at,
                 std::string& why) const;
  std::vector<Button*> SelectableButtons() const;
  // DrawOrder, worked out again only once canvases or graphics were switched on or off, the
  // hierarchy changed or a canvas's sorting order did.
  const std::vector<Graphic*>& CachedDrawOrder() const;
  void Select(SceneObject* object);

  World& world_;
  Input& input_;
  World::HookId hook_ = 0;
  ComponentList<EventSystem> eventSystems_;  // creation order: the first one is in charge
  ComponentList<Canvas> canvases_;
  ComponentList<Graphic> graphics_;
  ComponentList<Button> buttons_;
  ComponentList<Slider> sliders_;
  Ref<SceneObject> hovered_;
  Ref<SceneObject> pressed_;
  std::unordered_map<std::int64_t, TouchPress> touches_;
  // Where a scenario put the pointer; used until the real pointer moves or clicks.
  std::optional<glm::vec2> scriptedPointer_;
  glm::vec2 lastRealPointer_{0.0f};
  bool axisEngaged_[2] = {false, false};  // horizontal, vertical: past the threshold already
  struct DrawOrderKey {
    std::uint64_t hierarchy = 0;
    std::uint64_t canvases = 0;
    std::uint64_t graphics = 0;
    std::vector<int> sortingOrders;  // of the shown canvases, in hierarchy order
    bool operator==(const DrawOrderKey&) const = default;
  };
  mutable std::optional<DrawOrderKey> drawOrderFor_;
  mutable std::vector<Graphic*> drawOrder_;
};

}  // namespace lw
