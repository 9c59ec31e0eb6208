"""Guarded restore: the provenance rules, anchor removal, scope filtering,
out-of-scope tokens found as whole words (the automaton checked against the
word-guarded alternation), events in their order, and the outcome."""

import random
from concurrent.futures import ThreadPoolExecutor

import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

from timing import cpu_time_under
from vexil_redact import _core

NONCE = "n0nce-7f3a9c21b4"  # 16 characters
KEY = {"P-001": "a", "P-002": "b"}
EMPTY_ENTRY = "restore key contains an empty-string entry — corrupted or hand-built key"
WRAPPERS = "!\"'()*,.:;<>?[]_`{}~\u2018\u2019\u201c\u201d"


def guarded(text, key=KEY, aliases=None, display_marker=None, nonce=NONCE, scope=("P-001",)):
    return _core.restore_guarded(text, key, aliases, display_marker, nonce,
                                 None if scope is None else list(scope))


def event(kind, count, tokens=None):
    return {"kind": kind, "count": count, "tokens": tokens}


BLOCKED = [event("provenance_failed", 2)]


@pytest.mark.parametrize("text", [
    f"P-001 said hi {NONCE}",
    f"P-001 said hi {NONCE}.",
    f"P-001 said hi {NONCE}\u201d)  \n\t",
    f"P-001 said hi\n  (( {NONCE} ))\u3000\nmore text",      # a line of its own, wrapped
    f"P-001 said hi\n\x1c*{NONCE}*\x1f\nmore",               # Python's white space
    f"P-001 said hi\n{NONCE}\r\nmore",
    f"{NONCE}\nP-001 said hi",
    f"P-001 said hi x{NONCE}",                               # a plain suffix test
])
def test_provenance_passes(text):
    restored, collisions, events, outcome = guarded(text)
    assert NONCE not in restored and "a said hi" in restored
    assert (collisions, events, outcome) == ([], [], "complete")


@pytest.mark.parametrize("text, nonce", [
    (f"P-001 {NONCE[:15]}", NONCE[:15]),                      # 15 characters never pass
    ("P-001", NONCE),                                         # missing
    (f"P-001 {NONCE} and more", NONCE),                       # mid-line only
    (f"P-001 {NONCE} .", NONCE),                              # white space inside the wrappers
    (f"P-001 {NONCE}#", NONCE),                               # not a wrapper
    (f"P-001\n({NONCE}) x\n", NONCE),
    (f"P-001 {NONCE}".replace(NONCE, NONCE.upper()), NONCE),  # case counts
    ("P-001 ", ""),
])
def test_provenance_fails_closed(text, nonce):
    # The text comes back as given, markers and pseudonyms included.
    marked = text.replace("P-001", "P-001ⓕ")
    assert guarded(marked, nonce=nonce, display_marker="circled_f") == (marked, [], BLOCKED, "blocked")


def test_nonce_length_counts_characters():
    nonce = "一二三四五六七八九十甲乙丙丁戊己"  # 16 characters, 48 bytes
    assert guarded(f"P-001 {nonce}", nonce=nonce)[3] == "complete"
    assert guarded(f"P-001 {nonce[:15]}", nonce=nonce[:15])[3] == "blocked"


@pytest.mark.parametrize("wrapper", WRAPPERS)
def test_every_wrapper_character(wrapper):
    # Only the nonce is removed from a line that holds more.
    assert guarded(f"P-001 {NONCE}{wrapper}")[0] == f"a {wrapper}"
    assert guarded(f"P-001\n{wrapper}{NONCE}{wrapper}\nok")[0] == "a\nok"


def test_blocked_run_does_not_read_the_key():
    assert guarded("P-001", key={"": "x", "P-001": "a"}) == ("P-001", [], [event("provenance_failed", 2)],
                                                             "blocked")
    with pytest.raises(ValueError) as info:
        guarded(f"P-001 {NONCE}", key={"": "x", "P-001": "a"})
    assert str(info.value) == EMPTY_ENTRY


@pytest.mark.parametrize("text, working", [
    (f"Answer: P-001 is fine.\n({NONCE})", "Answer: a is fine."),
    (f"Answer: P-001 is fine.\n({NONCE})\n", "Answer: a is fine."),
    (f"Done {NONCE}.", "Done ."),                                   # its line holds other text
    (f"{NONCE}\nP-001 {NONCE} P-001 \n\n", "a  a"),                  # every occurrence goes
    (f"[{NONCE}]\n\nP-001\n\n**{NONCE}**\n", "\na"),
    (f"{NONCE}", ""),
])
def test_anchor_removal(text, working):
    assert guarded(text)[0] == working


def test_no_nonce_is_plain_restore():
    for scope in (None, [], ["P-002"]):
        text = "P-001 P-002ⓕ"
        expected = _core.restore(text, KEY, display_marker="circled_f")[0]
        assert _core.restore_guarded(text, KEY, display_marker="circled_f", scope=scope) == (
            expected, [], [], "complete")


@pytest.mark.parametrize("scope, text, restored, events, outcome", [
    (["P-001"], "P-001 P-002", "a P-002", [event("out_of_scope_pseudonym", 1, ["P-002"])], "partial"),
    (["P-001", "P-002"], "P-001 P-002", "a b", [], "complete"),
    # Without a scope nothing is restored; every whole token is reported.
    (None, "P-002, P-001 and P-002", "P-002, P-001 and P-002",
     [event("out_of_scope_pseudonym", 2, ["P-001", "P-002"])], "partial"),
    ([], "nothing to restore", "nothing to restore", [], "complete"),
    (["P-009"], "P-001", "P-001", [event("empty_key_with_scope", 2),
                                   event("out_of_scope_pseudonym", 1, ["P-001"])], "partial"),
    (["P-009"], "no token", "no token", [event("empty_key_with_scope", 2)], "complete"),
])
def test_scope(scope, text, restored, events, outcome):
    assert guarded(f"{text}\n{NONCE}", scope=scope) == (restored, [], events, outcome)


@pytest.mark.parametrize("text, reported", [
    ("xP-002", []), ("P-002x", []), ("P-002-1", []), ("_P-002", []), ("9P-002", []),
    ("P-002.", ["P-002"]), ("(P-002)", ["P-002"]), ("联系P-002吧", ["P-002"]), ("éP-002", ["P-002"]),
    ("P-002P-002", []),
])
def test_out_of_scope_tokens_are_whole_words(text, reported):
    restored, _, events, outcome = guarded(f"{text} P-001\n{NONCE}")
    # Reported or not, an out-of-scope token is never restored.
    assert restored == f"{text} a"
    assert events == ([event("out_of_scope_pseudonym", 1, reported)] if reported else [])
    assert outcome == ("partial" if reported else "complete")


def test_in_scope_token_inside_an_out_of_scope_one_stays():
    key = {"P-1": "a", "P-12": "b"}
    assert guarded(f"P-12 P-1 xP-12\n{NONCE}", key=key, scope=["P-1"]) == (
        "P-12 a xP-12", [], [event("out_of_scope_pseudonym", 1, ["P-12"])], "partial")


def test_a_refused_longer_token_falls_back_to_a_shorter_one():
    key = {"P-1": "a", "P-1 xy": "b", "Q": "c"}
    assert guarded(f"P-1 xyz\n{NONCE}", key=key, scope=["Q"])[2] == [
        event("out_of_scope_pseudonym", 1, ["P-1"])]
    assert _core._find_whole_tokens("P-1 xyz", ["P-1", "P-1 xy"]) == [(0, 3)]


def test_aliases_follow_their_fake():
    key = {"张三": "Wang", "李四": "Li"}
    aliases = {"张三": ["Zhang San"], "李四": ["Li Si"]}
    text = f"Zhang San, 张三, Li Si, 李四\n{NONCE}"
    assert guarded(text, key=key, aliases=aliases, scope=["张三"]) == (
        "Wang, Wang, Li Si, 李四", [], [event("out_of_scope_pseudonym", 2, ["Li Si", "李四"])], "partial")
    # Naming the alias itself does not make it restorable.
    restored, _, events, _ = guarded(text, key=key, aliases=aliases, scope=["Zhang San"])
    assert restored == "Zhang San, 张三, Li Si, 李四"
    assert events[0] == event("empty_key_with_scope", 2)


def test_events_in_order_and_collisions():
    key = {"Fake A": "x", "Fake B": "y", "Fake C": "z"}
    aliases = {"Fake A": ["Alias"], "Fake B": ["Alias"], "Fake C": ["Alias"]}
    restored, collisions, events, outcome = guarded(f"Fake B met Alias\n{NONCE}", key=key, aliases=aliases,
                                                    scope=["Nobody"])
    assert collisions == ["Alias", "Alias"]  # one per losing claim
    assert events == [event("empty_key_with_scope", 3),
                      event("out_of_scope_pseudonym", 2, ["Alias", "Fake B"]),
                      event("alias_collision", 1, ["Alias"])]
    assert (restored, outcome) == ("Fake B met Alias", "partial")
    assert guarded(f"Alias\n{NONCE}", key=key, aliases=aliases, scope=["Fake A"])[:3] == (
        "x", ["Alias", "Alias"], [event("alias_collision", 1, ["Alias"])])


def test_display_markers_only_after_in_scope_fakes():
    assert guarded(f"P-001ⓕ P-002ⓕ\n{NONCE}", display_marker="circled_f")[0] == "a P-002ⓕ"
    assert guarded(f"P-001* P-002*\n{NONCE}", display_marker="asterisk")[0] == "a P-002*"


def test_pronoun_repair_after_a_guarded_restore():
    assert guarded(f"P-001 is here\n{NONCE}", key={"P-001": "I"})[0] == "I am here"


@pytest.mark.parametrize("nonce", [None, NONCE])
def test_input_ceiling(nonce):
    text = "a" * (1048576 - len(NONCE) - 1) + "\n" + NONCE
    assert _core.restore_guarded(text, KEY, nonce=nonce)[3] == "complete"
    with pytest.raises(ValueError) as info:
        _core.restore_guarded("a" + text, KEY, nonce=nonce)
    assert str(info.value) == "input too large: 1048577 bytes exceeds MAX_INPUT_SIZE 1048576"


@pytest.mark.parametrize("kwargs, parameter", [
    ({"scope": "P-001"}, "scope"), ({"scope": [1]}, "scope"), ({"nonce": 5}, "nonce"),
    ({"key": {"P-001": None}}, "key"), ({"aliases": {"P-001": "x"}}, "aliases"),
])
def test_argument_types(kwargs, parameter):
    arguments = {"text": "P-001", "key": KEY, "nonce": NONCE, **kwargs}
    with pytest.raises(TypeError) as info:
        _core.restore_guarded(**arguments)
    assert f"while processing '{parameter}'" in info.value.__notes__


def test_threads_restore_at_once():
    key = {f"P-{i:03d}": f"v{i}" for i in range(300)}
    texts = [" ".join(random.Random(seed).choices(list(key), k=2000)) + "\n" + NONCE for seed in range(4)]
    run = lambda text: guarded(text, key=key, scope=list(key)[:150])  # noqa: E731
    expected = [run(t) for t in texts]
    with ThreadPoolExecutor(len(texts)) as pool:
        assert list(pool.map(run, texts * 3)) == expected * 3


# ---- the whole-token finder against the word-guarded alternation ------------

TOKEN_ALPHABET = "ab-_ .1é张"


@settings(max_examples=300, deadline=None)
@given(st.text(TOKEN_ALPHABET, max_size=40), st.lists(st.text(TOKEN_ALPHABET, min_size=1, max_size=4), max_size=8))
def test_finder_matches_the_alternation(text, tokens):
    assert _core._find_whole_tokens(text, tokens) == _core._find_whole_tokens(text, tokens, alternation=True)


def test_finder_matches_the_alternation_across_chunks():
    # More tokens than one alternation chunk holds; the longer ones come first.
    rng = random.Random(7)
    tokens = set()
    while len(tokens) < 5000:
        tokens.add("".join(rng.choices("ab-1 ", k=rng.randint(1, 6))))
    tokens = sorted(tokens)
    text = "".join(rng.choices("ab-1 x张", k=20000))
    assert _core._find_whole_tokens(text, tokens) == _core._find_whole_tokens(text, tokens, alternation=True)


def test_finder_is_linear_in_tokens_and_text():
    # 10,000 tokens over a long text of word characters: one pass.
    tokens = [f"tok{i:05d}" for i in range(10000)]
    text = ("tok00042 " + "x" * 50 + " ") * 15000
    with cpu_time_under(10):
        assert len(_core._find_whole_tokens(text, tokens)) == 15000


def test_out_of_scope_tokens_are_reported_however_many():
    # So many long tokens that one alternation chunk of them cannot be
    # compiled: they are still found, and the outcome is not "complete".
    key = {f"customer-record-{i:05d}-{'x' * 20}": f"v{i}" for i in range(4096)}
    token = "customer-record-04000-" + "x" * 20
    with pytest.raises(ValueError):
        _core._find_whole_tokens(token, list(key), alternation=True)
    assert guarded(f"see {token}\n{NONCE}", key=key, scope=[]) == (
        f"see {token}", [], [event("out_of_scope_pseudonym", 1, [token])], "partial")
