// Region detector: lexicon scan over the division names, scoring, the
// memoized extension over preceding names and one entity per start.
#include "regions.hpp"

#include <algorithm>
#include <array>
#include <unordered_map>

#include "data.hpp"
#include "evidence_detector.hpp"
#include "text.hpp"

namespace vexil::core {

namespace {

// What an address puts right after a division name: one character...
constexpr std::u32string_view SHAPE_CHARACTERS = U"区县号室巷市幢座弄村栋楼省街路镇";
// ...or one of these words.
constexpr std::array<std::u32string_view, 7> SHAPE_WORDS{U"小区", U"大厦", U"大道", U"广场",
                                                         U"花园", U"公寓", U"村委"};
constexpr double SHAPE_BONUS = 0.5;
constexpr std::array<ProximityTier, 2> REGION_PROXIMITY{{{50, 0.5}, {150, 0.3}}};
// The level words a short form leaves off (深圳 for 深圳市).
constexpr std::u32string_view LEVEL_SUFFIXES = U"市省区县旗州盟";

const EvidenceLexicon& location_lexicon() {
  static const EvidenceLexicon lexicon = read_document("regions/zh", [](const auto& doc) {
    std::vector<std::u32string> names;
    for (const auto& row : doc.at("regions")) {
      names.push_back(code_points(row.at(0).template get_ref<const std::string&>()));
    }
    return build_lexicon("location", names);
  });
  return lexicon;
}

const Regex& region_cue() {
  static const auto cue = Regex::fixed(
      "regions", "_REGION_CUE",
      "住|家在|家住|户籍|户口|籍贯|老家|来自|位于|坐落|工作于|工作单位|就职|任职|上班|租住|租房|"
      "搬到|搬去|定居|现居|落户|居住|出生");
  return *cue;
}

bool has_address_shape(std::u32string_view after) {
  if (after.empty()) return false;
  return SHAPE_CHARACTERS.find(after.front()) != std::u32string_view::npos ||
         std::ranges::any_of(SHAPE_WORDS, [after](auto word) { return after.starts_with(word); });
}

// What a region extension steps back over: the division names and their
// short forms (the name without its level word), with the length of the
// longest of them that ends in each character.
struct ReachWords {
  CodePointSet words;
  std::unordered_map<char32_t, std::size_t> longest_ending_with;
};

const ReachWords& reach_words() {
  static const ReachWords reach = [] {
    ReachWords r;
    auto add = [&r](std::u32string_view word) {
      std::size_t& longest = r.longest_ending_with[word.back()];
      longest = std::max(longest, word.size());
      r.words.emplace(word);
    };
    for (const std::u32string& name : location_lexicon().terms) {
      add(name);
      if (LEVEL_SUFFIXES.find(name.back()) != std::u32string_view::npos && name.size() > 1) {
        add(std::u32string_view(name).substr(0, name.size() - 1));
      }
    }
    return r;
  }();
  return reach;
}

// Extends starts back over the division names and short forms right before
// them, the longest step first. Every position a chain passes maps to the
// chain's final start, so each position is resolved once per call.
class RegionReach {
 public:
  explicit RegionReach(std::u32string_view text) : text_(text) {}

  std::uint64_t operator()(std::uint64_t start) {
    std::vector<std::uint64_t> chain;
    std::uint64_t p = start;
    while (true) {
      if (const auto known = memo_.find(p); known != memo_.end()) {
        p = known->second;
        break;
      }
      const std::uint64_t step = step_back(p);
      if (step == p) break;
      chain.push_back(p);
      p = step;
    }
    for (std::uint64_t position : chain) memo_[position] = p;
    memo_[start] = p;
    return p;
  }

 private:
  // The leftmost lo for which [lo, p) is a name or short form, or p.
  std::uint64_t step_back(std::uint64_t p) const {
    if (p == 0) return p;
    const auto longest = words_.longest_ending_with.find(text_[p - 1]);
    if (longest == words_.longest_ending_with.end()) return p;
    for (std::uint64_t lo = p - std::min<std::uint64_t>(p, longest->second); lo < p; ++lo) {
      if (words_.words.contains(text_.substr(lo, p - lo))) return lo;
    }
    return p;
  }

  std::u32string_view text_;
  const ReachWords& words_ = reach_words();
  std::unordered_map<std::uint64_t, std::uint64_t> memo_;
};

// For each start, the first entity with the largest end among those with
// that start; the survivors keep their order.
std::vector<Entity> one_per_start(std::vector<Entity> entities) {
  std::unordered_map<std::uint64_t, std::uint64_t> longest;
  for (const Entity& entity : entities) {
    std::uint64_t& end = longest[entity.start];
    end = std::max(end, entity.end);
  }
  std::vector<Entity> kept;
  for (Entity& entity : entities) {
    const auto it = longest.find(entity.start);
    if (it == longest.end() || it->second != entity.end) continue;
    longest.erase(it);
    kept.push_back(std::move(entity));
  }
  return kept;
}

}  // namespace

std::vector<Entity> regions(std::u32string_view text, std::span<const Entity> evidence) {
  std::vector<Entity> entities;
  if (text.empty()) return entities;
  const EvidenceLexicon& lexicon = location_lexicon();
  const ProximityIndex identifiers = identifier_index(evidence);
  CueFinder cues(region_cue(), text);
  for (const auto& [start, end] : lexicon_scan(text, lexicon)) {
    double score = cues.weight(start, end);
    if (has_address_shape(context_window(text, start, end, CUE_WINDOW).after)) {
      score += SHAPE_BONUS;
    }
    score += identifiers.signal(start, end, REGION_PROXIMITY);
    score = tenths_score(score);
    if (score >= ATTRIBUTE_THRESHOLD) {
      entities.push_back(Entity{{}, "location", start, end, score, 1});
    }
  }
  RegionReach reach(text);
  for (Entity& entity : entities) entity.start = reach(entity.start);
  entities = one_per_start(std::move(entities));
  for (Entity& entity : entities) {
    entity.text = to_utf8(text.substr(entity.start, entity.end - entity.start));
  }
  return entities;
}

}  // namespace vexil::core
