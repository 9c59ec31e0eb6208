"""The built-in pattern tables through builtin_patterns: the export shape, and
for every entry a text it detects, with near misses and named-group spans."""

import pytest

from vexil_redact._core import builtin_patterns, match_patterns

LANGS = ["shared", "zh", "en", "ja", "ko", "de", "uk", "in", "br"]
COUNTS = [16, 39, 18, 3, 3, 2, 4, 3, 3]
OPTIONAL_KEYS = ["check_context", "group", "validator", "language_neutral"]

JWT_HEADER = "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9"  # {"alg":"HS256","typ":"JWT"}
JWT_HEADER_NO_ALG = "eyJ0eXAiOiJKV1QifQ"  # {"typ":"JWT"}
JWT_PAYLOAD = "eyJzdWIiOiIxMjM0NTY3ODkwIn0"
KEY_BODY = "T3BlbkFJa2V5Ym9keV9vZl9mb3J0eS1jaGFycw0A"  # 40 chars of [A-Za-z0-9_-]
PEM = "-----BEGIN RSA PRIVATE KEY-----\nMIIEowIBAAKCAQEA7bq\n-----END RSA PRIVATE KEY-----"
PEM_MIXED = "-----BEGIN PRIVATE KEY-----\nMC4CAQAwBQYDK2VwBCIEIA==\n-----END EC PRIVATE KEY-----"


@pytest.mark.parametrize("lang, count", list(zip(LANGS, COUNTS)))
def test_table_sizes(lang, count):
    assert len(builtin_patterns(lang)) == count


@pytest.mark.parametrize(
    "lang, index, keys",
    [
        ("zh", 0, ["type", "label", "pattern", "description", "check_context", "language_neutral"]),
        ("shared", 6, ["type", "label", "pattern", "description", "group"]),
        ("zh", 23, ["type", "label", "pattern", "description", "group", "validator"]),
        ("en", 3, ["type", "label", "pattern", "description", "check_context", "validator",
                   "language_neutral"]),
        ("uk", 0, ["type", "label", "pattern", "description"]),
    ],
)
def test_key_order(lang, index, keys):
    assert list(builtin_patterns(lang)[index]) == keys


@pytest.mark.parametrize("lang", LANGS)
def test_absent_fields_and_false_flags_give_no_key(lang):
    for entry in builtin_patterns(lang):
        assert list(entry)[:4] == ["type", "label", "pattern", "description"]
        assert all(isinstance(entry[k], str) and entry[k] for k in list(entry)[:4])
        assert [k for k in entry if k in OPTIONAL_KEYS] == [k for k in OPTIONAL_KEYS if k in entry]
        assert entry.get("check_context", True) is True
        assert entry.get("language_neutral", True) is True


def test_tables_are_not_combined_and_results_are_fresh():
    first = builtin_patterns("zh")
    assert {e["type"] for e in first}.isdisjoint({"iban", "jwt", "mac_address"})
    first[0]["pattern"] = "x"
    first.clear()
    again = builtin_patterns("zh")
    assert len(again) == 39 and again[0]["pattern"] != "x"


@pytest.mark.parametrize("lang", ["xx", "ZH", "zh-CN", "", " zh", "shared\0"])
def test_unknown_codes_give_empty_list(lang):
    assert builtin_patterns(lang) == []


@pytest.mark.parametrize("lang", [None, b"zh", 1, ["zh"]])
def test_non_str_code_is_a_type_error(lang):
    with pytest.raises(TypeError):
        builtin_patterns(lang)


# (lang, index, text, expected text or None for no match, confidence).
# The entity must be the only match; its span is where the expected text sits.
CASES = [
    # shared
    ("shared", 0, "联系 alice.wang@example.com 谢谢", "alice.wang@example.com", 1.0),
    ("shared", 0, "mail a..b@example.com", "a..b@example.com", 0.3),
    ("shared", 1, "邮箱：张三@example.cn", "张三@example.cn", 1.0),
    ("shared", 2, "IBAN: GB82 WEST 1234 5698 7654 32", "GB82 WEST 1234 5698 7654 32", 1.0),
    ("shared", 2, "IBAN: GB83 WEST 1234 5698 7654 32", "GB83 WEST 1234 5698 7654 32", 0.3),
    ("shared", 3, "server 192.168.1.10 is down", "192.168.1.10", 1.0),
    ("shared", 3, "subnet 10.0.0.0/24", "10.0.0.0/24", 1.0),
    ("shared", 3, "version 10.2.0.1", "10.2.0.1", 0.3),
    ("shared", 4, "addr 2001:db8::1 ok", "2001:db8::1", 1.0),
    ("shared", 4, "host 2001:db8:85a3:0:0:8a2e:370:7334", "2001:db8:85a3:0:0:8a2e:370:7334", 1.0),
    ("shared", 4, "bind ::1", "::1", 1.0),
    ("shared", 5, "MAC 00:1A:2B:3C:4D:5E", "00:1A:2B:3C:4D:5E", 1.0),
    ("shared", 5, "MAC 00:1A:2B:3C:4D:5E:6F", None, None),
    ("shared", 6, "imei: 490154203237518", "490154203237518", 1.0),
    ("shared", 7, "see https://api.example.com/v1?user=1&token=abc123 now",
     "https://api.example.com/v1?user=1&token=abc123", 1.0),
    ("shared", 8, "性别：女", "性别：女", 1.0),
    ("shared", 8, "Sex: female", "Sex: female", 1.0),
    ("shared", 9, "今年25岁", "25岁", 1.0),
    ("shared", 9, "aged 7", "aged 7", 1.0),
    ("shared", 9, "活了200岁", "200岁", 0.3),
    ("shared", 10, f"OPENAI_API_KEY=sk-proj-{KEY_BODY}", f"sk-proj-{KEY_BODY}", 1.0),
    ("shared", 10, f"key sk-ant-api03-{KEY_BODY}", None, None),
    ("shared", 11, f"key sk-ant-api03-{KEY_BODY}", f"sk-ant-api03-{KEY_BODY}", 1.0),
    ("shared", 12, "aws_access_key_id = AKIAIOSFODNN7EXAMPLE", "AKIAIOSFODNN7EXAMPLE", 1.0),
    ("shared", 12, "XAKIAIOSFODNN7EXAMPLE", None, None),
    ("shared", 13, "token ghp_" + "a1B2" * 9, "ghp_" + "a1B2" * 9, 1.0),
    ("shared", 13, "github_pat_11ABCDEFG0123456789_abcdef", "github_pat_11ABCDEFG0123456789_abcdef", 1.0),
    ("shared", 14, f"Bearer {JWT_HEADER}.{JWT_PAYLOAD}.sig_Nat-123",
     f"{JWT_HEADER}.{JWT_PAYLOAD}.sig_Nat-123", 1.0),
    ("shared", 14, f"{JWT_HEADER_NO_ALG}.{JWT_PAYLOAD}.sig", f"{JWT_HEADER_NO_ALG}.{JWT_PAYLOAD}.sig", 0.3),
    ("shared", 15, f"key:\n{PEM}\nend", PEM, 1.0),
    ("shared", 15, PEM_MIXED, PEM_MIXED, 1.0),
    # zh
    ("zh", 0, "电话13800138000", "13800138000", 1.0),
    ("zh", 0, "手机+8613800138000", "+8613800138000", 1.0),
    ("zh", 0, "version 13800138000", "13800138000", 0.3),
    ("zh", 0, "13800138000 + 1", "13800138000", 0.3),
    ("zh", 1, "座机010-12345678", "010-12345678", 1.0),
    ("zh", 2, "身份证11010519491231002X", "11010519491231002X", 1.0),
    ("zh", 2, "身份证110105194912310021", "110105194912310021", 0.3),
    ("zh", 3, "旧证110105491231002", "110105491231002", 1.0),
    ("zh", 4, "香港身份证A123456(3)", "A123456(3)", 1.0),
    ("zh", 4, "香港身份证A123456(4)", "A123456(4)", 0.3),
    ("zh", 5, "身分證 A123456789", "A123456789", 1.0),
    ("zh", 5, "身分證 A123456788", "A123456788", 0.3),
    ("zh", 6, "澳门身份证1/234567/8", "1/234567/8", 1.0),
    ("zh", 7, "居留证 AB12345678", "AB12345678", 1.0),
    ("zh", 8, "卡号6228480000000000", "6228480000000000", 1.0),  # issuer prefix, Luhn fails
    ("zh", 8, "卡号4111 1111 1111 1112", "4111 1111 1111 1112", 0.3),
    ("zh", 8, "版本 4111111111111111", "4111111111111111", 1.0),  # confirmed: no context test
    ("zh", 9, "护照号码：E12345678", "E12345678", 1.0),
    ("zh", 10, "车牌京A12345", "京A12345", 1.0),
    ("zh", 10, "新能源车沪A·D12345", "沪A·D12345", 1.0),
    ("zh", 11, "我住在北京市海淀区中关村大街27号", "北京市海淀区中关村大街27号", 1.0),
    ("zh", 11, "寄到广东省深圳市南山区科技园路1号2栋301室",
     "广东省深圳市南山区科技园路1号2栋301室", 1.0),
    ("zh", 12, "公司在浦东新区世纪大道100号", "浦东新区世纪大道100号", 1.0),
    ("zh", 13, "QQ：123456789", "123456789", 1.0),
    ("zh", 14, "微信号：zhang_san88", "zhang_san88", 1.0),
    ("zh", 15, "代码91350100M000100Y43", "91350100M000100Y43", 1.0),
    ("zh", 15, "代码91350100M000100Y44", "91350100M000100Y44", 0.3),
    ("zh", 16, "出生日期：1990年5月20日", "1990年5月20日", 1.0),
    ("zh", 16, "生于1985-03-15", "1985-03-15", 1.0),
    ("zh", 17, "军字第12345678号", "12345678", 1.0),
    ("zh", 18, "社保卡号 110105199001011234", "110105199001011234", 1.0),
    ("zh", 19, "往来港澳通行证号码：C12345678", "C12345678", 1.0),
    ("zh", 19, "港澳通行证C12345678*2", "C12345678", 0.3),
    ("zh", 20, "回乡证：H12345678", "H12345678", 1.0),
    ("zh", 20, "回乡证：H12345678 + 3", "H12345678", 0.3),
    ("zh", 21, "公积金账号：123456789012", "123456789012", 1.0),
    ("zh", 21, "公积金账号：123456789012=12", "123456789012", 0.3),
    ("zh", 22, "职务：高级工程师", "高级工程师", 1.0),
    ("zh", 22, "He is the CEO.", "CEO", 1.0),
    ("zh", 23, "，就职于华为技术有限公司。", "华为技术有限公司", 1.0),
    ("zh", 23, "在这家公司", "这家公司", 0.3),
    ("zh", 24, "毕业于北京大学", "北京大学", 1.0),
    ("zh", 24, "我的大学", "我的大学", 0.3),
    ("zh", 25, "民族：汉族", "民族：汉族", 1.0),
    ("zh", 25, "他是回族人", "回族", 1.0),
    ("zh", 26, "工作单位：北京协和医院。", "北京协和医院", 1.0),
    ("zh", 27, "他有前科", "有前科", 1.0),
    ("zh", 28, "月薪2万元", "月薪2万元", 1.0),
    ("zh", 29, "已完成指纹采集", "指纹采集", 1.0),
    ("zh", 30, "去年确诊糖尿病。", "糖尿病", 1.0),
    ("zh", 31, "每天服用二甲双胍。", "二甲双胍", 1.0),
    ("zh", 32, "他吃的降压药", "降压药", 1.0),
    ("zh", 32, "我吃了海鲜大餐", None, None),
    ("zh", 33, "检测结果HIV阳性", "HIV阳性", 1.0),
    ("zh", 34, "他是基督徒", "基督徒", 1.0),
    ("zh", 35, "政治面貌：中共党员", "政治面貌：中共党员", 1.0),
    ("zh", 36, "他是同性恋", "同性恋", 1.0),
    ("zh", 37, "我妈妈说", "我妈妈", 1.0),
    ("zh", 38, "这是我们的", "我们的", 1.0),
    # en
    ("en", 0, "Call (415) 555-2671 today", "(415) 555-2671", 1.0),
    ("en", 1, "SSN 123-45-6789", "123-45-6789", 1.0),
    ("en", 1, "SSN 666-45-6789", "666-45-6789", 0.3),
    ("en", 2, "ITIN 912-70-1234", "912-70-1234", 1.0),
    ("en", 2, "ITIN 912-69-1234", "912-69-1234", 0.3),
    ("en", 3, "card 4111 1111 1111 1111", "4111 1111 1111 1111", 1.0),
    ("en", 3, "amex 3782 822463 10005", "3782 822463 10005", 1.0),
    ("en", 3, "card 4111 1111 1111 1112", "4111 1111 1111 1112", 0.3),
    ("en", 4, "Ship to 742 Maple Street, Suite 200 today", "742 Maple Street, Suite 200", 1.0),
    ("en", 5, "DOB: March 15, 1985", "March 15, 1985", 1.0),
    ("en", 5, "born on 1985-03-15", "1985-03-15", 1.0),
    ("en", 6, "Passport No. A12345678", "A12345678", 1.0),
    ("en", 7, "She was diagnosed with type 2 diabetes", "type 2 diabetes", 1.0),
    ("en", 8, "He had knee surgery.", "knee surgery", 1.0),
    ("en", 9, "Her salary of $85,000 was paid", "$85,000", 1.0),
    ("en", 10, "a credit score 720", "credit score 720", 1.0),
    ("en", 11, "He was convicted of fraud", "convicted of fraud", 1.0),
    ("en", 12, "The app uses facial recognition", "facial recognition", 1.0),
    ("en", 13, "She is Buddhist.", "Buddhist", 1.0),
    ("en", 14, "He voted for Labour", "voted for Labour", 1.0),
    ("en", 15, "she is bisexual", "bisexual", 1.0),
    ("en", 16, "Ask my husband.", "my husband", 1.0),
    ("en", 17, "call me later", "me", 1.0),
    # ja
    ("ja", 0, "携帯 090-1234-5678", "090-1234-5678", 1.0),
    ("ja", 1, "電話 03-1234-5678", "03-1234-5678", 1.0),
    ("ja", 1, "電話 03-123-4567", "03-123-4567", 0.3),
    ("ja", 2, "番号 1234 5678 9018", "1234 5678 9018", 1.0),
    ("ja", 2, "番号 1234 5678 9012", "1234 5678 9012", 0.3),
    # ko
    ("ko", 0, "휴대폰 010-1234-5678", "010-1234-5678", 1.0),
    ("ko", 1, "전화 02-123-4567", "02-123-4567", 1.0),
    ("ko", 2, "주민번호 900101-1234567", "900101-1234567", 1.0),
    # de
    ("de", 0, "Steuer-ID 12 345 678 901", "12 345 678 901", 1.0),
    ("de", 0, "Steuer-ID 01 234 567 890", "01 234 567 890", 0.3),
    ("de", 1, "Tel. +49 30 12345678", "+49 30 12345678", 1.0),
    ("de", 1, "Tel. 030 123 456", "030 123 456", 0.3),
    # uk
    ("uk", 0, "London SW1A 1AA", "SW1A 1AA", 1.0),
    ("uk", 1, "NI number AB 12 34 56 C", "AB 12 34 56 C", 1.0),
    ("uk", 2, "Tel 020 7946 0958", "020 7946 0958", 1.0),
    ("uk", 3, "NHS 123 456 7890", "123 456 7890", 1.0),
    # in
    ("in", 0, "Aadhaar 2345 6789 0123", "2345 6789 0123", 1.0),
    ("in", 0, "Aadhaar 1234 5678 9012", "1234 5678 9012", 0.3),
    ("in", 1, "PAN ABCPE1234F", "ABCPE1234F", 1.0),
    ("in", 1, "PAN ABCXE1234F", "ABCXE1234F", 0.3),
    ("in", 2, "Mobile +91 98765 43210", "+91 98765 43210", 1.0),
    # br
    ("br", 0, "CPF 111.444.777-35", "111.444.777-35", 1.0),
    ("br", 0, "CPF 111.444.777-36", "111.444.777-36", 0.3),
    ("br", 1, "CNPJ 11.222.333/0001-81", "11.222.333/0001-81", 1.0),
    ("br", 1, "CNPJ 11.222.333/0001-82", "11.222.333/0001-82", 0.3),
    ("br", 2, "Tel (11) 91234-5678", "(11) 91234-5678", 1.0),
    ("br", 2, "order # (11) 91234-5678", "(11) 91234-5678", 0.3),
]


@pytest.mark.parametrize("lang, index, text, expected_text, expected_confidence", CASES)
def test_entry_detects(lang, index, text, expected_text, expected_confidence):
    entry = builtin_patterns(lang)[index]
    found = [(m.type, m.text, m.start, m.end, m.confidence) for m in match_patterns(text, [entry])]
    if expected_text is None:
        assert found == []
        return
    start = text.index(expected_text)
    assert found == [(entry["type"], expected_text, start, start + len(expected_text), expected_confidence)]


def test_every_entry_has_a_detection_case():
    covered = {(lang, index) for lang, index, _, expected, _ in CASES if expected is not None}
    assert covered == {(lang, i) for lang, n in zip(LANGS, COUNTS) for i in range(n)}
