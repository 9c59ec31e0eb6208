// Python faces of the reserved-range scanner: its canonical rows and the
// scan for reserved-range values.
#pragma once

#include "frame.hpp"

namespace vexil::py {

extern const Function RESERVED_RANGE_PATTERNS;
extern const Function SCAN_FOR_POLLUTION;

}  // namespace vexil::py
