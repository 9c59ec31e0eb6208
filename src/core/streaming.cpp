#include "streaming.hpp"

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "regex.hpp"
#include "text.hpp"
#include "validators.hpp"

namespace vexil::core {

namespace {

constexpr std::string_view PEM_BEGIN_MARKER = "-----BEGIN ";
constexpr std::string_view JWT_OPENER = "eyJ";
constexpr std::size_t LONG_JWT_BYTES = 256;

const Regex& pem_begin_re() {
  static const auto re = Regex::fixed("streaming", "PEM_BEGIN_RE",
                                      "-----BEGIN (?:(?:RSA|OPENSSH|DSA|EC) )?PRIVATE KEY-----");
  return *re;
}

const Regex& pem_end_re() {
  static const auto re = Regex::fixed("streaming", "PEM_END_RE",
                                      "-----END (?:(?:RSA|OPENSSH|DSA|EC) )?PRIVATE KEY-----");
  return *re;
}

const Regex& jwt_full_re() {
  static const auto re = Regex::fixed("streaming", "JWT_FULL_RE",
                                      R"(\AeyJ[A-Za-z0-9_-]+\.eyJ[A-Za-z0-9_-]+\.[A-Za-z0-9_-]+\z)");
  return *re;
}

// The fixed expressions here are plain literals and alternations: a search
// that fails at run time is a defect, not a property of the text.
bool search(Matcher& matcher, std::string_view text, std::size_t from) {
  const auto found = matcher.search(text, from);
  if (!found) throw InternalFailure("streaming: marker search failed: " + found.error().message);
  return *found;
}

// ---- sentence boundaries ----------------------------------------------------

bool ends_sentence_anywhere(char32_t c) {
  return c == U'\n' || c == U'\u3002' || c == U'\uFF01' || c == U'\uFF1F' || c == U'\uFF1B';
}

bool is_ascii_stop(char32_t c) { return c == U'.' || c == U'!' || c == U'?' || c == U';'; }

bool is_gap(char32_t c) { return c == U' ' || c == U'\t' || c == U'\n'; }

// The largest boundary p <= limit. An ASCII stop counts only when a gap
// follows it inside the limit: a dot at the end may be the middle of an
// address whose rest has not arrived.
std::optional<std::uint64_t> last_boundary(std::u32string_view chars, std::uint64_t limit) {
  for (std::uint64_t p = limit; p > 0; --p) {
    const char32_t c = chars[p - 1];
    if (ends_sentence_anywhere(c) || (is_ascii_stop(c) && p < limit && is_gap(chars[p]))) return p;
  }
  return std::nullopt;
}

// Where sentence cuts may lie: far enough from the end for the detectors'
// right context to be complete.
std::uint64_t sentence_limit(std::uint64_t n, std::uint64_t w) { return w > n ? 0 : n - w; }

bool forced_drain_allowed(std::uint64_t n, std::uint64_t ctx_len, std::uint64_t max_buffer) {
  return n >= max_buffer && n > CARRY_WINDOW && n - CARRY_WINDOW > ctx_len;
}

// Moves a cut left until no span straddles it. Spans are sorted by start
// once, with the running maximum of their ends: the straddling span with
// the smallest start is the first whose running maximum passes the cut, so
// each step is two binary searches, and a chain of k nested or chained
// spans costs O(k log k) instead of a rescan per step.
class SpanSnapper {
 public:
  explicit SpanSnapper(std::span<const StreamSpan> spans) : spans_(spans.begin(), spans.end()) {
    std::ranges::sort(spans_, {}, &StreamSpan::start);
    reach_.reserve(spans_.size());
    std::uint64_t reach = 0;
    for (const StreamSpan& span : spans_) reach_.push_back(reach = std::max(reach, span.end));
  }

  std::uint64_t snap(std::uint64_t cut) const {
    for (;;) {
      // Spans [0, before) start before the cut.
      const auto before = static_cast<std::size_t>(
          std::ranges::lower_bound(spans_, cut, {}, &StreamSpan::start) - spans_.begin());
      const auto first = static_cast<std::size_t>(
          std::upper_bound(reach_.begin(), reach_.begin() + static_cast<std::ptrdiff_t>(before),
                           cut) -
          reach_.begin());
      if (first == before) return cut;
      cut = spans_[first].start;
    }
  }

 private:
  std::vector<StreamSpan> spans_;
  std::vector<std::uint64_t> reach_;  // reach_[i]: the largest end among spans_[0..i]
};

// ---- markers and tokens -----------------------------------------------------

bool has_begin_marker(std::string_view text) {
  if (text.find(PEM_BEGIN_MARKER) == std::string_view::npos) return false;
  Matcher matcher(pem_begin_re());
  return search(matcher, text, 0);
}

bool is_jwt_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_';
}

// End of the token run that starts at the opener at byte `start`.
std::size_t jwt_run_end(std::string_view text, std::size_t start) {
  std::size_t end = start;
  while (end < text.size() && is_jwt_char(text[end])) ++end;
  return end;
}

bool is_complete_jwt(std::string_view token) {
  Matcher matcher(jwt_full_re());
  return search(matcher, token, 0) && validate_jwt(token);
}

// A run cut before its third dot: the three segments a token may have.
std::string_view first_three_segments(std::string_view run) {
  std::size_t dots = 0;
  for (std::size_t i = 0; i < run.size(); ++i) {
    if (run[i] == '.' && ++dots == 3) return run.substr(0, i);
  }
  return run;
}

bool has_long_closed_jwt(std::string_view text) {
  for (std::size_t at = text.find(JWT_OPENER); at != std::string_view::npos;) {
    const std::size_t end = jwt_run_end(text, at);
    const std::string_view piece = first_three_segments(text.substr(at, end - at));
    if (piece.size() > LONG_JWT_BYTES && is_complete_jwt(piece)) return true;
    at = text.find(JWT_OPENER, end);
  }
  return false;
}

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max()
                                                           : a + b;
}

}  // namespace

std::optional<std::uint64_t> last_boundary_index(std::string_view text) {
  const std::u32string chars = code_points(text);
  return last_boundary(chars, chars.size());
}

std::pair<std::string_view, std::string_view> restorer_split(std::string_view buffer) {
  const std::u32string chars = code_points(buffer);
  const auto boundary = last_boundary(chars, chars.size());
  if (!boundary) return {buffer.substr(0, 0), buffer};
  const std::size_t byte = ByteIndex(buffer).to_byte(*boundary);
  return {buffer.substr(0, byte), buffer.substr(byte)};
}

EmitCut context_cut(std::string_view text, std::span<const StreamSpan> spans,
                    std::uint64_t ctx_len, std::uint64_t max_buffer, std::uint64_t w,
                    bool force_flush) {
  if (force_flush) return {char_count(text), false};
  const std::u32string chars = code_points(text);
  const std::uint64_t n = chars.size();
  std::optional<SpanSnapper> snapper;
  const auto snap = [&](std::uint64_t cut) {
    if (!snapper) snapper.emplace(spans);
    return snapper->snap(cut);
  };

  const std::uint64_t limit = sentence_limit(n, w);
  if (limit > ctx_len) {
    const auto boundary = last_boundary(chars, limit);
    if (boundary && *boundary > ctx_len) {
      const std::uint64_t cut = snap(*boundary);
      if (cut > ctx_len) return {cut, false};
    }
  }
  if (forced_drain_allowed(n, ctx_len, max_buffer)) {
    const std::uint64_t held = n - CARRY_WINDOW;
    const std::uint64_t cut = snap(held);
    if (cut > ctx_len) return {cut, false};
    // An entity reaching back into the context straddles the drain: shifting
    // the buffer's detection would drop it and leak its head, so the caller
    // detects the slice again on its own.
    return {held, true};
  }
  return {ctx_len, false};
}

bool emit_possible(std::string_view text, std::uint64_t ctx_len, std::uint64_t max_buffer,
                   std::uint64_t w, bool force_flush) {
  if (force_flush) return true;
  const std::u32string chars = code_points(text);
  if (chars.size() >= max_buffer) return true;
  const std::uint64_t limit = sentence_limit(chars.size(), w);
  if (limit <= ctx_len) return false;
  const auto boundary = last_boundary(chars, limit);
  return boundary && *boundary > ctx_len;
}

std::uint64_t effective_max_buffer(std::string_view combined, std::uint64_t base) {
  std::uint64_t ceiling = base;
  if (has_begin_marker(combined)) ceiling = saturating_add(ceiling, PEM_EXTRA);
  if (combined.find(JWT_OPENER) == std::string_view::npos) return ceiling;
  if (unclosed_jwt_opener_start(combined) || has_long_closed_jwt(combined)) {
    ceiling = saturating_add(ceiling, JWT_EXTRA);
  }
  return ceiling;
}

std::optional<std::uint64_t> unclosed_jwt_opener_start(std::string_view combined) {
  if (combined.size() < JWT_OPENER.size()) return std::nullopt;
  for (std::size_t at = combined.find(JWT_OPENER); at != std::string_view::npos;) {
    const std::size_t end = jwt_run_end(combined, at);
    if (end == combined.size()) {
      // A finished token is never held open.
      if (is_complete_jwt(combined.substr(at))) return std::nullopt;
      return CharCursor(combined).to_char(at);
    }
    at = combined.find(JWT_OPENER, end);
  }
  return std::nullopt;
}

std::optional<std::uint64_t> unclosed_pem_opener_start(std::string_view combined) {
  if (combined.find(PEM_BEGIN_MARKER) == std::string_view::npos) return std::nullopt;
  Matcher begin(pem_begin_re());
  std::optional<std::size_t> last;
  for (std::size_t from = 0; from <= combined.size() && search(begin, combined, from);) {
    const ByteSpan match = begin.span();
    last = match.start;
    from = match.end;
  }
  if (!last) return std::nullopt;
  // A closed last key means every earlier one is closed too.
  Matcher end(pem_end_re());
  if (search(end, combined, *last)) return std::nullopt;
  return CharCursor(combined).to_char(*last);
}

}  // namespace vexil::core
