// Literal prefilter of the built-in pattern tables. Each table pattern that
// has one comes with a set of literals of which every match contains at
// least one (tools/gen_prefilter.py derives them into the embedded document
// "pattern_prefilter"). One pass over a text finds every occurrence of every
// literal, which tells which patterns can match at all and, for patterns
// whose matches are no longer than a known bound, the few ranges in which a
// match can start. Patterns with no literal set may instead hold a run of
// decimal digits, which a second pass over the runs of the text places.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "regex.hpp"

namespace vexil::core {

// What is known of one built-in pattern text: every match contains one of
// `literals` (indices into the prefilter's literal list, ASCII letters folded
// to lower case). When `windowed`, a match holds literal i at most
// `max_before[i]` bytes after its start, and the expression the engine runs
// for the pattern depends on nothing but its start position, so it may be
// searched range by range.
//
// With no literals, `digit_run` > 0 tells that every match holds that many
// consecutive characters each matched by \d (Unicode decimal digits), an
// ASCII digit class or an ASCII digit; when `windowed`, the first of them
// lies at most `digit_before` bytes after the start of the match.
struct LiteralFilter {
  std::uint32_t id = 0;
  std::vector<std::uint32_t> literals;
  std::vector<std::size_t> max_before;  // parallel to `literals` when windowed
  std::size_t digit_run = 0;
  std::size_t digit_before = 0;
  bool windowed = false;
};

// The filter of a pattern text, or nullptr (caller-supplied patterns and
// table patterns with no literal set).
const LiteralFilter* literal_filter(std::string_view pattern);

// Where the patterns of one scan can match in one text, found by one pass.
class Candidates {
 public:
  // `wanted` may hold nullptr entries, which are ignored.
  Candidates(std::string_view text, std::span<const LiteralFilter* const> wanted);

  // False when the pattern of `filter` matches nowhere in the text.
  bool possible(const LiteralFilter& filter) const { return hit_[filter.id] != 0; }

  // Sorted, disjoint byte ranges [start, end] (both inclusive, both on
  // character boundaries) that hold every start of a match of the pattern;
  // nullptr when the pattern is to be searched over the whole text (it has
  // no windows, or so many that one search over the text costs less).
  const std::vector<ByteSpan>* start_windows(const LiteralFilter& filter) const {
    return windowed_[filter.id] ? &windows_[filter.id] : nullptr;
  }

 private:
  static bool merge(std::string_view text, std::vector<ByteSpan>& windows);
  void add_window(std::uint32_t id, ByteSpan window);
  void place_digit_runs(std::string_view text, std::span<const LiteralFilter* const> wanted);

  std::vector<std::uint8_t> hit_;               // by filter id
  std::vector<std::uint8_t> windowed_;          // by filter id
  std::vector<std::vector<ByteSpan>> windows_;  // by filter id
};

}  // namespace vexil::core
