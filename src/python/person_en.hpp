// Python face of the English person-name detector and candidate scorer.
#pragma once

#include "frame.hpp"

namespace vexil::py {

extern const Function DETECT_PERSON_NAMES_EN;
extern const Function SCORE_PERSON_CANDIDATES_EN;

}  // namespace vexil::py
