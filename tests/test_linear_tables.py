"""Built-in scan forms: each finds exactly what its exported pattern text finds,
and every table scans long adversarial texts in time linear in their length."""

import json
import re
from pathlib import Path

import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

from timing import cpu_time_under
from vexil_redact._core import builtin_patterns, match_patterns

PATTERN_DIR = Path(__file__).resolve().parent.parent / "src" / "core" / "data" / "patterns"
CODES = sorted(path.stem for path in PATTERN_DIR.glob("*.json"))
LIMIT = 1_048_576  # UTF-8 bytes the engine accepts in one text
SECONDS_PER_MB = 10.0


def scan_form_entries():
    """(id, exported entry) of every built-in entry that has a scan form."""
    out = []
    for code in CODES:
        rewritten = {
            entry["pattern"]
            for entry in json.loads((PATTERN_DIR / f"{code}.json").read_text(encoding="utf-8"))
            if "scan_pattern" in entry
        }
        for index, entry in enumerate(builtin_patterns(code)):
            if entry["pattern"] in rewritten:
                out.append((f"{code}-{index}-{entry['type']}", entry))
    return out


SCAN_FORMS = scan_form_entries()


def found(text, entry):
    return [(m.start, m.end, m.type, m.confidence) for m in match_patterns(text, [entry])]


def assert_same_matches(text, entry):
    # Any text other than a built-in one runs as written (metered), so the
    # wrapped text is the original expression.
    original = dict(entry, pattern="(?:" + entry["pattern"] + ")")
    assert found(text, entry) == found(text, original), text


TRICKY_TEXTS = [
    # Optional word before a procedure: runs of word characters, CJK included.
    "knee surgery", "cancersurgery and xx surgery", "a b  c\tsurgery", "中文 surgery",
    "x\u3000transplant", "12 Radiation  therapy", "HIV  positive tumor", "ab surgeryx surgery", "cancerxx surgery",
    "cancer cancer", "surgery surgery surgery", "aa bb", "a_b-c surgery",
    # Keyword, spacing and an optional separator before the value.
    "born on 5/5/1990", "born   on  : 1990-01-02", "born:1990-01-02", "DOB . 12 March 1990",
    "born on\t12th Jan 1990", "bornon 1/1/2000", "born . . 1/1/2000", "born   1",
    "passport no. A12345678", "Passport #: a12345678", "passport number B123456789",
    "PASSPORT  No  :  c12345678", "passport n12345678", "passport no12345678",
    "护照号码： E12345678", "护照 号 :E12345678", "护照号码E123456789", "护照号码 码 E12345678",
    "QQ：12345", "qq 是 123456789012", "QQ:: 12345", "Qq  ： 012345",
    "微信号： wxid_abc", "wx: abcdef", "WeChat号 abcdefg", "wechat 号 ： a1234567890123456789012",
    "出生日期：1990年1月1日", "生日 是 十二月二十九号", "born 1990-01-02", "出生: 01/02/1990",
    "社保号：110101199003077777", "社保卡号 A123456789", "社会保障号::A123456789",
    "EEP C12345678", "港澳通行证号码是 CA1234567", "往来港澳通行证 ：C12345678x",
    "回乡证 H12345678", "Home Return Permit M1234567890", "HomeReturnPermit：H12345678",
    "公积金账号：1234567", "住房公积金帐户 为 123456789012345678901",
    "民族：汉族", "民族 : 维吾尔族", "民族高山族", "工作单位：北京大学", "单位 :: 某某公司",
    "政治面貌： 中共党员", "投票给了张三", "IMEI号: 123456789012345", "imei：1234567890123456",
    "性别：男", "性别 : 女", "gender: M", "sex . female", "Sex:F", "男性女性",
    "25岁", "1234岁", "年龄：30", "周岁 : 7", "30 - years - old", "5 years old", "5yearsold",
    "7 year sold", "aged 40", "99 ‐ years‐old",
    # Runs that end where the rest of the pattern fails.
    "a.b@c.de", "x@y@z.com", "..@a.bc", "a@b.c", "aa@bb.cc.dd", "a.a.a.a.a@", "%+-@x.yz",
    "http://a.com?token=x&key=y", "https://x/?&token=&", "http://http://a?token=1",
    "see http://a.b/c?auth=z d", "http://a?token=&token=b", "https://a b?key=c",
    "eyJa.eyJb.c", "eyJeyJ.eyJx.y", "eyJa.eyJb.", "eyJa.eyJ.c eyJx.eyJy.z",
    # Addresses: prefixes, nested administrative levels, far-off street words.
    "我住在北京市朝阳区建国路88号", "家住广东省深圳市南山区科技园路1号3栋201室",
    "在内蒙古自治区呼和浩特市新城区新华大街5号", "上海市浦东新区世纪大道100号",
    "市市市市市市市市区路", "黑龙江省哈尔滨市道里区中央大街", "北京市" + "中" * 30 + "区" + "中" * 20 + "路",
]


@pytest.mark.parametrize("entry", [e for _, e in SCAN_FORMS], ids=[i for i, _ in SCAN_FORMS])
def test_scan_form_matches_original_on_tricky_texts(entry):
    for text in TRICKY_TEXTS:
        assert_same_matches(text, entry)
    assert_same_matches("  ".join(TRICKY_TEXTS), entry)


def alphabet(pattern):
    """Pieces texts are built from: the pattern's own words and the characters
    that separate, repeat or end them."""
    words = re.findall(r"(?<![\\\w])[A-Za-z]{2,}|[\u4e00-\u9fff]+", pattern)
    return sorted(set(words)) + [
        " ", "  ", "\t", "\u3000", "1", "19", "12345678", "A", "a", "C", "H", "e", "xy",
        ":", "：", "-", ".", "/", "@", "&", "?", "=", "中", "一", "十", "年", "月", "号", "路", "区",
    ]


@pytest.mark.parametrize("entry", [e for _, e in SCAN_FORMS], ids=[i for i, _ in SCAN_FORMS])
def test_scan_form_matches_original_on_generated_texts(entry):
    pieces = st.lists(st.sampled_from(alphabet(entry["pattern"])), max_size=24).map("".join)

    @settings(max_examples=400, deadline=None, database=None)
    @given(pieces)
    def check(text):
        assert_same_matches(text, entry)

    check()


def repeat_to_limit(unit, head="", tail=""):
    """head + unit repeated + tail, as long as the engine accepts."""
    room = LIMIT - len((head + tail).encode())
    return head + unit * (room // len(unit.encode())) + tail


ADVERSARIAL = {
    "digit run": repeat_to_limit("1"),
    "word run": repeat_to_limit("a"),
    "Chinese numeral run": repeat_to_limit("一二三四五六七八九十"),
    "ideograph run": repeat_to_limit("中"),
    "born, spaces, digit": repeat_to_limit(" ", "born", "1"),
    "digit, spaces, years": repeat_to_limit(" ", "1", "years old"),
    "passport keyword, spaces": repeat_to_limit(" ", "护照", "E"),
    "cancer repeated": repeat_to_limit("cancer "),
    "words before a procedure": repeat_to_limit("ab "),
    "url token stubs": repeat_to_limit("http://&token=&"),
    "email local parts": repeat_to_limit("a.b"),
    "jwt headers": repeat_to_limit("eyJ"),
    "city words": repeat_to_limit("在市"),
    "title prefixes": repeat_to_limit("了"),
    "organization prefixes": repeat_to_limit("有"),
}


def all_builtin_entries():
    return [entry for code in CODES for entry in builtin_patterns(code)]


@pytest.mark.parametrize("text", ADVERSARIAL.values(), ids=ADVERSARIAL.keys())
def test_all_tables_scan_a_megabyte_quickly(text):
    entries = all_builtin_entries()
    with cpu_time_under(SECONDS_PER_MB):
        match_patterns(text, entries)
