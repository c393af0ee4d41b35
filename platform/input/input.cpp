#include "platform/input/input.h"

namespace lw {

Input::Input(World&) {}
Input::~Input() = default;

bool Input::GetKeyDown(std::string_view) const { return false; }
bool Input::GetKey(std::string_view) const { return false; }
bool Input::GetKeyUp(std::string_view) const { return false; }
float Input::GetAxis(std::string_view) const { return 0.0f; }
glm::vec2 Input::pointerPosition() const { return {}; }
bool Input::GetPointerDown() const { return false; }
bool Input::GetPointer() const { return false; }
bool Input::GetPointerUp() const { return false; }
glm::vec2 Input::screenSize() const { return {1280.0f, 720.0f}; }
bool Input::cursorLocked() const { return false; }
void Input::SetCursorLocked(bool) {}
bool Input::cursorVisible() const { return true; }
void Input::SetCursorVisible(bool) {}
void Input::InjectKeyDown(std::string_view) {}
void Input::InjectKeyUp(std::string_view) {}
void Input::InjectKeyTap(std::string_view) {}
void Input::InjectAxis(std::string_view, float) {}
void Input::InjectPointerMove(glm::vec2) {}
void Input::InjectPointerDown(glm::vec2) {}
void Input::InjectPointerUp(glm::vec2) {}
void Input::SetScreenSize(glm::vec2) {}

}  // namespace lw
