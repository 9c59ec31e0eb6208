// Restoration: puts the originals back into a text that carries the fakes of
// a redaction key (or their alias spellings), then mends the verbs around
// restored first-person pronouns ("I is" -> "I am"). A RestoreSession merges
// the key once and serves any number of texts.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "error.hpp"
#include "string_set.hpp"
#include "token_matcher.hpp"

namespace vexil::core {

using KeyEntry = std::pair<std::string, std::string>;                 // fake, original
using AliasEntry = std::pair<std::string, std::vector<std::string>>;  // fake, its aliases

inline constexpr std::string_view EMPTY_TOKEN_MESSAGE =
    "restore key contains an empty-string entry — corrupted or hand-built key";

// A key merged with its aliases: every fake and every accepted alias, each
// mapped to its original.
struct TokenTable {
  StringMap<std::string> lookup;
  StringMap<std::string> alias_to_fake;
  std::vector<std::string> alias_collisions;  // one per losing alias claim, in order found
};

// Aliases are taken by fake in byte order, so the table never depends on
// the order of the entries; the first claim of an alias wins. Fails when a
// fake or an alias is empty.
Result<TokenTable> merge_key(std::span<const KeyEntry> key,
                             std::optional<std::span<const AliasEntry>> aliases);

// The substitution over a lookup table, with the display marker stripped
// after `display_fakes` first (none when `display_marker` is nullopt).
// `extra_tokens` take part in matching but stay as they are.
Result<std::string> restore_with_table(std::string_view text, const StringMap<std::string>& lookup,
                                       std::span<const std::string> display_fakes,
                                       std::optional<std::string_view> display_marker,
                                       std::span<const std::string> extra_tokens);

// What a guarded restore reports, in this order of kinds.
enum class GuardEventKind {
  GuardNoAnchor,        // reserved for the package's own policy; never emitted here
  ProvenanceFailed,     // count: key entries
  EmptyKeyWithScope,    // count: key entries
  OutOfScopePseudonym,  // count and detail: the distinct tokens found
  AliasCollision,       // count and detail: the distinct losing aliases
};

struct GuardEvent {
  GuardEventKind kind;
  std::uint64_t count;
  std::optional<std::vector<std::string>> detail;  // sorted, distinct
};

enum class Outcome {
  Blocked,   // provenance failed: nothing restored
  Partial,   // out-of-scope tokens were left in the text
  Complete,  // everything restorable was restored, or the run was unguarded
};

struct RestoreResult {
  std::string restored;
  std::vector<std::string> alias_collisions;  // one per losing alias claim
  std::vector<GuardEvent> events;             // none for an unguarded run
  Outcome outcome = Outcome::Complete;
};

// One restore of `text` with a key and its aliases.
Result<RestoreResult> restore_full(std::string_view text, std::span<const KeyEntry> key,
                                   std::optional<std::span<const AliasEntry>> aliases,
                                   std::optional<std::string_view> display_marker);

// restore_full without a marker, matched with the chunked PCRE2 alternation
// instead of the automaton: the reference the automaton is tested against.
Result<std::string> restore_with_alternation(std::string_view text, std::span<const KeyEntry> key,
                                             std::optional<std::span<const AliasEntry>> aliases);

class RestoreSession {
 public:
  static Result<RestoreSession> build(std::span<const KeyEntry> key,
                                      std::optional<std::span<const AliasEntry>> aliases);

  // The restored text (no marker stripping); refuses a text over
  // MAX_INPUT_SIZE.
  Result<std::string> restore(std::string_view text) const;

  // Drops the table, the matcher and the collisions: restore() then returns
  // its input.
  void wipe();

  const std::vector<std::string>& alias_collisions() const { return table_.alias_collisions; }

 private:
  TokenTable table_;
  std::vector<const std::string*> originals_;  // by token index of the matcher, into table_
  std::optional<TokenMatcher> matcher_;
};

}  // namespace vexil::core
