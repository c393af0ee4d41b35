#pragma once

// Component types that scenes carry as plain markers: no fields, no behaviour.

#include "platform/core/component.h"

namespace lw {

class LeverController : public Component {};
class dialogBox : public Component {};
class rotattor : public Component {};
class ParticalController : public Component {};

}  // namespace lw
