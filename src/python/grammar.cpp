/*
 * Exposes the English grammar repair to Python. normalize_grammar_en reads the text and a list of
 * strings, hands both to the core repair and returns its result as a new str. self_ref_pronouns
 * returns the core pronoun list as a Python list. Each Declaration pairs a signature with its
 * docstring, and define binds it to its function for the module table.
 */
#include "grammar.hpp"

#include "../core/grammar.hpp"

namespace vexil::py {

namespace {

constexpr Declaration NORMALIZE =
    declare("normalize_grammar_en(text: str, key_values: Sequence[str]) -> str",
            "Mend verb agreement after first-person pronouns were replaced by codes.\n\n"
            "When one of `key_values` (the originals of a redaction key) is a\n"
            "first-person pronoun, 'P-00001 am' becomes 'P-00001 is', and likewise\n"
            "have -> has, do -> does, don't -> doesn't after any code of capital\n"
            "letters, '-' and digits; otherwise the text is returned unchanged.");

Ref normalize_grammar_en(const Args<NORMALIZE>& args) {
  const std::string_view text = args.take<"text">(as_text);
  const auto key_values = args.take<"key_values">(as_str_list);
  return new_str(core::normalize_grammar_en(text, key_values));
}

constexpr Declaration PRONOUNS =
    declare("self_ref_pronouns() -> list[str]",
            "The first-person pronouns whose redaction triggers the grammar repair\n"
            "(SELF_REF_PRONOUNS, an ordered list).");

// Takes no arguments, so it has no Args parameter; the module table lists it under its functions
// without arguments.
Ref self_ref_pronouns() { return str_list(core::self_ref_pronouns()); }

}  // namespace

constinit const Function NORMALIZE_GRAMMAR_EN = define<NORMALIZE, normalize_grammar_en>();
constinit const Function SELF_REF_PRONOUNS = define<PRONOUNS, self_ref_pronouns>();

}  // namespace vexil::py
