"""Risk assessment: score, level, reasons and bonuses, the compliance
look-up with its fallback, argument errors, and the Python layer's
sensitivity levels and text assessment."""

import json

import pytest

from vexil_redact import _core
from vexil_redact.risk import CRITICAL, HIGH, LOW, MEDIUM, SENSITIVITY, assess_text, sensitivity

A = ["PIPL Art.13", "PIPL Art.51"]
B = ["PIPL Art.13", "PIPL Art.28", "PIPL Art.51", "PIPL Art.29", "PIPL Art.55", "PIPL Art.56"]
SELF_LINK = "self-reference amplification: PII directly linked to user"
MULTIPLE = "multiple high/critical entities detected"


def risk(entities, lang="zh"):
    score, level, echoed, reasons, articles, special, hipaa, art10 = _core.assess_risk(entities, lang)
    assert echoed == list(entities)
    return score, level, reasons, articles, special, hipaa, art10


def test_empty_input():
    assert _core.assess_risk([], "zh") == (0.0, "none", [], [], [], False, [], False)


@pytest.mark.parametrize("entities, score, level, reasons", [
    ([("phone", 2)], 0.5, "medium", ["phone (medium)"]),
    ([("id_number", 4), ("bank_card", 3)], 1.0, "critical",
     ["id_number (critical)", "bank_card (high)", MULTIPLE]),
    ([("phone", 3), ("phone", 3)], 0.75, "high", ["phone (high)"]),   # one distinct type
    ([("self_reference", 1), ("phone", 2)], 0.65, "high",
     ["self_reference (low)", "phone (medium)", SELF_LINK]),
    ([("self_reference", 1), ("ssn", 1)], 0.4, "medium",
     ["self_reference (low)", "ssn (low)", SELF_LINK]),                # a PIPL sensitive type
    ([("self_reference", 1), ("email", 2)], 0.5, "medium",
     ["self_reference (low)", "email (medium)"]),
    ([("address", 2), ("date_of_birth", 2), ("phone", 2)], 0.6, "high",
     ["address (medium)", "date_of_birth (medium)", "phone (medium)",
      "quasi-identifier combination: address + date_of_birth"]),
    ([("phone", 1), ("date_of_birth", 1)], 0.35, "medium",
     ["phone (low)", "date_of_birth (low)", "quasi-identifier combination: date_of_birth + phone"]),
    ([("x", 7)], 1.0, "critical", ["x (unknown)"]),
    ([("x", 5)], 1.0, "critical", ["x (unknown)"]),
    ([("x", 0)], 0.0, "low", ["x (unknown)"]),
    ([("x", -2)], -0.5, "low", ["x (unknown)"]),
    ([("x", 1), ("x", 2)], 0.5, "medium", ["x (low)", "x (medium)"]),
    # 0.75 + 0.1 reaches the critical threshold
    ([("ssn", 3), ("id_number", 3)], 0.85, "critical", ["ssn (high)", "id_number (high)", MULTIPLE]),
    ([("self_reference", 1), ("address", 1), ("phone", 1)], 0.5, "medium",
     ["self_reference (low)", "address (low)", "phone (low)", SELF_LINK,
      "quasi-identifier combination: address + phone"]),
])
def test_score_level_and_reasons(entities, score, level, reasons):
    got_score, got_level, got_reasons, *_ = risk(entities)
    assert (got_score, got_level, got_reasons) == (score, level, reasons)


@pytest.mark.parametrize("entities, lang, articles, special, hipaa, art10", [
    ([("phone", 2)], "zh", A, False, ["phone_numbers"], False),
    ([("id_number", 4), ("bank_card", 3)], "zh", B, False, ["account_numbers"], False),
    ([("person", 1)], "ja", A, False, ["names"], False),             # falls back to the zh record
    ([("bank_card", 4)], "en", B, False, ["account_numbers"], False),
    ([("medical", 3), ("criminal_record", 3)], "en", B, True, ["medical_record"], True),
    ([("phone_landline", 2)], "shared", A, False, ["phone_numbers"], False),
    ([("email", 2), ("ip_address", 2), ("date", 1)], "en", A, False,
     ["dates", "email_addresses", "ip_address"], False),
    ([("made_up", 2)], "zh", [], False, [], False),
    ([("nhs_number", 4)], "uk", B, True, ["medical_record"], False),
])
def test_compliance_lookup(entities, lang, articles, special, hipaa, art10):
    assert risk(entities, lang)[3:] == (articles, special, hipaa, art10)


@pytest.mark.parametrize("entities, error, message", [
    ([["phone", 2]], TypeError, "tuple"),
    ([("phone", 2, 3)], ValueError, "expected tuple of length 2, but got tuple of length 3"),
    ([("phone",)], ValueError, "expected tuple of length 2, but got tuple of length 1"),
    ([(2, "phone")], TypeError, "str"),
    ([("phone", 2**63)], OverflowError, None),
    ("phone", TypeError, "str"),
])
def test_malformed_entities_are_refused(entities, error, message):
    with pytest.raises(error, match=message) as info:
        _core.assess_risk(entities, "zh")
    assert "while processing 'entities'" in info.value.__notes__


def test_extreme_levels_are_accepted():
    assert risk([("x", 2**63 - 1), ("y", -2**63)])[:2] == (1.0, "critical")


@pytest.mark.parametrize("type_, level", [
    ("openai_api_key", CRITICAL), ("id_number", CRITICAL), ("credit_card", CRITICAL),
    ("medical", HIGH), ("religion", HIGH), ("phone", MEDIUM), ("person", MEDIUM),
    ("hobby", LOW), ("self_reference", LOW), ("a_custom_type", MEDIUM),
])
def test_sensitivity_levels(type_, level):
    assert sensitivity(type_) == level


def test_every_pipl_sensitive_identifier_is_high_or_critical():
    sensitive = ["aadhaar", "bank_card", "biometric", "cpf", "credit_card", "criminal_record", "eep",
                 "ethnicity", "financial", "hk_id", "housing_fund", "hrp", "iban", "id_number", "itin",
                 "macau_id", "medical", "military_id", "my_number", "nhs_number", "nino", "pan",
                 "passport", "political", "religion", "rrn", "sexual_orientation", "social_security",
                 "ssn", "taiwan_arc", "tax_id", "tw_id", "us_passport"]
    assert all(SENSITIVITY[t] >= HIGH for t in sensitive)


def test_assess_text_reports_what_redaction_would_replace():
    text = "我叫张伟，身份证号11010519491231002X，电话13800138000，我对青霉素过敏。"
    report = assess_text(text, ["zh"])
    assert json.loads(json.dumps(report, ensure_ascii=False)) == report
    assert report["types"] == {"self_reference": LOW, "person": MEDIUM, "id_number": CRITICAL,
                               "phone": MEDIUM, "medical": HIGH}
    assert (report["score"], report["level"]) == (1.0, "critical")
    assert report["reasons"][-2:] == [MULTIPLE, SELF_LINK]
    assert report["categories"] == {
        "pipl_articles": B, "gdpr_special_category": True, "gdpr_art10": False,
        "hipaa_phi_categories": ["medical_record", "names", "phone_numbers"]}


def test_assess_text_without_personal_data():
    assert assess_text("the build is green again", ["en"]) == {
        "score": 0.0, "level": "none", "reasons": [], "types": {},
        "categories": {"pipl_articles": [], "gdpr_special_category": False, "gdpr_art10": False,
                       "hipaa_phi_categories": []}}
