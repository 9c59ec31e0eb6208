/*
 * Builds the automaton that for_each walks: literals go into a byte trie whose edge lists stay
 * sorted, the trie is flattened into per-node edge arrays, then a breadth-first pass gives each
 * node a fail link and a report chain. A text position reports the literal ending at its state,
 * then those along report_next_.
 */
#include "literal_occurrences.hpp"

namespace vexil::core {

LiteralOccurrences::LiteralOccurrences(std::span<const std::string_view> literals) {
  constexpr std::size_t NO_LITERAL = SIZE_MAX;
  struct TrieNode {
    std::vector<std::pair<unsigned char, std::uint32_t>> next;  // sorted by byte
    std::size_t literal = NO_LITERAL;
  };
  std::vector<TrieNode> trie(1);
  for (std::size_t i = 0; i < literals.size(); ++i) {
    std::uint32_t node = ROOT;
    for (const char c : literals[i]) {
      const auto byte = static_cast<unsigned char>(c);
      auto& next = trie[node].next;
      const auto found =
          std::ranges::lower_bound(next, byte, {}, &std::pair<unsigned char, std::uint32_t>::first);
      if (found != next.end() && found->first == byte) {
        node = found->second;
        continue;
      }
      const auto added = static_cast<std::uint32_t>(trie.size());
      next.insert(found, {byte, added});
      trie.emplace_back();  // after the insert: it moves `next`
      node = added;
    }
    // An empty literal ends at the root and is never reported; a duplicate keeps the index of its
    // first copy.
    if (node != ROOT && trie[node].literal == NO_LITERAL) trie[node].literal = i;
  }

  const std::size_t count = trie.size();
  // One offset per node plus a closing one, so the last node's edges also end at edges_[n + 1].
  edges_.reserve(count + 1);
  literal_.resize(count);
  for (std::size_t n = 0; n < count; ++n) {
    edges_.push_back(static_cast<std::uint32_t>(edge_byte_.size()));
    for (const auto& [byte, target] : trie[n].next) {
      edge_byte_.push_back(byte);
      edge_target_.push_back(target);
    }
    literal_[n] = trie[n].literal;
  }
  edges_.push_back(static_cast<std::uint32_t>(edge_byte_.size()));

  // Fail and report links breadth first: a node's fail target is shallower,
  // so its links are ready when the node's are made.
  root_.fill(ROOT);
  for (const auto& [byte, target] : trie[ROOT].next) root_[byte] = target;
  fail_.assign(count, ROOT);
  report_.assign(count, NONE);
  report_next_.assign(count, NONE);
  std::vector<std::uint32_t> queue = {ROOT};
  for (std::size_t head = 0; head < queue.size(); ++head) {
    const std::uint32_t node = queue[head];
    if (node != ROOT) {
      const std::uint32_t fail = fail_[node];
      report_next_[node] = literal_[fail] != NO_LITERAL ? fail : report_next_[fail];
      report_[node] = literal_[node] != NO_LITERAL ? node : report_next_[node];
    }
    for (const auto& [byte, target] : trie[node].next) {
      // Root children fail to the root; deeper nodes take their parent's fail and step by the same
      // byte: with "ab" and "b", node "ab" fails to "b".
      fail_[target] = node == ROOT ? ROOT : step(fail_[node], byte);
      queue.push_back(target);
    }
  }
}

}  // namespace vexil::core
