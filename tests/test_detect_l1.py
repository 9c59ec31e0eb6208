"""The fast detection sequence: pattern set, near misses, candidate views,
known names, cancellation and threads."""

import os
import subprocess
import sys
import threading
import time
from concurrent.futures import ThreadPoolExecutor

import pytest

from vexil_redact import _core
from vexil_redact._types import Hint

PARTS = ("layer1", "person", "regions", "job_titles", "framework", "hints", "near_misses")


def detect(text, lang, known_names=None, **kwargs):
    return dict(zip(PARTS, _core.detect_l1(text, lang, known_names, **kwargs)))


def spans(entities, type_=None):
    return [(e.text, e.type, e.start, e.end) for e in entities if type_ in (None, e.type)]


def test_seven_parts_with_layer_one_and_hint_objects():
    parts = detect("电话13800138000，邮箱 a@example.com", ["zh"])
    assert spans(parts["layer1"]) == [("13800138000", "phone", 2, 13),
                                      ("a@example.com", "email", 17, 30)]
    assert all(e.layer == 1 for e in parts["layer1"])
    assert parts["hints"] and all(isinstance(h, Hint) for h in parts["hints"])
    assert detect("", ["zh", "en"]) == {
        **{name: [] for name in PARTS}, "hints": detect("", [])["hints"]}


@pytest.mark.parametrize("lang, finds_qq, finds_phone", [
    (["zh"], True, True),
    (["en"], False, True),        # the zh phone entry is language-neutral, QQ is not
    ([], False, True),
    (["xx", "shared"], False, True),  # unknown codes and "shared" add nothing
])
def test_pattern_set_follows_the_requested_tables(lang, finds_qq, finds_phone):
    layer1 = detect("QQ 12345678 手机 13800138000", lang)["layer1"]
    assert bool(spans(layer1, "qq")) == finds_qq
    assert bool(spans(layer1, "phone")) == finds_phone


def test_near_misses_stay_out_of_layer1_at_low_confidence():
    parts = detect("身份证 110101199003077777", ["zh"])
    assert not spans(parts["layer1"], "id_number")
    assert [(e.type, e.confidence, e.layer) for e in parts["near_misses"] if e.type == "id_number"] \
        == [("id_number", 0.3, 0)]


def test_near_misses_keep_offsets_of_the_normalized_text():
    text = "a\u200b身份证 110101199003077777"
    miss = [e for e in detect(text, ["zh"])["near_misses"] if e.type == "id_number"][0]
    assert (miss.start, miss.end) == (text.index("1101") - 1, len(text) - 1)


@pytest.mark.parametrize("text, found", [
    # Chinese numerals among digits read as digits in a candidate view
    ("我的电话是一三八0013八000", ("一三八0013八000", 5, 16)),
    # a zero-width space closed the run up; the gap view opens it again
    ("电话 13800138000\u200b1 号", ("13800138000", 3, 14)),
])
def test_candidate_views_add_detections_once_with_input_spans(text, found):
    phones = [(e.text, e.start, e.end) for e in detect(text, ["zh"])["layer1"] if e.type == "phone"]
    assert phones == [found]


def test_a_detection_found_directly_and_in_a_view_is_listed_once():
    layer1 = detect("一号 13800138000 和 一三八0013八000", ["zh"])["layer1"]
    assert [(e.start, e.end) for e in layer1 if e.type == "phone"] == [(3, 14), (17, 28)]


TRACE_SCRIPT = """
import sys
from vexil_redact import _core
_core.detect_l1(sys.argv[1], ["zh"])
"""


@pytest.mark.parametrize("text, trace", [
    ("我的电话是一三八0013八000", "vexil-redact: fan-out added 1 detection(s) from candidate views\n"),
    ("我的电话是13800138000", ""),
])
def test_trace_line_when_views_add_detections(text, trace):
    env = {**os.environ, "VEXIL_FANOUT_TRACE": ""}
    result = subprocess.run([sys.executable, "-c", TRACE_SCRIPT, text], env=env,
                            capture_output=True, text=True, encoding="utf-8", check=True)
    assert result.stderr == trace


def test_known_names_alone_without_person_languages():
    text = "Ann Lee met ann lee and Ann\u200bLee"
    person = detect(text, ["ja"], ["Ann Lee", "", "AnnLee"])["person"]
    assert spans(person) == [("Ann Lee", "person", 0, 7), ("Ann\u200bLee", "person", 24, 31)]
    assert all((e.confidence, e.layer) == (1.0, 1) for e in person)
    assert detect(text, ["ja"])["person"] == []


@pytest.mark.parametrize("lang, known_names", [("zh", None), (["zh"], "Ann")])
def test_a_str_is_refused_where_a_list_is_expected(lang, known_names):
    with pytest.raises(TypeError, match="'str' object cannot be taken as a list"):
        _core.detect_l1("text", lang, known_names)


def test_over_long_text_is_refused_with_the_size_message():
    with pytest.raises(ValueError, match="^input too large: 1048577 bytes exceeds MAX_INPUT_SIZE 1048576$"):
        _core.detect_l1("x" * 1_048_577, ["zh"])


def test_a_tripped_token_raises_scan_aborted():
    token = _core.CancelToken()
    token.cancel()
    with pytest.raises(_core.ScanAborted, match="^detection cancelled$"):
        _core.detect_l1("电话13800138000", ["zh"], cancel_token=token)
    with pytest.raises(TypeError):
        _core.detect_l1("x", ["zh"], cancel_token=object())


def test_cancel_from_another_thread_ends_a_long_scan_promptly():
    text = ("电话13800138000 邮箱 a@example.com 一三八0013八000 " * 30_000)[:300_000]
    token = _core.CancelToken()
    timer = threading.Timer(0.05, token.cancel)
    started = time.perf_counter()
    timer.start()
    with pytest.raises(_core.ScanAborted):
        _core.detect_l1(text, ["zh", "en"], cancel_token=token)
    assert time.perf_counter() - started < 5


def test_threads_give_the_results_of_serial_runs():
    texts = [f"客户{i}的电话 1380013{i:04d} 邮箱 u{i}@example.com 一三八0013八{i % 10}00"
             for i in range(40)]
    serial = [_core.detect_l1(t, ["zh", "en"]) for t in texts]
    with ThreadPoolExecutor(4) as pool:
        assert list(pool.map(lambda t: _core.detect_l1(t, ["zh", "en"]), texts)) == serial


def test_chinese_components_with_input_offsets():
    text = "客户张伟的手机是13800138000，他住在北京市朝阳区，是一名外卖员，我对青霉素过敏"
    parts = detect(text, ["zh"])
    assert spans(parts["person"]) == [("张伟", "person", 2, 4)]
    assert spans(parts["regions"]) == [("北京市朝阳区", "location", 23, 29)]
    assert spans(parts["job_titles"]) == [("外卖员", "job_title", 33, 36)]
    assert spans(parts["framework"]) == [("青霉素", "medical", 39, 42)]
    assert all(e.layer == 1 for name in PARTS[:5] for e in parts[name])
    assert all(detect(text, ["en"])[name] == [] for name in ("regions", "job_titles", "framework"))


def test_person_components_map_back_over_removed_characters():
    text = "客户\u200b张\u200b伟。 and Dr. Smith called"
    person = detect(text, ["zh", "en"])["person"]
    assert spans(person) == [("张\u200b伟", "person", 3, 6), ("Dr. Smith", "person", 12, 21)]


def test_an_instruction_raises_the_threshold_but_pool_and_known_names_stay():
    text = "帮我把这段话翻译成英文：客户张伟和 John Smith 见了王芳"
    parts = detect(text, ["zh", "en"], ["王芳"])
    assert {"intent": "instruction"} in [h.data for h in parts["hints"] if h.type == "text_intent"]
    names = {e.text for e in parts["person"]}
    assert "张伟" not in names and {"John Smith", "王芳"} <= names
    assert "张伟" in {e.text for e in detect(text.split("：")[1], ["zh", "en"])["person"]}
