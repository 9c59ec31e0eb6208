// Hobby evidence: lexicon and cue, each built once per process.
#include "hobbies.hpp"

namespace vexil::core {

const EvidenceLexicon& hobbies_lexicon() {
  static const EvidenceLexicon lexicon = read_lexicon_document("lexicons/hobbies", "hobby");
  return lexicon;
}

const Regex& hobbies_cue() {
  static const auto cue = Regex::fixed("hobbies", "cue", "爱好|喜欢|经常|平时|擅长");
  return *cue;
}

}  // namespace vexil::core
