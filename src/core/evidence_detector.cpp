// The lexicon scan, cue weight and scoring shared by the attribute
// detectors, and the medical and hobby detectors built from them.
#include "evidence_detector.hpp"

#include <algorithm>
#include <array>
#include <bit>

#include "conditions.hpp"
#include "data.hpp"
#include "hobbies.hpp"
#include "text.hpp"

namespace vexil::core {

namespace {

// A term this many characters long or longer gets LENGTH_BONUS added to its score.
constexpr std::uint64_t LENGTH_BONUS_MIN = 3;  // characters
constexpr double LENGTH_BONUS = 0.3;
// A single tier, 50 and 0.3, handed to ProximityIndex::signal.
constexpr std::array<ProximityTier, 1> EVIDENCE_PROXIMITY{{{50, 0.3}}};

}  // namespace

EvidenceLexicon build_lexicon(std::string type, std::span<const std::u32string> terms) {
  EvidenceLexicon lexicon;
  lexicon.type = std::move(type);
  for (const std::u32string& term : terms) {
    // An empty term has no first character and no length bit.
    if (term.empty()) continue;
    lexicon.terms.insert(term);
    if (term.size() > EvidenceLexicon::MAX_TERM_LENGTH) {
      throw InternalFailure("evidence_detector: lexicon '" + lexicon.type +
                            "' has an overlong term");
    }
    // Length k sets bit k - 1; a 3-character term sets bit 2, value 4. The overlong check just
    // above keeps the shift below 32.
    const std::uint32_t length_bit = std::uint32_t{1} << (term.size() - 1);
    // A first character inside the Basic Multilingual Plane indexes the table; any other goes to
    // the hash map.
    if (term.front() < EvidenceLexicon::PLANE) {
      lexicon.lengths_by_first[term.front()] |= length_bit;
    } else {
      lexicon.lengths_by_astral_first[term.front()] |= length_bit;
    }
  }
  return lexicon;
}

EvidenceLexicon read_lexicon_document(std::string_view stem, std::string type) {
  std::vector<std::u32string> terms;
  try {
    read_document(stem, [&](const nlohmann::json& doc) {
      for (const nlohmann::json& term : doc.at("terms")) {
        terms.push_back(code_points(term.get_ref<const std::string&>()));
      }
    });
  } catch (const InternalFailure& e) {
    throw InternalFailure("evidence_detector: lexicon '" + type +
                          "' could not be read: " + e.what());
  }
  return build_lexicon(std::move(type), terms);
}

// Only the lengths some term beginning with the character has are looked
// up, longest first; any other length would find nothing.
std::vector<CharSpan> lexicon_scan(std::u32string_view text, const EvidenceLexicon& lexicon) {
  std::vector<CharSpan> found;
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    std::size_t length = 0;
    std::uint32_t lengths = lexicon.lengths_from(text[i]);
    if (n - i < EvidenceLexicon::MAX_TERM_LENGTH) {
      // Example: with 2 characters left the mask is 0b11, so only lengths 1 and 2 are tried.
      lengths &= (std::uint32_t{1} << (n - i)) - 1;  // the terms that fit
    }
    while (lengths != 0) {
      // bit_width gives the longest length still set. With lengths 0b101, length 3 is tried and
      // then length 1.
      const auto k = static_cast<std::size_t>(std::bit_width(lengths));
      if (lexicon.terms.contains(text.substr(i, k))) {
        length = k;
        break;
      }
      // Drops the length just tried so the next shorter one is tested.
      lengths &= ~(std::uint32_t{1} << (k - 1));
    }
    if (length == 0) {
      ++i;
      continue;
    }
    found.emplace_back(i, i + length);
    // The scan resumes after the match, so the spans it finds never overlap.
    i += length;
  }
  return found;
}

double CueFinder::weight(std::uint64_t start, std::uint64_t end) {
  // The UTF-8 copy, the character cursor and the matcher are built only when a candidate is first
  // weighed.
  if (!matcher_) {
    utf8_ = to_utf8(text_);
    chars_.emplace(utf8_);
    matcher_.emplace(cue_);
  }
  const ContextWindow window = context_window(text_, start, end, CUE_WINDOW);
  return matches_within(window.before) || matches_within(window.after) ? CUE_WEIGHT : 0.0;
}

bool CueFinder::matches_within(std::u32string_view window) {
  // The window is a view into text_, so the pointer difference is its character offset.
  const std::uint64_t from = window.data() - text_.data();
  const std::uint64_t to = from + window.size();
  resolve_until(to);
  // matches_ is appended in rising start order, so lower_bound finds the first match starting at
  // or after the window.
  auto match = std::ranges::lower_bound(matches_, from, {}, &CueMatch::start);
  for (; match != matches_.end() && match->start < to; ++match) {
    // A match starting in the window may end past it; ends_by looks for a shorter one.
    if (ends_by(*match, to)) return true;
  }
  return false;
}

void CueFinder::resolve_until(std::uint64_t position) {
  while (resolved_ < position) {
    const Result<bool> found = matcher_->search(utf8_, resolved_byte_);
    // No further match anywhere: the whole text counts as resolved.
    if (found && !*found) {
      resolved_ = text_.size();
      resolved_byte_ = utf8_.size();
      return;
    }
    // A failed search does not tell where it failed: no match at this
    // position, and on to the next.
    CueMatch match{resolved_, 0, resolved_byte_};
    if (found) {
      const ByteSpan span = matcher_->span();
      match = {chars_->to_char(span.start), chars_->to_char(span.end), span.start};
      matches_.push_back(match);
    }
    // The next search starts one character past this start, so a later match overlapping this one
    // is still found.
    resolved_ = match.start + 1;
    resolved_byte_ =
        match.start_byte + utf8_length(static_cast<unsigned char>(utf8_[match.start_byte]));
  }
}

bool CueFinder::ends_by(CueMatch& match, std::uint64_t limit) {
  if (match.end <= limit) return true;
  // The search may have preferred a longer match from the same start (a
  // greedy repeat); look for one that fits.
  const std::size_t limit_byte = advance_chars(utf8_, match.start_byte, limit - match.start);
  const std::string_view subject(utf8_.data(), limit_byte);
  const Result<bool> found = matcher_->search(subject, match.start_byte, /*anchored=*/true);
  if (!found || !*found) return false;
  // Stores the shorter end, so later windows see it. Example: a limit of 20 with 2 characters
  // after the span's end in the subject gives an end of 18.
  match.end = limit - char_count(subject.substr(matcher_->span().end));
  return true;
}

ProximityIndex identifier_index(std::span<const Entity> evidence) {
  return ProximityIndex(evidence, is_identifier_type);
}

Entity attribute_entity(std::u32string_view text, std::uint64_t start, std::uint64_t end,
                        std::string_view type, double score) {
  return Entity{to_utf8(text.substr(start, end - start)), std::string(type), start, end, score, 1};
}

std::vector<Entity> evidence_detector(std::u32string_view text, std::span<const Entity> evidence,
                                      const EvidenceLexicon& lexicon, const Regex& cue) {
  std::vector<Entity> entities;
  if (text.empty()) return entities;
  const ProximityIndex identifiers = identifier_index(evidence);
  CueFinder cues(cue, text);
  for (const auto& [start, end] : lexicon_scan(text, lexicon)) {
    // Example: a 3-character term with a cue scores 0.6 + 0.3 = 0.9 and passes. The same term with
    // no cue and no identifier nearby gets only 0.3 and fails the threshold.
    double score = cues.weight(start, end);
    if (end - start >= LENGTH_BONUS_MIN) score += LENGTH_BONUS;
    score += identifiers.signal(start, end, EVIDENCE_PROXIMITY);
    // The score is passed through tenths_score before it is compared with the threshold.
    score = tenths_score(score);
    if (score >= ATTRIBUTE_THRESHOLD) {
      entities.push_back(attribute_entity(text, start, end, lexicon.type, score));
    }
  }
  return entities;
}

std::vector<Entity> framework(std::u32string_view text, std::span<const Entity> evidence, bool zh) {
  if (!zh) return {};
  std::vector<Entity> entities =
      evidence_detector(text, evidence, conditions_lexicon(), conditions_cue());
  // Hobby entities follow the medical ones; overlaps between the two lists are not removed.
  std::ranges::move(evidence_detector(text, evidence, hobbies_lexicon(), hobbies_cue()),
                    std::back_inserter(entities));
  return entities;
}

}  // namespace vexil::core
