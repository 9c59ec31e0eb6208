#include "whole_tokens.hpp"

#include <string>

#include "text.hpp"

namespace vexil::core {

namespace {

// Two bytes that never occur in UTF-8 mark the character boundaries where
// the guard lets a token end or start. A token marked the same way then
// matches the marked text exactly where it stands whole, so the literal
// automaton applies the guard by itself, falling back to a shorter token at
// the same start as the alternation does.
constexpr char END_MARK = '\xFE';    // the next character is not guarded
constexpr char START_MARK = '\xFF';  // the previous character is not guarded

bool guarded(unsigned char byte) {
  return (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z') ||
         (byte >= 'A' && byte <= 'Z') || byte == '_' || byte == '-';
}

// START_MARK, the text with marks at its inner boundaries, END_MARK. An end
// mark comes before a start mark at one boundary, so a token may start
// right where the previous one ended. The guarded characters are ASCII, so
// the bytes on either side of a boundary decide.
std::string marked(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 2 + 2);
  out += START_MARK;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (i > 0 && !is_continuation_byte(byte)) {
      if (!guarded(byte)) out += END_MARK;
      if (!guarded(static_cast<unsigned char>(text[i - 1]))) out += START_MARK;
    }
    out += text[i];
  }
  out += END_MARK;
  return out;
}

bool is_mark(char byte) { return byte == END_MARK || byte == START_MARK; }

}  // namespace

std::vector<TokenMatch> find_whole_tokens(std::string_view text,
                                          std::span<const std::string_view> tokens) {
  std::vector<std::string> marked_tokens;
  marked_tokens.reserve(tokens.size());
  for (const std::string_view token : tokens) marked_tokens.push_back(marked(token));
  const std::vector<std::string_view> views(marked_tokens.begin(), marked_tokens.end());
  const std::string marked_text = marked(text);
  std::vector<TokenMatch> matches =
      TokenMatcher(views, /*digit_guard=*/false).find_all(marked_text);
  // Back to bytes of `text`: the matches come in order, so one walk over
  // the marked text counts the marks before each position.
  std::size_t at = 0;
  std::size_t marks = 0;
  const auto unmarked = [&](std::size_t position) {
    for (; at < position; ++at) marks += is_mark(marked_text[at]) ? 1 : 0;
    return position - marks;
  };
  for (TokenMatch& match : matches) {
    match.start = unmarked(match.start + 1);  // after the start mark
    match.end = unmarked(match.end - 1);      // before the end mark
  }
  return matches;
}

}  // namespace vexil::core
