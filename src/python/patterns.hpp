// Python face of the pattern engine.
#pragma once

#include "../core/patterns.hpp"
#include "frame.hpp"

namespace vexil::py {

extern const Function MATCH_PATTERNS;
extern const Function BUILTIN_PATTERNS;
extern const Function MATCH_PATTERNS_UNFILTERED;  // test entry

PyTypeObject* cancel_token_type();  // borrowed; created once per process

// The flag of a CancelToken argument, shared with the token (TypeError for
// any other object).
core::CancelFlag as_cancel_flag(PyObject* obj);

}  // namespace vexil::py
