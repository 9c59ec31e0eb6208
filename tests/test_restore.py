"""Restoration: the key and alias merge, longest-first literal matching with
the digit guard, verb repair around restored pronouns, StructuredRestorer,
and the automaton checked against the chunked-alternation reference."""

import random
import threading

import pytest

from timing import cpu_time_under
from vexil_redact import _core

EMPTY_ENTRY = "restore key contains an empty-string entry — corrupted or hand-built key"
MAX = 1048576


def restored(text, key, aliases=None, display_marker=None):
    return _core.restore(text, key, aliases, display_marker)[0]


@pytest.mark.parametrize("text, key, expected", [
    ("P-0011 和 P-001", {"P-001": "张三", "P-0011": "李四"}, "李四 和 张三"),  # longest first
    ("P-10", {"P-1": "Ann"}, "Ann0"),                 # no word boundary for other tokens
    ("1380 0138 a138b 138", {"138": "x"}, "1380 0138 axb x"),
    ("١٣٨138 138١ ١138 ١٣٨", {"138": "x"}, "١٣٨138 138١ ١138 ١٣٨"),  # Arabic-Indic digits
    ("１138 138１ 138", {"138": "x"}, "１138 138１ x"),  # fullwidth digits
    ("1381", {"138": "x", "13": "y"}, "1381"),         # refused at the start, no shorter match
    ("a1381", {"1381": "x", "a1": "y"}, "y381"),        # leftmost wins over longer
    ("12345", {"12345": "x", "234": "y"}, "x"),
    ("1234", {"123": "x", "12": "y", "234": "z"}, "1234"),
    ("ab", {"ab": "1", "b": "2"}, "1"),
    ("张三丰和张三", {"张三": "A", "张三丰": "B"}, "B和A"),
    ("P-1P-1", {"P-1": "x"}, "xx"),                     # every occurrence
    ("nothing here", {}, "nothing here"),
    ("", {"P-1": "x"}, ""),
    ("P-1ⓕ", {}, "P-1ⓕ"),
])
def test_longest_first_and_digit_guard(text, key, expected):
    assert restored(text, key) == expected
    assert restored(text, key) == _core._restore_with_alternation(text, key)


def test_a_refused_digit_token_falls_back_to_a_shorter_one_at_the_same_start():
    # "12" is refused (a digit follows), "1a" is not a digit token.
    key = {"12": "x", "1": "y", "1a": "z"}
    for text, expected in [("123", "123"), ("12a", "x" + "a"), ("1a2", "z2"), ("12١", "12١")]:
        assert restored(text, key) == expected
        assert _core._restore_with_alternation(text, key) == expected


@pytest.mark.parametrize("call", [
    lambda: _core.restore("x", {"": "a"}),
    lambda: _core.restore("", {"": "a"}),
    lambda: _core.restore("x", {"F": "a"}, {"F": [""]}),
    lambda: _core.StructuredRestorer({"": "a"}),
    lambda: _core.StructuredRestorer({"F": "a"}, {"F": ["ok", ""]}),
])
def test_empty_tokens_are_refused(call):
    with pytest.raises(ValueError) as info:
        call()
    assert str(info.value) == EMPTY_ENTRY


@pytest.mark.parametrize("size, refused", [(MAX, False), (MAX + 1, True)])
def test_input_ceiling(size, refused):
    text = "P-1 " + "a" * (size - 4)
    restorer = _core.StructuredRestorer({"P-1": "x"})
    for call in (lambda: restored(text, {"P-1": "x"}), lambda: restorer.restore_cell(text)):
        if refused:
            with pytest.raises(ValueError) as info:
                call()
            assert str(info.value) == f"input too large: {size} bytes exceeds MAX_INPUT_SIZE 1048576"
        else:
            assert call() == "x " + "a" * (size - 4)
    assert restorer.restore_cell("P-1") == "x"  # a refused call leaves the session usable


@pytest.mark.parametrize("key, aliases, parameter", [
    ({"P-1": 1}, None, "key"),
    ({1: "x"}, None, "key"),
    (["P-1"], None, "key"),
    ({"P-1": "x"}, {"P-1": "alias"}, "aliases"),   # a str is not a list of aliases
    ({"P-1": "x"}, {"P-1": [1]}, "aliases"),
])
def test_arguments_of_the_wrong_type(key, aliases, parameter):
    for call in (lambda: _core.restore("t", key, aliases),
                 lambda: _core.StructuredRestorer(key, aliases)):
        with pytest.raises(TypeError) as info:
            call()
        assert f"while processing '{parameter}'" in info.value.__notes__


@pytest.mark.parametrize("key, aliases, text, expected, collisions", [
    ({"Fake A": "a", "Fake B": "b"}, {"Fake B": ["Alias"], "Fake A": ["Alias"]},
     "Alias", "a", ["Alias"]),
    ({"F1": "a", "F2": "b", "F3": "c"}, {"F3": ["X"], "F1": ["X"], "F2": ["X"]},
     "X", "a", ["X", "X"]),
    ({"F1": "a", "F2": "a"}, {"F1": ["X"], "F2": ["X"]}, "X", "a", []),
    ({"F1": "a", "F2": "b"}, {"F1": ["F2"]}, "F2", "b", ["F2"]),   # another fake always wins
    ({"F1": "a"}, {"Gone": ["X"]}, "X", "X", []),                  # fake not in the key
    ({"F1": "a"}, {"F1": ["Zhang San", "ZhangSan"]}, "Zhang San/ZhangSan/F1", "a/a/a", []),
    ({"F1": "a"}, {"F1": ["F1"]}, "F1", "a", []),
    ({"é": "a", "z": "b"}, {"é": ["X"], "z": ["X"]}, "X", "b", ["X"]),  # byte order: z < é
])
def test_alias_merge(key, aliases, text, expected, collisions):
    assert _core.restore(text, key, aliases) == (expected, {"alias_collisions": collisions})
    assert _core._restore_with_alternation(text, key, aliases) == expected
    restorer = _core.StructuredRestorer(key, aliases)
    assert restorer.restore_cell(text) == expected
    assert restorer.alias_collisions == collisions


@pytest.mark.parametrize("text, key, expected", [
    ("P-001 is happy and P-001 doesn't care", {"P-001": "I"}, "I am happy and I don't care"),
    ("P-001 has it, P-001 does", {"P-001": "I"}, "I have it, I do"),
    ("P-2 is here, P-2 has, P-2 does, P-2 doesn't", {"P-2": "we"},
     "we are here, we have, we do, we don't"),
    ("P-001 island", {"P-001": "I"}, "I island"),
    ("I is P-002", {"P-002": "x"}, "I is x"),                  # nothing restored near it
    ("P-1 likes it. I is", {"P-1": "I"}, "I likes it. I is"),  # beyond the window
    ("P-1 is, and I is", {"P-1": "I"}, "I am, and I is"),
    ("P-1 ab I is", {"P-1": "I"}, "I ab I am"),                # inside the window
    ("P-1 is", {"P-1": "i"}, "i is"),                          # not a self-referential pronoun
    ("P-1 is", {"P-1": "We"}, "We is"),
    ("P-1 is P-3 has", {"P-1": "me", "P-3": "I"}, "me is I have"),
    # The window ends inside a word: the word goes on, so there is no boundary.
    ("P-1 abcdef I island", {"P-1": "I"}, "I abcdef I island"),
    ("P-1 abcdefg I is", {"P-1": "I"}, "I abcdefg I is"),      # "is" crosses the window's end
    # The window starts inside a word: the restored pronoun is not a word of its own.
    ("xP-1 is", {"P-1": "I"}, "xI is"),
    ("张P-1 is", {"P-1": "I"}, "张I is"),
    ("-P-1 is", {"P-1": "I"}, "-I am"),
    ("P-1 isP-1 is", {"P-1": "I"}, "I isI is"),                # "sI": no boundary
])
def test_verb_repair_around_restored_pronouns(text, key, expected):
    assert restored(text, key) == expected
    assert _core.StructuredRestorer(key).restore_cell(text) == expected


def test_structured_restorer_equals_restore_cell_by_cell():
    key = {"P-001": "张三", "P-0011": "李四", "138": "x", "P-2": "I"}
    aliases = {"P-001": ["Zhang San"]}
    restorer = _core.StructuredRestorer(key, aliases)
    cells = ["P-0011 和 P-001", "Zhang San", "1380 a138b", "P-2 is", "", "plain", "P-1ⓕ"]
    for cell in cells:
        assert restorer.restore_cell(cell) == restored(cell, key, aliases)
    restorer.wipe()
    assert [restorer.restore_cell(cell) for cell in cells] == cells
    assert restorer.alias_collisions == []
    restorer.wipe()
    restorer.close()
    assert restorer.restore_cell("P-001") == "P-001"


def test_close_wipes_and_collisions_are_a_copy():
    restorer = _core.StructuredRestorer({"A": "1", "B": "2"}, {"A": ["X"], "B": ["X"]})
    collisions = restorer.alias_collisions
    collisions.append("changed")
    assert restorer.alias_collisions == ["X"]
    assert restorer.close() is None
    assert restorer.alias_collisions == []
    assert restorer.restore_cell("A X") == "A X"


def test_concurrent_use_fails_at_once_and_never_mixes_outputs():
    key = {f"P-{i}": f"original-{i}" for i in range(200)}
    restorer = _core.StructuredRestorer(key)
    texts = [" ".join(f"P-{(i * 7 + t) % 200}" for i in range(60000)) for t in range(3)]
    expected = [restored(text, key) for text in texts]
    refusals, mismatches = [], []

    def work(t):
        for _ in range(4):
            try:
                if restorer.restore_cell(texts[t]) != expected[t]:
                    mismatches.append(t)
            except RuntimeError as error:
                refusals.append(str(error))

    def read():
        for _ in range(200):
            try:
                restorer.alias_collisions
            except RuntimeError as error:
                refusals.append(str(error))

    threads = [threading.Thread(target=work, args=(t,)) for t in range(3)]
    threads.append(threading.Thread(target=read))
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert mismatches == []
    assert refusals and set(refusals) <= {"Already borrowed", "Already mutably borrowed"}


def test_restore_runs_in_parallel_threads():
    key = {f"P-{i}": f"o{i}" for i in range(50)}
    text = " ".join(f"P-{i % 50}" for i in range(50000))
    expected = restored(text, key)
    results = []
    threads = [threading.Thread(target=lambda: results.append(restored(text, key)))
               for _ in range(4)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert results == [expected] * 4


# ---- the automaton against the alternation reference ------------------------

# Few characters, so that tokens are prefixes, suffixes and overlaps of one
# another, with digits of three scripts and CJK.
ALPHABET = ["1", "2", "3", "a", "b", "-", "张", "三", "١", "٢", "１", "٣", "é", " "]


def random_text(rng, low, high):
    return "".join(rng.choice(ALPHABET) for _ in range(rng.randint(low, high)))


@pytest.mark.parametrize("seed", range(300))
def test_automaton_equals_alternation_on_random_keys(seed):
    rng = random.Random(seed)
    key = {random_text(rng, 1, 5) or "x": f"<{i}>" for i in range(rng.randint(1, 25))}
    fakes = list(key)
    aliases = {rng.choice(fakes): [random_text(rng, 1, 4) for _ in range(rng.randint(0, 3))]
               for _ in range(rng.randint(0, 3))}
    for _ in range(5):
        text = "".join(rng.choice(fakes) if rng.random() < 0.3 else random_text(rng, 0, 3)
                       for _ in range(rng.randint(0, 30)))
        assert restored(text, key, aliases) == _core._restore_with_alternation(text, key, aliases)


def test_automaton_equals_alternation_over_several_chunks():
    rng = random.Random(1)
    key = {f"T{i}": f"[{i}]" for i in range(5000)}  # two chunks of at most 4096
    key.update({f"{i:03d}": f"<{i}>" for i in range(1000)})
    text = "".join(rng.choice([f"{rng.randrange(1200):03d}", f"T{rng.randrange(6000)}", " ", "7",
                               "١"]) for _ in range(20000))
    assert restored(text, key) == _core._restore_with_alternation(text, key)


def test_thousands_of_digit_tokens_need_no_compiled_expression():
    # The engine refuses an alternation of thousands of guarded digit tokens
    # (too many look-behinds); the automaton has no such limit.
    key = {f"{i:05d}": f"<{i}>" for i in range(9000)}
    with pytest.raises(ValueError, match="^Invalid restore pattern: "):
        _core._restore_with_alternation("00042", key)
    assert restored("00042 100042 08999x", key) == "<42> 100042 <8999>x"


def test_ten_thousand_tokens_over_a_megabyte():
    key = {f"P-{i:05d}": f"n{i}" for i in range(10000)}
    text = ("P-00042 said hi to P-09999, " * 40000)[:MAX]
    out = restored(text, key)
    assert out.startswith("n42 said hi to n9999, ")


def test_tokens_nested_in_each_other_cost_one_pass():
    # Every position of the text starts 2,000 tokens; walking them all
    # would take billions of steps.
    key = {"a" * n: f"<{n}>" for n in range(1, 2001)}
    text = "a" * (MAX - 500)
    with cpu_time_under(5):
        out = restored(text, key)
    whole, rest = divmod(len(text), 2000)
    assert out == "<2000>" * whole + f"<{rest}>"


# ---- round trip with redaction --------------------------------------------

TEXTS = [
    ("客户张伟的手机是13800138000，邮箱 zw@example.com", ["zh"]),
    ("I am here and I have a cat; call (415) 555-0132 or mail a@example.com", ["en"]),
    ("我是李娜，住在北京市海淀区，身份证号 110101199003074514，my email is li.na@example.org",
     ["zh", "en"]),
    ("We are John Smith's team. I don't know; contact john.smith@example.com, IP 203.0.113.7",
     ["en"]),
    ("王芳和张伟在上海开会，电话 13912345678 和 13800138000。", ["zh"]),
]


@pytest.mark.parametrize("strategy", ["pseudonym", "realistic", "mask", "category", "remove"])
@pytest.mark.parametrize("text, langs", TEXTS)
def test_round_trip_with_redaction(text, langs, strategy):
    entities = [e for part in _core.detect_l1(text, langs)[:5] for e in part]
    type_info = _core.build_type_info(entities, {e.type: {"strategy": strategy} for e in entities},
                                      langs)
    redacted, key, aliases, *_ = _core.redact_l1(text, langs, type_info=type_info, salt=7,
                                                 keep_whitelist=set())
    assert key and redacted != text
    assert _core.restore(redacted, key, aliases)[0] == text
    assert _core.StructuredRestorer(key, aliases).restore_cell(redacted) == text
    marked = _core.mark_for_display(redacted, list(key), "chinese")
    assert _core.restore(marked, key, aliases, "chinese")[0] == text
