// The two evidence signals every scorer reads around a candidate span: the
// text just before and after it, and the weight of personal data near it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "entity.hpp"

namespace vexil::core {

// The characters [start - width, start) and [end, end + width) of `text`,
// clamped to the text.
struct ContextWindow {
  std::u32string_view before;
  std::u32string_view after;
};
ContextWindow context_window(std::u32string_view text, std::uint64_t start, std::uint64_t end,
                             std::uint64_t width);

// A score from weights given in whole tenths, rounded to the nearest tenth
// and capped at 1.0: 0.6 + 0.3 is the documented 0.9 and meets a threshold
// of 0.9, where floating-point addition would give 0.8999999999999999.
inline double tenths_score(double sum) { return std::min(std::round(sum * 10) / 10, 1.0); }

// A weight given to personal data at most `distance` characters away.
struct ProximityTier {
  std::uint64_t distance;
  double weight;
};

// The entities of one call, indexed by end and by start for the proximity
// signal. Each keeps its position in the given list; `self_reference`
// entities, and those whose type `admit` refuses, are left out.
class ProximityIndex {
 public:
  explicit ProximityIndex(std::span<const Entity> entities,
                          bool (*admit)(std::string_view type) = nullptr);

  // The weight of personal data near the span [start, end), W being the
  // last tier's distance: among the entities that end within W of `start`
  // or start within W of `end`, the earliest in the given list decides (not
  // the nearest); its distance is min(|end - its start|, |its end - start|)
  // and the weight that of the first tier reaching that far. No entity in
  // range, or no tiers, gives 0.
  double signal(std::uint64_t start, std::uint64_t end, std::span<const ProximityTier> tiers) const;

 private:
  // (offset, position) pairs sorted by offset, with a range-minimum tree
  // over the positions.
  class SortedOffsets {
   public:
    void build(std::vector<std::pair<std::uint64_t, std::uint32_t>> keys);
    // The smallest position among the offsets in [low, high], or NONE.
    std::uint32_t earliest(std::uint64_t low, std::uint64_t high) const;

   private:
    std::vector<std::uint64_t> offsets_;
    std::vector<std::uint32_t> tree_;  // tree_[n + i] is the i-th position
  };

  static constexpr std::uint32_t NONE = UINT32_MAX;

  std::vector<CharSpan> spans_;  // by position in the given list
  SortedOffsets by_end_;
  SortedOffsets by_start_;
};

}  // namespace vexil::core
