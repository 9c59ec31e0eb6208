// The literal-token matching of TokenMatcher (and of find_whole_tokens) done
// the plain way: the tokens, longest first, joined into PCRE2 alternations of
// at most 4096 tokens each, scanned together leftmost first. Kept as the
// reference the automata are checked against; restoration runs the automata.
#pragma once

#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "error.hpp"
#include "regex.hpp"
#include "string_set.hpp"
#include "token_matcher.hpp"

namespace vexil::core {

enum class TokenGuard {
  None,
  Digits,  // a token of ASCII digits only never touches a decimal digit
  Words,   // no token touches an ASCII letter or digit, "_" or "-"
};

class TokenAlternation {
 public:
  static constexpr std::size_t CHUNK_SIZE = 4096;

  // Fails with "Invalid restore pattern: <engine error>". Empty tokens are
  // left out (they would match everywhere and nothing).
  static Result<TokenAlternation> build(std::span<const std::string_view> tokens, TokenGuard guard);

  // The same matches as TokenMatcher::find_all; a search that hits its step
  // limit leaves the rest of the text unmatched.
  std::vector<TokenMatch> find_all(std::string_view text) const;

 private:
  std::vector<std::shared_ptr<const Regex>> chunks_;
  StringMap<std::size_t> token_index_;  // first index of each token text
};

}  // namespace vexil::core
