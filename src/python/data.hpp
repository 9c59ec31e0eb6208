// Python face of the embedded data pools.
#pragma once

#include "frame.hpp"

namespace vexil::py {

// The argument-less pool exports, in registration order.
std::span<const Function> data_exports();

}  // namespace vexil::py
