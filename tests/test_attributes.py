"""Chinese attribute detectors (regions, occupation, medical and hobby
evidence) through their private test entry, checked on worked cases and
against the pure-Python reference in attributes_reference.py."""

import random
import threading

import pytest

import attributes_reference as ref
from timing import cpu_time_under
from vexil_redact._core import PatternMatch, _detect_attributes

DETECTORS = ("regions", "occupation", "framework")


def found(text, detector, evidence=()):
    matches = _detect_attributes(text, list(evidence), detector)
    return [(m.text, m.type, m.start, m.end, m.confidence) for m in matches]


def pm(type_, start, end, text="x"):
    return PatternMatch(text, type_, start, end, 1.0, 0)


def approx(expected):
    return [(*e[:4], pytest.approx(e[4])) for e in expected]


PHONE = "13800138000"


@pytest.mark.parametrize(
    "detector, text, expected",
    [
        # A cue after the term, plus the three-character bonus.
        ("framework", "我对青霉素过敏", [("青霉素", "medical", 2, 5, 0.9)]),
        ("framework", "我喜欢篮球", [("篮球", "hobby", 3, 5, 0.6)]),
        ("framework", "篮球", []),
        ("framework", "糖尿病", []),
        # Medical results come first, whatever the text order.
        ("framework", "我喜欢篮球，对花生过敏",
         [("花生", "medical", 7, 9, 0.6), ("篮球", "hobby", 3, 5, 0.6)]),
        # Longest term first, then non-overlapping.
        ("framework", "我喜欢弹钢琴和拉小提琴",
         [("弹钢琴", "hobby", 3, 6, 0.9), ("拉小提琴", "hobby", 7, 11, 0.9)]),
        # Offsets count characters, an astral one as one.
        ("framework", "😀我对青霉素过敏", [("青霉素", "medical", 3, 6, 0.9)]),
        ("occupation", "他是一名软件工程师", [("软件工程师", "job_title", 4, 9, 1.0)]),
        ("occupation", "软件工程师", [("软件工程师", "job_title", 0, 5, 0.5)]),
        ("occupation", "电池研发工程师", [("电池研发工程师", "job_title", 0, 7, 0.5)]),
        ("occupation", "王老师", []),
        ("occupation", "他是个老师", [("老师", "job_title", 3, 5, 0.6)]),
        # Suffix heuristic: stops at the colon, at Latin letters, after three
        # ideographs, and at what the lexicon covered.
        ("occupation", "职业：花艺师", [("花艺师", "job_title", 3, 6, 0.6)]),
        ("occupation", "职业：AB花艺师", [("花艺师", "job_title", 5, 8, 0.6)]),
        ("occupation", "职业：高级花艺师", [("级花艺师", "job_title", 4, 8, 0.6)]),
        ("occupation", "职业：保险顾问", [("保险顾问", "job_title", 3, 7, 0.6)]),
        ("occupation", "职业：程序员工", [("程序员", "job_title", 3, 6, 1.0)]),
        # The candidate is 位花艺师, which pushes the cue out of its window.
        ("occupation", "他是一位花艺师", []),
        ("regions", "我住在北京市朝阳区", [("北京市朝阳区", "location", 3, 9, 0.6)]),
        ("regions", "我住在广东省深圳市南山区", [("广东省深圳市南山区", "location", 3, 12, 0.6)]),
        # A short form (深圳 for 深圳市) joins the chain.
        ("regions", "我住在深圳南山区", [("深圳南山区", "location", 3, 8, 0.6)]),
        ("regions", "朝阳区", []),
        ("regions", "朝阳区花园", [("朝阳区", "location", 0, 3, 0.5)]),
        ("regions", "朝阳区路", [("朝阳区", "location", 0, 3, 0.5)]),
        ("regions", "朝阳区x路", []),
    ],
)
def test_worked_cases(detector, text, expected):
    assert found(text, detector) == approx(expected)


@pytest.mark.parametrize("detector", DETECTORS)
def test_empty_text(detector):
    assert found("", detector, [pm("phone", 0, 0)]) == []


@pytest.mark.parametrize(
    "type_, confidence",
    [
        ("phone", 0.6),
        ("person", 0.6),
        ("date_of_birth", 0.6),
        # Neither a special category, a network identifier, a self
        # reference nor a differently cased name counts.
        ("medical", None),
        ("ip_address", None),
        ("self_reference", None),
        ("Phone", None),
    ],
)
def test_only_identifiers_add_proximity(type_, confidence):
    text = f"糖尿病，电话{PHONE}"
    expected = [] if confidence is None else [("糖尿病", "medical", 0, 3, confidence)]
    assert found(text, "framework", [pm(type_, 6, 17)]) == approx(expected)


@pytest.mark.parametrize("gap, confidence", [(50, 0.6), (51, None)])
def test_proximity_reaches_fifty_characters(gap, confidence):
    text = "糖尿病" + "，" * gap + PHONE
    evidence = [pm("phone", 3 + gap, 3 + gap + len(PHONE))]
    expected = [] if confidence is None else [("糖尿病", "medical", 0, 3, confidence)]
    assert found(text, "framework", evidence) == approx(expected)


def test_earliest_identifier_decides_not_the_nearest():
    # 朝阳区花园 scores 0.5 from its shape; a phone 5 characters away adds
    # 0.5, one 120 away 0.3. A non-identifier earlier in the list is skipped.
    text = "朝阳区花园" + "，" * 120 + PHONE
    far = pm("phone", 123, 134)
    near = pm("phone", 5, 16)
    ignored = pm("ip_address", 3, 5)
    assert found(text, "regions", [far, near]) == approx([("朝阳区", "location", 0, 3, 0.8)])
    assert found(text, "regions", [near, far]) == approx([("朝阳区", "location", 0, 3, 1.0)])
    assert found(text, "regions", [ignored, far, near]) == approx(
        [("朝阳区", "location", 0, 3, 0.8)]
    )


@pytest.mark.parametrize(
    "text, kept",
    [
        # The cue must lie within 40 characters before or after the term.
        ("喜欢" + "，" * 38 + "篮球", True),
        ("喜欢" + "，" * 39 + "篮球", False),
        ("篮球" + "，" * 38 + "喜欢", True),
        ("篮球" + "，" * 39 + "喜欢", False),
        # 当了的 fits although the longer match 当了的他的 does not.
        ("厨师" + "，" * 37 + "当了的他的", True),
        ("厨师" + "，" * 38 + "当了的他的", False),
    ],
)
def test_cue_window_is_forty_characters(text, kept):
    detector = "occupation" if text.startswith("厨师") else "framework"
    assert bool(found(text, detector)) == kept


def test_unknown_detector_is_a_value_error():
    with pytest.raises(ValueError) as caught:
        _detect_attributes("我喜欢篮球", [], "hobbies-secret")
    assert "secret" not in str(caught.value)


def test_results_are_layer_one_pattern_matches():
    (match,) = _detect_attributes("我对青霉素过敏", [], "framework")
    assert isinstance(match, PatternMatch)
    assert match.layer == 1


def test_region_chain_stays_linear():
    # Every 市辖区 is kept (the next one starts with 市) and extends back to
    # the start of the run: a walk per entity would be quadratic.
    text = "市辖区" * 116_000
    with cpu_time_under(10):
        result = found(text, "regions")
    assert [r[1:] for r in result] == [("location", 0, len(text) - 3, 0.5)]


def test_threads_share_the_detectors():
    text = "我住在北京市朝阳区，他是一名软件工程师，喜欢篮球，对花生过敏。" * 50
    expected = {d: found(text, d) for d in DETECTORS}
    failures = []

    def run(detector):
        for _ in range(20):
            if found(text, detector) != expected[detector]:
                failures.append(detector)

    threads = [threading.Thread(target=run, args=(d,)) for d in DETECTORS * 3]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert failures == []


# ---- differential test against the reference -----------------------------


def _fragments():
    pick = random.Random(7)
    terms = (
        sorted(ref.conditions_lexicon().terms)
        + sorted(ref.hobbies_lexicon().terms)
        + sorted(ref.job_title_lexicon().terms)
        + pick.sample(sorted(ref.location_lexicon().terms), 300)
        + ["深圳", "广州", "朝阳", "北京"]
    )
    cues = ["过敏", "患有", "喜欢", "平时", "是一名", "当了三年的", "做保洁工作", "职业：",
            "住在", "家住", "来自", "出生于", "老家", "他是", "是一位"]
    shapes = ["区", "路", "花园", "小区", "号", "市", "省", "大厦", "师", "员", "工", "家",
              "匠", "经理", "医生", "司机", "顾问", "主播"]
    filler = ["我", "他", "的", "了", "和", "，", "。", "：", " ", "\n", "a", "B2", "😀",
              "很", "一位", "高级", "王", "李", "现在", "电话", PHONE]
    return terms, cues, shapes, filler


FRAGMENTS = _fragments()
EVIDENCE_TYPES = ["phone", "person", "email", "ip_address", "self_reference", "medical"]


def _sentence(rng):
    terms, cues, shapes, filler = FRAGMENTS
    parts = []
    for _ in range(rng.randint(1, 14)):
        pool = rng.choices([terms, cues, shapes, filler], weights=[4, 2, 2, 4])[0]
        parts.append(rng.choice(pool))
    text = "".join(parts)
    evidence = []
    for _ in range(rng.randint(0, 3)):
        start = rng.randint(0, len(text) + 60)
        evidence.append(pm(rng.choice(EVIDENCE_TYPES), start, start + rng.randint(0, 12)))
    return text, evidence


@pytest.mark.parametrize("detector", DETECTORS)
def test_native_matches_the_reference(detector):
    rng = random.Random(f"attributes-{detector}")
    non_empty = 0
    for _ in range(3000):
        text, evidence = _sentence(rng)
        native = found(text, detector, evidence)
        assert native == ref.detect(text, evidence, detector), (text, evidence)
        non_empty += bool(native)
    # The generator must exercise the detectors, not just agree on nothing.
    assert non_empty > 100
