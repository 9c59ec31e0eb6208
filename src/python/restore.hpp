// Python faces of restoration: one-shot restore(), the StructuredRestorer
// that keeps one merged key across the cells of a document, and the test
// entry that restores through the plain alternation.
#pragma once

#include "frame.hpp"

namespace vexil::py {

extern const Function RESTORE;
extern const Function RESTORE_WITH_ALTERNATION;

PyTypeObject* structured_restorer_type();  // borrowed; created once per process

}  // namespace vexil::py
