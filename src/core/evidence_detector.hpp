// Lexicon-driven attribute evidence: a longest-first scan for known terms and
// the scoring shared by the attribute detectors (a cue expression in the
// context window, identifiers close by), plus the medical and hobby pass.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "entity.hpp"
#include "proximity.hpp"
#include "regex.hpp"
#include "string_set.hpp"

namespace vexil::core {

// Characters on each side of a candidate that a cue expression may look at.
inline constexpr std::uint64_t CUE_WINDOW = 40;
// What a cue found in that window adds to a candidate's score.
inline constexpr double CUE_WEIGHT = 0.6;
// The score a candidate must reach to be reported.
inline constexpr double ATTRIBUTE_THRESHOLD = 0.5;

// A set of terms of one evidence type, ready for the scan.
struct EvidenceLexicon {
  std::string type;
  CodePointSet terms;
  std::unordered_set<char32_t> first_characters;
  std::size_t max_length = 0;  // in characters
};

EvidenceLexicon build_lexicon(std::string type, std::span<const std::u32string> terms);

// The lexicon of type `type` stored as the `terms` list of the document
// `stem`; a document that cannot be read is an internal failure naming the
// evidence type.
EvidenceLexicon read_lexicon_document(std::string_view stem, std::string type);

// The terms of `lexicon` in `text`, left to right and non-overlapping, the
// longest term first at each position.
std::vector<CharSpan> lexicon_scan(std::u32string_view text, const EvidenceLexicon& lexicon);

// CUE_WEIGHT when `cue` matches anywhere in the CUE_WINDOW before [start,
// end), else anywhere in the window after it; otherwise 0. A search that
// runs out of steps counts as no match.
double cue_weight(Matcher& cue, std::u32string_view text, std::uint64_t start, std::uint64_t end);

// The personal identifiers among `evidence`, for the proximity signal.
ProximityIndex identifier_index(std::span<const Entity> evidence);

// An entity of layer 1 for the characters [start, end) of `text`, its
// confidence the score capped at 1.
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
