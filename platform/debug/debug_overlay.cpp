/*
 * Runs a Dear ImGui layer over the game that shows frame times, an editable object tree and the
 * debug lines. HandleEvent feeds input to ImGui while open and tells the caller what to withhold
 * from the game; Draw builds and renders one complete ImGui frame. Edits go through the component
 * registry rather than straight into fields, and a refused one leaves its message in lastError_
 * for the tree window to show. The layer switches set in the frame window steer which lines are
 * collected.
 */
#include "platform/debug/debug_overlay.h"

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <vector>

#include "platform/core/scene_object.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/data/registry.h"
#include "platform/render/camera.h"
#include "platform/render/gl_util.h"

namespace lw {

namespace {

// Matches the physical key, whatever the keyboard layout. Repeats are ignored, or holding the key
// would flicker the overlay open and shut.
bool IsToggle(const SDL_Event& event) {
  return event.type == SDL_KEYDOWN && event.key.keysym.scancode == SDL_SCANCODE_F3 &&
         event.key.repeat == 0;
}

bool IsPointerEvent(Uint32 type) {
  return type == SDL_MOUSEMOTION || type == SDL_MOUSEBUTTONDOWN || type == SDL_MOUSEBUTTONUP ||
         type == SDL_MOUSEWHEEL;
}

bool IsKeyEvent(Uint32 type) {
  return type == SDL_KEYDOWN || type == SDL_KEYUP || type == SDL_TEXTINPUT;
}

// The numbers of a vector or colour field, as the registry gives them; nothing for others.
bool ReadNumbers(const Json& value, std::size_t count, float* out) {
  // The length must match exactly, so a vector of another size is refused rather than padded or
  // cut.
  if (!value.is_array() || value.size() != count) return false;
  for (std::size_t i = 0; i < count; ++i) {
    if (!value[i].is_number()) return false;
    out[i] = value[i].get<float>();
  }
  return true;
}

}  // namespace

DebugOverlay::DebugOverlay(SDL_Window* window, void* glContext) {
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // nothing written beside the game
  ImGui::StyleColorsDark();
  // The context must exist before either backend starts. The shader version line has to suit the
  // kind of context: GLSL ES 3.00 or desktop 3.30.
  initialised_ = ImGui_ImplSDL2_InitForOpenGL(window, glContext) &&
                 ImGui_ImplOpenGL3_Init(gl::IsEs() ? "#version 300 es" : "#version 330");
}

DebugOverlay::~DebugOverlay() {
  if (initialised_) {
    // The backends go in reverse order of their start, while the ImGui context still exists.
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
  }
  ImGui::DestroyContext();
}

bool DebugOverlay::HandleEvent(const SDL_Event& event) {
  if (!initialised_) return false;
  // Tested before the open check, since this key must also work while the overlay is closed.
  if (IsToggle(event)) {
    open_ = !open_;
    return true;
  }
  if (!open_) return false;
  // While open, ImGui sees every event, even those passed on to the game, so that it can track
  // button and key state.
  ImGui_ImplSDL2_ProcessEvent(&event);
  const ImGuiIO& io = ImGui::GetIO();
  // The capture flags were worked out by ImGui's latest frame, from whether its windows are
  // hovered or in use.
  if (IsPointerEvent(event.type)) return io.WantCaptureMouse;
  if (IsKeyEvent(event.type)) return io.WantCaptureKeyboard;
  return false;
}

void DebugOverlay::Draw(World& world, const ComponentRegistry& registry, glm::ivec2 drawableSize,
                        float frameSeconds) {
  // Recorded even when closed, so the graph already has a history when it is opened. The array is
  // a ring: after slot 239 the next write goes to slot 0.
  frameMs_[nextFrame_] = frameSeconds * 1000.0f;
  nextFrame_ = (nextFrame_ + 1) % frameMs_.size();
  if (!open_ || !initialised_) return;

  // The order matters: the backends supply the display size, time and input that ImGui::NewFrame
  // then works from.
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
  // The lines are collected before the windows run, so a ticked layer or an edited field shows in
  // them from the next frame.
  DrawShapes(world, drawableSize);
  DrawFrameGraph();
  DrawObjectTree(world, registry);
  ImGui::Render();
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

void DebugOverlay::DrawFrameGraph() {
  ImGui::SetNextWindowPos(ImVec2(10, 10), ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSize(ImVec2(360, 190), ImGuiCond_FirstUseEver);
  ImGui::Begin("Frame");
  std::array<float, 240> ordered{};
  float worst = 0.0f;
  float sum = 0.0f;
  for (std::size_t i = 0; i < frameMs_.size(); ++i) {
    // nextFrame_ is the slot to be overwritten next, hence the oldest. At 5, the plot runs from
    // slot 5 round to slot 4, the newest, at the right.
    ordered[i] = frameMs_[(nextFrame_ + i) % frameMs_.size()];
    worst = std::max(worst, ordered[i]);
    sum += ordered[i];
  }
  const float mean = sum / static_cast<float>(ordered.size());
  ImGui::Text("mean %.2f ms   worst %.2f ms", mean, worst);
  // The top of the scale is at least 33.3 ms, so small jitter stays small; a 50 ms spike raises it
  // to 50.
  ImGui::PlotLines("##frames", ordered.data(), static_cast<int>(ordered.size()), 0, nullptr, 0.0f,
                   std::max(33.3f, worst), ImVec2(-1, 70));
  ImGui::Checkbox("colliders", &layers_.solids);
  ImGui::SameLine();
  ImGui::Checkbox("triggers", &layers_.triggers);
  ImGui::SameLine();
  ImGui::Checkbox("nav mesh", &layers_.navMesh);
  ImGui::Checkbox("paths", &layers_.paths);
  ImGui::SameLine();
  ImGui::Checkbox("sight", &layers_.sight);
  ImGui::End();
}

void DebugOverlay::DrawObjectTree(World& world, const ComponentRegistry& registry) {
  ImGui::SetNextWindowPos(ImVec2(10, 210), ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSize(ImVec2(420, 480), ImGuiCond_FirstUseEver);
  ImGui::Begin("Objects");
  ImGui::InputText("filter", &filter_);
  // Set by an edit further down this window, so it appears a frame later. It goes through "%s"
  // because the text may contain percent signs.
  if (!lastError_.empty()) ImGui::TextColored(ImVec4(1, 0.4f, 0.4f, 1), "%s", lastError_.c_str());
  for (SceneObject* object : world.AllObjects(true)) {
    if (object->transform().parent()) continue;  // children are drawn under their parents
    DrawObject(*object, registry);
  }
  ImGui::End();
}

void DebugOverlay::DrawObject(SceneObject& object, const ComponentRegistry& registry) {
  // A case-sensitive match on any part of the name; an empty filter matches everything.
  const bool matches = filter_.empty() || object.name().find(filter_) != std::string::npos;
  const auto& children = object.transform().children();
  // Only a childless object is hidden by the filter. One with children stays, since a match may
  // lie below it. Leaving here, before PushID, keeps the ID stack balanced.
  if (!matches && children.empty()) return;
  // All nodes share the label "object", so the address tells them apart, even when names are
  // equal.
  ImGui::PushID(&object);
  const ImVec4 colour =
      object.activeInHierarchy() ? ImVec4(1, 1, 1, 1) : ImVec4(0.6f, 0.6f, 0.6f, 1);
  ImGui::PushStyleColor(ImGuiCol_Text, colour);
  const bool expanded = ImGui::TreeNode("object", "%s", object.name().c_str());
  // Popped at once so the grey of an inactive object colours its own name only.
  ImGui::PopStyleColor();
  if (expanded) {
    bool active = object.activeSelf();
    if (ImGui::Checkbox("active", &active)) object.SetActive(active);
    for (const auto& component : object.components()) {
      const TypeInfo* type = registry.Find(*component);
      // A component type the registry does not know has no field list to show.
      if (!type) continue;
      ImGui::PushID(component.get());
      if (ImGui::TreeNode("component", "%s", type->name.c_str())) {
        for (const FieldInfo& field : type->fields) DrawField(*component, field, registry);
        // TreePop belongs only to a node that returned true; a closed one pushed nothing.
        ImGui::TreePop();
      }
      ImGui::PopID();
    }
    // A copy: editing may change the hierarchy under us.
    const std::vector<Transform*> kids(children.begin(), children.end());
    for (Transform* child : kids) DrawObject(child->gameObject(), registry);
    ImGui::TreePop();
  }
  ImGui::PopID();
}

void DebugOverlay::DrawField(Component& component, const FieldInfo& field,
                             const ComponentRegistry& registry) {
  const std::optional<Json> value = registry.GetField(component, field.name);
  if (!value) return;
  const char* label = field.name.c_str();
  // Stays empty unless a widget reports a change, so an untouched field is never written back.
  std::optional<Json> edited;
  if (field.readOnly) {
    ImGui::TextDisabled("%s: %s", label, value->dump().substr(0, 80).c_str());
    return;
  }
  switch (field.kind) {
    case FieldKind::Bool: {
      bool b = value->is_boolean() && value->get<bool>();
      if (ImGui::Checkbox(label, &b)) edited = b;
      break;
    }
    case FieldKind::Int: {
      // A value of an unexpected type shows as a default, which is stored only if the user changes
      // it.
      int i = value->is_number() ? value->get<int>() : 0;
      if (ImGui::DragInt(label, &i)) edited = i;
      break;
    }
    case FieldKind::Float: {
      float f = value->is_number() ? value->get<float>() : 0.0f;
      if (ImGui::DragFloat(label, &f, 0.05f)) edited = f;
      break;
    }
    case FieldKind::Text: {
      std::string s = value->is_string() ? value->get<std::string>() : std::string();
      // The local string is refilled from the field each frame, while ImGui keeps the text being
      // typed. Waiting for Enter avoids storing half-typed values.
      if (ImGui::InputText(label, &s, ImGuiInputTextFlags_EnterReturnsTrue)) edited = s;
      break;
    }
    case FieldKind::Vec2:
    case FieldKind::Vec3:
    case FieldKind::Vec4:
    case FieldKind::Colour: {
      const std::size_t count = field.kind == FieldKind::Vec2   ? 2
                                : field.kind == FieldKind::Vec3 ? 3
                                                                : 4;
      float numbers[4] = {0, 0, 0, 0};
      if (!ReadNumbers(*value, count, numbers)) {
        // Values that are not the expected row of numbers are shown as text, with no way to edit
        // them here.
        ImGui::TextDisabled("%s: %s", label, value->dump().substr(0, 80).c_str());
        break;
      }
      bool changed = false;
      if (field.kind == FieldKind::Colour) {
        changed = ImGui::ColorEdit4(label, numbers);
      } else if (count == 2) {
        changed = ImGui::DragFloat2(label, numbers, 0.05f);
      } else if (count == 3) {
        changed = ImGui::DragFloat3(label, numbers, 0.05f);
      } else {
        changed = ImGui::DragFloat4(label, numbers, 0.05f);
      }
      // Sends back only the first `count` numbers, so a two-part vector stays an array of two.
      if (changed) edited = Json(std::vector<float>(numbers, numbers + count));
      break;
    }
    default:
      ImGui::TextDisabled("%s: %s", label, value->dump().substr(0, 80).c_str());
      break;
  }
  if (!edited) return;
  // The same path a scene file's value takes, so the checks and conversions are the loader's.
  std::vector<std::string> errors;
  FieldContext context;
  context.registry = &registry;
  if (!registry.SetField(component, field.name, *edited, context, errors)) {
    lastError_ = field.name + ": " + (errors.empty() ? std::string("refused") : errors.front());
  } else {
    // The message is shared by all fields: the next accepted edit, of whichever field, removes it.
    lastError_.clear();
  }
}

void DebugOverlay::DrawShapes(World& world, glm::ivec2 drawableSize) {
  const Camera* camera = FindMainCamera(world);
  // A zero height would make the aspect ratio below divide by zero, and a zero width would do the
  // same to the point scale.
  if (!camera || drawableSize.x <= 0 || drawableSize.y <= 0) return;
  const glm::vec2 size(drawableSize);
  const glm::mat4 viewProjection = camera->projectionMatrix(size.x / size.y) * camera->viewMatrix();
  // ImGui draws in window points; a high-DPI drawable has more pixels than points.
  const ImGuiIO& io = ImGui::GetIO();
  // For a drawable 2880 pixels wide in a 1440-point window the factor is 0.5, so pixel 1000 is
  // drawn at point 500.
  const glm::vec2 toPoints(io.DisplaySize.x / size.x, io.DisplaySize.y / size.y);
  // This list lies behind ImGui's windows, so the lines never cover the panels.
  ImDrawList* draw = ImGui::GetBackgroundDrawList();
  for (const DebugLine& line : CollectDebugLines(world, layers_)) {
    const auto segment = ProjectSegment(viewProjection, size, line.a, line.b);
    if (!segment) continue;
    const glm::vec2 a = segment->first * toPoints;
    const glm::vec2 b = segment->second * toPoints;
    draw->AddLine(ImVec2(a.x, a.y), ImVec2(b.x, b.y), line.colour, 1.5f);
  }
}

}  // namespace lw
