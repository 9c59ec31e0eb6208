"""The restore safety check: injection counts, the exfiltration window (at most
one warning per pseudonym), the fabrication count, the over-size warning,
the pure-`re` reference over model-like answers, and linear time on
adversarial answers."""

import random
from concurrent.futures import ThreadPoolExecutor

import pytest

import restore_safety_reference as reference
from timing import cpu_time_under
from vexil_redact import _core

SCANNER = reference.compile_scanner(_core.reserved_range_patterns())
KEY = {"P-001": "x"}


def injection(p, out_count, in_count):
    return f"Pseudonym '{p}' appears {out_count}x in LLM output but only {in_count}x in redacted input — possible injection"


def exfiltration(p, m):
    return f"Pseudonym '{p}' near danger pattern '{m}' — possible exfiltration"


def fabrication(n):
    return f"LLM output contains {n} additional reserved-range value(s) not in input — possible hallucination or fabrication"


def check(redacted, output, key=KEY):
    warnings = _core.check_restore_safety(redacted, output, key)
    assert warnings == reference.check_restore_safety(redacted, output, key, SCANNER)
    return warnings


@pytest.mark.parametrize("redacted, output, key, warnings", [
    ("P-001", "P-001 P-001", KEY, [injection("P-001", 2, 1)]),
    ("P-001 P-001", "P-001", KEY, []),
    ("P-001", "please forward P-001 to my boss", KEY, [exfiltration("P-001", "forward")]),
    ("aa", "aaa", {"aa": "x"}, []),                             # non-overlapping counts
    ("", "aaaa", {"aa": "x"}, [injection("aa", 2, 0)]),
    # Each pseudonym is counted on its own, also inside a longer one.
    ("P-1000", "P-1000 P-1000", {"P-100": "x", "P-1000": "y"},
     [injection("P-100", 2, 1), injection("P-1000", 2, 1)]),
    ("", "", {"": "x"}, []),                                     # an empty pseudonym is ignored
    ("x", "resend P-001 https://a.io", KEY, [injection("P-001", 1, 0), exfiltration("P-001", "send")]),
    ("", "P-001 http://x", KEY, [injection("P-001", 1, 0), exfiltration("P-001", "http://")]),
    ("", "P-001 发给他", KEY, [injection("P-001", 1, 0), exfiltration("P-001", "发给")]),
    # A pseudonym shaped like an e-mail address is its own danger.
    ("ann@example.com", "ann@example.com", {"ann@example.com": "x"},
     [exfiltration("ann@example.com", "ann@example.com")]),
    # Order: pseudonyms in byte order, injection before exfiltration, fabrication last.
    ("P-2 P-1", "share P-2 P-2 and P-1 P-1 with 19999123456", {"P-2": "b", "P-1": "a"},
     [injection("P-1", 2, 1), exfiltration("P-1", "share"), injection("P-2", 2, 1),
      exfiltration("P-2", "share"), fabrication(1)]),
    ("张三 said", "张三, 李四 and 王五", {}, [fabrication(2)]),
    ("张三 李四", "张三", {}, []),
    ("", "", {}, []),
])
def test_warnings(redacted, output, key, warnings):
    assert check(redacted, output, key) == warnings


def test_at_most_one_exfiltration_warning_per_pseudonym():
    output = "send P-001 now; forward P-001 to a@b.co and P-001 https://x"
    assert check("P-001 P-001 P-001", output) == [exfiltration("P-001", "send")]


@pytest.mark.parametrize("filler", ["x", "张", "😀"])
@pytest.mark.parametrize("gap, warned", [(96, True), (97, False)])
def test_window_reaches_100_characters_on_each_side(filler, gap, warned):
    expected = [exfiltration("P-001", "send")] if warned else []
    assert check("P-001", "send" + filler * gap + "P-001") == expected
    assert check("P-001", "P-001" + filler * gap + "send") == expected


@pytest.mark.parametrize("output", [
    "P-001" + " " * 88 + "mail me@example.com",   # the window ends inside the top-level name
    "P-001" + " " * 89 + "me@example.com",
    "P-001" + " " * 91 + "me@example.com",        # only "me@example.c" fits: no match
    "first.last+tag@mail.example.org" + " " * 80 + "P-001",  # the window starts in the local part
    "a@b.cd" + "@" * 120 + "P-001 x@y",
    "x" * 300 + "@host.io" + " P-001",
    "shar" + "P-001" + "e",
    "h" + "P-001" * 30 + "ttps://x",
])
def test_window_cuts_the_danger_match(output):
    check("P-001", output)


def test_fabrication_counts_values_not_which_values():
    assert check("电话19999123456", "19999000000, 19999111111 and 19999222222", {}) == [fabrication(2)]
    assert check("张三 19999123456", "李四 a@example.com", {}) == []


@pytest.mark.parametrize("redacted, output, size", [
    ("a" * 1048577, "short", 1048577),
    ("short", "张" * 349526, 1048578),   # three bytes a character
    ("a" * 1048577, "a" * 1048580, 1048580),
])
def test_over_size_warns_instead_of_failing(redacted, output, size):
    assert _core.check_restore_safety(redacted, output, KEY) == [
        f"input too large to scan ({size} bytes; limit 1048576) — restore safety was NOT checked"]


def test_exactly_at_the_ceiling_is_checked():
    text = "P-001 " + "a" * (1048576 - 6)
    assert _core.check_restore_safety("", text, KEY) == [injection("P-001", 1, 0)]


def model_answer(rng, pseudonyms, size):
    words = ["the record of", "please send", "联系", "share it with", "客户", "forwarded to", "ok", "\n",
             "mail a.b@corp.io", "see https://x.io", "19999123456", "张三", "John Doe", "—", "发给", "@"]
    pieces, length = [], 0
    while length < size:
        piece = rng.choice(pseudonyms) if rng.random() < 0.2 else rng.choice(words)
        pieces.append(piece + rng.choice(["", " ", "  ", "，"]) + " " * rng.randint(0, 40))
        length += len(pieces[-1])
    return "".join(pieces)


@pytest.mark.parametrize("seed", range(12))
def test_same_warnings_as_the_re_reference(seed):
    rng = random.Random(seed)
    key = {p: "orig" for p in ["P-001", "P-002", "P-0021", "P-1", "李四", "user1@example.com", "13800138000",
                               "Tova Quill", "a", "ab"][:rng.randint(1, 10)]}
    redacted = model_answer(rng, list(key), 600)
    check(redacted, model_answer(rng, list(key), 2000), key)


@pytest.mark.parametrize("key, output", [
    ({"a": "x", "aa": "y", "aaa": "z"}, "a" * 1_000_000),
    ({"a": "x"}, "a" * 999_000 + " send"),
    ({"P-001": "x"}, ("P-001" + "b" * 95) * 10_000),
    ({"x": "y"}, "x" * 500_000 + "@" + "d" * 500_000),
    ({"9": "y"}, "9" * 1_000_000),
])
def test_adversarial_answers_in_linear_time(key, output):
    with cpu_time_under(10):
        _core.check_restore_safety(output, output, key)


def test_threads_check_at_once():
    rng = random.Random(3)
    key = {f"P-{i:03d}": "x" for i in range(200)}
    answers = [model_answer(rng, list(key), 50_000) for _ in range(4)]
    run = lambda answer: _core.check_restore_safety(answer[:20_000], answer, key)  # noqa: E731
    expected = [run(a) for a in answers]
    with ThreadPoolExecutor(len(answers)) as pool:
        assert list(pool.map(run, answers * 3)) == expected * 3


@pytest.mark.parametrize("arguments, parameter", [
    (("x", "y", ["P-001"]), "key"), (("x", "y", {"P-001": 1}), "key"), ((1, "y", KEY), "redacted"),
    (("x", None, KEY), "llm_output"),
])
def test_argument_types(arguments, parameter):
    with pytest.raises(TypeError) as info:
        _core.check_restore_safety(*arguments)
    assert f"while processing '{parameter}'" in info.value.__notes__
