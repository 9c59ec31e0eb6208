"""A plain-Python model of the English person-name detector and candidate
scorer: the oracle of the differential tests and the peer of the benchmark.

It reads the same name pools as the native module, through its exports, and
the common-word list from the embedded document."""

import json
import re
from pathlib import Path
from string import ascii_letters

import regex

from vexil_redact import _core

TOKEN = regex.compile(
    r"(?<!\p{L})\p{Lu}(?:[\p{Ll}\p{Lu}]|['\u2019]\p{Lu}|-\p{L})*\p{Ll}|(?<!\p{L})\p{Lu}\."
)
GIVEN_NAMES = frozenset(_core.person_given_names_en())
SURNAMES = frozenset(_core.person_surnames_en())
COMMON_WORDS = frozenset(
    json.loads(
        (Path(__file__).parent.parent / "src/core/data/en_common_words.json").read_text("utf-8")
    )["words"]
)
TITLES = frozenset(
    "mr mrs ms mx miss dr prof professor sir madam madame rev reverend hon fr st capt captain "
    "lt sgt gen col maj sen rep gov pres president judge officer dame lord lady".split()
)
TIERS = ((50, 0.5), (150, 0.3))
SEPARATORS = frozenset(" \t.")
ASCII_LOWER = str.maketrans("ABCDEFGHIJKLMNOPQRSTUVWXYZ", "abcdefghijklmnopqrstuvwxyz")


def proximity(start, end, entities):
    """The earliest entity (in list order) within reach decides the weight."""
    reach = TIERS[-1][0]
    for e in entities:
        if e.type == "self_reference":
            continue
        if abs(e.end - start) <= reach or abs(e.start - end) <= reach:
            distance = min(abs(end - e.start), abs(e.end - start))
            return next((w for d, w in TIERS if d >= distance), 0.0)
    return 0.0


def name_shaped(word):
    return len(word) >= 2 and all(
        c in ascii_letters
        or c in "-'\u2019"
        or (ord(c) >= 0xAA and c.isalpha())
        for c in word
    )


def given_slot_score(given, start, end, entities):
    given = given.rstrip(".")
    if given in GIVEN_NAMES:
        return 1.0
    lower = given.translate(ASCII_LOWER)
    if lower in TITLES:
        total = 0.6
    elif name_shaped(given) and lower not in COMMON_WORDS:
        total = 0.5
    else:
        total = 0.0
    total += proximity(start, end, entities)
    return min(round((total + 0.3) * 10) / 10, 1.0) if total != 0 else 0.0


def only_separators(text):
    return all(c in SEPARATORS for c in text)


def detect_person_names_en(text, pii_entities=None, known_names=None, threshold=None):
    """(text, start, end, confidence) tuples, in output order."""
    entities = list(pii_entities or [])
    threshold = 0.8 if threshold is None else threshold
    out, emitted = [], set()

    def emit(start, end, confidence):
        if (start, end) not in emitted:
            emitted.add((start, end))
            out.append((text[start:end], start, end, confidence))

    names = sorted((n.strip() for n in known_names or []), key=len, reverse=True)
    names = [n for n in names if n]
    if names:
        alternation = "|".join(re.escape(n) for n in names)
        for m in re.finditer(f"(?i)(?<![A-Za-z0-9_])(?:{alternation})(?![A-Za-z0-9_])", text):
            emit(m.start(), m.end(), 1.0)

    tokens = list(TOKEN.finditer(text))
    for i in range(1, len(tokens)):
        surname = tokens[i]
        if surname.group() not in SURNAMES:
            continue
        previous = tokens[i - 1]
        if not only_separators(text[previous.end() : surname.start()]):
            continue
        given = previous
        if i >= 2:
            first = tokens[i - 2]
            if (
                only_separators(text[first.end() : previous.start()])
                and first.group().rstrip(".") in GIVEN_NAMES
            ):
                given = first
        start, end = given.start(), surname.end()
        if (start, end) in emitted:
            continue
        score = given_slot_score(given.group(), start, end, entities)
        if given.group().rstrip(".") in GIVEN_NAMES or score >= threshold:
            emit(start, end, score)
    return out


def score_person_candidates_en(text, candidates, pii_entities=None, threshold=None):
    entities = list(pii_entities or [])
    threshold = 0.8 if threshold is None else threshold
    keep = []
    for start, end in candidates:
        score = 0.0
        if start < end <= len(text):
            token = TOKEN.search(text[start:end])
            if token:
                score = given_slot_score(token.group(), start, end, entities)
        keep.append(threshold <= score)
    return keep
