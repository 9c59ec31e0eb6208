// Test entry of the Chinese attribute detectors.
#pragma once

#include "frame.hpp"

namespace vexil::py {

extern const Function DETECT_ATTRIBUTES;

}  // namespace vexil::py
