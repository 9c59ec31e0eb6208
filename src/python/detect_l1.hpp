// Python face of the L1 detection sequence.
#pragma once

#include "frame.hpp"

namespace vexil::py {

extern const Function DETECT_L1;

}  // namespace vexil::py
