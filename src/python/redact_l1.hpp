// Python face of fast-mode redaction.
#pragma once

#include "frame.hpp"

namespace vexil::py {

extern const Function REDACT_L1;

}  // namespace vexil::py
