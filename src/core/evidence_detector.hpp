// Lexicon-driven attribute evidence: a longest-first scan for known terms and
// the scoring shared by the attribute detectors (a cue expression in the
// context window, identifiers close by), plus the medical and hobby pass.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "entity.hpp"
#include "proximity.hpp"
#include "regex.hpp"
#include "string_set.hpp"
#include "text.hpp"

namespace vexil::core {

// Characters on each side of a candidate that a cue expression may look at.
inline constexpr std::uint64_t CUE_WINDOW = 40;
// What a cue found in that window adds to a candidate's score.
inline constexpr double CUE_WEIGHT = 0.6;
// The score a candidate must reach to be reported.
inline constexpr double ATTRIBUTE_THRESHOLD = 0.5;

// A set of terms of one evidence type, ready for the scan.
struct EvidenceLexicon {
  // Terms are at most this long, in characters.
  static constexpr std::size_t MAX_TERM_LENGTH = 32;

  std::string type;
  CodePointSet terms;

  // The lengths of the terms that begin with `c`: bit k - 1 stands for
  // length k; 0 when no term begins with it. Asked of every character a
  // scan passes, so answered from a table for the Basic Multilingual Plane.
  std::uint32_t lengths_from(char32_t c) const {
    if (c < PLANE) return lengths_by_first[c];
    const auto found = lengths_by_astral_first.find(c);
    return found == lengths_by_astral_first.end() ? 0 : found->second;
  }

  static constexpr char32_t PLANE = 0x10000;
  std::vector<std::uint32_t> lengths_by_first = std::vector<std::uint32_t>(PLANE);
  std::unordered_map<char32_t, std::uint32_t> lengths_by_astral_first;
};

EvidenceLexicon build_lexicon(std::string type, std::span<const std::u32string> terms);

// The lexicon of type `type` stored as the `terms` list of the document
// `stem`; a document that cannot be read is an internal failure naming the
// evidence type.
EvidenceLexicon read_lexicon_document(std::string_view stem, std::string type);

// The terms of `lexicon` in `text`, left to right and non-overlapping, the
// longest term first at each position.
std::vector<CharSpan> lexicon_scan(std::u32string_view text, const EvidenceLexicon& lexicon);

// Weighs the cue of one detector around the candidates of one call: the
// weight is CUE_WEIGHT when the cue matches anywhere in the CUE_WINDOW before
// the candidate, else anywhere in the window after it; otherwise 0. A search
// that runs out of steps counts as no match.
//
// The cues have no anchors and no look-around, so a match inside a window is
// a stretch of the text lying wholly in it. Instead of searching every
// window, the finder walks the text once, left to right, noting where the
// cue matches; a window holds a match when one of those positions lies in
// it and a match from there ends inside it.
class CueFinder {
 public:
  CueFinder(const Regex& cue, std::u32string_view text) : cue_(cue), text_(text) {}

  double weight(std::uint64_t start, std::uint64_t end);

 private:
  struct CueMatch {
    std::uint64_t start;  // in characters
    std::uint64_t end;    // the earliest end known so far
    std::size_t start_byte;
  };

  bool matches_within(std::u32string_view window);
  // Notes the matches that start below `position` and are not noted yet.
  void resolve_until(std::uint64_t position);
  // Whether a match from `match` ends by `limit` (a character offset).
  bool ends_by(CueMatch& match, std::uint64_t limit);

  const Regex& cue_;
  std::u32string_view text_;
  // Built on the first weight asked for: many calls have no candidates.
  std::string utf8_;
  std::optional<CharCursor> chars_;
  std::optional<Matcher> matcher_;
  std::vector<CueMatch> matches_;  // by start
  std::uint64_t resolved_ = 0;     // every match starting below is noted
  std::size_t resolved_byte_ = 0;
};

// The personal identifiers among `evidence`, for the proximity signal.
ProximityIndex identifier_index(std::span<const Entity> evidence);

// An entity of layer 1 for the characters [start, end) of `text` with
// confidence `score`.
Entity attribute_entity(std::u32string_view text, std::uint64_t start, std::uint64_t end,
                        std::string_view type, double score);

// The terms of `lexicon` in `text` that a cue near them, their length
// (three characters or more) or an identifier within 50 characters makes
// likely to describe a person.
std::vector<Entity> evidence_detector(std::u32string_view text, std::span<const Entity> evidence,
                                      const EvidenceLexicon& lexicon, const Regex& cue);

// The medical terms, then the hobbies, of a Chinese text; nothing for other
// languages (`zh` false).
std::vector<Entity> framework(std::u32string_view text, std::span<const Entity> evidence, bool zh);

}  // namespace vexil::core
