/*
 * Builds a panel of key bindings and look settings, and keeps it matching the binding table and
 * the preference store. Build makes the widgets once; Refresh rereads both sources and rewrites
 * what the widgets show. A rebind spans frames: a row's button calls StartRebind, which sets
 * waitingFor_, and Update on a later frame offers the pressed key to the binding table and saves
 * the outcome. The recorded start and finish frames keep one press from doing two jobs. Slider
 * changes go through the setters to the store, then Refresh shows the stored value.
 */
#include "platform/kits/menu/controls_options.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/data/strings.h"
#include "platform/input/input.h"
#include "platform/input/look_settings.h"
#include "platform/prefs/preference_store.h"
#include "platform/ui/rect_transform.h"

namespace lw {
namespace {

constexpr Color kLabelColour{0.75f, 0.8f, 0.85f, 1.0f};
constexpr Color kValueColour{0.92f, 0.94f, 0.96f, 1.0f};
constexpr Color kButtonColour{0.16f, 0.2f, 0.24f, 0.9f};
constexpr Color kWaitingColour{0.95f, 0.85f, 0.55f, 1.0f};

// A widget placed from the centre of its parent, in canvas pixels.
SceneObject* Place(World& world, Transform& parent, std::string name, glm::vec2 position,
                   glm::vec2 size) {
  SceneObject* object = world.CreateObject(std::move(name), &parent);
  auto* rect = object->AddComponent<RectTransform>();
  rect->anchoredPosition = position;
  rect->sizeDelta = size;
  return object;
}

Text* AddText(SceneObject& object, std::string text, int fontSize, Alignment alignment,
              Color colour) {
  auto* t = object.AddComponent<Text>();
  t->text = std::move(text);
  t->fontSize = fontSize;
  t->alignment = alignment;
  t->color = colour;
  return t;
}

// A button with a label filling it; the label is returned so it can change.
Text* AddButton(const Component& owner, World& world, Transform& parent, std::string name,
                glm::vec2 position, glm::vec2 size, std::string label, int fontSize,
                std::function<void()> onClick) {
  SceneObject* object = Place(world, parent, std::move(name), position, size);
  object->AddComponent<Image>()->color = kButtonColour;
  object->AddComponent<Button>()->onClick.AddListener(owner, std::move(onClick));
  SceneObject* text = world.CreateObject("Label", &object->transform());
  auto* rect = text->AddComponent<RectTransform>();
  rect->anchorMin = {0.0f, 0.0f};
  rect->anchorMax = {1.0f, 1.0f};
  rect->sizeDelta = {0.0f, 0.0f};
  return AddText(*text, std::move(label), fontSize, Alignment::MiddleCenter, kValueColour);
}

// An empty list gives an empty string, which Refresh relies on to leave out the separator or show
// the unbound text.
std::string Joined(const std::vector<std::string>& keys) {
  std::string out;
  for (const std::string& k : keys) {
    if (!out.empty()) out += ", ";
    out += InputBindings::KeyLabel(k);
  }
  return out;
}

// Two decimals, so 1.5 reads "1.50"; snprintf cuts longer text to fit the buffer.
std::string Factor(float value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%.2f", value);
  return buffer;
}

}  // namespace

void ControlsOptions::Awake() {
  Build();
}

void ControlsOptions::OnEnable() {
  Refresh();
}

// A rebind left waiting when the panel closes must not catch a key later.
void ControlsOptions::OnDisable() {
  // The row keeps its prompt text for now; OnEnable calls Refresh, which puts the keys back when
  // the panel opens again.
  waitingFor_.clear();
}

// Called from both Awake and Refresh, so the widgets exist whichever runs first; built_ makes
// later calls do nothing. The texts that depend on settings stay blank or provisional until
// Refresh fills them.
void ControlsOptions::Build() {
  if (built_) return;
  built_ = true;
  World& w = world();
  Input& input = w.GetService<Input>();
  Transform& root = transform();
  const auto& actions = input.bindings().actions();
  // Two columns of rows, from just under the title down.
  const std::size_t perColumn = (actions.size() + 1) / 2;
  const float top = 250.0f;
  // perColumn rounds up, so an odd action goes to the left. With 7 actions it is 4: indices 0 to 3
  // fill the left column, and 4 to 6 the right, where 4 % 4 = 0 starts again at the top.
  for (std::size_t i = 0; i < actions.size(); ++i) {
    const float x = i < perColumn ? -310.0f : 310.0f;
    const float y = top - rowHeight * static_cast<float>(i % perColumn);
    const std::string action = actions[i].name;
    Row row;
    row.action = action;
    SceneObject* labelObject =
        Place(w, root, action + "Label", {x - 150.0f, y}, {200.0f, rowHeight});
    row.label =
        AddText(*labelObject, actions[i].label, fontSize, Alignment::MiddleLeft, kLabelColour);
    // The click handler holds its own copy of the action name, because it runs long after this
    // loop's variables are gone.
    row.binding = AddButton(*this, w, root, action, {x + 110.0f, y}, {320.0f, rowHeight - 4.0f}, "",
                            fontSize - 2, [this, action] { StartRebind(action); });
    rows_.push_back(std::move(row));
  }

  // The look settings, under the rows.
  const float settingsY = top - rowHeight * static_cast<float>(perColumn) - 30.0f;
  // Capturing by reference works here because the helper is called only inside Build. Its widgets
  // are placed relative to settingsY: with 4 rows of height 30 that is 250 - 120 - 30 = 100.
  auto slider = [&](const std::string& name, float x, std::string title, float min, float max,
                    bool whole, Ref<Slider>& out, Ref<Text>& value,
                    std::function<void(float)> onChange) {
    SceneObject* caption = Place(w, root, name + "Label", {x, settingsY + 22.0f}, {220.0f, 22.0f});
    AddText(*caption, std::move(title), fontSize - 2, Alignment::MiddleCenter, kLabelColour);
    SceneObject* object = Place(w, root, name, {x - 20.0f, settingsY - 6.0f}, {180.0f, 22.0f});
    auto* s = object->AddComponent<Slider>();
    s->SetMaxValue(max);
    s->SetMinValue(min);
    s->SetWholeNumbers(whole);
    // Added after the range is set, so a value moved by the new limits is not stored as the
    // player's choice. onChange is captured by value since the listener outlives this call.
    s->onValueChanged.AddListener(*this, [this, onChange](const float& v) {
      if (!refreshing_) onChange(v);
    });
    out = s;
    SceneObject* number =
        Place(w, root, name + "Value", {x + 95.0f, settingsY - 6.0f}, {50.0f, 22.0f});
    value = AddText(*number, "", fontSize - 2, Alignment::MiddleLeft, kValueColour);
  };
  Strings& strings = world().GetService<Strings>();
  slider("Sensitivity", -390.0f, strings.Get("menu.controls.sensitivity"),
         LookSettings::kMinSensitivity, LookSettings::kMaxSensitivity, false, sensitivity_,
         sensitivityValue_, [this](float v) { SetSensitivity(v); });
  slider("ScopedSensitivity", -130.0f, strings.Get("menu.controls.scopedSensitivity"),
         LookSettings::kMinSensitivity, LookSettings::kMaxSensitivity, false, scopedSensitivity_,
         scopedSensitivityValue_, [this](float v) { SetScopedSensitivity(v); });
  // Whole steps, because SetFieldOfView stores an integer.
  slider("FieldOfView", 130.0f, strings.Get("menu.controls.fieldOfView"),
         static_cast<float>(LookSettings::kMinFieldOfView),
         static_cast<float>(LookSettings::kMaxFieldOfView), true, fieldOfView_, fieldOfViewValue_,
         [this](float v) { SetFieldOfView(v); });
  SceneObject* invertCaption =
      Place(w, root, "InvertYLabel", {390.0f, settingsY + 22.0f}, {200.0f, 22.0f});
  AddText(*invertCaption, strings.Get("menu.controls.invertY"), fontSize - 2,
          Alignment::MiddleCenter, kLabelColour);
  invertY_ = AddButton(*this, w, root, "InvertY", {390.0f, settingsY - 6.0f}, {120.0f, 30.0f},
                       strings.Get("menu.toggle.off"), fontSize, [this] { ToggleInvertY(); });

  SceneObject* messageObject =
      Place(w, root, "Message", {0.0f, settingsY - 50.0f}, {900.0f, 26.0f});
  message_text_ = AddText(*messageObject, "", fontSize, Alignment::MiddleCenter, kWaitingColour);
  AddButton(*this, w, root, "ResetToDefaults", {0.0f, settingsY - 90.0f}, {260.0f, 40.0f},
            strings.Get("menu.controls.reset"), fontSize, [this] { ResetToDefaults(); });
}

void ControlsOptions::Open() {
  gameObject().SetActive(true);
}

void ControlsOptions::Close() {
  gameObject().SetActive(false);
}

void ControlsOptions::StartRebind(const std::string& action) {
  const std::uint64_t frame = world().clock().frameCount();
  // The key that just finished a rebind may also submit the selected button: not a new rebind.
  if (frame == finishedOnFrame_) return;
  // While waiting, a key that submits the selected row is the answer, not a new question (a
  // click on another row does switch to it).
  if (!waitingFor_.empty() && !world().GetService<Input>().pressedThisFrame().empty()) return;
  const InputAction* a = world().GetService<Input>().bindings().Find(action);
  if (!a) {
    Log::Warning("ControlsOptions: no action \"" + action + "\" to rebind");
    return;
  }
  // From here Update treats presses as answers. Choosing another row with the pointer just
  // replaces the name, so at most one action waits at a time.
  waitingFor_ = a->name;
  startedOnFrame_ = frame;
  ShowMessage(
      world().GetService<Strings>().Format("menu.controls.waitingFor", {{"action", a->label}}));
  Refresh();
}

void ControlsOptions::CancelRebind() {
  // With nothing waiting, the message on screen is left as it is.
  if (waitingFor_.empty()) return;
  waitingFor_.clear();
  // A cancel counts as a finish too, so the same press cannot open a new wait in this frame.
  finishedOnFrame_ = world().clock().frameCount();
  ShowMessage(world().GetService<Strings>().Get("menu.controls.cancelled"));
  Refresh();
}

void ControlsOptions::Update() {
  if (waitingFor_.empty()) return;
  // The press that opened the wait (Return or the pad's A on a selected row) is not the answer.
  if (world().clock().frameCount() == startedOnFrame_) return;
  Input& input = world().GetService<Input>();
  std::vector<std::string> pressed = input.pressedThisFrame();
  // The left mouse button is the pointer: a click that no control of the panel took answers as
  // the key it holds in play.
  if (input.GetPointerDown() && !input.pointerPressClaimed()) pressed.push_back("Fire");
  // The first entry decides: each path through the body returns, so other keys pressed in the same
  // frame are ignored.
  for (const std::string& key : pressed) {
    // Tested before Rebind, so these two keys always cancel and cannot be bound from this panel.
    if (key == "Escape" || key == "GamepadBack") {
      CancelRebind();
      return;
    }
    const RebindResult result = input.bindings().Rebind(waitingFor_, key);
    // A refusal leaves waitingFor_ set, so the row keeps its prompt and the next key is another
    // try.
    if (result.outcome == RebindResult::Outcome::Refused) {
      Strings& strings = world().GetService<Strings>();
      ShowMessage(
          strings.Format("menu.controls.refused",
                         {{"reason", strings.Format(result.messageKey, result.messageValues)}}));
      return;
    }
    // Cleared before Refresh, which would otherwise draw the prompt again instead of the keys.
    waitingFor_.clear();
    finishedOnFrame_ = world().clock().frameCount();
    // Without a store the new binding still applies to the live table; it is just not saved.
    if (auto* store = world().FindService<PreferenceStore>())
      input.bindings().SaveOverrides(*store);
    ShowMessage(
        result.outcome == RebindResult::Outcome::Unchanged
            ? world().GetService<Strings>().Get("menu.controls.unchanged")
            : world().GetService<Strings>().Format(result.messageKey, result.messageValues));
    Refresh();
    return;
  }
}

void ControlsOptions::ResetToDefaults() {
  Input& input = world().GetService<Input>();
  input.bindings().ResetToDefaults();
  waitingFor_.clear();
  if (auto* store = world().FindService<PreferenceStore>()) {
    input.bindings().SaveOverrides(*store);
    // The look settings are deleted, not overwritten, so Refresh shows what LookSettings::Read
    // gives when nothing is stored.
    for (std::string_view key : {LookSettings::kSensitivityKey, LookSettings::kScopedSensitivityKey,
                                 LookSettings::kInvertYKey, LookSettings::kFieldOfViewKey}) {
      store->DeleteKey(key);
    }
  }
  ShowMessage(world().GetService<Strings>().Get("menu.controls.resetDone"));
  Refresh();
}

void ControlsOptions::ToggleInvertY() {
  auto* store = world().FindService<PreferenceStore>();
  if (!store) return;
  // Only a stored 1 counts as on: 1 becomes 0, and any other value becomes 1.
  store->SetInt(LookSettings::kInvertYKey, store->GetInt(LookSettings::kInvertYKey) == 1 ? 0 : 1);
  Refresh();
}

// Shared by the two sensitivities, whose limits it applies; a setting with another range needs its
// own setter, as the field of view has. The finite test comes first because std::clamp would let
// NaN through.
void ControlsOptions::Store(std::string_view key, float value) {
  auto* store = world().FindService<PreferenceStore>();
  if (!store || !std::isfinite(value)) return;
  store->SetFloat(key,
                  std::clamp(value, LookSettings::kMinSensitivity, LookSettings::kMaxSensitivity));
  Refresh();
}

void ControlsOptions::SetSensitivity(float value) {
  Store(LookSettings::kSensitivityKey, value);
}

void ControlsOptions::SetScopedSensitivity(float value) {
  Store(LookSettings::kScopedSensitivityKey, value);
}

void ControlsOptions::SetFieldOfView(float degrees) {
  auto* store = world().FindService<PreferenceStore>();
  if (!store || !std::isfinite(degrees)) return;
  // Rounded first, then clamped, so 74.6 becomes 75 before the limits are applied.
  store->SetInt(LookSettings::kFieldOfViewKey,
                std::clamp(static_cast<int>(std::lround(degrees)), LookSettings::kMinFieldOfView,
                           LookSettings::kMaxFieldOfView));
  Refresh();
}

void ControlsOptions::ShowMessage(std::string text) {
  // Kept apart from the widget so that Refresh can write it again.
  message_ = std::move(text);
  if (message_text_) message_text_->text = message_;
}

void ControlsOptions::Refresh() {
  Build();
  // While this is set the slider listeners drop changes, so drawing the stored values can neither
  // write to the store nor call Refresh again from inside itself.
  refreshing_ = true;
  const Input& input = world().GetService<Input>();
  Strings& strings = world().GetService<Strings>();
  for (const Row& row : rows_) {
    Text* binding = row.binding.get();
    const InputAction* a = input.bindings().Find(row.action);
    if (!binding || !a) continue;
    // Only the waiting row gets the prompt and its colour; the normal path below sets the colour
    // back once the wait ends.
    if (row.action == waitingFor_) {
      binding->text = strings.Get("menu.controls.pressAKey");
      binding->color = kWaitingColour;
      continue;
    }
    std::string text = Joined(a->keys);
    // Keys come first, then pad buttons: "W, Up" and "A" give "W, Up  |  A", while an action with
    // no keys shows just "A".
    if (!a->buttons.empty()) text += (text.empty() ? "" : "  |  ") + Joined(a->buttons);
    binding->text = text.empty() ? strings.Get("menu.controls.unbound") : text;
    binding->color = kValueColour;
  }
  const LookSettings look = LookSettings::Read(world().FindService<PreferenceStore>());
  if (Slider* s = sensitivity_.get()) s->SetValueWithoutNotify(look.sensitivity);
  if (Slider* s = scopedSensitivity_.get()) s->SetValueWithoutNotify(look.scopedSensitivity);
  // A field of view of 0 or less means none is chosen, so the slider and its number show the
  // standard one without storing it.
  const int fov = look.fieldOfView > 0 ? look.fieldOfView : LookSettings::kStandardFieldOfView;
  if (Slider* s = fieldOfView_.get()) s->SetValueWithoutNotify(static_cast<float>(fov));
  if (Text* t = sensitivityValue_.get()) t->text = Factor(look.sensitivity);
  if (Text* t = scopedSensitivityValue_.get()) t->text = Factor(look.scopedSensitivity);
  if (Text* t = fieldOfViewValue_.get()) t->text = std::to_string(fov);
  if (Text* t = invertY_.get())
    t->text = strings.Get(look.invertY ? "menu.toggle.on" : "menu.toggle.off");
  if (Text* t = message_text_.get()) t->text = message_;
  refreshing_ = false;
}

}  // namespace lw
