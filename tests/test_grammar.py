"""English grammar repair after first-person pronouns were redacted."""

import pytest

from vexil_redact._core import normalize_grammar_en, self_ref_pronouns


def test_pronoun_list_in_order_and_fresh_per_call():
    assert self_ref_pronouns() == ["I", "me", "my", "mine", "myself", "we", "us", "our",
                                   "ours", "ourselves"]
    self_ref_pronouns().clear()
    assert len(self_ref_pronouns()) == 10


@pytest.mark.parametrize("text, repaired", [
    ("P-00001 am late and P-00001 don't care", "P-00001 is late and P-00001 doesn't care"),
    ("WECH-00002 have it, P-1 do too", "WECH-00002 has it, P-1 does too"),
    ("P-00001 am, P-00002 am", "P-00001 is, P-00002 is"),
    ("P-00001 amazing, P-00001 are here, p-00001 am, P-00001 Am", None),  # unchanged
    ("xP-1 am", None),        # the code must start at a word boundary
    ("我P-00001 am", None),     # a letter of any script before the code
    ("", None),
])
def test_verbs_after_codes_agree_once_a_pronoun_was_redacted(text, repaired):
    assert normalize_grammar_en(text, ["Alice", "I"]) == (text if repaired is None else repaired)


@pytest.mark.parametrize("key_values", [[], ["i"], ["Me"], ["Alice", "Bob"]])
def test_without_a_redacted_pronoun_the_text_is_unchanged(key_values):
    assert normalize_grammar_en("P-00001 am late", key_values) == "P-00001 am late"


def test_key_values_must_be_a_list_of_str():
    with pytest.raises(TypeError, match="'str' object cannot be taken as a list"):
        normalize_grammar_en("P-00001 am", "I")
