// Python faces of the replace session: one-shot replace() and the
// StructuredRedactor that keeps one session across the cells of a document.
#pragma once

#include "frame.hpp"

namespace vexil::py {

extern const Function REPLACE;

PyTypeObject* structured_redactor_type();  // borrowed; created once per process

}  // namespace vexil::py
