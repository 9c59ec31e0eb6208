// The medical evidence of the attribute detectors: allergens and common
// conditions, and the words that say someone has them.
#pragma once

#include "evidence_detector.hpp"

namespace vexil::core {

// The `medical` lexicon, read once from the document "lexicons/conditions".
const EvidenceLexicon& conditions_lexicon();

// Words of having, being diagnosed with or treating a condition.
const Regex& conditions_cue();

}  // namespace vexil::core
