// English person names. A candidate is a pooled surname with the capitalised
// word before it (or a pooled given name and a middle word before it); the
// word in the given-name slot decides its score, helped by personal data
// nearby.
#include "person_en.hpp"

#include <utf8proc.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <unordered_set>
#include <utility>

#include "person_data.hpp"
#include "proximity.hpp"
#include "regex.hpp"
#include "text.hpp"

namespace vexil::core {

namespace {

// A capitalised word that ends in a lower-case letter (with apostrophes
// before capitals and hyphens inside), or an initial with its full stop.
const Regex& token_pattern() {
  static const auto re = Regex::fixed(
      "person_en", "_TOKEN_PAT",
      R"((?<!\p{L})\p{Lu}(?:[\p{Ll}\p{Lu}]|['\u{2019}]\p{Lu}|-\p{L})*\p{Ll}|(?<!\p{L})\p{Lu}\.)");
  return *re;
}

constexpr ProximityTier PROXIMITY_TIERS[] = {{50, 0.5}, {150, 0.3}};
constexpr double POOLED_GIVEN_NAME = 1.0;
constexpr double TITLE_WEIGHT = 0.6;
constexpr double NAME_LIKE_WEIGHT = 0.5;
constexpr double EVIDENCE_BONUS = 0.3;

// What may stand between the words of one name: "Dr. Smith", "John F. Kennedy".
bool only_name_separators(std::string_view between) {
  return between.find_first_not_of(" \t.") == std::string_view::npos;
}

std::string_view without_trailing_full_stops(std::string_view word) {
  while (!word.empty() && word.back() == '.') word.remove_suffix(1);
  return word;
}

std::string ascii_lower(std::string_view word) {
  std::string lower(word);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

bool is_alphabetic(char32_t c) {
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(c))) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
      return true;
    default:
      return false;
  }
}

bool is_name_character(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '\'' ||
         c == U'\u2019' || (c >= 0xAA && is_alphabetic(c));
}

// Two characters or more, all letters or name punctuation.
bool has_name_shape(std::string_view word) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < word.size(); ++count) {
    if (!is_name_character(decode_utf8(word, pos))) return false;
  }
  return count >= 2;
}

struct GivenSlotScore {
  double value;
  bool pooled;  // a given name from the pool, which needs no further evidence
};

// Score of a candidate span whose given-name slot holds `given`.
GivenSlotScore given_slot_score(std::string_view given, CharSpan span,
                                const ProximityIndex& proximity) {
  const EnPersonData& data = en_person_data();
  given = without_trailing_full_stops(given);
  if (data.given_names.contains(given)) return {POOLED_GIVEN_NAME, true};
  const std::string lower = ascii_lower(given);
  double sum = 0;
  if (data.titles.contains(lower)) {
    sum = TITLE_WEIGHT;
  } else if (has_name_shape(given) && !data.common_words.contains(lower)) {
    sum = NAME_LIKE_WEIGHT;
  }
  sum += proximity.signal(span.first, span.second, PROXIMITY_TIERS);
  if (sum == 0) return {0.0, false};
  return {tenths_score(sum + EVIDENCE_BONUS), false};
}

Entity person(std::string_view name, CharSpan span, double confidence) {
  return Entity{std::string(name), "person", span.first, span.second, confidence, 0};
}

struct CharSpanHash {
  std::size_t operator()(CharSpan span) const {
    return std::hash<std::uint64_t>{}(span.first * 0x9E3779B97F4A7C15ULL ^ span.second);
  }
};

// Known names found so far, each span once. Surname candidates need no such
// record: each ends at its own surname, so only a known name can share a span
// with one.
struct KnownNames {
  std::vector<Entity> entities;
  std::unordered_set<CharSpan, CharSpanHash> spans;
};

// ---- known names --------------------------------------------------------

// Every ASCII character but letters and digits as a two-digit hexadecimal
// escape (the only \x form the engine's dialect takes), so that no character
// of a name can act as syntax; other characters are literal in a UTF pattern.
void append_escaped(std::string& out, std::string_view name) {
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
        (c >= '0' && c <= '9')) {
      out += c;
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02x", byte);
      out += escape;
    }
  }
}

// The class of a name's next character, letter case aside: the lower-case
// form of an ASCII letter (the Kelvin sign joining "k" and the long s "s", the
// only other characters the engine matches with ASCII letters in any case),
// any other ASCII character itself, END when the name is complete, and MIXED
// for the rest. No character of one class matches a character of another.
struct NextCharacter {
  int key;
  std::size_t bytes;
};
constexpr int END = -1;
constexpr int MIXED = 0;

NextCharacter next_character(std::string_view rest) {
  if (rest.empty()) return {END, 0};
  if (rest.starts_with("\u212A")) return {'k', 3};
  if (rest.starts_with("\u017F")) return {'s', 2};
  const char c = rest.front();
  if (static_cast<unsigned char>(c) >= 0x80) return {MIXED, 0};
  return {c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c, 1};
}

void append_plain_alternation(std::string& out, std::span<const std::string_view> names) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += '|';
    append_escaped(out, names[i]);
  }
}

// Branch levels written before names are listed plainly, well within the
// engine's limit on nested groups.
constexpr int MAX_BRANCH_DEPTH = 100;

// Appends an alternation of `names` (in order; all share what is written
// before them) factored like a trie: names whose next characters are of one
// class share one branch, written as that character (which matches the whole
// class in any case) and the alternation of their rests. At one position
// only one branch can match past its first character, and each keeps its
// names' order, so the first name that matches is the one the plain
// alternation "n1|n2|..." finds; but a position is tried against a few
// characters instead of every name.
void append_alternation(std::string& out, std::vector<std::string_view> names, int depth = 0) {
  auto append_character = [&out](int key) {
    const char c = static_cast<char>(key);
    append_escaped(out, {&c, 1});
  };
  auto drop_next_character = [](std::vector<std::string_view>& rests) {
    for (std::string_view& rest : rests) rest.remove_prefix(next_character(rest).bytes);
  };
  if (names.size() == 1) {
    append_escaped(out, names.front());
    return;
  }
  // A prefix shared by all needs no group.
  for (int key;
       (key = next_character(names.front()).key) > MIXED &&
       std::ranges::all_of(names, [key](auto n) { return next_character(n).key == key; });) {
    append_character(key);
    drop_next_character(names);
  }
  out += "(?:";
  if (depth == MAX_BRANCH_DEPTH) {
    append_plain_alternation(out, names);
    out += ')';
    return;
  }
  std::vector<std::pair<int, std::vector<std::string_view>>> branches;
  for (const std::string_view name : names) {
    const int key = next_character(name).key;
    auto branch = std::ranges::find(branches, key, &decltype(branches)::value_type::first);
    if (branch == branches.end()) {
      branch = branches.emplace(branches.end(), key, std::vector<std::string_view>{});
    }
    branch->second.push_back(name);
  }
  for (auto& [key, members] : branches) {
    if (&members != &branches.front().second) out += '|';
    if (key == MIXED) {
      append_plain_alternation(out, members);
    } else if (key != END) {  // a complete name is the empty alternative
      append_character(key);
      drop_next_character(members);
      append_alternation(out, std::move(members), depth + 1);
    }
  }
  out += ')';
}

// Whole-word, any letter case; at one position the first alternative wins.
std::shared_ptr<const Regex> known_name_regex(std::vector<std::string_view> names) {
  std::string source = "(?i)(?<![A-Za-z0-9_])";
  append_alternation(source, std::move(names));
  source += "(?![A-Za-z0-9_])";
  // Literals only: no backtracking to meter.
  auto compiled = Regex::compile(source, PATTERN_STEP_LIMIT, /*metered=*/false);
  return compiled ? *compiled : nullptr;
}

void add_matches(std::string_view text, const Regex& regex, KnownNames& known) {
  Matcher matcher(regex);
  CharCursor cursor(text);
  std::size_t from = 0;
  while (true) {
    const auto found = matcher.search(text, from);
    if (!found || !*found) return;
    // A name is never empty, so neither is a match.
    const ByteSpan match = matcher.span(0);
    const CharSpan span{cursor.to_char(match.start), cursor.to_char(match.end)};
    if (known.spans.insert(span).second) {
      known.entities.push_back(
          person(text.substr(match.start, match.end - match.start), span, POOLED_GIVEN_NAME));
    }
    from = match.end;
  }
}

// Longer names first, so that at one position the longest one wins; one
// combined expression, or one per name when the engine refuses it.
KnownNames find_known_names(std::string_view text, std::span<const std::string> known_names) {
  KnownNames found;
  struct Name {
    std::size_t length;  // in characters
    std::string_view text;
  };
  std::vector<Name> trimmed;
  for (const std::string& name : known_names) {
    const std::string_view text = trim_if(name, is_python_space);
    if (!text.empty()) trimmed.push_back({char_count(text), text});
  }
  if (trimmed.empty()) return found;
  std::ranges::stable_sort(trimmed, std::greater{}, &Name::length);
  std::vector<std::string_view> names;
  for (const Name& name : trimmed) names.push_back(name.text);

  if (const auto combined = known_name_regex(names)) {
    add_matches(text, *combined, found);
    return found;
  }
  for (const std::string_view name : names) {
    if (const auto single = known_name_regex({name})) add_matches(text, *single, found);
  }
  return found;
}

// ---- surname candidates -------------------------------------------------

struct Token {
  ByteSpan bytes;
  CharSpan chars;
};

// The tokens of a text one by one, left to right and not overlapping; a
// search that fails at run time ends them.
class Tokens {
 public:
  explicit Tokens(std::string_view text) : text_(text), matcher_(token_pattern()), cursor_(text) {}

  std::optional<Token> next() {
    const auto found = matcher_.search(text_, from_);
    if (!found || !*found) return std::nullopt;
    const ByteSpan match = matcher_.span(0);  // at least two characters
    from_ = match.end;
    return Token{match, {cursor_.to_char(match.start), cursor_.to_char(match.end)}};
  }

 private:
  std::string_view text_;
  Matcher matcher_;
  CharCursor cursor_;
  std::size_t from_ = 0;
};

std::string_view bytes_of(std::string_view text, ByteSpan span) {
  return text.substr(span.start, span.end - span.start);
}

std::string_view between(std::string_view text, const Token& left, const Token& right) {
  return text.substr(left.bytes.end, right.bytes.start - left.bytes.end);
}

// What every candidate of one call is judged by.
struct Context {
  ProximityIndex proximity;
  const std::unordered_set<CharSpan, CharSpanHash>& known_spans;
  double threshold;
};

// The candidate ending with the surname `last`, if it is one, is not a known
// name and scores enough; `before` and `middle` are the two tokens before it.
void add_candidate(std::string_view text, const std::optional<Token>& before, const Token& middle,
                   const Token& last, const Context& context, std::vector<Entity>& out) {
  const EnPersonData& data = en_person_data();
  if (!data.surnames.contains(bytes_of(text, last.bytes))) return;
  if (!only_name_separators(between(text, middle, last))) return;
  // Given name, middle word, surname: the given name takes the slot.
  const bool given_name_first =
      before && only_name_separators(between(text, *before, middle)) &&
      data.given_names.contains(without_trailing_full_stops(bytes_of(text, before->bytes)));
  const Token& given = given_name_first ? *before : middle;
  const CharSpan span{given.chars.first, last.chars.second};
  if (context.known_spans.contains(span)) return;
  const GivenSlotScore score =
      given_slot_score(bytes_of(text, given.bytes), span, context.proximity);
  if (!score.pooled && !(score.value >= context.threshold)) return;
  out.push_back(person(text.substr(given.bytes.start, last.bytes.end - given.bytes.start), span,
                       score.value));
}

// The tokens pass through a window of three, as they are found.
void add_surname_candidates(std::string_view text, const Context& context,
                            std::vector<Entity>& out) {
  Tokens tokens(text);
  std::optional<Token> before;
  std::optional<Token> middle;
  while (const std::optional<Token> last = tokens.next()) {
    if (middle) add_candidate(text, before, *middle, *last, context, out);
    before = std::exchange(middle, last);
  }
}

}  // namespace

std::vector<Entity> detect_person_names_en(std::string_view text,
                                           std::span<const Entity> pii_entities,
                                           std::span<const std::string> known_names,
                                           double threshold) {
  KnownNames known = find_known_names(text, known_names);
  std::vector<Entity> found = std::move(known.entities);
  add_surname_candidates(text, {ProximityIndex(pii_entities), known.spans, threshold}, found);
  return found;
}

std::vector<bool> score_person_candidates_en(std::string_view text,
                                             std::span<const CharSpan> candidates,
                                             std::span<const Entity> pii_entities,
                                             double threshold) {
  const ProximityIndex proximity(pii_entities);
  const std::uint64_t length = char_count(text);
  ByteIndex byte_index(text);
  Matcher matcher(token_pattern());
  std::vector<bool> keep;
  keep.reserve(candidates.size());
  for (const CharSpan& span : candidates) {
    double score = 0;
    if (span.first < span.second && span.second <= length) {
      const std::size_t from = byte_index.to_byte(span.first);
      const std::string_view inside = text.substr(from, byte_index.to_byte(span.second) - from);
      // The span alone is searched: a word cut at its start still counts.
      const auto found = matcher.search(inside, 0);
      if (found && *found) {
        score = given_slot_score(bytes_of(inside, matcher.span(0)), span, proximity).value;
      }
    }
    keep.push_back(threshold <= score);
  }
  return keep;
}

}  // namespace vexil::core
