// Every occurrence of every one of a set of literal texts, overlapping ones
// included, in one pass over a text: for counting many texts at once where
// TokenMatcher, which picks one token per position, would hide some (the
// "P-100" inside "P-1000").
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace vexil::core {

class LiteralOccurrences {
 public:
  // `literals` must be non-empty; duplicates report under the first index.
  explicit LiteralOccurrences(std::span<const std::string_view> literals);

  // Calls visit(literal index, end byte) for each occurrence, in order of
  // end; at one end the longer literal first.
  template <class Visit>
  void for_each(std::string_view text, Visit&& visit) const {
    std::uint32_t state = ROOT;
    for (std::size_t i = 0; i < text.size(); ++i) {
      state = step(state, static_cast<unsigned char>(text[i]));
      for (std::uint32_t node = report_[state]; node != NONE; node = report_next_[node]) {
        visit(literal_[node], i + 1);
      }
    }
  }

 private:
  static constexpr std::uint32_t ROOT = 0;
  static constexpr std::uint32_t NONE = UINT32_MAX;

  std::uint32_t step(std::uint32_t state, unsigned char byte) const {
    for (; state != ROOT; state = fail_[state]) {
      const auto first = edge_byte_.begin() + edges_[state];
      const auto last = edge_byte_.begin() + edges_[state + 1];
      const auto found = std::lower_bound(first, last, byte);
      if (found != last && *found == byte) return edge_target_[found - edge_byte_.begin()];
    }
    return root_[byte];
  }

  // The trie in breadth-first order: node n's edges are
  // [edges_[n], edges_[n + 1]) of edge_byte_ / edge_target_, sorted by byte.
  std::vector<std::uint32_t> edges_;
  std::vector<unsigned char> edge_byte_;
  std::vector<std::uint32_t> edge_target_;
  std::array<std::uint32_t, 256> root_{};  // the root's step for every byte
  std::vector<std::uint32_t> fail_;        // longest proper suffix that is a trie node
  std::vector<std::uint32_t> report_;  // the node itself if a literal ends there, else report_next_
  std::vector<std::uint32_t> report_next_;  // nearest node on the fail chain where a literal ends
  std::vector<std::size_t> literal_;        // the literal ending at a node (first index)
};

}  // namespace vexil::core
