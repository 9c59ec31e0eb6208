"""Privacy-risk assessment of a text: what the redaction would replace, each
found type given a sensitivity level, scored by ``_core.assess_risk``.

Sensitivity levels (1 low, 2 medium, 3 high, 4 critical), by what a leak
of one value lets someone do:

- critical: secrets that open accounts or systems (API keys, tokens, private
  keys), government identity numbers, and card and account numbers: each
  alone is enough to impersonate someone or take their money;
- high: the PIPL-sensitive and GDPR special-category attributes (health,
  biometrics, beliefs, orientation, ethnicity, criminal records, finances):
  not identifying alone, harmful once tied to a person;
- medium: data that identifies or reaches a person (names, phone numbers,
  e-mail, addresses, birth dates, device and network identifiers, plates);
- low: soft attributes shared by many (job, employer, school, hobby, age,
  gender, plain dates, links) and self-references.

A type this table does not know (a custom type) counts as medium.
"""

from . import _core
from .detection import redaction_entities

LOW, MEDIUM, HIGH, CRITICAL = 1, 2, 3, 4
UNKNOWN_TYPE_LEVEL = MEDIUM

SENSITIVITY = {
    **dict.fromkeys([
        "openai_api_key", "anthropic_api_key", "aws_access_key", "github_token", "jwt",
        "ssh_private_key", "url_token",
        "id_number", "hk_id", "tw_id", "macau_id", "taiwan_arc", "eep", "hrp", "passport",
        "military_id", "social_security", "ssn", "itin", "us_passport", "my_number", "rrn",
        "tax_id", "nino", "nhs_number", "aadhaar", "pan", "cpf",
        "bank_card", "credit_card", "iban",
    ], CRITICAL),
    **dict.fromkeys([
        "medical", "biometric", "religion", "political", "sexual_orientation", "ethnicity",
        "criminal_record", "financial", "housing_fund",
    ], HIGH),
    **dict.fromkeys([
        "person", "phone", "phone_landline", "email", "qq", "wechat", "address", "location",
        "postcode", "date_of_birth", "ip_address", "mac_address", "imei", "license_plate",
    ], MEDIUM),
    **dict.fromkeys([
        "job_title", "organization", "workplace", "school", "hobby", "age", "gender", "date",
        "url", "credit_code", "cnpj", "self_reference",
    ], LOW),
}


def sensitivity(type_):
    """The sensitivity level of a PII type."""
    return SENSITIVITY.get(type_, UNKNOWN_TYPE_LEVEL)


def assess_text(text, lang=None, known_names=None):
    """Detect the personal data of text and assess its risk.

    ``lang``: language codes as for ``detect_l1`` (None: detected); the first
    one selects the compliance records. Returns a JSON-ready dict: ``score``
    (0 to 1), ``level`` (none, low, medium, high, critical), ``reasons``,
    ``types`` (each found type with its sensitivity level, in order of
    appearance) and ``categories`` (``pipl_articles``,
    ``gdpr_special_category``, ``gdpr_art10``, ``hipaa_phi_categories``).
    """
    langs = [code for code in (_core.detect_languages(text) if lang is None else lang) if code]
    types = {}
    for entity in redaction_entities(text, langs, known_names):
        types.setdefault(entity.type, sensitivity(entity.type))
    score, level, _, reasons, articles, special, hipaa, art10 = _core.assess_risk(
        list(types.items()), langs[0] if langs else "")
    return {
        "score": score,
        "level": level,
        "reasons": reasons,
        "types": types,
        "categories": {
            "pipl_articles": articles,
            "gdpr_special_category": special,
            "gdpr_art10": art10,
            "hipaa_phi_categories": hipaa,
        },
    }
