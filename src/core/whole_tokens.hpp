// Tokens that stand as whole words: a token counts only where neither the
// character before it nor the one after it is an ASCII letter or digit, "_"
// or "-". Guarded restore reports the key tokens it may not restore with it.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "token_matcher.hpp"

namespace vexil::core {

// The matches, in bytes of `text`, that the alternation
//   (?<![A-Za-z0-9_-])(?:<tokens, longest first>)(?![A-Za-z0-9_-])
// finds scanning left to right: the leftmost start where a token stands
// whole, there the longest such token (a shorter one when the guard refuses
// a longer), then on after its end. `tokens` must be non-empty texts.
std::vector<TokenMatch> find_whole_tokens(std::string_view text,
                                          std::span<const std::string_view> tokens);

}  // namespace vexil::core
