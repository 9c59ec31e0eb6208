// Literal prefilter: the literal sets of the table patterns, one automaton
// over all their literals, and the pass that turns literal occurrences into
// the patterns that can match and the ranges where their matches can start.
#include "prefilter.hpp"

#include <algorithm>
#include <array>
#include <deque>
#include <limits>
#include <string>

#include <utf8proc.h>

#include "data.hpp"
#include "string_set.hpp"
#include "text.hpp"

namespace vexil::core {

namespace {

constexpr std::uint32_t NONE = std::numeric_limits<std::uint32_t>::max();

// What one search costs beyond the bytes it reads, in bytes read: a pattern
// with more windows than pay for themselves is searched over the whole text.
constexpr std::size_t SEARCH_COST = 64;

// Finds every occurrence of a set of non-empty byte strings, overlapping
// ones included, in one left-to-right pass (Aho-Corasick with a complete
// transition table over byte classes). ASCII upper-case letters of the text
// read as their lower-case forms.
class LiteralAutomaton {
 public:
  explicit LiteralAutomaton(const std::vector<std::string>& literals) {
    std::uint32_t classes = 1;  // class 0: bytes in no literal
    for (const std::string& literal : literals) {
      for (unsigned char byte : literal) {
        if (byte_class_[byte] == 0) byte_class_[byte] = static_cast<std::uint8_t>(classes++);
      }
    }
    for (unsigned char upper = 'A'; upper <= 'Z'; ++upper) {
      byte_class_[upper] = byte_class_[upper - 'A' + 'a'];
    }
    while ((1u << shift_) < classes) ++shift_;
    classes_ = classes;
    add_state();
    for (std::uint32_t id = 0; id < literals.size(); ++id) {
      std::uint32_t state = 0;
      for (unsigned char byte : literals[id]) {
        const std::size_t cell = row(state) + byte_class_[byte];
        if (next_[cell] == NO_STATE) {
          const State created = add_state();
          next_[cell] = created;
        }
        state = next_[cell];
      }
      literal_[state] = id;
    }
    complete();
  }

  // Calls `report(literal, end)` for each occurrence, in order of its end
  // byte (exclusive); occurrences ending at the same byte come longest
  // first.
  template <class Report>
  void scan(std::string_view text, Report&& report) const {
    const State* next = next_.data();
    const std::uint8_t* byte_class = byte_class_.data();
    const unsigned shift = shift_;
    State state = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const unsigned char byte = static_cast<unsigned char>(text[i]);
      state = next[(static_cast<std::size_t>(state & STATE_BITS) << shift) | byte_class[byte]];
      if (state & HAS_OUTPUT) [[unlikely]] report_outputs(state & STATE_BITS, i + 1, report);
    }
  }

 private:
  // A transition is the 15-bit target state and a flag telling whether
  // some literal ends there; rows are a power of two wide. Both keep the
  // table small and its walk to a shift, an or and a load per byte.
  using State = std::uint16_t;
  static constexpr State HAS_OUTPUT = 0x8000;
  static constexpr State STATE_BITS = 0x7FFF;
  static constexpr State NO_STATE = STATE_BITS;

  std::size_t row(std::uint32_t state) const { return static_cast<std::size_t>(state) << shift_; }

  // Kept out of the walk so that the walk's few values stay in registers.
  template <class Report>
  [[gnu::noinline]] void report_outputs(std::uint32_t state, std::size_t end,
                                        Report& report) const {
    for (std::uint32_t found = output_[state]; found != NONE; found = output_link_[found]) {
      report(literal_[found], end);
    }
  }

  State add_state() {
    if (literal_.size() >= NO_STATE || classes_ > 256) {
      throw InternalFailure("prefilter: too many literal states");
    }
    next_.resize(next_.size() + (std::size_t{1} << shift_), NO_STATE);
    literal_.push_back(NONE);
    output_.push_back(NONE);
    output_link_.push_back(NONE);
    return static_cast<State>(literal_.size() - 1);
  }

  // Breadth-first: failure links, the output chains that follow them, and
  // the missing transitions borrowed from the failure state; then the
  // output flags.
  void complete() {
    std::vector<State> fail(literal_.size(), 0);
    std::deque<State> queue;
    auto link_outputs = [&](State state) {
      const std::uint32_t inherited = output_[fail[state]];
      if (literal_[state] != NONE) {
        output_[state] = state;
        output_link_[state] = inherited;
      } else {
        output_[state] = inherited;
      }
    };
    for (std::uint32_t c = 0; c < classes_; ++c) {
      State& next = next_[c];
      if (next == NO_STATE) {
        next = 0;
      } else {
        link_outputs(next);
        queue.push_back(next);
      }
    }
    while (!queue.empty()) {
      const State state = queue.front();
      queue.pop_front();
      for (std::uint32_t c = 0; c < classes_; ++c) {
        State& next = next_[row(state) + c];
        const State fallback = next_[row(fail[state]) + c];
        if (next == NO_STATE) {
          next = fallback;
        } else {
          fail[next] = fallback;
          link_outputs(next);
          queue.push_back(next);
        }
      }
    }
    for (State& next : next_) {
      if (next != NO_STATE && output_[next] != NONE) next |= HAS_OUTPUT;
    }
  }

  std::array<std::uint8_t, 256> byte_class_{};
  std::uint32_t classes_ = 1;
  unsigned shift_ = 0;
  std::vector<State> next_;                 // row(state) + class
  std::vector<std::uint32_t> literal_;      // literal ending at the state, or NONE
  std::vector<std::uint32_t> output_;       // first state of its output chain
  std::vector<std::uint32_t> output_link_;  // next state of an output chain
};

struct Prefilter {
  std::vector<std::string> literals;
  std::vector<LiteralFilter> filters;
  StringMap<std::uint32_t> by_pattern;
  // By literal: the filters that use it, each with the most bytes of a
  // match before it (0 when the filter has no windows).
  std::vector<std::vector<std::pair<std::uint32_t, std::size_t>>> users;
  LiteralAutomaton automaton;
};

Prefilter build_prefilter() {
  std::vector<std::string> literals;
  StringMap<std::uint32_t> literal_ids;
  std::vector<LiteralFilter> filters;
  StringMap<std::uint32_t> by_pattern;
  read_document("pattern_prefilter", [&](const nlohmann::json& doc) {
    for (const auto& [pattern, entry] : doc.items()) {
      LiteralFilter filter;
      filter.id = static_cast<std::uint32_t>(filters.size());
      if (entry.contains("digits")) {
        const auto& digits = entry.at("digits");
        filter.digit_run = digits.at("min_run").get<std::size_t>();
        if (filter.digit_run == 0 || entry.contains("literals")) {
          throw InternalFailure("data/pattern_prefilter: a digit run needs a length and no literals");
        }
        if (digits.contains("max_before")) {
          filter.digit_before = digits.at("max_before").get<std::size_t>();
          filter.windowed = true;
        }
      }
      for (const auto& literal : entry.value("literals", nlohmann::json::array())) {
        const auto& text = literal.get_ref<const std::string&>();
        if (text.empty()) throw InternalFailure("data/pattern_prefilter: empty literal");
        auto [it, inserted] =
            literal_ids.emplace(text, static_cast<std::uint32_t>(literals.size()));
        if (inserted) literals.push_back(text);
        filter.literals.push_back(it->second);
      }
      if (entry.contains("max_before")) {
        filter.max_before = entry.at("max_before").get<std::vector<std::size_t>>();
        filter.windowed = true;
        if (filter.max_before.size() != filter.literals.size()) {
          throw InternalFailure("data/pattern_prefilter: max_before and literals differ in length");
        }
      }
      by_pattern.emplace(pattern, filter.id);
      filters.push_back(std::move(filter));
    }
  });
  std::vector<std::vector<std::pair<std::uint32_t, std::size_t>>> users(literals.size());
  for (const LiteralFilter& filter : filters) {
    for (std::size_t i = 0; i < filter.literals.size(); ++i) {
      users[filter.literals[i]].emplace_back(filter.id,
                                             filter.windowed ? filter.max_before[i] : 0);
    }
  }
  LiteralAutomaton automaton(literals);
  return Prefilter{std::move(literals), std::move(filters), std::move(by_pattern),
                   std::move(users), std::move(automaton)};
}

// Whether a character may be one that \d matches: a decimal digit (Nd) by
// this library's Unicode tables, or a character they do not know, which the
// regex engine's tables may know as a digit. Every character \d matches is
// one of these.
bool may_be_digit(char32_t c) {
  if (c < 0x80) return c >= '0' && c <= '9';
  // Ideographs and syllables, most of a CJK text, are no digits.
  if ((c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7A3)) return false;
  const utf8proc_category_t category = utf8proc_category(static_cast<utf8proc_int32_t>(c));
  return category == UTF8PROC_CATEGORY_ND || category == UTF8PROC_CATEGORY_CN;
}

const Prefilter& prefilter() {
  static const Prefilter built = build_prefilter();
  return built;
}

}  // namespace

const LiteralFilter* literal_filter(std::string_view pattern) {
  const Prefilter& p = prefilter();
  const auto it = p.by_pattern.find(pattern);
  return it == p.by_pattern.end() ? nullptr : &p.filters[it->second];
}

Candidates::Candidates(std::string_view text, std::span<const LiteralFilter* const> wanted) {
  const Prefilter& p = prefilter();
  hit_.assign(p.filters.size(), 0);
  windowed_.assign(p.filters.size(), 0);
  windows_.resize(p.filters.size());
  std::vector<std::uint8_t> tracked(p.filters.size(), 0);
  for (const LiteralFilter* filter : wanted) {
    if (filter) tracked[filter->id] = 1;
  }
  p.automaton.scan(text, [&](std::uint32_t literal, std::size_t end) {
    for (const auto& [id, max_before] : p.users[literal]) {
      if (!tracked[id]) continue;
      hit_[id] = 1;
      if (!p.filters[id].windowed) continue;
      // A match holding this occurrence starts at most max_before bytes
      // before it.
      const std::size_t at = end - p.literals[literal].size();
      add_window(id, ByteSpan{at > max_before ? at - max_before : 0, at});
    }
  });
  place_digit_runs(text, wanted);
  for (std::size_t id = 0; id < windows_.size(); ++id) {
    if (hit_[id] && p.filters[id].windowed) windowed_[id] = merge(text, windows_[id]);
  }
}

void Candidates::add_window(std::uint32_t id, ByteSpan window) {
  // Dense occurrences mostly extend the last window; merge() sorts out the
  // rest.
  std::vector<ByteSpan>& windows = windows_[id];
  if (!windows.empty() && windows.back().start <= window.start &&
      window.start <= windows.back().end + 1) {
    windows.back().end = std::max(windows.back().end, window.end);
  } else {
    windows.push_back(window);
  }
}

// Each maximal run of possible digits in the text, from byte `first` with
// its last character at byte `last`, holds every run of \d characters of a
// match that lies in it: a match whose run of at least `digit_run` digits
// starts at byte r in [first, last] starts itself in [r - digit_before, r],
// so in [first - digit_before, last]. A text with no run that long has no
// match.
void Candidates::place_digit_runs(std::string_view text,
                                  std::span<const LiteralFilter* const> wanted) {
  std::vector<const LiteralFilter*> digit_filters;
  for (const LiteralFilter* filter : wanted) {
    if (filter && filter->digit_run > 0) digit_filters.push_back(filter);
  }
  if (digit_filters.empty()) return;
  std::size_t first = 0;
  std::size_t last = 0;
  std::size_t length = 0;  // characters of the current run
  auto close_run = [&] {
    for (const LiteralFilter* filter : digit_filters) {
      if (length < filter->digit_run) continue;
      hit_[filter->id] = 1;
      if (filter->windowed) {
        const std::size_t before = filter->digit_before;
        add_window(filter->id, ByteSpan{first > before ? first - before : 0, last});
      }
    }
    length = 0;
  };
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t at = pos;
    if (may_be_digit(decode_utf8(text, pos))) {
      if (length++ == 0) first = at;
      last = at;
    } else if (length > 0) {
      close_run();
    }
  }
  if (length > 0) close_run();
}

// Sorts and merges the windows of one pattern, moving their starts back to
// character boundaries; false when they cost more than one whole search.
bool Candidates::merge(std::string_view text, std::vector<ByteSpan>& windows) {
  std::sort(windows.begin(), windows.end(),
            [](const ByteSpan& a, const ByteSpan& b) { return a.start < b.start; });
  std::size_t kept = 0;
  std::size_t cost = 0;
  for (const ByteSpan& window : windows) {
    const std::size_t start = floor_boundary(text, window.start);
    if (kept > 0 && start <= windows[kept - 1].end + 1) {
      windows[kept - 1].end = std::max(windows[kept - 1].end, window.end);
      continue;
    }
    if (kept > 0) cost += windows[kept - 1].end - windows[kept - 1].start + SEARCH_COST;
    windows[kept++] = ByteSpan{start, window.end};
  }
  windows.resize(kept);
  if (kept > 0) cost += windows[kept - 1].end - windows[kept - 1].start + SEARCH_COST;
  return cost < text.size();
}

}  // namespace vexil::core
