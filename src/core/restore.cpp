/*
 * Puts the originals back into text that carries fakes. merge_key turns the key's (fake, original)
 * entries and optional alias lists into one lookup table, and checks that no token is empty. Three
 * entry points then use that table: restore_full also strips display markers and reports alias
 * collisions, restore_with_alternation matches through a TokenAlternation, and RestoreSession
 * builds its matcher once for many texts. After substitution, substitute writes each original in
 * place of its token and records where first-person pronouns were written. repair_around_pronouns
 * then mends the verb agreement in a short window after each of those spans.
 */
#include "restore.hpp"

#include <algorithm>
#include <array>
#include <memory>

#include "display_marker.hpp"
#include "grammar.hpp"
#include "regex.hpp"
#include "text.hpp"
#include "token_alternation.hpp"

namespace vexil::core {

namespace {

// ---- grammar repair around restored pronouns ------------------------------

struct VerbRepair {
  // The pronoun as it stands in the text, the verb form that follows it, and the form written
  // instead.
  std::string_view pronoun;
  std::string_view wrong;
  std::string_view right;
};

// Applied in this order, each to the text the previous one produced.
constexpr VerbRepair VERB_REPAIRS[] = {
    {"I", "is", "am"},   {"I", "has", "have"},  {"I", "does", "do"},  {"I", "doesn't", "don't"},
    {"we", "is", "are"}, {"we", "has", "have"}, {"we", "does", "do"}, {"we", "doesn't", "don't"},
};

// Characters after a restored pronoun in which its verb is looked for.
constexpr std::uint64_t REPAIR_REACH = 12;

// Compiled on first use, one expression per repair in VERB_REPAIRS order; repair 1 searches "\bI
// is\b".
const std::array<std::shared_ptr<const Regex>, std::size(VERB_REPAIRS)>& repair_expressions() {
  static const auto compiled = [] {
    std::array<std::shared_ptr<const Regex>, std::size(VERB_REPAIRS)> out;
    for (std::size_t i = 0; i < std::size(VERB_REPAIRS); ++i) {
      const VerbRepair& r = VERB_REPAIRS[i];
      const std::string source =
          R"(\b)" + std::string(r.pronoun) + " " + std::string(r.wrong) + R"(\b)";
      out[i] = Regex::fixed("restore", "verb repair " + std::to_string(i + 1), source);
    }
    return out;
  }();
  return compiled;
}

// An exact, case-sensitive comparison against each entry of self_ref_pronouns().
bool is_self_ref_pronoun(std::string_view word) {
  return std::ranges::find(self_ref_pronouns(), word) != self_ref_pronouns().end();
}

// The window [start, end) of `text` repaired. The rules see one character
// on either side of it, so a word boundary at the window's ends is judged
// as in the whole text ("I island" cut after "is" stays "I island").
std::string repair_window(std::string_view text, ByteSpan window) {
  // One character before and one after the window are taken as context; floor_boundary keeps the
  // start on a character boundary, and lead and tail are their byte widths.
  const std::size_t from = window.start == 0 ? 0 : floor_boundary(text, window.start - 1);
  const std::size_t to = advance_chars(text, window.end, 1);
  const std::size_t lead = window.start - from;
  const std::size_t tail = to - window.end;
  std::string context(text.substr(from, to - from));
  const auto& expressions = repair_expressions();
  for (std::size_t i = 0; i < std::size(VERB_REPAIRS); ++i) {
    const VerbRepair& repair = VERB_REPAIRS[i];
    // The context character on either side only decides word boundaries.
    const std::size_t limit = context.size() - tail;
    context = replace_matches(
        std::move(context), *expressions[i],
        [&](std::string& written, std::string_view, const Matcher&) {
          written.append(repair.pronoun);
          written += ' ';
          written.append(repair.right);
        },
        lead, limit);
  }
  // Drops the context characters again so only the window's bytes are returned.
  return context.substr(lead, context.size() - lead - tail);
}

// Mends "I is", "we has" and the like in the windows that start at each
// restored pronoun and reach REPAIR_REACH characters past it.
std::string repair_around_pronouns(std::string text, std::span<const ByteSpan> pronouns) {
  if (pronouns.empty()) return text;
  std::vector<ByteSpan> windows;
  for (const ByteSpan& pronoun : pronouns) {
    // Each window runs from the pronoun start to REPAIR_REACH characters past its end, or to the
    // text end if that comes first.
    const std::size_t end = advance_chars(text, pronoun.end, REPAIR_REACH);
    // Pronoun spans arrive in ascending order, so a window that starts inside or right at the end
    // of the previous one is merged into it. No bytes are repaired twice, and copied only moves
    // forward.
    if (!windows.empty() && pronoun.start <= windows.back().end) {
      windows.back().end = std::max(windows.back().end, end);
    } else {
      windows.push_back({pronoun.start, end});
    }
  }
  std::string out;
  std::size_t copied = 0;
  for (const ByteSpan& window : windows) {
    out.append(text, copied, window.start - copied);
    out += repair_window(text, window);
    copied = window.end;
  }
  out.append(text, copied);
  return out;
}

// ---- substitution -----------------------------------------------------------

// The tokens to match and, by token index, the original each one restores
// (null for a token that is matched but kept). Both point into the table.
struct Tokens {
  // Parallel vectors indexed by token number.
  std::vector<std::string_view> texts;
  std::vector<const std::string*> originals;
};

Tokens tokens_of(const StringMap<std::string>& lookup, std::span<const std::string> extra_tokens) {
  Tokens tokens;
  tokens.texts.reserve(lookup.size() + extra_tokens.size());
  tokens.originals.reserve(lookup.size() + extra_tokens.size());
  for (const auto& [fake, original] : lookup) {
    tokens.texts.push_back(fake);
    tokens.originals.push_back(&original);
  }
  for (const std::string& extra : extra_tokens) {
    // Empty extras and extras that are already key tokens are skipped, so every token has exactly
    // one entry.
    if (extra.empty() || lookup.contains(extra)) continue;
    tokens.texts.push_back(extra);
    tokens.originals.push_back(nullptr);
  }
  return tokens;
}

// Writes each match's original in place of the match, then repairs the verbs
// around the first-person pronouns it wrote.
std::string substitute(std::string_view text, std::span<const TokenMatch> matches,
                       std::span<const std::string* const> originals) {
  std::string out;
  out.reserve(text.size());
  std::vector<ByteSpan> pronouns;
  std::size_t copied = 0;
  for (const TokenMatch& match : matches) {
    out.append(text, copied, match.start - copied);
    // A null original copies the match unchanged.
    const std::string* original = originals[match.token];
    if (original) {
      if (is_self_ref_pronoun(*original))
        pronouns.push_back({out.size(), out.size() + original->size()});
      out += *original;
    } else {
      out.append(text, match.start, match.end - match.start);
    }
    copied = match.end;
  }
  out.append(text, copied);
  return repair_around_pronouns(std::move(out), pronouns);
}

Result<void> check_tokens(std::span<const KeyEntry> key) {
  for (const auto& [fake, original] : key) {
    // Any empty fake fails the whole call before a table is built.
    if (fake.empty()) return fail(std::string(EMPTY_TOKEN_MESSAGE));
  }
  return {};
}

Result<void> check_tokens(const StringMap<std::string>& lookup) {
  // Checked again after merging, because an alias list can contain an empty string.
  if (lookup.contains(std::string_view())) return fail(std::string(EMPTY_TOKEN_MESSAGE));
  return {};
}

std::vector<std::string> fakes_of(std::span<const KeyEntry> key) {
  std::vector<std::string> fakes;
  fakes.reserve(key.size());
  for (const auto& [fake, original] : key) fakes.push_back(fake);
  return fakes;
}

}  // namespace

Result<TokenTable> merge_key(std::span<const KeyEntry> key,
                             std::optional<std::span<const AliasEntry>> aliases) {
  if (auto checked = check_tokens(key); !checked) return std::unexpected(checked.error());
  TokenTable table;
  table.lookup.reserve(key.size());
  // For a repeated fake, the last key entry wins.
  for (const auto& [fake, original] : key) table.lookup.insert_or_assign(fake, original);
  if (aliases) {
    std::vector<const AliasEntry*> by_fake;
    for (const AliasEntry& entry : *aliases) by_fake.push_back(&entry);
    // Sorting by fake makes the outcome independent of the order the alias entries were given in.
    std::ranges::sort(by_fake, {},
                      [](const AliasEntry* entry) { return std::string_view(entry->first); });
    for (const AliasEntry* entry : by_fake) {
      // The fakes of the key are the tokens that no alias added.
      const auto fake = table.lookup.find(entry->first);
      // An entry is skipped when its fake is not a key token or is itself an alias added earlier.
      if (fake == table.lookup.end() || table.alias_to_fake.contains(entry->first)) continue;
      // Copied, because the loop below inserts into the map that holds it.
      const std::string original = fake->second;
      for (const std::string& alias : entry->second) {
        // An alias never replaces an existing token. It is reported as a collision only when it
        // would restore a different original.
        const auto [claimed, added] = table.lookup.try_emplace(alias, original);
        if (added) {
          table.alias_to_fake.insert_or_assign(alias, entry->first);
        } else if (claimed->second != original) {
          table.alias_collisions.push_back(alias);
        }
      }
    }
  }
  if (auto checked = check_tokens(table.lookup); !checked) return std::unexpected(checked.error());
  return table;
}

Result<std::string> restore_with_table(std::string_view text, const StringMap<std::string>& lookup,
                                       std::span<const std::string> display_fakes,
                                       std::optional<std::string_view> display_marker,
                                       std::span<const std::string> extra_tokens) {
  // Markers are stripped before the lookup is checked, so an empty lookup still returns the
  // stripped text.
  std::string stripped = display_marker
                             ? strip_markers_after_fakes(text, display_fakes, display_marker)
                             : std::string(text);
  if (lookup.empty()) return stripped;
  if (auto checked = check_tokens(lookup); !checked) return std::unexpected(checked.error());
  if (stripped.empty()) return stripped;
  const Tokens tokens = tokens_of(lookup, extra_tokens);
  const auto matches = TokenMatcher(tokens.texts, /*digit_guard=*/true).find_all(stripped);
  return substitute(stripped, matches, tokens.originals);
}

Result<RestoreResult> restore_full(std::string_view text, std::span<const KeyEntry> key,
                                   std::optional<std::span<const AliasEntry>> aliases,
                                   std::optional<std::string_view> display_marker) {
  if (auto checked = check_input_size(text); !checked) return std::unexpected(checked.error());
  auto table = merge_key(key, aliases);
  if (!table) return std::unexpected(table.error());
  // Only the key's own fakes carry markers; aliases do not.
  const std::vector<std::string> display_fakes =
      display_marker ? fakes_of(key) : std::vector<std::string>();
  auto restored = restore_with_table(text, table->lookup, display_fakes, display_marker, {});
  if (!restored) return std::unexpected(restored.error());
  RestoreResult result;
  result.restored = std::move(*restored);
  result.alias_collisions = std::move(table->alias_collisions);
  return result;
}

Result<std::string> restore_with_alternation(std::string_view text, std::span<const KeyEntry> key,
                                             std::optional<std::span<const AliasEntry>> aliases) {
  if (auto checked = check_input_size(text); !checked) return std::unexpected(checked.error());
  auto table = merge_key(key, aliases);
  if (!table) return std::unexpected(table.error());
  // With no tokens or no text there is nothing to match, so the input comes back as it is.
  if (table->lookup.empty() || text.empty()) return std::string(text);
  const Tokens tokens = tokens_of(table->lookup, {});
  auto alternation = TokenAlternation::build(tokens.texts, TokenGuard::Digits);
  if (!alternation) return std::unexpected(alternation.error());
  return substitute(text, alternation->find_all(text), tokens.originals);
}

// The matcher is built once here and reused by every restore call. An empty table builds none, and
// restore then returns its input unchanged.
Result<RestoreSession> RestoreSession::build(std::span<const KeyEntry> key,
                                             std::optional<std::span<const AliasEntry>> aliases) {
  auto table = merge_key(key, aliases);
  if (!table) return std::unexpected(table.error());
  RestoreSession session;
  session.table_ = std::move(*table);
  if (!session.table_.lookup.empty()) {
    Tokens tokens = tokens_of(session.table_.lookup, {});
    session.matcher_.emplace(tokens.texts, /*digit_guard=*/true);
    session.originals_ = std::move(tokens.originals);
  }
  return session;
}

Result<std::string> RestoreSession::restore(std::string_view text) const {
  if (auto checked = check_input_size(text); !checked) return std::unexpected(checked.error());
  if (!matcher_) return std::string(text);
  return substitute(text, matcher_->find_all(text), originals_);
}

void RestoreSession::wipe() {
  // originals_ points into table_ and matcher_ was built from its token texts, so all three are
  // dropped together.
  table_ = TokenTable();
  originals_.clear();
  matcher_.reset();
}

}  // namespace vexil::core
