// The hobby evidence of the attribute detectors: pastimes, and the words
// that say someone pursues them.
#pragma once

#include "evidence_detector.hpp"

namespace vexil::core {

// The `hobby` lexicon, read once from the document "lexicons/hobbies".
const EvidenceLexicon& hobbies_lexicon();

// Words of liking, practising or being good at something.
const Regex& hobbies_cue();

}  // namespace vexil::core
