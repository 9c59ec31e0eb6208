/*
 * Measures how close a span lies to the spans of other entities. ProximityIndex keeps every
 * entity's span by input position, plus two offset lists (admitted entities' ends and starts),
 * each sorted and paired with a minimum tree over positions. signal looks for ends near the span's
 * start or starts near its end, within the last tier's distance. It takes the lowest-position
 * entity found and turns its gap into the first tier weight that covers it.
 */
#include "proximity.hpp"

#include <algorithm>

namespace vexil::core {

ContextWindow context_window(std::u32string_view text, std::uint64_t start, std::uint64_t end,
                             std::uint64_t width) {
  const std::uint64_t length = text.size();
  const std::uint64_t before_end = std::min(start, length);
  // Clamped so the window never starts past before_end: start 10, width 4 gives [6,10); start 3
  // gives [0,3).
  const std::uint64_t before_start = start > width ? std::min(start - width, before_end) : 0;
  return {text.substr(before_start, before_end - before_start),
          text.substr(std::min(end, length), width)};
}

ProximityIndex::ProximityIndex(std::span<const Entity> entities,
                               bool (*admit)(std::string_view type)) {
  std::vector<std::pair<std::uint64_t, std::uint32_t>> ends;
  std::vector<std::pair<std::uint64_t, std::uint32_t>> starts;
  spans_.reserve(entities.size());
  for (const Entity& entity : entities) {
    const auto position = static_cast<std::uint32_t>(spans_.size());
    spans_.emplace_back(entity.start, entity.end);
    // Skipped entities still get a span, so positions stay equal to input indices, but they are
    // never found.
    if (entity.type == "self_reference" || (admit && !admit(entity.type))) continue;
    ends.emplace_back(entity.end, position);
    starts.emplace_back(entity.start, position);
  }
  by_end_.build(std::move(ends));
  by_start_.build(std::move(starts));
}

double ProximityIndex::signal(std::uint64_t start, std::uint64_t end,
                              std::span<const ProximityTier> tiers) const {
  if (tiers.empty()) return 0;
  const std::uint64_t reach = tiers.back().distance;
  auto low = [reach](std::uint64_t at) { return at > reach ? at - reach : 0; };
  auto high = [reach](std::uint64_t at) {
    // Saturates instead of wrapping, so a huge offset still yields a valid upper bound.
    return at > UINT64_MAX - reach ? UINT64_MAX : at + reach;
  };
  const std::uint32_t earliest =
      std::min(by_end_.earliest(low(start), high(start)), by_start_.earliest(low(end), high(end)));
  if (earliest == NONE) return 0;
  const auto [near_start, near_end] = spans_[earliest];
  auto gap = [](std::uint64_t a, std::uint64_t b) { return a > b ? a - b : b - a; };
  // The smaller of the two gaps: span [10,20) and neighbour [25,30) give gaps 5 and 20, so 5.
  const std::uint64_t distance = std::min(gap(end, near_start), gap(near_end, start));
  for (const ProximityTier& tier : tiers) {
    if (tier.distance >= distance) return tier.weight;
  }
  return 0;
}

void ProximityIndex::SortedOffsets::build(
    std::vector<std::pair<std::uint64_t, std::uint32_t>> keys) {
  std::ranges::sort(keys);
  const std::size_t n = keys.size();
  offsets_.resize(n);
  // Leaves at n..2n-1 hold positions in offset order; inner node i holds the minimum of nodes 2i
  // and 2i+1.
  tree_.assign(2 * n, NONE);
  for (std::size_t i = 0; i < n; ++i) {
    offsets_[i] = keys[i].first;
    tree_[n + i] = keys[i].second;
  }
  for (std::size_t i = n; i-- > 1;) tree_[i] = std::min(tree_[2 * i], tree_[2 * i + 1]);
}

std::uint32_t ProximityIndex::SortedOffsets::earliest(std::uint64_t low, std::uint64_t high) const {
  const std::size_t n = offsets_.size();
  // Leaf indices of the offsets lying in [low, high].
  std::size_t from = std::ranges::lower_bound(offsets_, low) - offsets_.begin() + n;
  std::size_t to = std::ranges::upper_bound(offsets_, high) - offsets_.begin() + n;
  std::uint32_t best = NONE;
  // Bottom-up range minimum over the leaves [from, to).
  for (; from < to; from /= 2, to /= 2) {
    if (from & 1) best = std::min(best, tree_[from++]);
    if (to & 1) best = std::min(best, tree_[--to]);
  }
  return best;
}

}  // namespace vexil::core
