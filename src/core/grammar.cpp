/*
 * Mends English verb agreement after redaction, but only when a first-person pronoun was among the
 * redacted values. Each of the four rules has its own regex, compiled once on first use. The regex
 * matches a code of capitals, a hyphen and digits, then one space, then the verb as a whole word.
 * replace_matches writes each match back as the code, a space and the agreeing verb. The rules run
 * in sequence, each over the text the previous one produced.
 */
#include "grammar.hpp"

#include <algorithm>
#include <array>
#include <memory>

#include "regex.hpp"

namespace vexil::core {

namespace {

constexpr std::string_view PRONOUNS[] = {"I",  "me", "my",  "mine", "myself",
                                         "we", "us", "our", "ours", "ourselves"};

struct Rule {
  std::string_view verb;
  std::string_view agreeing;
};

// Applied in this order, each to the text the previous one produced.
constexpr Rule RULES[] = {{"am", "is"}, {"have", "has"}, {"do", "does"}, {"don't", "doesn't"}};

// The code before the verb, as group 1.
constexpr std::string_view CODE = R"((\b[A-Z]+-\d+) )";

// For "am" the source is (\b[A-Z]+-\d+) am\b, so "P-00001 am late" matches and "P-00001 among"
// does not; "do\b" cannot match inside "don't", because "n" follows with no word boundary.
const std::array<std::shared_ptr<const Regex>, std::size(RULES)>& rule_expressions() {
  static const auto compiled = [] {
    std::array<std::shared_ptr<const Regex>, std::size(RULES)> out;
    for (std::size_t i = 0; i < std::size(RULES); ++i) {
      const std::string source = std::string(CODE) + std::string(RULES[i].verb) + R"(\b)";
      out[i] = Regex::fixed("grammar", std::string("rule ") + std::string(RULES[i].verb), source);
    }
    return out;
  }();
  return compiled;
}

}  // namespace

std::span<const std::string_view> self_ref_pronouns() { return PRONOUNS; }

std::string normalize_grammar_en(std::string_view text, std::span<const std::string> key_values) {
  const bool pronoun_redacted = std::ranges::any_of(key_values, [](const std::string& value) {
    return std::ranges::find(PRONOUNS, value) != std::end(PRONOUNS);
  });
  std::string out(text);
  // Nothing is rewritten unless a pronoun was redacted, so a code followed by "am" in other texts
  // stays as written.
  if (!pronoun_redacted) return out;
  const auto& expressions = rule_expressions();
  for (std::size_t i = 0; i < std::size(RULES); ++i) {
    out = replace_matches(std::move(out), *expressions[i],
                          [&](std::string& written, std::string_view subject, const Matcher& m) {
                            const ByteSpan code = m.span(1);
                            written.append(subject.substr(code.start, code.end - code.start));
                            written += ' ';
                            written += RULES[i].agreeing;
                          });
  }
  return out;
}

}  // namespace vexil::core
