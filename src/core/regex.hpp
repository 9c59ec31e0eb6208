// The one wrapper around PCRE2: compile options, step limits, JIT, per-search
// scratch state, and the per-scan state that callouts read and write.
// Nothing else in the core talks to PCRE2 directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "error.hpp"

struct pcre2_real_code_8;
struct pcre2_real_match_data_8;

namespace vexil::core {

// Backtracking steps allowed to one search (counted by PCRE2 afresh at every
// start position of that search).
inline constexpr std::uint32_t PATTERN_STEP_LIMIT = 64'000'000;  // pattern engine
inline constexpr std::uint32_t FIXED_STEP_LIMIT = 1'000'000;     // fixed internal expressions

// Work one scan of a metered expression may spend over a whole text, across
// all its searches and start positions. Entering a pattern item costs
// ITEM_WORK units and each character the match position advances between
// items one unit, so the count tracks time whatever the expression does
// (here about 10 ns an item and a third of a nanosecond a character): a
// runaway scan stops within about half a second, while a plain expression
// over a 1 MB text spends a few tens of millions of units.
inline constexpr std::uint64_t ITEM_WORK = 32;
inline constexpr std::uint64_t SCAN_WORK_LIMIT = 1'600'000'000;

inline constexpr const char* WORK_LIMIT_MESSAGE = "scan work limit exceeded";

struct ByteSpan {
  std::size_t start;
  std::size_t end;
};

// State of one scan of one expression over one text, shared by every search
// of that scan. Metered expressions charge `work`; built-in scan forms keep a
// memo of the last run of word characters they measured (see Regex).
struct ScanState {
  std::uint64_t work = 0;
  std::size_t last_position = 0;
  std::size_t run_from = 0;  // [run_from, run_to): starts known to share one run
  std::size_t run_to = 0;
};

// A compiled expression: immutable, shared between threads by reference.
// Sources are UTF-8 with Unicode-aware \d \s \w \b, `$` only at the very end,
// \uXXXX and \u{...} escapes; \C, which could split a character, is refused.
//
// A metered expression (every caller-supplied pattern) runs with a callout
// before each of its items that charges the scan's work and stops the scan
// past SCAN_WORK_LIMIT. An unmetered one (the built-in tables, written to run
// in linear time, and the fixed expressions) runs at full speed; its callouts
// implement a run memo that keeps an optional leading run prefix linear:
//   (?C1) fails when the search start lies in the last measured run;
//   (?C2) records the run from the attempt's start to the current position.
class Regex {
 public:
  // On failure the error carries the engine's message (with its offset).
  // Only a `windowed` expression takes a start limit in Matcher::search.
  static Result<std::shared_ptr<const Regex>> compile(std::string_view source,
                                                      std::uint32_t step_limit, bool metered,
                                                      bool windowed = false);
  ~Regex();
  Regex(const Regex&) = delete;
  Regex& operator=(const Regex&) = delete;

  // Number of the named group, or -1 when the expression has no such group.
  int group_number(const std::string& name) const;
  bool metered() const { return metered_; }

  // Fixed internal expression: compiled with FIXED_STEP_LIMIT; a compile
  // failure is an internal failure "<owner>: <role> compile failed: <error>".
  static std::shared_ptr<const Regex> fixed(std::string_view owner, std::string_view role,
                                            std::string_view source);

 private:
  friend class Matcher;
  Regex(pcre2_real_code_8* code, std::uint32_t step_limit, bool metered)
      : code_(code), step_limit_(step_limit), metered_(metered) {}
  pcre2_real_code_8* code_;
  std::uint32_t step_limit_;
  bool metered_;
};

// Scratch state for searches with one expression; one per thread at a time.
class Matcher {
 public:
  // `scan` is the state of the scan this matcher serves; a metered
  // expression needs one, and several matchers of one scan may share it.
  explicit Matcher(const Regex& regex, ScanState* scan = nullptr);
  ~Matcher();
  Matcher(const Matcher&) = delete;
  Matcher& operator=(const Matcher&) = delete;

  // Leftmost match starting at or after byte `from` of `subject` (the search
  // sees the whole subject, so look-behind can look before `from`). With
  // `anchored` only a match starting exactly at `from` counts. Returns
  // whether a match was found, or a message when the search hit its step
  // limit, its stack limit or the scan's work limit. A `start_limit` (for
  // windowed expressions only) refuses matches starting after that byte;
  // what the match reads is unchanged.
  Result<bool> search(std::string_view subject, std::size_t from, bool anchored = false,
                      std::size_t start_limit = NO_START_LIMIT);
  static constexpr std::size_t NO_START_LIMIT = static_cast<std::size_t>(-1);

  // Byte span of group `group` of the last match; group 0 is the whole match.
  ByteSpan span(int group = 0) const;
  bool took_part(int group) const;

 private:
  const Regex& regex_;
  ScanState* scan_;
  pcre2_real_match_data_8* data_;
};

// `text` as an expression that matches itself: a backslash before each
// metacharacter, every other character as it is ("John Q. Public" gives
// "John Q\. Public").
std::string escape_literal(std::string_view text);

// `text` with every non-overlapping match from byte `from` on replaced by
// what `write(out, text, matcher)` appends. A match ending past `limit`, an
// empty match or a search that fails at run time ends the rewriting.
template <class Write>
std::string replace_matches(std::string text, const Regex& expression, Write write,
                            std::size_t from = 0, std::size_t limit = std::string::npos) {
  Matcher matcher(expression);
  std::string out;
  std::size_t copied = 0;
  for (;;) {
    const auto found = matcher.search(text, from);
    if (!found || !*found) break;
    const ByteSpan match = matcher.span();
    if (match.end > limit || match.end == match.start) break;
    out.append(text, copied, match.start - copied);
    write(out, std::string_view(text), matcher);
    copied = from = match.end;
  }
  if (copied == 0) return text;
  out.append(text, copied);
  return out;
}

}  // namespace vexil::core
