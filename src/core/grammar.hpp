// English grammar repair after redaction: "I am late" becomes "P-00001 am
// late", whose verb no longer agrees with its new subject. The four commonest
// cases after a pseudonym-shaped code (capital letters, "-", digits) are
// mended: am → is, have → has, do → does, don't → doesn't.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace vexil::core {

// "I", "me", "my", "mine", "myself", "we", "us", "our", "ours", "ourselves".
std::span<const std::string_view> self_ref_pronouns();

// `text` with the verbs after pseudonym-shaped codes mended, when one of the
// redacted originals `key_values` is a first-person pronoun (exact, case
// sensitive); otherwise `text` unchanged.
std::string normalize_grammar_en(std::string_view text, std::span<const std::string> key_values);

}  // namespace vexil::core
