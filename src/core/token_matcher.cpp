#include "token_matcher.hpp"

#include <algorithm>
#include <numeric>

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

// Byte order of the tokens read from their last byte to their first:
// negative, zero or positive.
int reversed_compare(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 1; i <= common; ++i) {
    const auto x = static_cast<unsigned char>(a[a.size() - i]);
    const auto y = static_cast<unsigned char>(b[b.size() - i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

std::size_t common_reversed_prefix(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  std::size_t i = 0;
  while (i < common && a[a.size() - 1 - i] == b[b.size() - 1 - i]) ++i;
  return i;
}

}  // namespace

TokenMatcher::TokenMatcher(std::span<const std::string_view> tokens, bool digit_guard)
    : digit_guard_(digit_guard) {
  build_trie(tokens);
  link_fail();
}

// The trie of the reversed tokens, built from the tokens in reversed byte
// order: each token shares its path with the one before it as far as they
// agree, so a node's children are made in byte order and its edges can be
// laid out side by side afterwards.
void TokenMatcher::build_trie(std::span<const std::string_view> tokens) {
  std::vector<std::uint32_t> order;
  order.reserve(tokens.size());
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (!tokens[i].empty()) order.push_back(static_cast<std::uint32_t>(i));
  }
  // Equal tokens keep their given order: the first one names the match.
  std::ranges::sort(order, [&](std::uint32_t a, std::uint32_t b) {
    const int compared = reversed_compare(tokens[a], tokens[b]);
    return compared < 0 || (compared == 0 && a < b);
  });
  std::size_t most_nodes = 1;
  for (const std::uint32_t index : order) most_nodes += tokens[index].size();

  struct Made {
    std::uint32_t parent;
    unsigned char byte;
  };
  std::vector<Made> made(1);  // by node; the root has no parent
  made.reserve(most_nodes);
  nodes_.reserve(most_nodes + 1);
  nodes_.assign(1, Node{});
  endings_.reserve(most_nodes);
  endings_.assign(1, Ending{});
  std::vector<std::uint32_t> path{0};  // the previous token's nodes by depth
  std::string_view previous;
  for (const std::uint32_t index : order) {
    const std::string_view token = tokens[index];
    path.resize(common_reversed_prefix(previous, token) + 1);
    for (std::size_t depth = path.size() - 1; depth < token.size(); ++depth) {
      const auto node = static_cast<std::uint32_t>(nodes_.size());
      made.push_back({path.back(), static_cast<unsigned char>(token[token.size() - 1 - depth])});
      nodes_.emplace_back();
      endings_.emplace_back().depth = static_cast<std::uint32_t>(depth + 1);
      path.push_back(node);
    }
    Ending& end = endings_[path.back()];
    if (end.token == NONE) {
      end.token = index;
      end.digits_only = ascii_digits_only(token);
    }
    previous = token;
  }

  // Edges grouped by parent; children were made in byte order.
  std::vector<std::uint32_t> first(nodes_.size() + 1, 0);
  for (std::size_t node = 1; node < made.size(); ++node) ++first[made[node].parent + 1];
  std::partial_sum(first.begin(), first.end(), first.begin());
  edge_bytes_.resize(nodes_.size() - 1);
  edge_targets_.resize(nodes_.size() - 1);
  std::vector<std::uint32_t> filled(first.begin(), first.end() - 1);
  for (std::size_t node = 1; node < made.size(); ++node) {
    const std::uint32_t edge = filled[made[node].parent]++;
    edge_bytes_[edge] = made[node].byte;
    edge_targets_[edge] = static_cast<std::uint32_t>(node);
  }
  for (std::size_t node = 0; node < nodes_.size(); ++node) nodes_[node].first_edge = first[node];
  nodes_.push_back(Node{.first_edge = first.back()});  // sentinel
}

std::uint32_t TokenMatcher::child(std::uint32_t node, unsigned char byte) const {
  const unsigned char* const bytes = edge_bytes_.data();
  const unsigned char* edge = bytes + nodes_[node].first_edge;
  const unsigned char* const end = bytes + nodes_[node + 1].first_edge;
  // Most nodes have one or two edges: a plain walk beats a bisection there.
  if (end - edge > 16) edge = std::lower_bound(edge, end, byte);
  for (; edge != end && *edge <= byte; ++edge) {
    if (*edge == byte) return edge_targets_[static_cast<std::size_t>(edge - bytes)];
  }
  return NONE;
}

// The automaton's transition: the longest text ending some token that the
// bytes read so far begin with.
std::uint32_t TokenMatcher::step(std::uint32_t node, unsigned char byte) const {
  for (; node != 0; node = nodes_[node].fail) {
    const std::uint32_t next = child(node, byte);
    if (next != NONE) return next;
  }
  return root_next_[byte];
}

// Breadth first, so a node's fail target is linked before the node itself.
void TokenMatcher::link_fail() {
  root_next_.fill(0);
  std::vector<std::uint32_t> queue;
  queue.reserve(nodes_.size());
  for (std::uint32_t e = nodes_[0].first_edge; e < nodes_[1].first_edge; ++e) {
    const std::uint32_t target = edge_targets_[e];
    root_next_[edge_bytes_[e]] = target;
    nodes_[target].accepting = endings_[target].token != NONE ? target : NONE;
    queue.push_back(target);
  }
  for (std::size_t head = 0; head < queue.size(); ++head) {
    const std::uint32_t parent = queue[head];
    for (std::uint32_t e = nodes_[parent].first_edge; e < nodes_[parent + 1].first_edge; ++e) {
      const std::uint32_t target = edge_targets_[e];
      Node& node = nodes_[target];
      node.fail = step(nodes_[parent].fail, edge_bytes_[e]);
      node.accepting = endings_[target].token != NONE ? target : nodes_[node.fail].accepting;
      queue.push_back(target);
    }
  }
}

// A shorter token at the same start is a prefix of the longest one: when the
// longest is all digits and refused, every shorter one is refused as well
// (a digit stands before all of them, or right after each of them).
bool TokenMatcher::accepted(const Ending& ending, std::string_view text, std::size_t start) const {
  if (!digit_guard_ || !ending.digits_only) return true;
  return !digit_before(text, start) && !digit_at(text, start + ending.depth);
}

std::vector<TokenMatch> TokenMatcher::find_all(std::string_view text) const {
  // The longest accepted token at every start, found from the end of the
  // text backwards.
  struct Start {
    std::size_t start;
    std::uint32_t node;
  };
  std::vector<Start> starts;
  std::uint32_t state = 0;
  for (std::size_t start = text.size(); start-- > 0;) {
    state = step(state, static_cast<unsigned char>(text[start]));
    const std::uint32_t longest = nodes_[state].accepting;
    if (longest != NONE && accepted(endings_[longest], text, start)) {
      starts.push_back({start, longest});
    }
  }
  std::vector<TokenMatch> matches;
  std::size_t next = 0;
  for (auto it = starts.rbegin(); it != starts.rend(); ++it) {
    if (it->start < next) continue;
    const Ending& ending = endings_[it->node];
    next = it->start + ending.depth;
    matches.push_back({it->start, next, ending.token});
  }
  return matches;
}

}  // namespace vexil::core
