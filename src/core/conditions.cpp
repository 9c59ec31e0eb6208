// Medical evidence: lexicon and cue, each built once per process.
#include "conditions.hpp"

namespace vexil::core {

const EvidenceLexicon& conditions_lexicon() {
  static const EvidenceLexicon lexicon = read_lexicon_document("lexicons/conditions", "medical");
  return lexicon;
}

const Regex& conditions_cue() {
  static const auto cue =
      Regex::fixed("conditions", "cue", "过敏|患有|确诊|诊断|得了|病史|服用|症状");
  return *cue;
}

}  // namespace vexil::core
