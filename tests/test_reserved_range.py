"""The reserved-range scanner: its canonical rows, one hit per row family,
row precedence, character offsets, overrides, the Python `re` reference over
mixed text, and linear time on long runs."""

import random
import re
from concurrent.futures import ThreadPoolExecutor

import pytest

from restore_safety_reference import compile_scanner, scan
from timing import cpu_time_under
from vexil_redact import _core

FIXED_ROWS = {
    "phone_zh": r"(?<!\d)19999\d{6}(?!\d)",
    "phone_landline_zh": r"(?<!\d)099-?\d{8}(?!\d)",
    "id_number_zh": r"(?<!\d)999\d{14}[\dX](?!\d)",
    "bank_card_zh": r"(?<!\d)999999\d{10}(?!\d)",
    "passport_zh": r"(?<![A-Z])[EG]99999\d{3}(?![0-9A-Z])",
    "hk_id_zh": r"(?<![A-Z])Z\d{6}\((?:\d|X)\)",
    "tw_id_zh": r"(?<![A-Za-z0-9])W\d{9}(?!\d)",
    "macau_id_zh": r"(?<!\d)9/\d{6}/\d(?!\d)",
    "taiwan_arc_zh": r"(?<![A-Za-z0-9])WW\d{8}(?!\d)",
    "license_plate_zh": "[测领][A-Z]99999",
    "address_zh": "滨海市(?:东江区|北原区|西陆区)",
    "phone_en": r"\(555\)\s*555-01\d{2}",
    "ssn_en": r"(?<!\d)999-\d{2}-\d{4}(?!\d)",
    "credit_card_en": r"(?<!\d)999999\d{10}(?!\d)",
    "email_shared": r"@example\.(?:com|org|net)\b",
    "ipv4_shared": r"(?<!\d)(?:192\.0\.2|198\.51\.100|203\.0\.113)\.\d{1,3}(?!\d)",
    "ipv6_shared": r"\b2001:db8::[0-9a-fA-F]{1,4}\b",
    "mac_shared": r"(?<![0-9A-Fa-f:])00:00:5E:00:53:[0-9A-Fa-f]{2}(?![0-9A-Fa-f:])",
}
ORDER = ["phone_zh", "phone_landline_zh", "id_number_zh", "bank_card_zh", "passport_zh", "hk_id_zh",
         "tw_id_zh", "macau_id_zh", "taiwan_arc_zh", "license_plate_zh", "person_zh", "address_zh",
         "phone_en", "ssn_en", "credit_card_en", "person_en", "address_en", "email_shared",
         "ipv4_shared", "ipv6_shared", "mac_shared"]
SCANNER = compile_scanner(_core.reserved_range_patterns())


def test_canonical_rows():
    rows = _core.reserved_range_patterns()
    assert [name for name, _ in rows] == ORDER
    expressions = dict(rows)
    for name, expression in FIXED_ROWS.items():
        assert expressions[name] == expression
    # Pool rows: the pools in their order, metacharacters escaped, nothing else.
    assert expressions["person_zh"] == "|".join(_core.reserved_person_names_zh())
    assert expressions["person_zh"].startswith("张三|李四|王五")
    assert expressions["person_en"] == "|".join(n.replace(".", r"\.") for n in _core.reserved_person_names_en())
    assert r"John Q\. Public" in expressions["person_en"]
    assert expressions["address_en"] == "|".join(_core.reserved_addresses_en())


@pytest.mark.parametrize("text, hits", [
    ("电话19999123456", [(2, 13, "phone_zh")]),
    ("119999123456", []),                                  # a digit before
    ("座机099-12345678 或 09912345678", [(2, 14, "phone_landline_zh"), (17, 28, "phone_landline_zh")]),
    ("身份证99911010519491231X", [(3, 21, "id_number_zh")]),
    ("卡号9999991234567890", [(2, 18, "bank_card_zh")]),
    ("9999991234567890", [(0, 16, "bank_card_zh")]),      # never credit_card_en: the earlier row wins
    ("护照E99999123 G999991234", [(2, 11, "passport_zh")]),
    ("Z123456(7) Z123456(X) AZ123456(1)", [(0, 10, "hk_id_zh"), (11, 21, "hk_id_zh")]),
    ("W123456789 xW123456789", [(0, 10, "tw_id_zh")]),
    ("9/123456/7 19/123456/7", [(0, 10, "macau_id_zh")]),
    ("WW12345678 AWW12345678", [(0, 10, "taiwan_arc_zh")]),
    ("车牌测A99999和领B99999", [(2, 9, "license_plate_zh"), (10, 17, "license_plate_zh")]),
    ("张三在滨海市东江区", [(0, 2, "person_zh"), (3, 9, "address_zh")]),
    ("毕马温住滨海市北原区", [(0, 3, "person_zh"), (4, 10, "address_zh")]),
    ("call (555) 555-0123 or (555)555-0199", [(5, 19, "phone_en"), (23, 36, "phone_en")]),
    ("SSN 999-12-3456, 1999-12-3456", [(4, 15, "ssn_en")]),
    ("John Q. Public met Jane Doe", [(0, 14, "person_en"), (19, 27, "person_en")]),
    ("John Q Public", []),                                 # the dot is literal
    ("at 221B Baker Street, London, UK", [(3, 32, "address_en")]),
    ("mail a@example.org, b@example.net, c@example.co", [(6, 18, "email_shared"), (21, 33, "email_shared")]),
    ("x@example.comx", []),                                # \b after the top-level name
    ("192.0.2.7 198.51.100.255 203.0.113.1 1192.0.2.7", [(0, 9, "ipv4_shared"), (10, 24, "ipv4_shared"),
                                                         (25, 36, "ipv4_shared")]),
    ("ip 2001:db8::1f", [(3, 15, "ipv6_shared")]),
    ("00:00:5E:00:53:0a 00:00:5E:00:53:0a:11", [(0, 17, "mac_shared")]),
    ("张三张三", [(0, 2, "person_zh"), (2, 4, "person_zh")]),
    ("", []),
])
def test_rows(text, hits):
    assert _core.scan_for_pollution(text) == hits
    assert scan(SCANNER, text) == hits


def test_offsets_are_characters():
    assert _core.scan_for_pollution("电19999123456😀张三") == [(1, 12, "phone_zh"), (13, 15, "person_zh")]


@pytest.mark.parametrize("text, overrides, hits", [
    ("张三", {"person_zh": []}, []),
    ("李雷", {"person_zh": ["李雷"]}, [(0, 2, "person_zh")]),
    ("张三 李雷", {"person_zh": ["李雷"]}, [(3, 5, "person_zh")]),   # the pool is replaced
    ("张三 19999123456", {"foo": ["张"]}, [(0, 2, "person_zh"), (3, 14, "phone_zh")]),
    ("19999123456 x", {"phone_zh": ["x"]}, [(12, 13, "phone_zh")]),
    ("a.b axb", {"person_en": ["a.b"]}, [(0, 3, "person_en")]),     # escaped, not a pattern
    ("(x)* (x)", {"person_en": ["(x)*", "(x)"]}, [(0, 4, "person_en"), (5, 8, "person_en")]),
    ("张三", {}, [(0, 2, "person_zh")]),
    ("张三 19999123456", {name: [] for name in ORDER}, []),
    # An empty text names no value: it neither matches everywhere nor stops the row.
    ("ab", {"person_en": [""]}, []),
    ("ab", {"person_en": ["", "b"]}, [(1, 2, "person_en")]),
])
def test_overrides(text, overrides, hits):
    assert _core.scan_for_pollution(text, overrides) == hits


def test_an_override_row_keeps_its_place():
    # The replaced row still comes before the rows after it at one start,
    # even with a shorter match.
    assert _core.scan_for_pollution("9999991234567890", {"bank_card_zh": ["0"]}) == [
        (0, 16, "credit_card_en")]
    assert _core.scan_for_pollution("999999123", {"credit_card_en": ["999999123"],
                                                  "bank_card_zh": ["999999"]}) == [(0, 6, "bank_card_zh")]


def polluted_text(rng, size):
    values = ["19999123456", "099-12345678", "9999991234567890", "E99999123", "Z123456(7)", "W123456789",
              "WW12345678", "测A99999", "张三", "滨海市西陆区", "(555) 555-0100", "999-12-3456", "John Doe",
              "742 Evergreen Terrace, Springfield, USA", "x@example.com", "198.51.100.7", "2001:db8::a",
              "00:00:5E:00:53:ff", "李四", "9/123456/7"]
    fillers = ["，", " ", "1", "a", "客户", "\n", "-", "X", "9", "(", "@"]
    pieces, length = [], 0
    while length < size:
        piece = rng.choice(values) if rng.random() < 0.3 else rng.choice(fillers)
        pieces.append(piece)
        length += len(piece)
    return "".join(pieces)


@pytest.mark.parametrize("seed", range(20))
def test_same_hits_as_the_re_reference(seed):
    text = polluted_text(random.Random(seed), 2000)
    assert _core.scan_for_pollution(text) == scan(SCANNER, text)
    overrides = {"person_zh": ["李四", "张"], "phone_en": [], "bank_card_zh": ["9999"]}
    rows = [(name, "|".join(map(re.escape, overrides[name])) if name in overrides else expression)
            for name, expression in _core.reserved_range_patterns() if overrides.get(name, True)]
    assert _core.scan_for_pollution(text, overrides) == scan(compile_scanner(rows), text)


@pytest.mark.parametrize("text", [
    "9" * 1_000_000, "1" * 1_000_000, "(555)" + " " * 1_000_000, "W" * 1_000_000, "张" * 300_000,
    "00:00:5E:00:53:" * 60_000, "192.0.2." * 120_000,
])
def test_long_runs_scan_in_linear_time(text):
    with cpu_time_under(10):
        _core.scan_for_pollution(text)
        _core.scan_for_pollution(text, {"person_zh": ["张张张张张张张张张张张张张张X"]})


def test_threads_scan_at_once():
    texts = [polluted_text(random.Random(seed), 20_000) for seed in range(4)]
    expected = [_core.scan_for_pollution(t) for t in texts]
    with ThreadPoolExecutor(len(texts)) as pool:
        assert list(pool.map(_core.scan_for_pollution, texts * 5)) == expected * 5


@pytest.mark.parametrize("call, parameter", [
    (lambda: _core.scan_for_pollution("x", ["person_zh"]), "overrides"),
    (lambda: _core.scan_for_pollution("x", {"person_zh": "张三"}), "overrides"),
    (lambda: _core.scan_for_pollution(b"x"), "text"),
])
def test_argument_types(call, parameter):
    with pytest.raises(TypeError) as info:
        call()
    assert f"while processing '{parameter}'" in info.value.__notes__


def test_patterns_take_no_arguments():
    with pytest.raises(TypeError):
        _core.reserved_range_patterns(1)
