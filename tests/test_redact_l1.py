"""Fast-mode redaction: detection, merge, type filters, coverage, one replace
call, English grammar repair."""

import pytest

from vexil_redact import _core

ZH = "客户张伟的手机是13800138000，邮箱 zw@example.com"
EN = "I am here and I have a cat; call (415) 555-0132 or mail a@example.com"
PSEUDONYMS = {t: {"strategy": "pseudonym"} for t in
              ("person", "phone", "email", "self_reference", "location")}


def redact(text, lang, **kwargs):
    kwargs.setdefault("type_info", PSEUDONYMS)
    kwargs.setdefault("keep_whitelist", set())
    kwargs.setdefault("salt", 7)
    return _core.redact_l1(text, lang, **kwargs)


def test_equals_detect_then_replace_with_the_same_settings():
    redacted, key, aliases, downgraded, collisions = redact(ZH, ["zh"])
    assert sorted(key.values()) == ["13800138000", "zw@example.com", "张伟"]
    assert all(original not in redacted for original in key.values())
    entities = _core.merge_entities_with_text(
        [e for part in _core.detect_l1(ZH, ["zh"])[:5] for e in part], ZH)
    expected = _core.replace(ZH, entities, salt=7, type_info=PSEUDONYMS, keep_whitelist=set())
    assert (redacted, key, aliases, downgraded, collisions) == (
        expected[0], expected[1], expected[2], *expected[3].values())


@pytest.mark.parametrize("types, types_exclude, originals", [
    ({"phone"}, {"phone"}, ["13800138000"]),        # an allow list wins over the deny list
    (set(), None, []),                               # an empty allow list keeps nothing
    (None, {"person", "email"}, ["13800138000"]),
    (None, set(), ["13800138000", "zw@example.com", "张伟"]),
])
def test_type_filters(types, types_exclude, originals):
    redacted, key, *_ = redact(ZH, ["zh"], types=types, types_exclude=types_exclude,
                               key={"P-99999": "someone"})
    assert sorted(v for v in key.values() if v != "someone") == originals
    assert key["P-99999"] == "someone"


def test_a_dropped_person_gives_back_the_data_it_had_swallowed():
    text = "联系 13800138000张三 明天"
    redacted, key, *_ = redact(text, ["zh"], known_names=["13800138000张三"],
                               types_exclude={"person"})
    assert list(key.values()) == ["13800138000"]
    assert redacted.endswith("张三 明天") and "13800138000" not in redacted


@pytest.mark.parametrize("lang, repaired", [(["en"], True), (["zh", "en"], False)])
def test_english_grammar_after_a_redacted_pronoun(lang, repaired):
    redacted, key, *_ = redact(EN, lang)
    assert "I" in key.values()
    code = next(k for k, v in key.items() if v == "I")
    assert (f"{code} is here" in redacted) == repaired
    assert (f"{code} has a cat" in redacted) == repaired


def test_self_references_stay_unless_the_text_earns_trust():
    _, key, *_ = redact("I am here", ["en"])
    assert key == {}


@pytest.mark.parametrize("lang, known_names", [("en", None), (["en"], "Ann")])
def test_a_str_is_refused_where_a_list_is_expected(lang, known_names):
    with pytest.raises(TypeError, match="'str' object cannot be taken as a list"):
        redact(EN, lang, known_names=known_names)


def test_errors_leave_nothing_partial():
    with pytest.raises(ValueError, match="^input too large: 1048577 bytes exceeds"):
        redact("x" * 1_048_577, ["en"])
    with pytest.raises(ValueError, match="realistic strategy requires explicit salt"):
        redact(ZH, ["zh"], salt=None, type_info={"phone": {
            "strategy": "realistic", "faker_name": _core.builtin_faker_name("phone", "zh")}})


def test_custom_fakers_are_called_with_the_lock_held():
    calls = []

    def fake_phone(value, rng):
        calls.append(value)
        return "10000000000", []

    info = {"phone": {"strategy": "realistic", "custom_faker": True}}
    redacted, key, *_ = redact(ZH, ["zh"], type_info=info, custom_fakers={"phone": fake_phone})
    assert calls == ["13800138000"] and key["10000000000"] == "13800138000"
    assert "10000000000" in redacted
