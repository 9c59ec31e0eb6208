"""Entity merging: the plain merge, the layered person rule, the
self-reference phase, blank and out-of-text cuts, and argument checks."""

import itertools

import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

from vexil_redact._core import PatternMatch, merge_entities, merge_entities_with_text

SELF = "self_reference"


def pm(type_, start, end, confidence=1.0, layer=0, text=""):
    return PatternMatch(text, type_, start, end, confidence, layer)


def with_text(text, *specs):
    """(type, start, end[, confidence[, layer]]) → entities carrying text[start:end]."""
    return [pm(t, s, e, *rest, text=text[s:e]) for t, s, e, *rest in specs]


DEFAULTS = (1.0, 0)  # confidence, layer


def expected(text, *specs):
    """The records `with_text` would build; slicing drops what lies past the end."""
    return [(text[s:e], t, s, e, *rest, *DEFAULTS[len(rest):]) for t, s, e, *rest in specs]


def record(m):
    return (m.text, m.type, m.start, m.end, m.confidence, m.layer)


@pytest.mark.parametrize(
    "entities, result",
    [
        ([], []),
        ([("phone", 2, 5, 0.3, 7)], [("phone", 2, 5, 0.3, 7)]),
        ([("a", 0, 4, 0.8), ("b", 0, 4, 0.9)], [("b", 0, 4, 0.9)]),
        ([("a", 0, 4, 0.9), ("b", 0, 4, 0.9)], [("a", 0, 4, 0.9)]),
        ([("a", 2, 5, 1.0), ("b", 0, 10, 0.1)], [("b", 0, 10, 0.1)]),
        # input order does not matter: the sweep runs by start, longer first
        ([("a", 5, 8), ("b", 0, 3)], [("b", 0, 3), ("a", 5, 8)]),
        # each entity meets only the last one kept: [8,12) loses to [2,10)
        ([("a", 0, 4), ("b", 2, 10), ("c", 8, 12)], [("b", 2, 10)]),
        # without a text the layered person rule is off: longer wins
        ([("person", 3, 6, 1.0, 1), ("person", 4, 6, 1.0, 2)], [("person", 3, 6, 1.0, 1)]),
        # an inverted span counts as empty, not as a huge one
        ([("a", 0, 10), ("b", 5, 2)], [("a", 0, 10)]),
        # an empty entity only touches one it starts or ends, so [5,8) still
        # meets [0,7), not the empty entity placed after it
        ([("a", 0, 7), ("b", 0, 0), ("c", 5, 8)], [("a", 0, 7), ("b", 0, 0)]),
        ([("a", 0, 7), ("b", 7, 7), ("c", 7, 7)], [("a", 0, 7), ("b", 7, 7), ("c", 7, 7)]),
        # strictly inside, it overlaps and loses by length
        ([("a", 0, 7), ("b", 3, 3, 2.0)], [("a", 0, 7)]),
    ],
)
def test_merge_entities(entities, result):
    text = "0123456789ab"
    merged = merge_entities(with_text(text, *entities))
    assert [record(m) for m in merged] == expected(text, *result)


NAME_TEXT = "他们说张三丰来了"  # 张三丰 at [3,6)


@pytest.mark.parametrize(
    "text, entities, result",
    [
        # a higher-layer name inside a lower-layer one keeps the head
        (NAME_TEXT, [("person", 3, 6, 1.0, 1), ("person", 4, 6, 1.0, 2)],
         [("person", 3, 4, 1.0, 1), ("person", 4, 6, 1.0, 2)]),
        # ... and head, winner and tail when it lies strictly inside
        (NAME_TEXT, [("person", 2, 8, 0.5, 1), ("person", 3, 6, 0.9, 2)],
         [("person", 2, 3, 0.5, 1), ("person", 3, 6, 0.9, 2), ("person", 6, 8, 0.5, 1)]),
        # the winner placed first: the loser keeps what sticks out after it
        (NAME_TEXT, [("person", 3, 5, 1.0, 2), ("person", 4, 7, 1.0, 1)],
         [("person", 3, 5, 1.0, 2), ("person", 5, 7, 1.0, 1)]),
        # same start, the shorter one wins by layer
        (NAME_TEXT, [("person", 3, 6, 1.0, 1), ("person", 3, 5, 1.0, 3)],
         [("person", 3, 5, 1.0, 3), ("person", 5, 6, 1.0, 1)]),
        # same layer, or not both person: the plain rule
        (NAME_TEXT, [("person", 3, 6, 1.0, 1), ("person", 4, 6, 1.0, 1)],
         [("person", 3, 6, 1.0, 1)]),
        (NAME_TEXT, [("person", 3, 6, 1.0, 1), ("org", 4, 6, 1.0, 2)],
         [("person", 3, 6, 1.0, 1)]),
        # a remainder is placed last, but [6,8) meets the entity it lies
        # in, [0,10), and loses to it by length
        ("abcdefghijklmnop", [("person", 0, 10, 1.0, 2), ("person", 5, 15, 1.0, 1),
                              ("phone", 6, 8)],
         [("person", 0, 10, 1.0, 2), ("person", 10, 15, 1.0, 1)]),
        # ... also when it is more confident: that counts only at equal
        # length, so the second phase never sees the phone
        ("abcdefghijklmnopq", [("person", 0, 10, 0.5, 2), ("person", 5, 15, 0.5, 1),
                               ("phone", 6, 8, 0.9), (SELF, 16, 17)],
         [("person", 0, 10, 0.5, 2), ("person", 10, 15, 0.5, 1), (SELF, 16, 17)]),
        # the tail of a loser keeps meeting what it overlaps: [20,26) loses
        # to the layer-2 name, and its tail [23,26) beats the shorter tail
        # [23,24) left by [19,24)
        ("abcdefghijklmnopqrstuvwxyz0123", [("person", 19, 24, 1.0, 1),
                                            ("person", 17, 23, 0.5, 2),
                                            ("person", 20, 26, 0.85, 1)],
         [("person", 17, 23, 0.5, 2), ("person", 23, 26, 0.85, 1)]),
        # a newcomer must beat every entity it overlaps: the phone [4,9)
        # beats the remainder [6,9) but not the longer name before it ...
        ("abcdefghijklmnop", [("person", 0, 6, 1.0, 2), ("person", 3, 9, 1.0, 0),
                              ("phone", 4, 9)],
         [("person", 0, 6, 1.0, 2), ("person", 6, 9, 1.0, 0)]),
        # ... and the layer-1 name [4,9) beats that remainder but not the
        # layer-2 name: what is left of it past that name replaces the remainder
        ("abcdefghijklmnop", [("person", 0, 6, 1.0, 2), ("person", 3, 9, 1.0, 0),
                              ("person", 4, 9, 1.0, 1)],
         [("person", 0, 6, 1.0, 2), ("person", 6, 9, 1.0, 1)]),
    ],
)
def test_layered_person_rule(text, entities, result):
    merged = merge_entities_with_text(with_text(text, *entities), text)
    assert [record(m) for m in merged] == expected(text, *result)


PHONE_TEXT = "我1380013800abc"


@pytest.mark.parametrize(
    "entities, result",
    [
        ([], []),
        ([(SELF, 0, 1), ("phone", 0, 11)], [(SELF, 0, 1), ("phone", 1, 11)]),
        ([("person", 3, 8), (SELF, 5, 6)], [("person", 3, 8)]),
        ([(SELF, 0, 4), ("person", 2, 8)], [(SELF, 0, 4), ("person", 4, 8)]),
        ([(SELF, 0, 1)], [(SELF, 0, 1)]),
        # two first-person words: longer or more confident wins
        ([(SELF, 0, 4, 0.9), (SELF, 1, 2, 0.5)], [(SELF, 0, 4, 0.9)]),
        ([(SELF, 0, 4, 0.5), (SELF, 1, 2, 0.9)], [(SELF, 1, 2, 0.9)]),
        # output sorted by start although given in reverse
        ([("phone", 5, 9), (SELF, 0, 1)], [(SELF, 0, 1), ("phone", 5, 9)]),
    ],
)
def test_self_reference_phase(entities, result):
    merged = merge_entities_with_text(with_text(PHONE_TEXT, *entities), PHONE_TEXT)
    assert [record(m) for m in merged] == expected(PHONE_TEXT, *result)


@pytest.mark.parametrize(
    "my, result",
    [
        # "my" lies inside "myself" and is no more confident: dropped
        (0.5, [(SELF, 2, 8, 0.5), ("address", 8, 27)]),
        # a more confident "my" replaces "myself"; the address, already cut
        # back to [8,27), meets "my" too (it starts before the address ends)
        # and must not stretch back over "self", which it no longer covered
        (0.9, [(SELF, 2, 4, 0.9), ("address", 8, 27)]),
    ],
)
def test_remainder_never_reaches_before_its_entity(my, result):
    text = "I myself live at 12 Main St"
    entities = with_text(text, ("address", 2, 27), (SELF, 2, 8, 0.5), (SELF, 2, 4, my))
    merged = merge_entities_with_text(entities, text)
    assert [record(m) for m in merged] == expected(text, *result)


# The code points with the Unicode White_Space property.
WHITE_SPACE = [*map(chr, range(0x09, 0x0E)), " ", "\x85", "\xa0", "\u1680",
               *map(chr, range(0x2000, 0x200B)), "\u2028", "\u2029", "\u202f", "\u205f",
               "\u3000"]
NOT_WHITE_SPACE = ["x", "\x1c", "\x1f", "\u180e", "\u200b", "\ufeff", "\u2060"]


def test_white_space_table_has_the_property_count():
    assert len(set(WHITE_SPACE)) == 25


@pytest.mark.parametrize("blank, pieces", [(c, False) for c in WHITE_SPACE]
                         + [(c, True) for c in NOT_WHITE_SPACE])
def test_blank_head_and_tail_are_not_produced(blank, pieces):
    text = blank * 2 + "张三" + blank * 2
    entities = with_text(text, ("person", 0, 6, 1.0, 1), ("person", 2, 4, 1.0, 2))
    merged = merge_entities_with_text(entities, text)
    result = [("person", 2, 4, 1.0, 2)]
    if pieces:
        result = [("person", 0, 2, 1.0, 1), *result, ("person", 4, 6, 1.0, 1)]
    assert [record(m) for m in merged] == expected(text, *result)


@pytest.mark.parametrize(
    "text, entities, result",
    [
        # the tail lies wholly past the end of the text: blank, absent
        ("ab张三", [("person", 0, 9, 1.0, 1), ("person", 2, 4, 1.0, 2)],
         [("person", 0, 2, 1.0, 1), ("person", 2, 4, 1.0, 2)]),
        # partly past the end: the cut keeps the characters that exist
        ("张三丰", [("person", 0, 2, 1.0, 2), ("person", 1, 6, 1.0, 1)],
         [("person", 0, 2, 1.0, 2), ("person", 2, 6, 1.0, 1)]),
        # an empty text leaves nothing to cut: the phone disappears
        ("", [(SELF, 0, 1), ("phone", 0, 11)], [(SELF, 0, 1)]),
    ],
)
def test_cuts_past_the_end_of_the_text(text, entities, result):
    merged = merge_entities_with_text(with_text(text, *entities), text)
    assert [record(m) for m in merged] == expected(text, *result)


def test_pieces_come_from_the_text_not_the_entity():
    text = "他们说张三丰来了"
    entities = [pm("person", 2, 8, layer=1, text="stale"), pm("person", 3, 6, layer=2, text="x")]
    assert [(m.text, m.start, m.end) for m in merge_entities_with_text(entities, text)] == [
        ("说", 2, 3), ("x", 3, 6), ("来了", 6, 8)]


def test_long_non_ascii_text_cuts_at_character_offsets():
    text = "é" * 300 + "张三丰" + "😀" * 200
    entities = [pm("person", 1, 502, layer=1), pm("person", 301, 302, layer=2)]
    merged = merge_entities_with_text(entities, text)
    assert [(m.text, m.start, m.end) for m in merged] == [
        (text[1:301], 1, 301), ("", 301, 302), (text[302:502], 302, 502)]


@pytest.mark.parametrize("n, k", [(n, k) for n in (63, 64, 65, 128)
                                  for k in (0, 1, 62, 63, 64, 65, 127, 128, 129) if k <= n + 1])
def test_cuts_around_every_64th_character(n, k):
    # Cut positions are found from a remembered position every 64
    # characters; mixed widths catch a position off by a byte or a character.
    text = ("é😀a" * 50)[:n]
    entities = [pm("person", 0, n + 2, layer=1), pm("person", k, k + 1, layer=2)]
    merged = merge_entities_with_text(entities, text)
    head, tail = (text[0:k], 0, k), (text[k + 1:n + 2], k + 1, n + 2)
    assert [(m.text, m.start, m.end) for m in merged] == [
        *[head] * bool(head[0]), ("", k, k + 1), *[tail] * bool(tail[0])]


def overlap(a, b):
    """Sharing a character, or an empty entity strictly inside the other (a
    replacement inserted there would split it); an inverted entity counts
    as empty at its start."""
    return a.start < max(b.start, b.end) and b.start < max(a.start, a.end)


@st.composite
def entities_in_text(draw):
    """Up to 12 entities over a short text, most of them non-empty, some
    empty, a few inverted or reaching past the end of the text, each
    carrying its slice of the text."""
    text = draw(st.text(alphabet="ab 张\u3000", max_size=30))
    n = len(text)
    entities = []
    for _ in range(draw(st.integers(0, 12))):
        start = draw(st.integers(0, n + 2))
        end = draw(st.one_of(st.integers(start + 1, n + 3), st.just(start),
                             st.integers(0, start)))
        type_ = draw(st.sampled_from(["person", "phone", SELF]))
        entities.append(PatternMatch(text[start:end], type_, start, end,
                                     draw(st.sampled_from([0.5, 1.0])), draw(st.integers(0, 2))))
    return text, entities


@pytest.mark.parametrize("merge", [
    lambda entities, text: merge_entities(entities),
    merge_entities_with_text,
], ids=["merge_entities", "merge_entities_with_text"])
@settings(max_examples=400, deadline=None)
@given(case=entities_in_text())
def test_output_never_overlaps(merge, case):
    """Whatever the input, no two results overlap, and each result carries
    exactly its slice of the text (pieces are cut from the text, which
    simply lacks the characters past its end)."""
    text, entities = case
    merged = merge(entities, text)
    assert not any(overlap(a, b) for a, b in itertools.combinations(merged, 2))
    assert all(m.text == text[m.start:m.end] for m in merged)


@pytest.mark.parametrize(
    "call",
    [
        lambda: merge_entities("abc"),
        lambda: merge_entities([("a", "t", 0, 1)]),
        lambda: merge_entities_with_text([pm("t", 0, 1), object()], "x"),
    ],
)
def test_entities_must_be_pattern_matches(call):
    with pytest.raises(TypeError) as info:
        call()
    assert info.value.__notes__ == ["while processing 'entities'"]


def test_non_pattern_match_element_is_named():
    with pytest.raises(TypeError, match="'tuple' object is not an instance of 'PatternMatch'"):
        merge_entities([("a", "t", 0, 1)])


def test_text_must_be_str():
    with pytest.raises(TypeError) as info:
        merge_entities_with_text([], b"x")
    assert info.value.__notes__ == ["while processing 'text'"]
