"""Display markers: presets, idempotent marking, plain stripping, and the
stripping of markers right after fakes that restore does first."""

import pytest

from vexil_redact import _core


@pytest.mark.parametrize("marker, expected", [
    (None, "ⓕ"), ("circled_f", "ⓕ"), ("superscript_s", "ˢ"), ("asterisk", "*"),
    ("chinese", "(假)"), ("none", ""), ("", ""), ("Asterisk", "Asterisk"), ("[fake]", "[fake]"),
])
def test_resolve_marker(marker, expected):
    assert _core.resolve_marker(marker) == expected


@pytest.mark.parametrize("text, fakes, marker, expected", [
    ("张三和张三丰", ["张三", "张三丰"], None, "张三ⓕ和张三丰ⓕ"),
    ("张三ⓕ和张三", ["张三"], None, "张三ⓕ和张三ⓕ"),        # already marked: left alone
    ("P-1 and P-10", ["P-1"], "asterisk", "P-1* and P-1*0"),  # no boundary guard
    ("138 1380", ["138"], "*", "138* 138*0"),                 # nor a digit guard
    ("P-1", [], "*", "P-1"),
    ("P-1", ["P-1"], "none", "P-1"),
    ("P-1", ["P-1", ""], "*", "P-1*"),                        # an empty fake marks nothing
])
def test_mark_for_display(text, fakes, marker, expected):
    marked = _core.mark_for_display(text, fakes, marker)
    assert marked == expected
    assert _core.mark_for_display(marked, fakes, marker) == marked


@pytest.mark.parametrize("text, marker, expected", [
    ("aⓕbⓕ", None, "ab"), ("aⓕbⓕ", "none", "aⓕbⓕ"), ("a(假)(假)b", "chinese", "ab"),
    ("a**b", "*", "ab"),
])
def test_strip_display_markers(text, marker, expected):
    assert _core.strip_display_markers(text, marker) == expected


@pytest.mark.parametrize("text, key, marker, expected", [
    ("P-001ⓕ", {"P-001": "x"}, "circled_f", "x"),
    ("P-001ⓕ", {"P-001": "x"}, None, "xⓕ"),                 # None strips nothing
    ("P-1ⓕ ⓕ", {"P-1": "x"}, "circled_f", "x ⓕ"),            # a marker after no fake stays
    ("P-1(假)P-1", {"P-1": "x"}, "chinese", "xx"),
    ("P-1ⓕ", {}, "circled_f", "P-1ⓕ"),                       # empty key: unchanged
    ("P-1ⓕ", {"P-1": "x"}, "none", "xⓕ"),
    ("Zhang San*", {"张三": "x"}, "*", "x*"),                 # aliases are not display fakes
])
def test_restore_strips_markers_after_fakes_first(text, key, marker, expected):
    aliases = {"张三": ["Zhang San"]} if "张三" in key else None
    assert _core.restore(text, key, aliases, marker)[0] == expected


def test_marked_text_restores():
    key = {"张三": "李雷", "P-0001": "I", "13800000000": "13912345678"}
    text = "张三说 P-0001 is here, 电话13800000000"
    for marker in ("circled_f", "superscript_s", "asterisk", "chinese", "*x*"):
        marked = _core.mark_for_display(text, list(key), marker)
        assert marked != text
        assert _core.restore(marked, key, None, marker)[0] == "李雷说 I am here, 电话13912345678"


@pytest.mark.parametrize("call, parameter", [
    (lambda: _core.mark_for_display("t", "P-1", None), "key_fakes"),
    (lambda: _core.mark_for_display("t", [1], None), "key_fakes"),
    (lambda: _core.strip_display_markers("t", 1), "marker"),
    (lambda: _core.resolve_marker(b"x"), "marker"),
])
def test_argument_types(call, parameter):
    with pytest.raises(TypeError) as info:
        call()
    assert f"while processing '{parameter}'" in info.value.__notes__
