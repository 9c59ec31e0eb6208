// Literal-token matching for restoration and display markers: every
// occurrence of a set of tokens, leftmost first, the longest token at a
// position, never overlapping.
//
// One Aho-Corasick automaton over the tokens read backwards runs once over
// the text from its end. After reading the byte at position s its state is
// the longest text starting at s that ends some token, and the longest
// token starting at s is that state or its nearest accepting fail ancestor:
// one look-up per byte, however many tokens nest in each other. A forward
// pass over those starts then keeps the leftmost, non-overlapping ones.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace vexil::core {

struct TokenMatch {
  std::size_t start;  // bytes of the text, end exclusive
  std::size_t end;
  std::size_t token;  // index of the first token with the matched text
};

class TokenMatcher {
 public:
  // Empty tokens match nothing. With `digit_guard`, a token made only of
  // ASCII digits never matches next to a decimal digit of any script.
  TokenMatcher(std::span<const std::string_view> tokens, bool digit_guard);

  // The matches in text order: from each position the leftmost start where
  // a token is accepted, the longest accepted token there, then on after its
  // end.
  std::vector<TokenMatch> find_all(std::string_view text) const;

 private:
  static constexpr std::uint32_t NONE = UINT32_MAX;

  // What every step reads, apart from what only a match reads.
  struct Node {
    std::uint32_t first_edge = 0;  // this node's edges: [first_edge, next node's first_edge)
    std::uint32_t fail = 0;
    std::uint32_t accepting = NONE;  // itself if it ends a token, else its nearest fail ancestor that does
  };
  struct Ending {
    std::uint32_t depth = 0;
    std::uint32_t token = NONE;  // the first token ending here
    bool digits_only = false;
  };

  void build_trie(std::span<const std::string_view> tokens);
  void link_fail();
  std::uint32_t step(std::uint32_t node, unsigned char byte) const;
  std::uint32_t child(std::uint32_t node, unsigned char byte) const;
  bool accepted(const Ending& ending, std::string_view text, std::size_t start) const;

  std::vector<Node> nodes_;  // plus one sentinel whose first_edge closes the last node's edges
  std::vector<Ending> endings_;  // by node
  // The edges grouped by source node, by byte within a node; bytes apart
  // from targets, so that looking for a byte reads few cache lines.
  std::vector<unsigned char> edge_bytes_;
  std::vector<std::uint32_t> edge_targets_;
  // The root's transitions by byte: most bytes of a text fall back to the
  // root, so its step is one table read.
  std::array<std::uint32_t, 256> root_next_{};
  bool digit_guard_;
};

}  // namespace vexil::core
