#include "restore_safety.hpp"

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <memory>
#include <optional>

#include "literal_occurrences.hpp"
#include "regex.hpp"
#include "reserved_range.hpp"
#include "text.hpp"

namespace vexil::core {

namespace {

// Characters on either side of a pseudonym in which a danger counts.
constexpr std::size_t DANGER_WINDOW = 100;

// DANGER_PATTERN is an e-mail address shape, a link start ("https?://"), or
// one of these verbs; the index below reads the same verbs and link starts.
constexpr std::string_view EMAIL_SHAPE = R"([a-zA-Z0-9_.+-]+@[a-zA-Z0-9-]+\.[a-zA-Z]{2,})";
constexpr std::string_view LINK_STARTS[] = {"http://", "https://"};
// The English verbs, then send, forward, share, leak, pass to, send to.
constexpr std::string_view DANGER_VERBS[] = {
    "send", "share", "forward", "发送", "转发", "分享", "泄露", "传给", "发给",
};

const Regex& danger_pattern() {
  static const std::shared_ptr<const Regex> compiled = [] {
    std::string source = std::string(EMAIL_SHAPE) + "|https?://|(?:";
    for (std::size_t i = 0; i < std::size(DANGER_VERBS); ++i) {
      if (i > 0) source += '|';
      source += DANGER_VERBS[i];
    }
    source += ')';
    return Regex::fixed("restore_safety", "DANGER_PATTERN", source);
  }();
  return *compiled;
}

// ---- where DANGER_PATTERN can match -----------------------------------------

bool in_local_part(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '.' || c == '+' || c == '-';
}

bool in_domain(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

bool is_letter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// End of the shortest e-mail shape whose "@" is at byte `at` (given a local
// part before it): a domain run, a dot, two letters. The runs cannot
// backtrack (neither class holds the character that ends it), so the match
// is determined.
std::optional<std::size_t> email_end(std::string_view text, std::size_t at) {
  std::size_t dot = at + 1;
  while (dot < text.size() && in_domain(static_cast<unsigned char>(text[dot]))) ++dot;
  if (dot == at + 1 || dot + 2 >= text.size() || text[dot] != '.') return std::nullopt;
  if (!is_letter(static_cast<unsigned char>(text[dot + 1])) ||
      !is_letter(static_cast<unsigned char>(text[dot + 2]))) {
    return std::nullopt;
  }
  return dot + 3;
}

// The first two bytes of a link start or verb, packed: most positions of a
// text are ruled out by one bit.
std::size_t pair_at(std::string_view text, std::size_t at) {
  return static_cast<std::size_t>(static_cast<unsigned char>(text[at])) << 8 |
         static_cast<unsigned char>(text[at + 1]);
}

// End of the link start or verb at byte `at` (at most one fits there).
std::optional<std::size_t> literal_end(std::string_view text, std::size_t at) {
  static const std::bitset<65536> openings = [] {
    std::bitset<65536> out;
    for (const std::string_view s : LINK_STARTS) out.set(pair_at(s, 0));
    for (const std::string_view s : DANGER_VERBS) out.set(pair_at(s, 0));
    return out;
  }();
  if (at + 1 >= text.size() || !openings[pair_at(text, at)]) return std::nullopt;
  const std::string_view rest = text.substr(at);
  for (const std::string_view s : LINK_STARTS) {
    if (rest.starts_with(s)) return at + s.size();
  }
  for (const std::string_view s : DANGER_VERBS) {
    if (rest.starts_with(s)) return at + s.size();
  }
  return std::nullopt;
}

// For every byte b of a text, the latest start of a DANGER_PATTERN match
// that ends by b. The pattern has no look-around, so a window [a, b) holds
// a match exactly when some match of the whole text starts at or after a and
// its shortest form ends by b: one look-up per window, however many windows
// overlap.
class DangerIndex {
 public:
  explicit DangerIndex(std::string_view text) : text_(text), latest_(text.size() + 1, 0) {
    for (std::size_t x = 0; x < text.size(); ++x) {
      if (const auto end = literal_end(text, x)) note(x, *end);
      // Every start in the local part before an "@" reaches the same end:
      // the last one is the latest.
      if (text[x] == '@' && x > 0 && in_local_part(static_cast<unsigned char>(text[x - 1]))) {
        if (const auto end = email_end(text, x)) note(x - 1, *end);
      }
    }
    for (std::size_t b = 1; b < latest_.size(); ++b)
      latest_[b] = std::max(latest_[b], latest_[b - 1]);
  }

  bool in_window(std::size_t from, std::size_t to) const { return latest_[to] > from; }

  // The leftmost match inside [from, to), as the pattern reports it; found
  // from the start of that match, so that a long run before it costs one
  // pass.
  std::optional<std::string> first_in_window(std::size_t from, std::size_t to) const {
    const std::string_view window = text_.substr(from, to - from);
    const auto start = first_start(window);
    if (!start) return std::nullopt;
    Matcher matcher(danger_pattern());
    const auto found = matcher.search(window, *start);
    if (!found || !*found) return std::nullopt;
    const ByteSpan span = matcher.span();
    return std::string(window.substr(span.start, span.end - span.start));
  }

 private:
  void note(std::size_t start, std::size_t end) {
    latest_[end] = std::max(latest_[end], static_cast<std::uint32_t>(start + 1));
  }

  // The first byte of `window` where a match fits inside it.
  static std::optional<std::size_t> first_start(std::string_view window) {
    const auto fits = [&](std::optional<std::size_t> end) { return end && *end <= window.size(); };
    for (std::size_t x = 0; x < window.size();) {
      if (!in_local_part(static_cast<unsigned char>(window[x]))) {
        if (fits(literal_end(window, x))) return x;
        ++x;
        continue;
      }
      std::size_t run_end = x;
      while (run_end < window.size() && in_local_part(static_cast<unsigned char>(window[run_end])))
        ++run_end;
      if (run_end < window.size() && window[run_end] == '@' && fits(email_end(window, run_end)))
        return x;
      for (; x < run_end; ++x) {
        if (fits(literal_end(window, x))) return x;
      }
    }
    return std::nullopt;
  }

  std::string_view text_;
  std::vector<std::uint32_t> latest_;  // latest start + 1; 0: none
};

// ---- pseudonym occurrences --------------------------------------------------

// Byte position of each character of a text, so that windows are cut by
// character; an ASCII text needs no table.
class CharStarts {
 public:
  explicit CharStarts(std::string_view text) : size_(text.size()), ascii_(is_ascii(text)) {
    if (ascii_) return;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (!is_continuation_byte(static_cast<unsigned char>(text[i])))
        starts_.push_back(static_cast<std::uint32_t>(i));
    }
    starts_.push_back(static_cast<std::uint32_t>(text.size()));
  }
  std::size_t chars() const { return ascii_ ? size_ : starts_.size() - 1; }
  std::size_t byte(std::size_t c) const { return ascii_ ? c : starts_[c]; }

 private:
  std::size_t size_;
  bool ascii_;
  std::vector<std::uint32_t> starts_;
};

struct Pseudonyms {
  std::vector<std::string_view> texts;  // non-empty, distinct, in byte order
  std::vector<std::size_t> chars;       // length of each in characters
};

Pseudonyms pseudonyms_of(std::span<const std::string> key_fakes) {
  Pseudonyms out;
  for (const std::string& fake : key_fakes) {
    if (!fake.empty()) out.texts.push_back(fake);
  }
  std::ranges::sort(out.texts);
  out.texts.erase(std::ranges::unique(out.texts).begin(), out.texts.end());
  for (const std::string_view text : out.texts) out.chars.push_back(char_count(text));
  return out;
}

// Calls take(pseudonym, start, end) for the occurrences of each pseudonym
// that a left-to-right search finds: never overlapping one of the same
// pseudonym, while those of different pseudonyms may overlap.
template <class Take>
void for_each_occurrence(const LiteralOccurrences& automaton, const Pseudonyms& pseudonyms,
                         std::string_view text, Take take) {
  std::vector<std::size_t> free_from(pseudonyms.texts.size(), 0);
  automaton.for_each(text, [&](std::size_t p, std::size_t end) {
    const std::size_t start = end - pseudonyms.texts[p].size();
    if (start < free_from[p]) return;
    free_from[p] = end;
    take(p, start, end);
  });
}

std::vector<std::uint64_t> occurrence_counts(const LiteralOccurrences& automaton,
                                             const Pseudonyms& pseudonyms, std::string_view text) {
  std::vector<std::uint64_t> counts(pseudonyms.texts.size(), 0);
  for_each_occurrence(automaton, pseudonyms, text,
                      [&](std::size_t p, std::size_t, std::size_t) { ++counts[p]; });
  return counts;
}

struct OutputFindings {
  std::vector<std::uint64_t> counts;
  std::vector<std::optional<std::string>> dangers;  // the first danger near each pseudonym
};

OutputFindings scan_output(const LiteralOccurrences& automaton, const Pseudonyms& pseudonyms,
                           std::string_view output) {
  OutputFindings found{std::vector<std::uint64_t>(pseudonyms.texts.size(), 0),
                       std::vector<std::optional<std::string>>(pseudonyms.texts.size())};
  // Built at the first occurrence: an answer without pseudonyms needs neither.
  std::optional<DangerIndex> danger;
  std::optional<CharStarts> starts;
  CharCursor cursor(output);  // occurrences come in order of their end
  for_each_occurrence(
      automaton, pseudonyms, output, [&](std::size_t p, std::size_t, std::size_t end) {
        ++found.counts[p];
        if (found.dangers[p]) return;  // one warning per pseudonym
        if (!danger) {
          danger.emplace(output);
          starts.emplace(output);
        }
        const std::size_t end_char = cursor.to_char(end);
        const std::size_t start_char = end_char - pseudonyms.chars[p];
        const std::size_t from =
            starts->byte(start_char > DANGER_WINDOW ? start_char - DANGER_WINDOW : 0);
        const std::size_t to = starts->byte(std::min(starts->chars(), end_char + DANGER_WINDOW));
        if (danger->in_window(from, to)) found.dangers[p] = danger->first_in_window(from, to);
      });
  return found;
}

}  // namespace

std::vector<std::string> check_restore_safety(std::string_view redacted,
                                              std::string_view llm_output,
                                              std::span<const std::string> key_fakes) {
  const std::size_t largest = std::max(redacted.size(), llm_output.size());
  if (largest > MAX_INPUT_SIZE) {
    return {"input too large to scan (" + std::to_string(largest) + " bytes; limit " +
            std::to_string(MAX_INPUT_SIZE) + ") — restore safety was NOT checked"};
  }
  std::vector<std::string> warnings;
  const Pseudonyms pseudonyms = pseudonyms_of(key_fakes);
  if (!pseudonyms.texts.empty()) {
    const LiteralOccurrences automaton(pseudonyms.texts);
    const std::vector<std::uint64_t> sent = occurrence_counts(automaton, pseudonyms, redacted);
    const OutputFindings seen = scan_output(automaton, pseudonyms, llm_output);
    for (std::size_t p = 0; p < pseudonyms.texts.size(); ++p) {
      const std::string quoted = "Pseudonym '" + std::string(pseudonyms.texts[p]) + "'";
      if (sent[p] < seen.counts[p]) {
        warnings.push_back(quoted + " appears " + std::to_string(seen.counts[p]) +
                           "x in LLM output but only " + std::to_string(sent[p]) +
                           "x in redacted input — possible injection");
      }
      if (seen.dangers[p]) {
        warnings.push_back(quoted + " near danger pattern '" + *seen.dangers[p] +
                           "' — possible exfiltration");
      }
    }
  }
  const std::size_t sent_values = scan_for_pollution(redacted).size();
  const std::size_t seen_values = scan_for_pollution(llm_output).size();
  if (seen_values > sent_values) {
    warnings.push_back("LLM output contains " + std::to_string(seen_values - sent_values) +
                       " additional reserved-range value(s) not in input — possible "
                       "hallucination or fabrication");
  }
  return warnings;
}

}  // namespace vexil::core
