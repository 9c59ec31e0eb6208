"""The entities that ``_core.redact_l1`` replaces, for callers that need the
list itself: the stream redactor (which replaces only part of the text it
detected) and the risk assessment.

Detection, the five entity parts in order, the merge, the self-reference
filter by the tier hint and, when that filter dropped something, the
re-admission of the coverage the dropped entities had swallowed: the same
steps, through the same core functions, so ``replace`` over this list gives
what ``redact_l1`` gives (the tests hold the two together).
"""

from . import _core

ENTITY_PARTS = 5  # layer1, person, regions, job_titles, framework


def self_references_trusted(hints):
    """Whether the first self-reference tier hint says tier 1."""
    for hint in hints:
        if hint.type == "self_reference_tier":
            return hint.data["tier"] == 1
    return False


def redaction_entities(text, langs, known_names=None):
    """The final entity list of ``redact_l1(text, langs, known_names)``
    without type filters: ``PatternMatch`` objects with offsets into text."""
    detection = _core.detect_l1(text, langs, known_names)
    combined = [entity for part in detection[:ENTITY_PARTS] for entity in part]
    hints = detection[ENTITY_PARTS]
    merged = _core.merge_entities_with_text(combined, text)
    kept = _core.filter_self_reference(merged, hints)
    dropping = not self_references_trusted(hints)
    if dropping and any(entity.type == "self_reference" for entity in combined):
        spans = [(entity.start, entity.end) for entity in merged]
        kept, _ = _core.restore_lost_coverage(combined, spans, kept, None, None, True, text)
    return kept


def fake_types(key, entities):
    """The type of each fake of key (fake -> original): that of the entity
    its original was found as; fakes of other originals are left out."""
    type_of = {}
    for entity in entities:
        type_of.setdefault(entity.text, entity.type)
    return {fake: type_of[original] for fake, original in key.items() if original in type_of}
