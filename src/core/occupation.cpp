// Occupation detector: lexicon titles first, then the suffix heuristic over
// what the lexicon left uncovered.
#include "occupation.hpp"

#include <algorithm>
#include <array>

#include "data.hpp"
#include "evidence_detector.hpp"
#include "text.hpp"

namespace vexil::core {

namespace {

// Suffixes that end a job title; the two-character ones are tried first.
constexpr std::array<std::u32string_view, 7> PAIR_SUFFIXES{U"主播", U"经理", U"教练", U"医生",
                                                           U"护士", U"司机", U"顾问"};
constexpr std::u32string_view SINGLE_SUFFIXES = U"匠员家工师";
// The last characters of PAIR_SUFFIXES, which a pair must end with.
constexpr std::u32string_view PAIR_SUFFIX_ENDS = U"播理练生士机问";
static_assert(std::ranges::all_of(PAIR_SUFFIXES, [](std::u32string_view pair) {
  return PAIR_SUFFIX_ENDS.find(pair[1]) != std::u32string_view::npos;
}));
// Ideographs a suffix may take in front of it.
constexpr std::size_t MAX_SUFFIX_EXTENSION = 3;

// A known title this long stands on its own, without a cue.
constexpr std::uint64_t LEXICON_BONUS_MIN = 3;
constexpr double LEXICON_BONUS = 0.5;
constexpr std::array<ProximityTier, 1> OCCUPATION_PROXIMITY{{{50, 0.3}}};

const EvidenceLexicon& job_title_lexicon() {
  static const EvidenceLexicon lexicon = read_document("occupations/zh", [](const auto& doc) {
    std::vector<std::u32string> titles;
    for (const auto& title : doc.at("occupations")) {
      titles.push_back(code_points(title.template get_ref<const std::string&>()));
    }
    return build_lexicon("job_title", titles);
  });
  return lexicon;
}

const Regex& occupation_cue() {
  static const auto cue = Regex::fixed(
      "occupation", "_OCC_CUE",
      "是一名|是位|是个|担任|从事|当.{0,4}的|职业|做.{0,4}工作|工作是|身为|作为一名|应聘|入职|"
      "当.{0,4}工作|是名|是一位");
  return *cue;
}

struct Candidate {
  std::uint64_t start;
  std::uint64_t end;
  bool from_lexicon;
};

bool is_cjk_ideograph(char32_t c) { return c >= 0x4E00 && c <= 0x9FFF; }

// Where a suffix ending with character `i` starts, or `i + 1` when no
// suffix ends there.
std::size_t suffix_start(std::u32string_view text, std::size_t i) {
  if (i >= 1 && PAIR_SUFFIX_ENDS.find(text[i]) != std::u32string_view::npos &&
      std::ranges::find(PAIR_SUFFIXES, text.substr(i - 1, 2)) != PAIR_SUFFIXES.end()) {
    return i - 1;
  }
  return SINGLE_SUFFIXES.find(text[i]) != std::u32string_view::npos ? i : i + 1;
}

// Suffix words the lexicon did not cover: each suffix with up to three
// uncovered ideographs before it. Marks what it takes as covered.
void add_suffix_candidates(std::u32string_view text, std::vector<bool>& covered,
                           std::vector<Candidate>& candidates) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::size_t p = suffix_start(text, i);
    if (p > i) continue;
    std::size_t q = p;
    while (p - q < MAX_SUFFIX_EXTENSION && q > 0 && is_cjk_ideograph(text[q - 1]) &&
           !covered[q - 1]) {
      --q;
    }
    if (i + 1 - q < 2 ||
        std::any_of(covered.begin() + q, covered.begin() + i + 1, [](bool c) { return c; })) {
      continue;
    }
    candidates.push_back({q, i + 1, false});
    std::fill(covered.begin() + q, covered.begin() + i + 1, true);
  }
}

}  // namespace

std::vector<Entity> occupation(std::u32string_view text, std::span<const Entity> evidence) {
  std::vector<Entity> entities;
  if (text.empty()) return entities;
  std::vector<Candidate> candidates;
  std::vector<bool> covered(text.size(), false);
  for (const auto& [start, end] : lexicon_scan(text, job_title_lexicon())) {
    candidates.push_back({start, end, true});
    std::fill(covered.begin() + start, covered.begin() + end, true);
  }
  add_suffix_candidates(text, covered, candidates);
  std::ranges::stable_sort(candidates, {}, &Candidate::start);

  const ProximityIndex identifiers = identifier_index(evidence);
  CueFinder cues(occupation_cue(), text);
  for (const Candidate& candidate : candidates) {
    double score = cues.weight(candidate.start, candidate.end);
    if (candidate.from_lexicon && candidate.end - candidate.start >= LEXICON_BONUS_MIN) {
      score += LEXICON_BONUS;
    }
    score += identifiers.signal(candidate.start, candidate.end, OCCUPATION_PROXIMITY);
    score = tenths_score(score);
    if (score >= ATTRIBUTE_THRESHOLD) {
      entities.push_back(
          attribute_entity(text, candidate.start, candidate.end, "job_title", score));
    }
  }
  return entities;
}

}  // namespace vexil::core
