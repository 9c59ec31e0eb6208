"""Chinese person names: scores and their evidence, candidate cutting, one
name per start, the back-to-back split, known names, argument checks, and a
differential run against the plain-Python reference detector."""

import functools
import random
import threading

import pytest

import person_zh_reference as reference
from vexil_redact._core import (
    PatternMatch,
    detect_person_names_zh,
    person_common_words_zh,
    person_compound_surnames_zh,
    person_not_names_zh,
    person_surnames_zh,
)


def found(text, *args, **kwargs):
    return [
        (m.text, m.start, m.end, m.confidence)
        for m in detect_person_names_zh(text, *args, **kwargs)
    ]


def entity(start, end, type_="phone"):
    return PatternMatch("x", type_, start, end, 1.0, 0)


def near_entity(text):
    """An entity right after `text` (proximity weight 0.5)."""
    return [entity(len(text) + 1, len(text) + 12)]


def test_result_records():
    (name,) = detect_person_names_zh("客户张伟")
    assert (name.text, name.type, name.start, name.end, name.layer) == ("张伟", "person", 2, 4, 0)


@pytest.mark.parametrize(
    "text, entities, threshold, expected",
    [
        # role word (0.6) + two-character name (0.3)
        ("客户张伟。", [], None, [("张伟", 2, 4, pytest.approx(0.9))]),
        # honorific (0.5) + two-character name (0.3): exactly the default threshold
        ("张伟先生", [], None, [("张伟", 0, 2, 0.8)]),
        # proximity 0.3 + three-character name 0.4 stays below 0.8 ...
        ("张伟明。" + "，" * 100, [entity(104, 115)], None, []),
        # ... and reaches a threshold of 0.7 (its two-character prefix scores 0.6)
        ("张伟明。" + "，" * 100, [entity(104, 115)], 0.7, [("张伟明", 0, 3, pytest.approx(0.7))]),
        # role word, possessive phone word and the length prior, capped at 1.0
        ("客户张伟的手机是13800138000", [], None, [("张伟", 2, 4, 1.0)]),
        ("张伟，身份证", [], None, [("张伟", 0, 2, 0.8)]),
        ("张伟（ 13800138000）", [], None, [("张伟", 0, 2, 0.8)]),
        # a bracketed number that is no mobile number is no evidence
        ("张伟（12800138000）", [], None, []),
        # the role word may be followed by one colon or space
        ("姓名：张伟", [], None, [("张伟", 3, 5, pytest.approx(0.9))]),
        ("姓名：：张伟", [], None, []),
        # the role word must end right before the name, within 20 characters
        ("客户 " + "，" * 18 + "张伟", [], None, []),
    ],
)
def test_scores(text, entities, threshold, expected):
    assert found(text, entities, threshold=threshold) == expected


@pytest.mark.parametrize("threshold", [1e-9, 0.5, 0.8])
@pytest.mark.parametrize("text", ["张伟", "今天张伟来了。", "abc"])
def test_no_evidence_no_name(text, threshold):
    assert found(text, threshold=threshold) == []


@pytest.mark.parametrize("text", ["", "hello, world", "今天天气很好"])
def test_nothing_to_find(text):
    assert found(text, near_entity(text), ["张伟"], 0.0) == []


# A threshold of 0 lets every candidate through (length alone scores 0), so
# these show exactly which candidates a run gives.
@pytest.mark.parametrize(
    "text, names",
    [
        # trailing function characters are dropped; a run cut to the surname
        # and a function character gives nothing
        ("张伟的", ["张伟"]),
        ("张伟了吗", ["张伟"]),
        ("张的", []),
        # F, its first three and its first two characters, longest kept
        ("张伟明华", ["张伟明华"]),
        # a function character or an honorific inside the run cuts it
        ("张伟在家", ["张伟"]),
        ("张伟先生", ["张伟"]),
        ("张伟明先生", ["张伟明"]),
        # a surname with a title stays one candidate
        ("王先生", ["王先生"]),
        # a compound surname takes its run; the single run inside it is skipped
        ("司马小明", ["司马小明"]),
        ("欧阳明华", ["欧阳明华"]),
        # runs are at most four characters, the next one starts after it
        ("张伟明华李娜", ["张伟明华", "李娜"]),
        # a surname must be followed by an ideograph
        ("张。伟", []),
        # the not-names list vetoes the candidate and its longer forms
        ("丁亥", []),
        ("丁亥年", []),
    ],
)
def test_candidates(text, names):
    assert [name for name, *_ in found(text, threshold=0.0)] == names


def test_not_names_in_lexicon():
    assert {"丁亥", "丁亥年"} <= set(person_not_names_zh())


def test_honorific_keeps_title_with_surname():
    assert found("客户王先生") == [("王先生", 2, 5, 1.0)]


@pytest.mark.parametrize(
    "entities, weight",
    [
        ([entity(10, 12)], 0.5),
        ([entity(120, 125)], 0.3),
        ([entity(200, 210)], 0.0),
        # the earlier entity decides, even when a later one is nearer
        ([entity(120, 125), entity(10, 12)], 0.3),
        ([entity(10, 12), entity(120, 125)], 0.5),
        # entities before the name count the same way, by their end
        ([entity(0, 0), entity(120, 125)], 0.5),
        # self references are no evidence
        ([entity(10, 12, "self_reference")], 0.0),
        ([entity(10, 12, "self_reference"), entity(120, 125)], 0.3),
    ],
)
def test_proximity(entities, weight):
    text = "，" * 3 + "张伟" + "，" * 200
    expected = [("张伟", 3, 5, pytest.approx(weight + 0.3))] if weight else []
    assert found(text, entities, threshold=0.1) == expected


@pytest.mark.parametrize(
    "text, word, expected",
    [
        # 张伟明天: the last two characters of a four-character name form a
        # word, so the two-character name is kept ...
        ("张伟明天来", "明天", [("张伟", 0, 2, 0.8)]),
        # ... unless a role word stands before the name
        ("客户张伟明天来", "明天", [("张伟明天", 2, 6, 1.0)]),
        # 张伟目的: the last character of a three-character name starts a
        # word with the text after it, role word or not
        ("张伟目的", "目的", [("张伟", 0, 2, 0.8)]),
        ("客户张伟目的", "目的", [("张伟", 2, 4, pytest.approx(0.9))]),
    ],
)
def test_common_word_fallback(text, word, expected):
    assert word in set(person_common_words_zh())
    entities = [] if text.startswith("客户") else near_entity(text)
    assert found(text, entities) == expected


@pytest.mark.parametrize(
    "known, expected",
    [
        (None, [("张伟", 3, 5, 1.0), ("李娜", 5, 7, 1.0)]),
        # a split that would cut into a known name is not made
        (["李娜"], [("张伟李娜", 3, 7, 1.0), ("李娜", 5, 7, 1.0)]),
    ],
)
def test_back_to_back_split(known, expected):
    assert found("联系人张伟李娜", known_names=known) == expected


def test_split_keeps_unsplit_score():
    text = "联系人张伟李娜"
    assert found(text, threshold=0.5) == [("张伟", 3, 5, 1.0), ("李娜", 5, 7, 1.0)]
    # without a role word there is no split, whatever the evidence
    text = "张伟李娜"
    assert found(text, near_entity(text)) == [("张伟李娜", 0, 4, 1.0)]


def test_compound_surname_is_not_split():
    assert "欧阳" in person_compound_surnames_zh()
    assert found("联系人欧阳明华") == [("欧阳明华", 3, 7, 1.0)]


@pytest.mark.parametrize(
    "text, known, expected",
    [
        ("张伟", ["张伟"], [("张伟", 0, 2, 1.0)]),
        # every non-overlapping occurrence, of every name, overlaps included
        (
            "张伟张伟张",
            ["张伟", "伟张"],
            [("张伟", 0, 2, 1.0), ("伟张", 1, 3, 1.0), ("张伟", 2, 4, 1.0), ("伟张", 3, 5, 1.0)],
        ),
        ("aaaaa", ["aa"], [("aa", 0, 2, 1.0), ("aa", 2, 4, 1.0)]),
        ("张伟", ["", "李娜"], []),
        # known names need no surname and no evidence; regex syntax is literal
        ("call A.B(x) now", ["A.B(x)"], [("A.B(x)", 5, 11, 1.0)]),
        # generated candidates wholly inside a known name are dropped ...
        ("客户张伟明。", ["张伟明"], [("张伟明", 2, 5, 1.0)]),
        # ... those reaching beyond it are kept
        ("客户张伟明", ["伟明"], [("张伟明", 2, 5, 1.0), ("伟明", 3, 5, 1.0)]),
    ],
)
def test_known_names(text, known, expected):
    assert found(text, known_names=known) == expected


def test_known_names_survive_high_threshold():
    text = "客户张伟的手机，李娜"
    assert [n for n, *_ in found(text)] == ["张伟"]
    assert found(text, known_names=["李娜"], threshold=1.2) == [("李娜", 8, 10, 1.0)]


def test_long_known_name_search_is_linear():
    # a name that almost matches everywhere must not cost text × name steps
    text = "a" * 200_000
    name = "a" * 5_000 + "b"
    assert found(text, known_names=[name]) == []


@pytest.mark.parametrize(
    "kwargs, param",
    [
        ({"text": 5}, "text"),
        ({"text": "张伟", "known_names": "张伟"}, "known_names"),
        ({"text": "张伟", "known_names": [1]}, "known_names"),
        ({"text": "张伟", "pii_entities": "x"}, "pii_entities"),
        ({"text": "张伟", "pii_entities": [(0, 2)]}, "pii_entities"),
        ({"text": "张伟", "threshold": "0.5"}, "threshold"),
    ],
)
def test_argument_types(kwargs, param):
    with pytest.raises(TypeError) as info:
        detect_person_names_zh(**kwargs)
    assert info.value.__notes__ == [f"while processing '{param}'"]


def test_defaults_match_explicit_values():
    text = "客户张伟"
    assert found(text) == found(text, None, None, None) == found(text, [], [], 0.8)


def test_threads():
    text = "联系人张伟李娜，客户王先生的电话。" * 2000
    expected = found(text)
    results = [None] * 4

    def run(i):
        results[i] = found(text)

    threads = [threading.Thread(target=run, args=(i,)) for i in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert results == [expected] * 4


# ---- differential run against the reference ---------------------------------

ROLE_WORDS = ["客户", "联系人", "我叫", "姓名：", "找", "通知 ", "医生", "经办人:"]
HONORIFICS = ["先生", "女士", "老师", "董事长", "哥", "阿姨", "经理"]
FILLERS = ["的", "了", "在", "是", "来", "天", "大", "白", "明天", "今天", "电话", "，", "。", " ", "\n", "\x1c", "ok"]
SUFFIXES = ["的手机", "的身份证", "，电话", ",手机", "的账号", "的邮件"]
GIVEN = "伟娜明华芳静强磊军洋勇艳杰娟涛超秀英敏丽国平亥先生老同目认事"


@functools.cache
def lexicon():
    return person_surnames_zh(), person_compound_surnames_zh(), person_not_names_zh()


def sentence(rng):
    surnames, compounds, not_names = lexicon()
    parts, entities, names = [], [], []
    length = 0

    def add(piece):
        nonlocal length
        parts.append(piece)
        length += len(piece)

    for _ in range(rng.randint(1, 12)):
        roll = rng.random()
        if roll < 0.3:
            surname = rng.choice(compounds) if rng.random() < 0.15 else rng.choice(surnames)
            name = surname + "".join(rng.choice(GIVEN) for _ in range(rng.randint(0, 4)))
            names.append(name)
            add(name)
        elif roll < 0.4:
            add(rng.choice(not_names))
        elif roll < 0.5:
            add(rng.choice(ROLE_WORDS))
        elif roll < 0.55:
            # two names back to back after a role word
            add(rng.choice(ROLE_WORDS))
            for _ in range(2):
                name = rng.choice(surnames) + rng.choice(GIVEN)
                names.append(name)
                add(name)
        elif roll < 0.65:
            add(rng.choice(HONORIFICS))
        elif roll < 0.72:
            add(rng.choice(SUFFIXES))
        elif roll < 0.82:
            phone = "1" + rng.choice("3456789") + "".join(rng.choice("0123456789") for _ in range(9))
            add(rng.choice(["（", "(", "（ ", "(\u3000", ""]))
            if rng.random() < 0.7:
                kind = "self_reference" if rng.random() < 0.2 else "phone"
                entities.append(PatternMatch(phone, kind, length, length + len(phone), 1.0, 0))
            add(phone)
        elif roll < 0.9:
            add("，" * rng.choice([10, 30, 45, 60, 100, 140, 160]))
        else:
            add(rng.choice(FILLERS))
    rng.shuffle(entities)
    text = "".join(parts)
    known = []
    if names and rng.random() < 0.3:
        # a name of the text, or a piece of one (as a caller's list may hold)
        name = rng.choice(names)
        start = rng.randrange(len(name))
        known.append(name[start : start + rng.randint(1, 4)])
    threshold = rng.choice([None, None, 0.0, 0.5, 0.7, 0.8, 0.9, 1.2])
    return text, entities, known, threshold


def test_matches_reference():
    rng = random.Random(20240501)
    for _ in range(3000):
        text, entities, known, threshold = sentence(rng)
        expected = reference.detect(
            text, entities, known, reference.THRESHOLD if threshold is None else threshold
        )
        assert found(text, entities, known, threshold) == expected, (text, entities, known, threshold)


def test_reference_agrees_on_worked_example():
    assert reference.detect("客户张伟的手机是13800138000") == [("张伟", 2, 4, 1.0)]
    assert reference.detect("联系人张伟李娜") == [("张伟", 3, 5, 1.0), ("李娜", 5, 7, 1.0)]


def test_scores_are_whole_tenths_and_meet_an_equal_threshold():
    # 0.6 + 0.3 in floating point is 0.8999999999999999; the role-word score
    # is the documented 0.9 and passes a threshold of 0.9.
    [name] = detect_person_names_zh("客户张伟。", threshold=0.9)
    assert name.confidence == 0.9
