"""The replace session behind replace() and StructuredRedactor: one
replacement per distinct value, reserved strings that no replacement may
equal, the strategy table, custom fakers, failures that leave no original in
their message, and byte-identical results under a salt on both faces."""

import random
import threading

import pytest

from vexil_redact import _core

PM = _core.PatternMatch
ENV = "VEXIL_REDACT_PSEUDONYM_SALT"
NO_SALT = ("realistic strategy requires explicit salt: pass `salt=<int>`, `salt=<bytes>`, "
           "or set VEXIL_REDACT_PSEUDONYM_SALT.")
CIRCLED_1 = "①"


def entities(text, *values):
    """(value, type) pairs as entities at the value's first occurrence."""
    out = []
    for value, type_ in values:
        start = text.index(value)
        out.append(PM(value, type_, start, start + len(value)))
    return out


def run(text, ents, config=None, **kwargs):
    kwargs.setdefault("keep_whitelist", set())
    kwargs.setdefault("type_info", _core.build_type_info(ents, config))
    return _core.replace(text, ents, **kwargs)


def code(seed, draw=0):
    """The draw-th code random.Random(seed) hands out over the default range."""
    rng = random.Random(seed)
    for _ in range(draw):
        rng.randint(1, 99999)
    return f"{rng.randint(1, 99999):05d}"


# ---- failures -----------------------------------------------------------

SECRET = "13812345678"


def faker_returning(value):
    return {"phone": lambda original, rng: value}


def raising_faker(original, rng):
    raise RuntimeError("boom")


REALISTIC_CUSTOM = {"phone": {"strategy": "realistic", "custom_faker": True}}


@pytest.mark.parametrize(
    "type_info, custom_fakers, message",
    [
        ({"phone": {"strategy": "realistic", "faker_name": "nope"}}, None,
         "realistic strategy: unknown faker 'nope' for type 'phone'"),
        (REALISTIC_CUSTOM, None,
         "realistic strategy: custom faker for 'phone' but no FakerFactory provided"),
        (REALISTIC_CUSTOM, {"email": raising_faker}, "no custom faker registered for type 'phone'"),
        (REALISTIC_CUSTOM, faker_returning("fake"),
         "faker_reserved must return (str, list[str]): 'str' object is not an instance of 'tuple'"),
        (REALISTIC_CUSTOM, faker_returning(("fake",)),
         "faker_reserved must return (str, list[str]): "
         "expected tuple of length 2, but got tuple of length 1"),
        (REALISTIC_CUSTOM, faker_returning(("fake", [1])),
         "faker_reserved must return (str, list[str]): 'int' object is not an instance of 'str'"),
        (REALISTIC_CUSTOM, faker_returning((b"fake", [])),
         "faker_reserved must return (str, list[str]): 'bytes' object is not an instance of 'str'"),
        (REALISTIC_CUSTOM, {"phone": raising_faker}, "RuntimeError: boom"),
    ],
)
def test_realistic_failures_name_the_type_never_the_value(type_info, custom_fakers, message):
    text = f"call {SECRET}"
    with pytest.raises(ValueError) as info:
        _core.replace(text, entities(text, (SECRET, "phone")), salt=1, type_info=type_info,
                      keep_whitelist=set(), custom_fakers=custom_fakers)
    assert str(info.value) == message
    assert SECRET not in str(info.value)


def test_realistic_without_salt_fails_only_when_a_fake_is_needed(monkeypatch):
    monkeypatch.delenv(ENV, raising=False)
    text = f"call {SECRET}"
    ents = entities(text, (SECRET, "phone"))
    assert run(text, ents)[0] == "call 138****5678"
    with pytest.raises(ValueError) as info:
        run(text, ents, {"phone": {"strategy": "realistic"}})
    assert str(info.value) == NO_SALT
    monkeypatch.setenv(ENV, "from-env")
    assert run(text, ents, {"phone": {"strategy": "realistic"}})[0] != text


def test_input_ceiling_counts_utf8_bytes():
    assert run("a" * 1048576, [])[0] == "a" * 1048576
    for text, size in [("a" * 1048577, 1048577), ("张" * 349526, 1048578)]:
        with pytest.raises(ValueError) as info:
            run(text, [])
        assert str(info.value) == f"input too large: {size} bytes exceeds MAX_INPUT_SIZE 1048576"


def test_type_info_value_must_be_a_dict():
    with pytest.raises(TypeError) as info:
        _core.replace(SECRET, entities(SECRET, (SECRET, "phone")), type_info={"phone": [1]},
                      keep_whitelist=set())
    assert str(info.value) == "type_info['phone'] must be a dict"
    assert info.value.__notes__ == ["while processing 'type_info'"]


def test_exhausted_collision_suffixes_fail_the_call():
    suffixes = [chr(0x2460 + i) for i in range(20)] + [f"({i})" for i in range(21, 10000)]
    key = {"[REDACTED]" + s: f"old{i}" for i, s in enumerate([""] + suffixes)}
    text = f"id {SECRET}"
    with pytest.raises(ValueError) as info:
        run(text, entities(text, (SECRET, "wechat")), {"wechat": {"strategy": "shred"}}, key=key)
    assert str(info.value) == "too many collisions for entity type wechat"


@pytest.mark.parametrize(
    "kwargs, error, message, param",
    [
        ({"keep_whitelist": ["a"]}, TypeError, "'list' object is not an instance of 'set'",
         "keep_whitelist"),
        ({"keep_whitelist": {1}}, TypeError, "'int' object is not an instance of 'str'",
         "keep_whitelist"),
        ({"custom_fakers": [raising_faker]}, TypeError,
         "'list' object is not an instance of 'dict'", "custom_fakers"),
        ({"key": {"P-00001": 1}}, TypeError, "'int' object is not an instance of 'str'", "key"),
        ({"salt": "seven"}, TypeError, "salt must be int, bytes, or None", "salt"),
        ({"salt": 2**63}, TypeError, "salt must be int, bytes, or None", "salt"),
        ({"unified_prefix": 5}, TypeError, "'int' object is not an instance of 'str'",
         "unified_prefix"),
    ],
)
def test_argument_errors(kwargs, error, message, param):
    kwargs.setdefault("keep_whitelist", set())
    with pytest.raises(error) as info:
        _core.replace("x", [], type_info={}, **kwargs)
    assert str(info.value) == message
    assert info.value.__notes__ == [f"while processing '{param}'"]
    with pytest.raises(error):
        _core.StructuredRedactor(**kwargs)


def test_required_keywords():
    with pytest.raises(TypeError, match="missing 2 required keyword"):
        _core.replace("x", [])
    with pytest.raises(TypeError, match="keep_whitelist"):
        _core.StructuredRedactor()


# ---- one replacement per value -------------------------------------------

def test_same_text_of_two_types_gets_one_replacement():
    text = "张三 / 张三"
    ents = [PM("张三", "person", 0, 2), PM("张三", "school", 5, 7)]
    redacted, key, _, _ = run(text, ents, salt=7)
    assert redacted == f"P-{code(7)} / P-{code(7)}"
    assert key == {f"P-{code(7)}": "张三"}


def test_integer_salt_seeds_person_organization_and_per_type_generators():
    text = "张三 at 某公司, 李四 at 某学校, phone 12345"
    ents = entities(text, ("张三", "person"), ("某公司", "organization"), ("李四", "person"),
                    ("某学校", "school"), ("12345", "qq"))
    redacted, key, _, _ = run(text, ents, salt=7)
    qq_seed = 7 + _core.type_seed_offset("qq")
    assert redacted == (f"P-{code(7)} at O-{code(8)}, P-{code(7, 1)} at P-{code(7, 2)}, "
                        f"phone QQ-{code(qq_seed)}")
    assert run(text, ents, salt=7)[0] == redacted


@pytest.mark.parametrize(
    "salt, seed",
    [(b"ab", int.from_bytes(b"ab" + bytes(6), "big")), (bytearray(b"0123456789"),
                                                        int.from_bytes(b"01234567", "big")),
     (-1, 2**64 - 1), (0, 0)],
)
def test_salt_gives_the_pseudonym_seed(salt, seed):
    assert run("张三", [PM("张三", "person", 0, 2)], salt=salt)[0] == f"P-{code(seed)}"


def test_without_salt_pseudonyms_differ_between_runs(monkeypatch):
    monkeypatch.delenv(ENV, raising=False)
    text = " ".join(f"name{i}" for i in range(5))
    ents = entities(text, *[(f"name{i}", "person") for i in range(5)])
    assert run(text, ents)[0] != run(text, ents)[0]


def test_pseudonym_shaped_tokens_of_the_input_are_never_handed_out():
    first, second = f"P-{code(7)}", f"P-{code(7, 1)}"
    for text in [f"{first} met 张三", f"{first}99 met 张三", f"({first}) met 张三"]:
        redacted, key, _, _ = run(text, entities(text, ("张三", "person")), salt=7)
        assert key == {second: "张三"}
        assert redacted == text.replace("张三", second)
    # Preceded by a letter or digit, or too short, it is no code of ours.
    for text in [f"X{first} met 张三", f"{first[:-1]} met 张三"]:
        assert run(text, entities(text, ("张三", "person")), salt=7)[1] == {first: "张三"}


def test_caller_key_is_reused_and_kept():
    key = {"P-00001": "张三", "[QQ-77777]": "old"}
    text = "张三 and 李四"
    redacted, new_key, _, _ = run(text, entities(text, ("张三", "person"), ("李四", "person")),
                                  key=key, salt=7)
    assert redacted == f"P-00001 and P-{code(7)}"
    assert new_key == {**key, f"P-{code(7)}": "李四"}
    assert run("none here", [], key=key)[:2] == ("none here", key)


def test_bracketed_code_of_a_caller_key_is_not_handed_out_again():
    # The fresh per-type generator draws this code first; giving it out again
    # would overwrite the original of the caller's entry.
    taken = f"[QQ-{code(7 + _core.type_seed_offset('qq'))}]"
    text = "qq 12345"
    redacted, key, _, _ = run(text, entities(text, ("12345", "qq")),
                              {"qq": {"strategy": "remove_bracketed"}}, key={taken: "54321"},
                              salt=7)
    assert key[taken] == "54321"
    assert redacted != f"qq {taken}" and redacted.startswith("qq [QQ-")


# ---- the strategy table -------------------------------------------------

@pytest.mark.parametrize(
    "config, values, expected, collisions",
    [
        # Two masks with one label: the second is suffixed and counted.
        ({}, [("13812345678", "phone"), ("13899995678", "phone")],
         ["138****5678", "138****5678①"], ["phone"]),
        # A mask that left the value unchanged never stands for itself.
        ({}, [("5551234", "phone")], ["5551234①"], ["phone"]),
        ({"phone": {"strategy": "mask", "visible_prefix": 1, "visible_suffix": 2}},
         [("13812345678", "phone")], ["1********78"], []),
        ({}, [("alice@example.com", "email")], ["a****@example.com"], []),
        ({"person": {"strategy": "name_mask"}}, [("张三", "person"), ("张四", "person")],
         ["张*", "张*①"], ["person"]),
        ({"phone_landline": {"strategy": "landline_mask"}}, [("010-12345678", "phone_landline")],
         ["010-*****678"], []),
        ({"address": {"strategy": "category"}}, [("Baker St", "address"), ("Elm St", "address")],
         ["[address]", "[address]①"], ["address"]),
        ({"address": {"strategy": "category", "label": ""}}, [("Baker St", "address")], [""], []),
        # remove: a per-type code, or the configured text suffixed unrecorded.
        ({"phone": {"strategy": "remove"}}, [("13812345678", "phone")],
         [f"PHON-{code(7 + _core.type_seed_offset('phone'))}"], []),
        ({"phone": {"strategy": "remove", "replacement": "<tel>"}},
         [("13812345678", "phone"), ("13899995678", "phone")], ["<tel>", "<tel>①"], []),
        ({"phone": {"strategy": "remove_bracketed"}}, [("13812345678", "phone")],
         [f"[PHON-{code(7 + _core.type_seed_offset('phone'))}]"], []),
        ({"phone": {"strategy": "shred"}}, [("13812345678", "phone"), ("13899995678", "phone")],
         ["[REDACTED]", "[REDACTED]①"], []),
    ],
)
def test_strategies(config, values, expected, collisions):
    text = " | ".join(value for value, _ in values)
    redacted, key, _, signals = run(text, entities(text, *values), config, salt=7)
    assert redacted == " | ".join(expected)
    assert key == {r: v for r, (v, _) in zip(expected, values)}
    assert signals == {"keep_downgraded": False, "mask_collisions": collisions}


def test_type_missing_from_type_info_is_removed_with_an_unprefixed_code():
    redacted, key, _, _ = run("x 12345", [PM("12345", "qq", 2, 7)], salt=7, type_info={})
    assert key == {redacted[2:]: "12345"}
    assert redacted == f"x -{code(7 + _core.type_seed_offset('qq'))}"


def test_prefix_override_rebuilds_the_person_generator_for_later_types():
    text = "张三, 某学校, 李四"
    ents = entities(text, ("张三", "person"), ("某学校", "school"), ("李四", "person"))
    redacted = run(text, ents, {"school": {"prefix": "S"}}, salt=7)[0]
    assert redacted == f"P-{code(7)}, S-{code(7)}, S-{code(7, 1)}"


@pytest.mark.parametrize("unified, expected", [(None, "P-{0}, O-{1}"), ("X", "X-{0}, X-{1}")])
def test_unified_prefix(unified, expected):
    text = "张三, 某公司"
    ents = entities(text, ("张三", "person"), ("某公司", "organization"))
    assert run(text, ents, salt=7, unified_prefix=unified)[0] == expected.format(code(7), code(8))


@pytest.mark.parametrize(
    "value, type_, config, whitelist, expected, downgraded",
    [
        ("我", "self_reference", {}, {"我"}, "我", False),
        ("我", "self_reference", {}, set(), "[REDACTED]", True),
        ("13812345678", "phone", {"phone": {"strategy": "keep"}}, {"13812345678"},
         "138****5678", True),
    ],
)
def test_keep_only_for_whitelisted_self_references(value, type_, config, whitelist, expected,
                                                   downgraded):
    redacted, key, _, signals = run(value, [PM(value, type_, 0, len(value))], config,
                                    keep_whitelist=whitelist)
    assert redacted == expected
    assert key == ({} if expected == value else {expected: value})
    assert signals["keep_downgraded"] is downgraded


# ---- realistic fakes ------------------------------------------------------

def test_realistic_builtin_fakes_match_the_reroll_loop_and_keep_aliases():
    text = "张三 phone 13812345678"
    ents = entities(text, ("张三", "person"), ("13812345678", "phone"))
    config = {"person": {"strategy": "realistic"}, "phone": {"strategy": "realistic"}}
    redacted, key, aliases, _ = run(text, ents, config, salt=7)
    salt = _core.resolve_salt(7)
    used = {"张三", "13812345678"}
    name, name_aliases = _core.generate_unique_fake("fake_person_reserved", "张三", "person",
                                                    salt, used)
    phone, _ = _core.generate_unique_fake("fake_phone_reserved", "13812345678", "phone", salt,
                                          used | {name})
    assert redacted == f"{name} phone {phone}"
    assert key == {name: "张三", phone: "13812345678"}
    assert aliases == {name: name_aliases} and name_aliases


@pytest.mark.parametrize(
    "value, type_, prefix",
    [("no digits", "age", "AGE"), ("wx_id", "wechat", "WECH"), ("某公司", "organization", "O")],
)
def test_realistic_falls_back_to_a_pseudonym(value, type_, prefix):
    # No usable fake in ten attempts, or no faker for the type at all.
    redacted = run(value, [PM(value, type_, 0, len(value))], {type_: {"strategy": "realistic"}},
                   salt=7)[0]
    assert redacted.startswith(prefix + "-")


def test_custom_faker_draws_from_the_attempt_stream_and_rerolls_reserved_fakes():
    calls = []

    def faker(value, rng):
        calls.append(value)
        if len(calls) == 1:
            return ("taken", [])  # in the caller's key, so reserved: re-rolled
        return (f"fake-{rng.randint(0, 10**6)}", ["alias"])

    text = "phone 13812345678"
    redacted, key, aliases, _ = run(text, entities(text, ("13812345678", "phone")),
                                    REALISTIC_CUSTOM, salt=7, key={"taken": "x"},
                                    type_info=REALISTIC_CUSTOM,
                                    custom_fakers={"phone": faker})
    seed = _core.seed_from_value("13812345678#0", "phone", _core.resolve_salt(7))
    fake = f"fake-{_core.ShakeRng(seed).randint(0, 10**6)}"
    assert calls == ["13812345678"] * 2
    assert redacted == f"phone {fake}"
    assert key == {"taken": "x", fake: "13812345678"}
    assert aliases == {fake: ["alias"]}


# ---- assembly -----------------------------------------------------------

LABELS = {"a": {"strategy": "category", "label": "<A>"},
          "b": {"strategy": "category", "label": "<B>"}}


@pytest.mark.parametrize(
    "ents, expected",
    [
        # Overlapping spans: rightmost start first, each on the text before.
        ([PM("abcd", "a", 0, 4), PM("cdef", "b", 2, 6)], "<A>>"),
        # A span past the end is cut to the text.
        ([PM("ef", "a", 4, 10)], "abcd<A>"),
        # A repeated span is applied once, with the first entity's value.
        ([PM("cd", "a", 2, 4), PM("xx", "b", 2, 4)], "ab<A>ef"),
        # An inverted span deletes nothing.
        ([PM("x", "a", 4, 2)], "abcd<A>ef"),
        ([PM("ab", "a", 0, 2), PM("ef", "b", 4, 6)], "<A>cd<B>"),
    ],
)
def test_assembly(ents, expected):
    assert run("abcdef", ents, type_info=LABELS)[0] == expected


def test_offsets_count_characters():
    text = "😀张三说13812345678"
    ents = entities(text, ("张三", "person"), ("13812345678", "phone"))
    assert run(text, ents, salt=7)[0] == f"😀P-{code(7)}说138****5678"


# ---- StructuredRedactor -------------------------------------------------

def cell_entities(text):
    return entities(text, *[(v, t) for v, t in [("张三", "person"), ("13812345678", "phone"),
                                                  ("alice@example.com", "email")] if v in text])


CELLS = ["张三 13812345678", "alice@example.com wrote to 张三", "13812345678"]
CONFIG = {"email": {"strategy": "realistic"}}


def test_redactor_keeps_one_replacement_per_value_across_cells():
    redactor = _core.StructuredRedactor(salt=7, keep_whitelist=set())
    out = [redactor.redact_cell(c, cell_entities(c), _core.build_type_info(cell_entities(c),
                                                                           CONFIG))
           for c in CELLS]
    person = f"P-{code(7)}"
    assert out[0] == f"{person} 138****5678" and out[2] == "138****5678"
    assert out[1].endswith(f"wrote to {person}")
    key = redactor.into_key()
    assert sorted(key.values()) == ["13812345678", "alice@example.com", "张三"]
    assert redactor.into_key() == key and redactor.into_key() is not key
    assert redactor.mask_collisions == [] and redactor.keep_downgraded is False
    assert redactor.aliases == {}


def test_replace_and_redactor_agree_byte_for_byte():
    text = " ; ".join(CELLS)
    ents = cell_entities(text)
    type_info = _core.build_type_info(ents, CONFIG)
    first = run(text, ents, type_info=type_info, salt=b"s")
    assert run(text, ents, type_info=type_info, salt=b"s") == first
    redactor = _core.StructuredRedactor(salt=b"s", keep_whitelist=set())
    assert redactor.redact_cell(text, ents, type_info) == first[0]
    assert redactor.into_key() == first[1]


def test_redactor_attributes_are_copies_and_read_only():
    redactor = _core.StructuredRedactor(salt=7, keep_whitelist=set())
    text = "张三 张四 我"
    ents = entities(text, ("张三", "person"), ("张四", "person"), ("我", "self_reference"))
    redactor.redact_cell(text, ents, _core.build_type_info(ents, {"person": {
        "strategy": "realistic"}}))
    redactor.redact_cell("13899995678 5551234", entities("13899995678 5551234",
                                                        ("13899995678", "phone"),
                                                        ("5551234", "phone")),
                         _core.build_type_info([PM("x", "phone", 0, 1)]))
    assert redactor.keep_downgraded is True
    assert redactor.mask_collisions == ["phone"]
    assert len(redactor.aliases) == 2
    redactor.mask_collisions.append("x")
    redactor.aliases.clear()
    assert redactor.mask_collisions == ["phone"] and len(redactor.aliases) == 2
    with pytest.raises(AttributeError):
        redactor.keep_downgraded = False


def test_failed_cell_keeps_what_it_recorded_and_its_reservations():
    text = "张三 [REDACTED]"
    ents = entities(text, ("张三", "person"), ("[REDACTED]", "phone"))
    bad = {"phone": {"strategy": "realistic", "faker_name": "nope"}}
    redactor = _core.StructuredRedactor(salt=7, keep_whitelist=set())
    with pytest.raises(ValueError, match="unknown faker 'nope'"):
        redactor.redact_cell(text, ents, {**_core.build_type_info(ents), **bad})
    assert redactor.into_key() == {f"P-{code(7)}": "张三"}
    # "[REDACTED]" was reserved by the failed call and was never released.
    later = [PM("zzz", "qq", 0, 3)]
    assert redactor.redact_cell("zzz", later, {"qq": {"strategy": "shred"}}) == "[REDACTED]①"
    fresh = _core.StructuredRedactor(salt=7, keep_whitelist=set())
    assert fresh.redact_cell("zzz", later, {"qq": {"strategy": "shred"}}) == "[REDACTED]"


def test_concurrent_use_of_one_redactor_is_refused():
    redactor = _core.StructuredRedactor(salt=7, keep_whitelist=set())
    inside, release = threading.Event(), threading.Event()

    def slow_faker(value, rng):
        inside.set()
        release.wait(timeout=10)
        return ("slow-fake", [])

    text = "phone 13812345678"
    ents = entities(text, ("13812345678", "phone"))
    worker = threading.Thread(target=redactor.redact_cell,
                              args=(text, ents, REALISTIC_CUSTOM, {"phone": slow_faker}))
    worker.start()
    try:
        assert inside.wait(timeout=10)
        with pytest.raises(RuntimeError, match="^Already borrowed$"):
            redactor.redact_cell("x", [], {})
        with pytest.raises(RuntimeError, match="^Already borrowed$"):
            redactor.into_key()
        with pytest.raises(RuntimeError, match="^Already mutably borrowed$"):
            redactor.mask_collisions
    finally:
        release.set()
        worker.join()
    assert redactor.into_key() == {"slow-fake": "13812345678"}


def test_reentrant_call_from_a_custom_faker_fails_the_cell():
    redactor = _core.StructuredRedactor(salt=7, keep_whitelist=set())

    def reenter(value, rng):
        redactor.into_key()

    with pytest.raises(ValueError) as info:
        redactor.redact_cell("13812345678", [PM("13812345678", "phone", 0, 11)],
                             REALISTIC_CUSTOM, {"phone": reenter})
    assert str(info.value) == "RuntimeError: Already borrowed"


def test_replace_runs_in_threads_at_once():
    text = " ; ".join(CELLS) * 200
    ents = cell_entities(text)
    type_info = _core.build_type_info(ents)
    expected = run(text, ents, type_info=type_info, salt=3)
    results = []
    threads = [threading.Thread(target=lambda: results.append(
        run(text, ents, type_info=type_info, salt=3))) for _ in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert results == [expected] * 4


def test_settings_of_types_a_call_does_not_replace_are_still_checked():
    entity = _core.PatternMatch("13800138000", "phone", 0, 11)
    with pytest.raises(TypeError, match=r"type_info\['qq'\] must be a dict"):
        _core.replace("13800138000", [entity], type_info={"phone": {"strategy": "mask"}, "qq": 5},
                keep_whitelist=set())
