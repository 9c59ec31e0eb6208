// Python face of the risk assessment.
#pragma once

#include "frame.hpp"

namespace vexil::py {

extern const Function ASSESS_RISK;

}  // namespace vexil::py
