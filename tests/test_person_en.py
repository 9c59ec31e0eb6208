"""English person names: surname anchoring, the given-name slot score and its
evidence, known names, outside candidates, argument checks, and agreement
with the plain-Python model over generated sentences."""

import random
import threading

import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

import person_en_reference as reference
from vexil_redact._core import (
    PatternMatch,
    detect_person_names_en,
    score_person_candidates_en,
)


def records(found):
    assert all(m.type == "person" and m.layer == 0 for m in found)
    return [(m.text, m.start, m.end, m.confidence) for m in found]


def entity(type_, start, end):
    return PatternMatch("x" * (end - start), type_, start, end)


def text_with_gap(name, gap, tail="555 0100"):
    """`name` at the start, then `gap` characters, then `tail`."""
    return name + " " * gap + tail


def phone_after(text, start):
    return entity("phone", start, len(text))


# ---- surname candidates ----------------------------------------------------


@pytest.mark.parametrize(
    "text, threshold, expected",
    [
        ("Dr. Smith called.", None, [("Dr. Smith", 0, 9, 0.9)]),
        ("Mrs\tSmith", None, [("Mrs\tSmith", 0, 9, 0.9)]),
        ("Dr. Smith called.", 0.95, []),
        # A pooled given name needs no threshold at all.
        ("John Smith", None, [("John Smith", 0, 10, 1.0)]),
        ("John Smith", 1.2, [("John Smith", 0, 10, 1.0)]),
        # An unpooled word shaped like a name: 0.5 + 0.3.
        ("Marco Rossi", None, [("Marco Rossi", 0, 11, 0.8)]),
        ("Marco Rossi", 0.81, []),
        ("met Zoë Smith", None, [("Zoë Smith", 4, 13, 0.8)]),
        ("Prof. Jean-Luc Moreau", None, [("Jean-Luc Moreau", 6, 21, 0.8)]),
        # Offsets count characters, not bytes or UTF-16 units.
        ("😀 Dr. Smith", None, [("Dr. Smith", 2, 11, 0.9)]),
        # Pool look-ups are exact: the typographic apostrophe is another name.
        ("Patrick O'Brien", None, [("Patrick O'Brien", 0, 15, 1.0)]),
        ("Patrick O\u2019Brien", None, []),
        # No word before the surname, or something else than blanks and stops.
        ("Smith called John.", None, []),
        ("Smith", None, []),
        ("John, Smith", None, []),
        ("John\nSmith", None, []),
        ("John - Smith", None, []),
        ("john Smith", None, []),
        # A common or place word scores nothing without evidence.
        ("We met in Central Park today.", None, []),
        # An initial is too short to look like a name.
        ("J. Smith", None, []),
        ("J. Smith", 0, [("J. Smith", 0, 8, 0.0)]),
    ],
)
def test_surname_candidates(text, threshold, expected):
    assert records(detect_person_names_en(text, threshold=threshold)) == expected


@pytest.mark.parametrize(
    "text, expected",
    [
        ("John F. Kennedy", [("John F. Kennedy", 0, 15, 1.0)]),
        ("John F Kennedy", []),  # a bare F is no token, yet stands in between
        ("Mary J. Smith", [("Mary J. Smith", 0, 13, 1.0)]),
        ("Mary Jo Smith", [("Mary Jo Smith", 0, 13, 1.0)]),
        # The middle word needs a pooled given name before it; else the
        # middle word alone takes the slot.
        ("Marco J. Smith", []),
        ("Mary,J. Smith", []),
        # Fitzgerald is a surname too: both spans are names.
        (
            "John Fitzgerald Kennedy",
            [("John Fitzgerald", 0, 15, 1.0), ("John Fitzgerald Kennedy", 0, 23, 1.0)],
        ),
    ],
)
def test_middle_token(text, expected):
    assert records(detect_person_names_en(text)) == expected


def test_candidates_in_order_found_each_span_once():
    # "Smith Smith Smith": the middle Smith pairs with the first, the last
    # with the middle; both are name-like words at 0.8.
    assert records(detect_person_names_en("Smith Smith Smith")) == [
        ("Smith Smith", 0, 11, 0.8),
        ("Smith Smith", 6, 17, 0.8),
    ]


# ---- proximity evidence ----------------------------------------------------


@pytest.mark.parametrize(
    "gap, confidence",
    [(30, 0.8), (50, 0.8), (51, 0.6), (150, 0.6), (151, None)],
)
def test_proximity_tiers(gap, confidence):
    text = text_with_gap("Central Park", gap)
    found = detect_person_names_en(text, [phone_after(text, 12 + gap)], threshold=0.1)
    expected = [] if confidence is None else [("Central Park", 0, 12, confidence)]
    assert records(found) == expected


def test_phone_30_characters_away_lifts_place_to_default_threshold():
    before, gap = "We met at Central Park", " and then I called him back on"
    text = before + gap + " 555 0100"
    phone = entity("phone", len(before) + len(gap), len(text))
    assert text[10:22] == "Central Park" and len(gap) == 30
    assert records(detect_person_names_en(text)) == []
    assert records(detect_person_names_en(text, [phone])) == [("Central Park", 10, 22, 0.8)]


def test_entity_before_the_name_counts_too():
    text = "555 0100" + " " * 40 + "Central Park"
    found = detect_person_names_en(text, [entity("phone", 0, 8)])
    assert records(found) == [("Central Park", 48, 60, 0.8)]


def test_self_reference_never_contributes():
    text = "I walked in Central Park"
    me = entity("self_reference", 0, 1)
    assert detect_person_names_en(text, [me], threshold=0.01) == []
    assert score_person_candidates_en(text, [(12, 24)], [me], threshold=0.01) == [False]


def test_earliest_entity_in_the_list_decides_not_the_nearest():
    text = text_with_gap("Central Park", 140, "555 0100 / 555 0199")
    far = entity("phone", 152, 160)  # 140 characters away: 0.3
    near = entity("phone", 14, 20)  # 2 characters away: 0.5
    found = detect_person_names_en(text, [far, near], threshold=0.1)
    assert records(found) == [("Central Park", 0, 12, 0.6)]
    found = detect_person_names_en(text, [near, far], threshold=0.1)
    assert records(found) == [("Central Park", 0, 12, 0.8)]


def test_title_with_evidence_is_capped_and_still_needs_the_threshold():
    text = "Dr. Smith 555 0100"
    phone = entity("phone", 10, 18)
    assert records(detect_person_names_en(text, [phone])) == [("Dr. Smith", 0, 9, 1.0)]
    assert detect_person_names_en(text, [phone], threshold=1.2) == []


# ---- known names -----------------------------------------------------------


@pytest.mark.parametrize(
    "text, names, expected",
    [
        (
            "Ann Lee met ANN LEE near Joann Leeds.",
            ["ann lee"],
            [("Ann Lee", 0, 7, 1.0), ("ANN LEE", 12, 19, 1.0)],
        ),
        ("xZed Quill, 1Zed Quill, Zed Quill2, Zed Quill_, Zed Quill-", ["zed quill"],
         [("Zed Quill", 48, 57, 1.0)]),
        # Trimmed (Python white space, information separators included);
        # empty names dropped.
        ("call Bob now", ["  Bob\x1c\n", "", " \t "], [("Bob", 5, 8, 1.0)]),
        # At one position the longest name wins; matches do not overlap.
        ("Ann Lee", ["Ann", "Lee", "Ann Lee"], [("Ann Lee", 0, 7, 1.0)]),
        ("bob and BOB", ["Bob", "bob"], [("bob", 0, 3, 1.0), ("BOB", 8, 11, 1.0)]),
        # Offsets in characters.
        ("😀😀 Ünal", ["ünal"], [("Ünal", 3, 7, 1.0)]),
    ],
)
def test_known_names(text, names, expected):
    assert records(detect_person_names_en(text, known_names=names)) == expected


@pytest.mark.parametrize(
    "name, hit, miss",
    [
        ("a.c", "is a.c here", "is abc here"),
        ("(Bo)+", "hi (bo)+ !", "hi BoBo !"),
        ("x\\Ey", "got x\\Ey.", "got xEy."),
        ("\\Q[a]\\E", "see \\q[A]\\e.", "see [a]."),
        ("$1 ^ | *", "pay $1 ^ | *!", "pay 1 "),
        ("tab\there", "tab\there", "tab here"),
    ],
)
def test_known_names_match_literally(name, hit, miss):
    found = detect_person_names_en(hit, known_names=[name])
    assert [m.text.lower() for m in found] == [name.lower()]
    assert detect_person_names_en(miss, known_names=[name]) == []


def test_known_names_come_first_and_are_not_paired_again():
    found = detect_person_names_en("Dr. Smith met Bob and John Smith.", known_names=["john smith"])
    assert records(found) == [("John Smith", 22, 32, 1.0), ("Dr. Smith", 0, 9, 0.9)]


def test_many_known_names_beyond_one_expression():
    # Far more names than one compiled expression can hold: each is then
    # searched on its own, with the same result.
    names = [f"Zq{i:05d} Quill" for i in range(30_000)] + ["Ann Lee"]
    text = "Ann Lee and zq00042 QUILL and Zq29999 Quill, not Zq1 Quill."
    assert records(detect_person_names_en(text, known_names=names)) == [
        ("zq00042 QUILL", 12, 25, 1.0),
        ("Zq29999 Quill", 30, 43, 1.0),
        ("Ann Lee", 0, 7, 1.0),
    ]


@pytest.mark.parametrize(
    "names, found",
    [
        # Nested prefixes: every name ends where a longer one goes on.
        (["a" * n for n in range(1, 160)], 1),
        # A long shared prefix, and one long name.
        (["x" * 5000 + "a", "X" * 5000 + "b", "y" * 20_000], 2),
    ],
)
def test_known_names_with_shared_prefixes(names, found):
    text = " ".join(["a" * 80, "a" * 200, "x" * 5000 + "B", "y" * 20_000])
    expected = reference.detect_person_names_en(text, known_names=names)
    assert records(detect_person_names_en(text, known_names=names)) == expected
    assert len(expected) == found


# Letters that match across letter case in unusual ways (the Kelvin sign is
# a "k", the long s an "s"), accented and plain letters, digits and separators.
NAME_ALPHABET = "aAkKsS\u212a\u017féÉ1 -._"


@settings(max_examples=300)
@given(
    names=st.lists(st.text(NAME_ALPHABET, min_size=1, max_size=6), max_size=12),
    noise=st.text(NAME_ALPHABET + "xy", max_size=20),
    picks=st.lists(st.integers(0, 11), max_size=6),
)
def test_known_names_agree_with_reference(names, noise, picks):
    pieces = [noise] + [names[i % len(names)].swapcase() for i in picks if names]
    text = " ".join(pieces)
    assert records(detect_person_names_en(text, known_names=names)) == (
        reference.detect_person_names_en(text, known_names=names)
    )


# ---- outside candidates ----------------------------------------------------


@pytest.mark.parametrize(
    "text, candidates, threshold, expected",
    [
        ("John Smith", [(0, 10)], None, [True]),
        ("John Smith", [(0, 10)], 1.2, [False]),
        ("Dr. Smith called", [(0, 9), (0, 16)], 0.9, [True, True]),
        ("Dr. Smith called", [(0, 9)], 0.95, [False]),
        # The first word decides, whatever follows.
        ("Central Park", [(0, 12)], None, [False]),
        ("go to Marco", [(0, 11)], None, [True]),
        ("john smith", [(0, 10)], 0.0, [True]),
        ("john smith", [(0, 10)], 0.01, [False]),
        # Only the span is read: a word cut at the span's start counts.
        ("xDonald", [(1, 7), (0, 7)], None, [True, False]),
        ("😀 Dr. Smith", [(2, 11)], None, [True]),
        # Empty, reversed and out-of-text spans score 0.
        ("John Smith", [(0, 0), (5, 3)], None, [False, False]),
        ("John Smith", [(0, 11), (3, 3)], 0.0, [True, True]),
        ("John Smith", [(0, 11)], 0.01, [False]),
        ("John Smith", [], None, []),
    ],
)
def test_score_candidates(text, candidates, threshold, expected):
    assert score_person_candidates_en(text, candidates, threshold=threshold) == expected


def test_score_candidates_uses_proximity():
    text = text_with_gap("Central Park", 20)
    phone = phone_after(text, 32)
    assert score_person_candidates_en(text, [(0, 12)], [phone]) == [True]
    assert score_person_candidates_en(text, [(0, 12)], [phone], threshold=0.85) == [False]


# ---- arguments -------------------------------------------------------------


@pytest.mark.parametrize(
    "call, error",
    [
        (lambda: detect_person_names_en("Ann Lee", known_names="Ann Lee"), TypeError),
        (lambda: detect_person_names_en("Ann Lee", known_names=[1]), TypeError),
        (lambda: detect_person_names_en("Ann Lee", pii_entities=[(0, 3)]), TypeError),
        (lambda: detect_person_names_en("Ann Lee", threshold="0.8"), TypeError),
        (lambda: detect_person_names_en(b"Ann Lee"), TypeError),
        (lambda: score_person_candidates_en("Ann Lee", "ab"), TypeError),
        (lambda: score_person_candidates_en("Ann Lee", [(0.0, 3)]), TypeError),
        (lambda: score_person_candidates_en("Ann Lee", [(-1, 3)]), OverflowError),
        (lambda: score_person_candidates_en("Ann Lee", [(0, 3)], threshold=[]), TypeError),
    ],
)
def test_bad_arguments(call, error):
    with pytest.raises(error):
        call()


def test_defaults_by_keyword_and_none():
    text = "Dr. Smith"
    expected = records(detect_person_names_en(text))
    assert records(detect_person_names_en(text, None, None, None)) == expected
    assert records(detect_person_names_en(text=text, threshold=0.8, known_names=[])) == expected
    assert score_person_candidates_en(text, [(0, 9)], None, None) == [True]


def test_concurrent_calls_agree():
    text = " ".join(["Dr. Smith met John F. Kennedy and Marco Rossi in Central Park."] * 2000)
    expected = records(detect_person_names_en(text, known_names=["ann lee"]))
    results = []

    def work():
        results.append(records(detect_person_names_en(text, known_names=["ann lee"])))

    threads = [threading.Thread(target=work) for _ in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert results == [expected] * 4


# ---- agreement with the plain-Python model -------------------------------

GIVEN = sorted(reference.GIVEN_NAMES)
SURNAMES = sorted(reference.SURNAMES)
COMMON = sorted(w.capitalize() for w in reference.COMMON_WORDS if w.isalpha())
OTHER_WORDS = ["Marco", "Zoë", "Jean-Luc", "O'Neil", "D\u2019Arcy", "McDonald", "ÉMILE", "Ab"]
TITLES = ["Dr.", "Mr", "Mrs.", "Prof.", "Sir", "Lady", "Capt."]
SEPARATORS = [" ", " ", " ", "  ", "\t", ". ", ", ", "\n", " - ", "."]
LOWER = ["and", "the", "called", "met", "smith", "john", "555-0100"]
TYPES = ["phone", "email", "self_reference", "person"]


def sentence(rng):
    kinds = [GIVEN, SURNAMES, SURNAMES, COMMON, TITLES, OTHER_WORDS, LOWER]
    words = []
    for _ in range(rng.randint(1, 18)):
        kind = rng.choice(kinds)
        if rng.random() < 0.15:
            words.append(rng.choice("ABCDEFGHJK") + ".")
        else:
            words.append(rng.choice(kind))
        words.append(rng.choice(SEPARATORS))
    return "".join(words)


def evidence(rng, length):
    out = []
    for _ in range(rng.randint(0, 3)):
        start = rng.randint(0, length + 200)
        out.append(entity(rng.choice(TYPES), start, start + rng.randint(0, 12)))
    return out


def test_agrees_with_reference_on_generated_sentences():
    rng = random.Random(20240917)
    for _ in range(3000):
        text = sentence(rng)
        pii = evidence(rng, len(text))
        threshold = rng.choice([None, None, 0.0, 0.5, 0.8, 0.9, 1.0, 1.2])
        words = text.split()
        known = [rng.choice(words).lower() for _ in range(rng.randint(0, 2))] if words else []
        spans = [tuple(sorted(rng.sample(range(len(text) + 2), 2))) for _ in range(3)]
        spans.append((rng.randint(0, len(text)), rng.randint(0, len(text))))
        context = (text, pii, known, threshold, spans)
        assert records(
            detect_person_names_en(text, pii, known, threshold)
        ) == reference.detect_person_names_en(text, pii, known, threshold), context
        assert score_person_candidates_en(
            text, spans, pii, threshold
        ) == reference.score_person_candidates_en(text, spans, pii, threshold), context
