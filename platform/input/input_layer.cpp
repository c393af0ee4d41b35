#include "platform/input/input.h"
