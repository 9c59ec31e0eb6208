#include "token_matcher.hpp"

#include <algorithm>

#include "digits.hpp"
#include "text.hpp"

namespace vexil::core {

namespace {

bool ascii_digits_only(std::string_view token) {
  return std::ranges::all_of(token, [](char c) { return c >= '0' && c <= '9'; });
}

// Whether the character ending at byte `end` is a decimal digit.
bool digit_before(std::string_view text, std::size_t end) {
  if (end == 0) return false;
  std::size_t start = end - 1;
  while (start > 0 && is_continuation_byte(static_cast<unsigned char>(text[start]))) --start;
  return is_decimal_digit(decode_utf8(text, start));
}

bool digit_at(std::string_view text, std::size_t start) {
  return start < text.size() && is_decimal_digit(decode_utf8(text, start));
}

}  // namespace

TokenMatcher::TokenMatcher(std::span<const std::string_view> tokens, bool digit_guard)
    : nodes_(1), digit_guard_(digit_guard) {
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    std::uint32_t node = 0;
    for (const char c : tokens[i]) {
      const auto byte = static_cast<unsigned char>(c);
      std::uint32_t next = child(node, byte);
      if (next == NONE) {
        next = static_cast<std::uint32_t>(nodes_.size());
        auto& edges = nodes_[node].next;
        edges.insert(std::ranges::lower_bound(edges, byte, {},
                                              &std::pair<unsigned char, std::uint32_t>::first),
                     {byte, next});
        const std::uint32_t depth = nodes_[node].depth + 1;
        nodes_.emplace_back().depth = depth;
      }
      node = next;
    }
    if (node == 0) continue;  // an empty token matches nothing
    if (nodes_[node].token == NONE) {
      nodes_[node].token = i;
      nodes_[node].digits_only = ascii_digits_only(tokens[i]);
    }
  }
  link_fail_and_output();
}

std::uint32_t TokenMatcher::child(std::uint32_t node, unsigned char byte) const {
  const auto& edges = nodes_[node].next;
  const auto found =
      std::ranges::lower_bound(edges, byte, {}, &std::pair<unsigned char, std::uint32_t>::first);
  return found != edges.end() && found->first == byte ? found->second : NONE;
}

// The automaton's transition: the longest token prefix that ends the text
// read so far.
std::uint32_t TokenMatcher::step(std::uint32_t node, unsigned char byte) const {
  for (; node != 0; node = nodes_[node].fail) {
    const std::uint32_t next = child(node, byte);
    if (next != NONE) return next;
  }
  return root_next_[byte];
}

// Breadth first, so a node's fail target is linked before the node itself.
void TokenMatcher::link_fail_and_output() {
  for (const auto& [byte, next] : nodes_[0].next) root_next_[byte] = next;
  std::vector<std::uint32_t> queue;
  for (const auto& [byte, next] : nodes_[0].next) queue.push_back(next);
  for (std::size_t head = 0; head < queue.size(); ++head) {
    const std::uint32_t node = queue[head];
    const Node& fail = nodes_[nodes_[node].fail];
    nodes_[node].output = fail.token != NONE ? nodes_[node].fail : fail.output;
    for (const auto& [byte, next] : nodes_[node].next) {
      nodes_[next].fail = step(nodes_[node].fail, byte);
      queue.push_back(next);
    }
  }
}

bool TokenMatcher::accepted(const Node& node, std::string_view text, std::size_t start,
                            std::size_t end) const {
  if (!digit_guard_ || !node.digits_only) return true;
  return !digit_before(text, start) && !digit_at(text, end);
}

std::vector<TokenMatch> TokenMatcher::find_all(std::string_view text) const {
  // For every start byte, the longest accepted token starting there (its
  // node, or NONE): all occurrences end somewhere, and the automaton lists
  // the tokens ending at each byte, longest first.
  std::vector<std::uint32_t> longest(text.size(), NONE);
  std::uint32_t state = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    state = step(state, static_cast<unsigned char>(text[i]));
    const std::size_t end = i + 1;
    std::uint32_t node = nodes_[state].token != NONE ? state : nodes_[state].output;
    for (; node != NONE; node = nodes_[node].output) {
      const std::size_t start = end - nodes_[node].depth;
      // A token ending later at the same start is longer: it replaces.
      if (accepted(nodes_[node], text, start, end)) longest[start] = node;
    }
  }
  std::vector<TokenMatch> matches;
  for (std::size_t start = 0; start < text.size();) {
    const std::uint32_t node = longest[start];
    if (node == NONE) {
      ++start;
      continue;
    }
    const std::size_t end = start + nodes_[node].depth;
    matches.push_back({start, end, nodes_[node].token});
    start = end;
  }
  return matches;
}

}  // namespace vexil::core
