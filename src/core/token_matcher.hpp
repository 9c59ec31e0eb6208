// Literal-token matching for restoration and display markers: every
// occurrence of a set of tokens, leftmost first, the longest token at a
// position, never overlapping. One Aho-Corasick automaton over the tokens'
// bytes finds all of them in a single pass, however many tokens there are.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace vexil::core {

struct TokenMatch {
  std::size_t start;  // bytes of the text, end exclusive
  std::size_t end;
  std::size_t token;  // index of the first token with the matched text
};

class TokenMatcher {
 public:
  // `tokens` must be non-empty texts. With `digit_guard`, a token made only
  // of ASCII digits never matches next to a decimal digit of any script.
  TokenMatcher(std::span<const std::string_view> tokens, bool digit_guard);

  // The matches in text order: from each position the leftmost start where
  // a token is accepted, the longest accepted token there, then on after its
  // end.
  std::vector<TokenMatch> find_all(std::string_view text) const;

 private:
  struct Node {
    std::vector<std::pair<unsigned char, std::uint32_t>> next;  // sorted by byte
    std::uint32_t fail = 0;
    std::uint32_t output = NONE;  // nearest node on the fail chain that ends a token
    std::uint32_t depth = 0;
    std::size_t token = NONE;  // the token ending here, if any
    bool digits_only = false;
  };
  static constexpr std::uint32_t NONE = UINT32_MAX;

  std::uint32_t child(std::uint32_t node, unsigned char byte) const;
  std::uint32_t step(std::uint32_t node, unsigned char byte) const;
  bool accepted(const Node& node, std::string_view text, std::size_t start, std::size_t end) const;
  void link_fail_and_output();

  std::vector<Node> nodes_;
  // The root's transitions by byte: most bytes of a text fall back to the
  // root, so its step is one table read.
  std::array<std::uint32_t, 256> root_next_{};
  bool digit_guard_;
};

}  // namespace vexil::core
