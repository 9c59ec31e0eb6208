/*
 * Compiles literal tokens into PCRE2 alternations and runs them together over a text. build
 * escapes each token and records the first index of every distinct token text. It also applies the
 * guard, as lookarounds around the whole chunk for Words or around each all-digit token for
 * Digits. find_all keeps one matcher per chunk, each caching its next match. It takes the earliest
 * start across chunks and jumps past that match, searching again only in chunks whose cached match
 * is missing or now starts behind the new position.
 */
#include "token_alternation.hpp"

#include <algorithm>
#include <optional>
#include <string>

namespace vexil::core {

namespace {

bool ascii_alphanumeric(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// `token` as an expression matching itself: ASCII punctuation behind a
// backslash, control characters as \x{..}, everything else as it is.
void append_literal(std::string& source, std::string_view token) {
  static constexpr char HEX[] = "0123456789abcdef";
  for (const char c : token) {
    const auto byte = static_cast<unsigned char>(c);
    // Control bytes and DEL are written as \x{hh} with two lowercase hex digits, so tab becomes
    // \x{09}.
    if (byte < 0x20 || byte == 0x7F) {
      source += "\\x{";
      source += HEX[byte >> 4];
      source += HEX[byte & 0xF];
      source += '}';
    } else {
      // In PCRE2, a backslash before any ASCII non-alphanumeric character makes it literal, space
      // included. Bytes from 0x80 upward are copied unchanged.
      if (byte < 0x80 && !ascii_alphanumeric(byte)) source += '\\';
      source += c;
    }
  }
}

bool ascii_digits_only(std::string_view token) {
  return std::ranges::all_of(token, [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

Result<TokenAlternation> TokenAlternation::build(std::span<const std::string_view> tokens,
                                                 TokenGuard guard) {
  TokenAlternation out;
  std::vector<std::string_view> sorted;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].empty()) continue;
    sorted.push_back(tokens[i]);
    // try_emplace keeps the first index when a token text repeats.
    out.token_index_.try_emplace(std::string(tokens[i]), i);
  }
  // Within a chunk the first matching branch wins, so the longest tokens come first. The sort is
  // stable, so tokens of equal length keep their input order.
  std::ranges::stable_sort(sorted, std::ranges::greater{}, &std::string_view::size);
  for (std::size_t first = 0; first < sorted.size(); first += CHUNK_SIZE) {
    std::string source = guard == TokenGuard::Words ? R"((?<![A-Za-z0-9_-])(?:)" : "";
    const std::size_t last = std::min(sorted.size(), first + CHUNK_SIZE);
    for (std::size_t i = first; i < last; ++i) {
      if (i > first) source += '|';
      const bool guarded = guard == TokenGuard::Digits && ascii_digits_only(sorted[i]);
      if (guarded) source += R"((?<!\d))";
      append_literal(source, sorted[i]);
      if (guarded) source += R"((?!\d))";
    }
    if (guard == TokenGuard::Words) source += R"()(?![A-Za-z0-9_-]))";
    auto compiled = Regex::compile(source, FIXED_STEP_LIMIT, /*metered=*/false);
    if (!compiled) return fail("Invalid restore pattern: " + compiled.error().message);
    out.chunks_.push_back(std::move(*compiled));
  }
  return out;
}

std::vector<TokenMatch> TokenAlternation::find_all(std::string_view text) const {
  struct Chunk {
    explicit Chunk(const Regex& regex) : matcher(regex) {}
    Matcher matcher;
    std::optional<ByteSpan> next;  // cached next match; nullopt once none is left
    bool searched = false;
  };
  std::vector<std::unique_ptr<Chunk>> chunks;
  for (const auto& regex : chunks_) chunks.push_back(std::make_unique<Chunk>(*regex));
  std::vector<TokenMatch> matches;
  for (std::size_t position = 0; position <= text.size();) {
    Chunk* best = nullptr;
    for (auto& chunk : chunks) {
      // A cached match starting at or after `position` is still the leftmost one there and can be
      // reused. A chunk with no match left is not searched again.
      if (!chunk->searched || (chunk->next && chunk->next->start < position)) {
        chunk->searched = true;
        const auto found = chunk->matcher.search(text, position);
        if (!found) return matches;  // step limit: the rest stays unmatched
        chunk->next = *found ? std::optional(chunk->matcher.span()) : std::nullopt;
      }
      // The strict < makes the earlier chunk win a tie at the same start, and earlier chunks hold
      // the longer tokens.
      if (chunk->next && (!best || chunk->next->start < best->next->start)) best = chunk.get();
    }
    if (!best) break;
    const ByteSpan span = *best->next;
    const std::string_view matched = text.substr(span.start, span.end - span.start);
    // The matched bytes are always one of the literal tokens, so the lookup finds their first
    // index.
    matches.push_back({span.start, span.end, token_index_.find(matched)->second});
    // Tokens are never empty, so `span.end` lies beyond `position` and the loop always advances.
    position = span.end;
  }
  return matches;
}

}  // namespace vexil::core
