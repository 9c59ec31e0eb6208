#include "restore_guarded.hpp"

#include <algorithm>
#include <vector>

#include "text.hpp"
#include "whole_tokens.hpp"

namespace vexil::core {

namespace {

// ---- provenance -------------------------------------------------------------

// What may wrap or follow an echoed nonce: ASCII punctuation and the
// typographic quotes.
bool is_anchor_wrapper(char32_t c) {
  constexpr std::u32string_view WRAPPERS = U"!\"'()*,.:;<>?[]_`{}~\u2018\u2019\u201C\u201D";
  static_assert(WRAPPERS.size() == 24);
  return WRAPPERS.find(c) != std::u32string_view::npos;
}

// A line as the whole-line rule sees it: white space, wrappers, then white
// space again trimmed from both ends.
std::string_view bare_line(std::string_view line) {
  return trim_if(trim_if(trim_if(line, is_python_space), is_anchor_wrapper), is_python_space);
}

// The lines of `text`, split at every "\n".
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::size_t begin = 0;;) {
    const std::size_t end = text.find('\n', begin);
    lines.push_back(text.substr(begin, end - begin));
    if (end == std::string_view::npos) return lines;
    begin = end + 1;
  }
}

// The text ends with the nonce (behind white space and wrappers), or has it
// on a line of its own.
bool echoes_nonce(std::string_view text, std::string_view nonce) {
  if (char_count(nonce) < MIN_NONCE_CHARS) return false;
  const std::string_view tail =
      trim_if(trim_if(text, is_python_space, TrimSide::Back), is_anchor_wrapper, TrimSide::Back);
  if (tail.ends_with(nonce)) return true;
  return std::ranges::any_of(lines_of(text),
                             [&](std::string_view line) { return bare_line(line) == nonce; });
}

// The text without the lines that hold only the nonce, without any other
// occurrence of it, and without trailing white space.
std::string without_anchor(std::string_view text, std::string_view nonce) {
  std::string kept;
  bool first = true;
  for (const std::string_view line : lines_of(text)) {
    if (bare_line(line) == nonce) continue;
    if (!first) kept += '\n';
    kept += line;
    first = false;
  }
  const std::string erased = erase_all(kept, nonce);
  return std::string(trim_if(erased, is_python_space, TrimSide::Back));
}

// ---- scope ------------------------------------------------------------------

struct ScopedTable {
  StringMap<std::string> lookup;            // the tokens that may be restored
  std::vector<std::string> in_scope_fakes;  // fakes of the key named by the scope
  std::vector<std::string> out_of_scope;    // every other token, sorted
};

// An alias is in scope when the fake that claimed it is; any other token
// when it is named itself.
ScopedTable scoped(const TokenTable& table, std::span<const KeyEntry> key, const StringSet& scope) {
  ScopedTable out;
  for (const auto& [token, original] : table.lookup) {
    const auto alias = table.alias_to_fake.find(token);
    const std::string& owner = alias != table.alias_to_fake.end() ? alias->second : token;
    if (scope.contains(owner)) {
      out.lookup.emplace(token, original);
    } else {
      out.out_of_scope.push_back(token);
    }
  }
  std::ranges::sort(out.out_of_scope);
  for (const auto& [fake, original] : key) {
    if (scope.contains(fake)) out.in_scope_fakes.push_back(fake);
  }
  return out;
}

// The distinct tokens that stand whole in `text`, sorted.
std::vector<std::string> whole_tokens_in(std::string_view text,
                                         std::span<const std::string> tokens) {
  if (tokens.empty()) return {};
  const std::vector<std::string_view> views(tokens.begin(), tokens.end());
  std::vector<std::string> found;
  for (const TokenMatch& match : find_whole_tokens(text, views))
    found.push_back(tokens[match.token]);
  std::ranges::sort(found);
  found.erase(std::ranges::unique(found).begin(), found.end());
  return found;
}

GuardEvent listing(GuardEventKind kind, std::vector<std::string> tokens) {
  std::ranges::sort(tokens);
  tokens.erase(std::ranges::unique(tokens).begin(), tokens.end());
  return {kind, tokens.size(), std::move(tokens)};
}

}  // namespace

Result<RestoreResult> restore_full_guarded(std::string_view text, std::span<const KeyEntry> key,
                                           std::optional<std::span<const AliasEntry>> aliases,
                                           std::optional<std::string_view> display_marker,
                                           const std::optional<Anchor>& anchor) {
  if (!anchor) return restore_full(text, key, aliases, display_marker);
  if (auto checked = check_input_size(text); !checked) return std::unexpected(checked.error());
  RestoreResult result;
  if (!echoes_nonce(text, anchor->nonce)) {
    // Fails closed: the text goes back still pseudonymised, key untouched.
    result.restored = text;
    result.events.push_back({GuardEventKind::ProvenanceFailed, key.size(), std::nullopt});
    result.outcome = Outcome::Blocked;
    return result;
  }
  const std::string working = without_anchor(text, anchor->nonce);
  auto table = merge_key(key, aliases);
  if (!table) return std::unexpected(table.error());
  const ScopedTable scope = scoped(*table, key, anchor->scope);
  if (!key.empty() && !anchor->scope.empty() && scope.in_scope_fakes.empty()) {
    result.events.push_back({GuardEventKind::EmptyKeyWithScope, key.size(), std::nullopt});
  }
  std::vector<std::string> left = whole_tokens_in(working, scope.out_of_scope);
  result.outcome = left.empty() ? Outcome::Complete : Outcome::Partial;
  if (!left.empty()) {
    result.events.push_back(listing(GuardEventKind::OutOfScopePseudonym, std::move(left)));
  }
  // Out-of-scope tokens take part in matching, so that no in-scope token
  // inside one of them is restored.
  auto restored = restore_with_table(working, scope.lookup, scope.in_scope_fakes, display_marker,
                                     scope.out_of_scope);
  if (!restored) return std::unexpected(restored.error());
  result.restored = std::move(*restored);
  if (!table->alias_collisions.empty()) {
    result.events.push_back(listing(GuardEventKind::AliasCollision, table->alias_collisions));
  }
  result.alias_collisions = std::move(table->alias_collisions);
  return result;
}

}  // namespace vexil::core
