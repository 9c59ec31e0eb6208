// Entity merging: each phase is one stable sort and one sweep that places the
// entities one by one, each contested only by the placed entities it
// overlaps. Pieces of a losing entity are cut from the caller's text by
// character offsets, never from its own text.
#include "merger.hpp"

#include <algorithm>
#include <compare>
#include <cstdint>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "text.hpp"

namespace vexil::core {

namespace {

constexpr std::string_view PERSON = "person";
constexpr std::string_view SELF_REFERENCE = "self_reference";

// Entities built from Python may be inverted (start > end): they count as
// empty at their start instead of wrapping around to a huge length.
std::uint64_t end_of(const Entity& e) { return std::max(e.start, e.end); }

std::uint64_t length(const Entity& e) { return end_of(e) - e.start; }

// Two entities overlap when they share a character, and an empty entity
// overlaps one that it lies strictly inside: a replacement inserted there
// would split the other. An empty entity at an edge only touches it.
bool overlap(const Entity& a, const Entity& b) {
  return a.start < end_of(b) && b.start < end_of(a);
}

bool is_self_reference(const Entity& e) { return e.type == SELF_REFERENCE; }

// Positions of the entities ordered by start and, when `longer_first`,
// longer before shorter at equal start; ties keep input order. Sorting small
// keys spares moving whole entities around.
std::vector<std::size_t> order_by_start(const std::vector<Entity>& entities, bool longer_first) {
  struct Key {
    std::uint64_t start;
    std::uint64_t rank;
    std::size_t index;
    auto operator<=>(const Key&) const = default;
  };
  std::vector<Key> keys;
  keys.reserve(entities.size());
  for (std::size_t i = 0; i < entities.size(); ++i) {
    keys.push_back({entities[i].start, longer_first ? ~length(entities[i]) : 0, i});
  }
  std::ranges::sort(keys);
  std::vector<std::size_t> order;
  order.reserve(keys.size());
  for (const Key& key : keys) order.push_back(key.index);
  return order;
}

// Cuts pieces of entities out of one text by character offsets.
class Cutter {
 public:
  explicit Cutter(std::string_view text) : text_(text), bytes_(text) {}

  bool has_text() const { return !text_.empty(); }

  // The piece [start, end) of `from` with its fields, unless it is empty or
  // only white space. Characters past the end of the text are absent.
  std::optional<Entity> piece(const Entity& from, std::uint64_t start, std::uint64_t end) {
    if (start >= end) return std::nullopt;
    const std::size_t first = bytes_.to_byte(start);
    const std::string_view chars = text_.substr(first, bytes_.to_byte(end) - first);
    if (trim_white_space(chars).empty()) return std::nullopt;
    return Entity{std::string(chars), from.type, start, end, from.confidence, from.layer};
  }

  // What is left of `from` after `cut`. It never starts before `from` does:
  // the first-person phase also contests a placed entity that begins after
  // the newcomer ends, and what is left of that one must not reach back over
  // text it never covered.
  std::optional<Entity> remainder(const Entity& from, std::uint64_t cut) {
    return piece(from, std::max(cut, from.start), from.end);
  }

 private:
  std::string_view text_;
  ByteIndex bytes_;
};

// How a contest between a placed entity and a newcomer that overlaps it
// ends. A losing newcomer that keeps pieces keeps its tail after the placed
// entity; a losing placed entity keeps its head before the newcomer and its
// tail after it.
struct Verdict {
  bool newcomer_wins;
  bool loser_keeps_pieces;
};

using Rule = std::function<Verdict(const Entity& placed, const Entity& newcomer)>;

// The entities placed so far, pairwise non-overlapping, in the order they
// were placed. A newcomer meets every placed entity it overlaps, not only the
// last one placed: it may reach back over several, and a remainder placed
// earlier may lie ahead of it.
class Placement {
 public:
  // With `contest_last_from_start`, a newcomer that starts before the end
  // of the last placed entity contests it even where they do not overlap.
  Placement(Rule rule, Cutter& cutter, bool contest_last_from_start)
      : rule_(std::move(rule)), cutter_(cutter), contest_last_(contest_last_from_start) {}

  // A newcomer that overlaps nothing is appended. Otherwise the placed
  // entities it overlaps judge it, the most recently placed first: the
  // first of them that beats it keeps its place and the newcomer at most
  // its tail after that entity, which is placed in turn. A newcomer that
  // beats them all is appended, after their heads, which stay in their
  // places, and before their tails beyond it.
  void place(Entity newcomer) {
    std::optional<Entity> next = std::move(newcomer);
    while (next) next = contest(std::move(*next));
  }

  // The placed entities in the order they were placed.
  std::vector<Entity> take() {
    std::vector<Entity> out;
    out.reserve(by_position_.size());
    for (std::optional<Entity>& slot : slots_) {
      if (slot) out.push_back(std::move(*slot));
    }
    return out;
  }

 private:
  struct Key {
    std::uint64_t start;
    std::uint64_t end;
    std::size_t slot;
    auto operator<=>(const Key&) const = default;
  };

  static Key key(const Entity& e, std::size_t slot) { return {e.start, end_of(e), slot}; }

  // Ordered by position, non-overlapping entities also have non-decreasing
  // ends, so only the last one starting before `e` can reach into it.
  std::vector<std::size_t> rivals(const Entity& e) const {
    std::vector<std::size_t> found;
    auto it = by_position_.lower_bound({e.start, 0, 0});
    if (it != by_position_.begin() && std::prev(it)->end > e.start) {
      found.push_back(std::prev(it)->slot);
    }
    for (; it != by_position_.end() && it->start < end_of(e); ++it) {
      if (overlap(*slots_[it->slot], e)) found.push_back(it->slot);
    }
    std::ranges::sort(found, std::greater{});
    // The last slot is never empty: a newcomer that displaces entities is
    // appended right after.
    if (contest_last_ && !slots_.empty()) {
      const std::size_t last = slots_.size() - 1;
      if (e.start < end_of(*slots_[last]) && (found.empty() || found.front() != last)) {
        found.insert(found.begin(), last);
      }
    }
    return found;
  }

  // Settles one newcomer; returns the piece of it still to be placed.
  std::optional<Entity> contest(Entity e) {
    const std::vector<std::size_t> rivals = this->rivals(e);
    std::vector<bool> cut_rival;
    cut_rival.reserve(rivals.size());
    for (std::size_t slot : rivals) {
      const Entity& r = *slots_[slot];
      const Verdict verdict = rule_(r, e);
      if (!verdict.newcomer_wins) {
        if (!verdict.loser_keeps_pieces) return std::nullopt;
        return cutter_.remainder(e, end_of(r));
      }
      cut_rival.push_back(verdict.loser_keeps_pieces);
    }
    std::vector<Entity> tails;
    for (std::size_t i = 0; i < rivals.size(); ++i) {
      const Entity r = *std::exchange(slots_[rivals[i]], std::nullopt);
      by_position_.erase(key(r, rivals[i]));
      if (!cut_rival[i]) continue;
      if (auto tail = cutter_.remainder(r, end_of(e))) tails.push_back(std::move(*tail));
      if (auto head = cutter_.piece(r, r.start, e.start)) put(rivals[i], std::move(*head));
    }
    append(std::move(e));
    for (Entity& tail : tails) append(std::move(tail));
    return std::nullopt;
  }

  void put(std::size_t slot, Entity e) {
    by_position_.insert(key(e, slot));
    slots_[slot] = std::move(e);
  }

  void append(Entity e) {
    slots_.emplace_back();
    put(slots_.size() - 1, std::move(e));
  }

  Rule rule_;
  Cutter& cutter_;
  bool contest_last_;
  std::vector<std::optional<Entity>> slots_;  // placement order; empty once displaced
  std::set<Key> by_position_;
};

// The sweep of the plain merge and of the first phase: the longer span wins,
// at equal length the strictly higher confidence. Two `person` entities of
// different layers go to the higher layer instead, and the loser keeps what
// lies outside the winner, so a name found by a stronger detector inside a
// weaker, longer one splits that one instead of being swallowed by it. That
// needs a text to cut the pieces from, so without one it stays off.
std::vector<Entity> sweep_overlaps(std::vector<Entity> entities, Cutter& cutter) {
  const bool layered = cutter.has_text();
  Placement placement(
      [layered](const Entity& r, const Entity& e) -> Verdict {
        if (layered && r.type == PERSON && e.type == PERSON && r.layer != e.layer) {
          return {e.layer > r.layer, true};
        }
        const bool wins =
            length(e) != length(r) ? length(e) > length(r) : e.confidence > r.confidence;
        return {wins, false};
      },
      cutter, false);
  for (std::size_t i : order_by_start(entities, true)) placement.place(std::move(entities[i]));
  return placement.take();
}

// The sweep of the second phase: first-person words win over what they
// start, and a plain entity is cut back behind a first-person word. Entities
// of the same kind go to the longer or the more confident one. This phase
// judges a newcomer by where it starts, so one that starts before the end of
// the last placed entity meets that one even where they do not overlap.
std::vector<Entity> sweep_self_references(std::vector<Entity> entities, Cutter& cutter) {
  Placement placement(
      [](const Entity& r, const Entity& e) -> Verdict {
        const bool e_first = is_self_reference(e);
        const bool r_first = is_self_reference(r);
        if (e_first && !r_first) {
          // Dropped whole when it begins inside the accepted entity.
          return e.start > r.start ? Verdict{false, false} : Verdict{true, true};
        }
        if (!e_first && r_first) return {false, true};
        return {length(e) > length(r) || e.confidence > r.confidence, false};
      },
      cutter, true);
  for (std::size_t i : order_by_start(entities, true)) placement.place(std::move(entities[i]));
  std::vector<Entity> placed = placement.take();
  std::vector<Entity> by_start;
  by_start.reserve(placed.size());
  for (std::size_t i : order_by_start(placed, false)) by_start.push_back(std::move(placed[i]));
  return by_start;
}

}  // namespace

std::vector<Entity> merge_entities(std::vector<Entity> entities, std::string_view text) {
  Cutter cutter(text);
  return sweep_overlaps(std::move(entities), cutter);
}

std::vector<Entity> merge_entities_with_text(std::vector<Entity> entities, std::string_view text) {
  std::vector<Entity> others;
  std::vector<Entity> first_person;
  others.reserve(entities.size());
  for (Entity& e : entities) {
    (is_self_reference(e) ? first_person : others).push_back(std::move(e));
  }
  Cutter cutter(text);
  std::vector<Entity> merged = sweep_overlaps(std::move(others), cutter);
  if (first_person.empty()) return merged;
  merged.insert(merged.end(), std::make_move_iterator(first_person.begin()),
                std::make_move_iterator(first_person.end()));
  return sweep_self_references(std::move(merged), cutter);
}

}  // namespace vexil::core
