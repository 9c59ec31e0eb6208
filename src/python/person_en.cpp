// Python face of the English person-name detector and candidate scorer: the
// inputs are copied into core values and the work runs without the lock.
#include "person_en.hpp"

#include <string>
#include <vector>

#include "../core/person_data.hpp"
#include "../core/person_en.hpp"
#include "person_detection.hpp"
#include "types.hpp"

namespace vexil::py {

namespace {

constexpr Declaration DETECT = declare(
    "detect_person_names_en(text: str, pii_entities: Sequence[PatternMatch] | None = None, "
    "known_names: Sequence[str] | None = None, threshold: float | None = None) "
    "-> list[PatternMatch]",
    "Find English person names in text, as `person` entities of layer 0.\n\n"
    "First every occurrence of a known name, trimmed of white space: whole words\n"
    "only, any letter case, the longest name first at one position, the text\n"
    "as written, confidence 1.0. Then every pooled surname preceded by one\n"
    "capitalised word or initial (only spaces, tabs or full stops between),\n"
    "or by a pooled given name and a middle word (John F. Kennedy): the word\n"
    "in the given-name slot decides the score. A pooled given name scores 1.0\n"
    "and is reported whatever the threshold; a title (Dr., Mrs.) 0.6 and any\n"
    "other word that is not a common English word 0.5, plus 0.5 or 0.3 when\n"
    "an entity of `pii_entities` lies within 50 or 150 characters (the\n"
    "earliest such entity in the list decides; `self_reference` entities do\n"
    "not count), plus 0.3, at most 1.0; reported when the score reaches\n"
    "`threshold` (None: 0.8). A span is reported once; known names come\n"
    "first, then the surname candidates, each in the order found.");

constexpr Declaration SCORE = declare(
    "score_person_candidates_en(text: str, candidates: Sequence[tuple[int, int]], "
    "pii_entities: Sequence[PatternMatch] | None = None, threshold: float | None = None) "
    "-> list[bool]",
    "Keep (True) or drop each candidate name span, in the given order.\n\n"
    "A candidate is a (start, end) pair of character offsets into text. Its\n"
    "first capitalised word or initial is scored as the given-name slot of\n"
    "detect_person_names_en, with the same evidence, and the span is kept\n"
    "when `threshold` (None: 0.8) <= the score; here a pooled given name too\n"
    "must reach the threshold. An empty or reversed span, or one ending past\n"
    "the text, scores 0. Negative offsets raise OverflowError.");

Ref score_person_candidates_en(const Args<SCORE>& args) {
  // Copied into an owned std::string because the scoring runs with the lock released.
  const std::string text(args.take<"text">(as_text));
  const auto candidates = args.take<"candidates">(as_spans);
  // A missing or None pii_entities becomes an empty list, so no entity can add its nearness
  // evidence to a score.
  const auto pii_entities =
      args.take<"pii_entities">(as_entities).value_or(std::vector<core::Entity>{});
  // A missing or None threshold falls back to core::SCORE_THRESHOLD, and a candidate is kept only
  // when this threshold is at most its score.
  const double threshold = args.take<"threshold">(as_float).value_or(core::SCORE_THRESHOLD);
  // The scorer runs without the interpreter lock over the copied text, spans and entities; only
  // the bool list is built after the lock is back.
  const auto keep = without_lock(
      [&] { return core::score_person_candidates_en(text, candidates, pii_entities, threshold); });
  // One bool per candidate, in the order the candidates were given.
  return list_of(keep, [](bool kept) { return new_bool(kept); });
}

}  // namespace

// The English detector plugs into the shared detect_person_names template, which copies the
// arguments, runs the detector without the lock and returns PatternMatch objects.
constinit const Function DETECT_PERSON_NAMES_EN =
    define<DETECT, detect_person_names<DETECT, core::detect_person_names_en>>();
constinit const Function SCORE_PERSON_CANDIDATES_EN = define<SCORE, score_person_candidates_en>();

}  // namespace vexil::py
