"""The literal and digit-run prefilter of the table patterns: its derived
data is current, its analysis is conservative, and match_patterns gives
exactly the results of the unfiltered engine, errors included."""

import importlib.util
import json
import random
import subprocess
import sys
from pathlib import Path

import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

from test_builtin_patterns import CASES
from test_linear_tables import ADVERSARIAL, TRICKY_TEXTS, all_builtin_entries
from vexil_redact._core import _match_patterns_unfiltered, builtin_patterns, match_patterns

ROOT = Path(__file__).resolve().parent.parent
TOOL = ROOT / "tools" / "gen_prefilter.py"
DOCUMENT = ROOT / "src" / "core" / "data" / "pattern_prefilter.json"


def load_tool():
    spec = importlib.util.spec_from_file_location("gen_prefilter", TOOL)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def results(scan, text, patterns):
    try:
        return [(m.type, m.text, m.start, m.end, m.confidence) for m in scan(text, patterns)]
    except ValueError as error:
        return str(error)


def assert_same(text, patterns):
    assert results(match_patterns, text, patterns) == results(_match_patterns_unfiltered, text, patterns)


def test_prefilter_document_is_current():
    run = subprocess.run([sys.executable, str(TOOL), "--check"], capture_output=True, text=True)
    assert run.returncode == 0, run.stderr


def test_every_literal_is_folded_and_windows_fit():
    for pattern, entry in json.loads(DOCUMENT.read_text(encoding="utf-8")).items():
        if "digits" in entry:
            assert "literals" not in entry and entry["digits"]["min_run"] > 0, pattern
            continue
        folded = ["".join(c.lower() if c.isascii() else c for c in lit) for lit in entry["literals"]]
        assert entry["literals"] and all(folded) and folded == entry["literals"], pattern
        assert len(entry.get("max_before", entry["literals"])) == len(entry["literals"])


@pytest.mark.parametrize("pattern, expected", [
    ("abc", {"abc": 0}),
    ("x(?:ab|cd)y", {"xaby": 0, "xcdy": 0}),
    ("[男女]性", {"女性": 0, "男性": 0}),
    (r"[Qq]{2}\d", {"qq": 0}),
    # A literal far into an unbounded match places nothing.
    (r"\w+@\w+", {"@": None}),
    # Look-arounds consume nothing; \d may be four bytes wide.
    (r"(?<![0-9])\d{3}-\d{4}(?![0-9])", {"-": 12}),
    # Caseless k and s also match the Kelvin sign and the long s.
    ("(?i:dark)", {"dark": 0, "dar\u212a": 0}),
    ("(?i)ISBN", {"isbn": 0, "i\u017fbn": 0}),
    # Other cased letters beyond ASCII break a caseless literal.
    ("(?i:aéb)", {"a": 0}),
    # Of two literals the longer one, which occurs less often.
    (r"\d\s*years?\s*old", {"year": None}),
    # A literal holding another one adds nothing.
    ("我们的|我们|我的|我", {"我": 0}),
    # Optional parts and branches without a literal give no set.
    (r"(?:ab)?c*", None),
    (r"foo|\d+", None),
])
def test_analysis(pattern, expected):
    assert load_tool().analyse(pattern) == expected


@pytest.mark.parametrize("pattern, expected", [
    (r"(?<![0-9])\d{3}[-\s]?\d{2}", (3, 0)),
    # A longer run wins up to four digits, then the nearer one; \s and the
    # optional parts before a run count at their widest, \d at four bytes.
    (r"\(?\d{3}\)?[-.\s]?\d{3}[-.\s]?\d{4}", (4, 34)),
    (r"\d{2}x\d{3}", (3, 9)),
    # Zero-width assertions do not break a run, optional digits extend none.
    (r"\d\b\d{2}\d?", (3, 0)),
    (r"[0-9]\d[0-3]", (3, 0)),
    # Branches give their shortest run at their latest place.
    (r"(?:\d\d|x\d{3})", (2, 1)),
    (r"(?:\d{2})+", (2, 0)),
    # No run: optional ones, non-ASCII digit classes, classes with letters,
    # a run after an unbounded part, a branch without digits.
    (r"a?\d*b", None),
    (r"[０-９]+", None),
    (r"[0-9A-F]{8}", None),
    (r".*\d{3}", None),
    (r"\d{3}|abc", None),
])
def test_digit_run_analysis(pattern, expected):
    assert load_tool().analyse_digits(pattern) == expected


def test_only_two_non_ascii_letters_match_ascii_ones_caselessly():
    # The analysis spells out these two partners and assumes no others.
    letters = "(?i:" + "|".join("abcdefghijklmnopqrstuvwxyz") + ")"
    found = set()
    step = 200_000
    for first in range(0x80, 0x110000, step):
        text = "".join(chr(cp) for cp in range(first, min(first + step, 0x110000))
                       if not 0xD800 <= cp < 0xE000)
        found |= {m.text for m in match_patterns(text, [{"type": "x", "pattern": letters}])}
    assert found == set(load_tool().CASELESS_PARTNERS.values())


def test_stateful_scan_forms_get_no_windows():
    tool = load_tool()
    assert tool.entry_filter("ab+c", r"ab++(?:c|(*SKIP)(*FAIL))") == {"literals": ["b"]}
    assert tool.entry_filter("ab+c", "ab++c") == {"literals": ["b"], "max_before": [1]}


@pytest.mark.parametrize("lang, index, text", [(lang, index, text) for lang, index, text, _, _ in CASES])
def test_detection_cases_agree(lang, index, text):
    # Four copies: a scan with fewer filtered patterns skips the prefilter.
    assert_same(text, [builtin_patterns(lang)[index]] * 4)


def test_detection_cases_agree_with_every_table():
    entries = all_builtin_entries()
    for _, _, text, _, _ in CASES:
        assert_same(text, entries)


def test_generated_chat_text_agrees():
    # Detection cases and tricky texts shuffled into one long text, with
    # separators that join, split or pad them.
    rng = random.Random(11)
    pieces = [text for _, _, text, _, _ in CASES] + TRICKY_TEXTS
    parts = []
    for _ in range(4000):
        parts.append(rng.choice(pieces))
        parts.append(rng.choice(["", " ", "，", "\n", "。", " and ", "我", "1", ".", "x"]))
    assert_same("".join(parts), all_builtin_entries())


DIGIT_SETS = ["0123456789"] * 3 + ["０１２３４５６７８９", "٠١٢٣٤٥٦٧٨٩", "۰۱۲۳۴۵۶۷۸۹", "०१२३४५६७८९"]
SEPARATORS = ["", " ", "-", ".", "/", "(", ")", "+", " - ", "\n", "中", "年", "x"]
PREFIXES = ["", "", " ", "(", "+1 ", "+86", "A", "AB", " Z", " DE", "京A", "No.", "ssn "]


def digit_heavy_text(seed, groups):
    # Groups of one to four runs of ASCII, full-width or other decimal
    # digits (mixed within a run now and then) of many lengths, joined by
    # separators, after prefixes that start many number formats; long gaps of
    # prose now and then keep the ranges searched apart.
    rng = random.Random(seed)
    parts = []
    for _ in range(groups):
        parts.append(" the quick brown fox jumps over the lazy dog 我们" * rng.choice([0, 0, 1, 3]))
        parts.append(rng.choice(PREFIXES))
        digits = rng.choice(DIGIT_SETS) if rng.random() < 0.9 else "".join(DIGIT_SETS)
        for run in range(rng.randint(1, 4)):
            if run:
                parts.append(rng.choice(SEPARATORS))
            length = rng.choice([1, 2, 3, 3, 4, 4, 5, 6, 7, 8, 9, 10, 11, 12, 16, 18, 20])
            parts.append("".join(rng.choice(digits) for _ in range(length)))
        parts.append(rng.choice(SEPARATORS[1:]))
    return "".join(parts)


@pytest.mark.parametrize("seed", range(4))
def test_digit_heavy_texts_agree(seed):
    text = digit_heavy_text(seed, 3000)
    assert match_patterns(text, all_builtin_entries())  # the texts hold matches
    assert_same(text, all_builtin_entries())


@settings(max_examples=200, deadline=None, database=None)
@given(st.lists(st.sampled_from(SEPARATORS + ["1", "12", "123", "1234", "１２３", "٣", "12345678", "DE", "Z"]),
                max_size=30).map("".join))
def test_generated_digit_texts_agree(text):
    assert_same(text, all_builtin_entries())


def literal_alphabet():
    document = json.loads(DOCUMENT.read_text(encoding="utf-8"))
    literals = sorted({lit for entry in document.values() for lit in entry.get("literals", [])})
    return literals + [lit.upper() for lit in literals if lit.isascii()] + [
        " ", "\t", "\u3000", "1", "9", "12345678", "A", "x", "Z", ":", "：", "-", ".", "/", "@", "中"]


@settings(max_examples=300, deadline=None, database=None)
@given(st.lists(st.sampled_from(literal_alphabet()), max_size=30).map("".join))
def test_generated_texts_agree(text):
    assert_same(text, all_builtin_entries())


@pytest.mark.parametrize("text", ADVERSARIAL.values(), ids=ADVERSARIAL.keys())
def test_adversarial_texts_agree(text):
    # Their head, a long stretch of the repeated unit, and their tail.
    assert_same(text[:50_000] + text[-50:], all_builtin_entries())


RUNAWAY = {"type": "x", "pattern": "(a+)+$"}


@pytest.mark.parametrize("text, patterns", [
    # Caller patterns are never filtered: a runaway one fails the call the
    # same way, after table patterns that were skipped or not.
    ("a" * 30 + "!", [*all_builtin_entries(), RUNAWAY]),
    ("my phone 13800138000 " + "a" * 30 + "!", [*all_builtin_entries(), RUNAWAY]),
    ("x", [*all_builtin_entries(), {"type": "x", "pattern": "("}]),
    # A caller's copy of a table pattern with other fields.
    ("电话13800138000，QQ 12345", [dict(e, type="mine", group="nosuch") for e in all_builtin_entries()]),
])
def test_errors_and_caller_patterns_agree(text, patterns):
    assert_same(text, patterns)
