// Python face of the restore safety check of a model's answer.
#pragma once

#include "frame.hpp"

namespace vexil::py {

extern const Function CHECK_RESTORE_SAFETY;

}  // namespace vexil::py
