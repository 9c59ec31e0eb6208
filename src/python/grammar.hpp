// Python face of the English grammar repair.
#pragma once

#include "frame.hpp"

namespace vexil::py {

extern const Function NORMALIZE_GRAMMAR_EN;
extern const Function SELF_REF_PRONOUNS;

}  // namespace vexil::py
