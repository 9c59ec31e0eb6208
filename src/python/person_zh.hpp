// Python face of the Chinese person-name detector.
#pragma once

#include "frame.hpp"

namespace vexil::py {

extern const Function DETECT_PERSON_NAMES_ZH;

}  // namespace vexil::py
