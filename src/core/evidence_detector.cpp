// The lexicon scan, cue weight and scoring shared by the attribute
// detectors, and the medical and hobby detectors built from them.
#include "evidence_detector.hpp"

#include <algorithm>
#include <array>

#include "conditions.hpp"
#include "data.hpp"
#include "hobbies.hpp"
#include "text.hpp"

namespace vexil::core {

namespace {

constexpr std::uint64_t LENGTH_BONUS_MIN = 3;  // characters
constexpr double LENGTH_BONUS = 0.3;
constexpr std::array<ProximityTier, 1> EVIDENCE_PROXIMITY{{{50, 0.3}}};

bool cue_found(Matcher& cue, std::u32string_view window) {
  if (window.empty()) return false;
  const Result<bool> found = cue.search(to_utf8(window), 0);
  return found && *found;
}

}  // namespace

EvidenceLexicon build_lexicon(std::string type, std::span<const std::u32string> terms) {
  EvidenceLexicon lexicon;
  lexicon.type = std::move(type);
  for (const std::u32string& term : terms) {
    if (term.empty()) continue;
    lexicon.terms.insert(term);
    lexicon.first_characters.insert(term.front());
    lexicon.max_length = std::max(lexicon.max_length, term.size());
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

std::vector<CharSpan> lexicon_scan(std::u32string_view text, const EvidenceLexicon& lexicon) {
  std::vector<CharSpan> found;
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    std::size_t length = 0;
    if (lexicon.first_characters.contains(text[i])) {
      for (std::size_t k = std::min(n - i, lexicon.max_length); k > 0; --k) {
        if (lexicon.terms.contains(text.substr(i, k))) {
          length = k;
          break;
        }
      }
    }
    if (length == 0) {
      ++i;
      continue;
    }
    found.emplace_back(i, i + length);
    i += length;
  }
  return found;
}

double cue_weight(Matcher& cue, std::u32string_view text, std::uint64_t start, std::uint64_t end) {
  const ContextWindow window = context_window(text, start, end, CUE_WINDOW);
  return cue_found(cue, window.before) || cue_found(cue, window.after) ? CUE_WEIGHT : 0.0;
}

ProximityIndex identifier_index(std::span<const Entity> evidence) {
  return ProximityIndex(evidence, is_identifier_type);
}

Entity attribute_entity(std::u32string_view text, std::uint64_t start, std::uint64_t end,
                        std::string_view type, double score) {
  return Entity{to_utf8(text.substr(start, end - start)),
                std::string(type),
                start,
                end,
                std::min(score, 1.0),
                1};
}

std::vector<Entity> evidence_detector(std::u32string_view text, std::span<const Entity> evidence,
                                      const EvidenceLexicon& lexicon, const Regex& cue) {
  std::vector<Entity> entities;
  if (text.empty()) return entities;
  const ProximityIndex identifiers = identifier_index(evidence);
  Matcher cue_matcher(cue);
  for (const auto [start, end] : lexicon_scan(text, lexicon)) {
    double score = cue_weight(cue_matcher, text, start, end);
    if (end - start >= LENGTH_BONUS_MIN) score += LENGTH_BONUS;
    score += identifiers.signal(start, end, EVIDENCE_PROXIMITY);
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
  std::ranges::move(evidence_detector(text, evidence, hobbies_lexicon(), hobbies_cue()),
                    std::back_inserter(entities));
  return entities;
}

}  // namespace vexil::core
