// Python faces of the display markers: resolving a marker or preset name,
// marking fakes for display and stripping the markers again.
#pragma once

#include "frame.hpp"

namespace vexil::py {

extern const Function RESOLVE_MARKER;
extern const Function MARK_FOR_DISPLAY;
extern const Function STRIP_DISPLAY_MARKERS;

}  // namespace vexil::py
