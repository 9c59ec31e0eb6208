// Python faces of restoration: one-shot restore() and restore_guarded(), the
// StructuredRestorer that keeps one merged key across the cells of a
// document, and the test entries that match through the plain alternation.
#pragma once

#include "frame.hpp"

namespace vexil::py {

extern const Function RESTORE;
extern const Function RESTORE_GUARDED;
extern const Function RESTORE_WITH_ALTERNATION;
extern const Function FIND_WHOLE_TOKENS;

PyTypeObject* structured_restorer_type();  // borrowed; created once per process

}  // namespace vexil::py
