"""Pure-Python reference of the Chinese attribute detectors.

Reads the lexicons from the JSON documents the module embeds and follows the
detectors step by step, without any of their speed-ups beyond the region
memo (without it a long run of names is quadratic here too).
"""

import json
import re
from functools import cache
from pathlib import Path

DATA = Path(__file__).resolve().parent.parent / "src" / "core" / "data"

IDENTIFIER_TYPES = frozenset(
    "person email phone wechat qq id_number hk_id tw_id macau_id taiwan_arc ssn aadhaar pan "
    "cpf nino nhs_number tax_id my_number rrn bank_card credit_card iban passport us_passport "
    "eep hrp address postcode license_plate military_id social_security housing_fund "
    "date_of_birth".split()
)

WINDOW = 40
CUE_WEIGHT = 0.6
THRESHOLD = 0.5

CONDITIONS_CUE = re.compile("过敏|患有|确诊|诊断|得了|病史|服用|症状")
HOBBIES_CUE = re.compile("爱好|喜欢|经常|平时|擅长")
OCC_CUE = re.compile(
    "是一名|是位|是个|担任|从事|当.{0,4}的|职业|做.{0,4}工作|工作是|身为|作为一名|应聘|入职|"
    "当.{0,4}工作|是名|是一位"
)
REGION_CUE = re.compile(
    "住|家在|家住|户籍|户口|籍贯|老家|来自|位于|坐落|工作于|工作单位|就职|任职|上班|租住|租房|"
    "搬到|搬去|定居|现居|落户|居住|出生"
)


def _load(stem):
    return json.loads((DATA / f"{stem}.json").read_text(encoding="utf-8"))


class Lexicon:
    def __init__(self, type_, terms):
        self.type = type_
        self.terms = {t for t in terms if t}
        self.first = {t[0] for t in self.terms}
        self.max_length = max((len(t) for t in self.terms), default=0)


@cache
def conditions_lexicon():
    return Lexicon("medical", _load("lexicons/conditions")["terms"])


@cache
def hobbies_lexicon():
    return Lexicon("hobby", _load("lexicons/hobbies")["terms"])


@cache
def job_title_lexicon():
    return Lexicon("job_title", _load("occupations/zh")["occupations"])


@cache
def location_lexicon():
    return Lexicon("location", [row[0] for row in _load("regions/zh")["regions"]])


def lexicon_scan(text, lexicon):
    found = []
    i, n = 0, len(text)
    while i < n:
        if text[i] in lexicon.first:
            for k in range(min(n - i, lexicon.max_length), 0, -1):
                if text[i : i + k] in lexicon.terms:
                    found.append((i, i + k))
                    i += k
                    break
            else:
                i += 1
        else:
            i += 1
    return found


def window(text, start, end, width=WINDOW):
    return text[max(0, start - width) : start], text[end : end + width]


def cue_weight(cue, text, start, end):
    before, after = window(text, start, end)
    return CUE_WEIGHT if cue.search(before) or cue.search(after) else 0.0


def proximity(evidence, start, end, tiers):
    """Weight of the earliest identifier (in list order) within reach."""
    reach = tiers[-1][0]
    for e in evidence:
        if e.type == "self_reference" or e.type not in IDENTIFIER_TYPES:
            continue
        if abs(e.end - start) <= reach or abs(e.start - end) <= reach:
            distance = min(abs(end - e.start), abs(e.end - start))
            return next((w for d, w in tiers if d >= distance), 0.0)
    return 0.0


def tenths(score):
    """Scores add weights in whole tenths: rounded to a tenth, capped at 1."""
    return min(round(score * 10) / 10, 1.0)


def entity(text, start, end, type_, score):
    return (text[start:end], type_, start, end, score)


def evidence_detector(text, evidence, lexicon, cue):
    out = []
    for s, e in lexicon_scan(text, lexicon):
        score = cue_weight(cue, text, s, e)
        if e - s >= 3:
            score += 0.3
        score = tenths(score + proximity(evidence, s, e, [(50, 0.3)]))
        if score >= THRESHOLD:
            out.append(entity(text, s, e, lexicon.type, score))
    return out


def framework(text, evidence):
    return evidence_detector(text, evidence, conditions_lexicon(), CONDITIONS_CUE) + (
        evidence_detector(text, evidence, hobbies_lexicon(), HOBBIES_CUE)
    )


PAIR_SUFFIXES = {"主播", "经理", "教练", "医生", "护士", "司机", "顾问"}
SINGLE_SUFFIXES = set("匠员家工师")


def occupation(text, evidence):
    candidates = []
    covered = [False] * len(text)
    for s, e in lexicon_scan(text, job_title_lexicon()):
        candidates.append((s, e, True))
        covered[s:e] = [True] * (e - s)
    for i in range(len(text)):
        if i >= 1 and text[i - 1 : i + 1] in PAIR_SUFFIXES:
            p = i - 1
        elif text[i] in SINGLE_SUFFIXES:
            p = i
        else:
            continue
        q = p
        while p - q < 3 and q > 0 and "\u4e00" <= text[q - 1] <= "\u9fff" and not covered[q - 1]:
            q -= 1
        if i + 1 - q >= 2 and not any(covered[q : i + 1]):
            candidates.append((q, i + 1, False))
            covered[q : i + 1] = [True] * (i + 1 - q)
    candidates.sort(key=lambda c: c[0])
    out = []
    for s, e, from_lexicon in candidates:
        score = cue_weight(OCC_CUE, text, s, e)
        if from_lexicon and e - s >= 3:
            score += 0.5
        score = tenths(score + proximity(evidence, s, e, [(50, 0.3)]))
        if score >= THRESHOLD:
            out.append(entity(text, s, e, "job_title", score))
    return out


SHAPE_CHARACTERS = set("区县号室巷市幢座弄村栋楼省街路镇")
SHAPE_WORDS = ("小区", "大厦", "大道", "广场", "花园", "公寓", "村委")
LEVEL_SUFFIXES = "市省区县旗州盟"


def regions(text, evidence):
    lexicon = location_lexicon()
    kept = []
    for s, e in lexicon_scan(text, lexicon):
        score = cue_weight(REGION_CUE, text, s, e)
        after = window(text, s, e)[1]
        if after and (after[0] in SHAPE_CHARACTERS or after.startswith(SHAPE_WORDS)):
            score += 0.5
        score = tenths(score + proximity(evidence, s, e, [(50, 0.5), (150, 0.3)]))
        if score >= THRESHOLD:
            kept.append([s, e, score])

    memo = {}

    def is_name(w):
        return w in lexicon.terms or any(w + c in lexicon.terms for c in LEVEL_SUFFIXES)

    def reach(p):
        chain = []
        while p not in memo:
            lows = range(max(0, p - lexicon.max_length), p)
            lo = next((lo for lo in lows if is_name(text[lo:p])), p)
            if lo == p:
                memo[p] = p
                break
            chain.append(p)
            p = lo
        for position in chain:
            memo[position] = memo[p]
        return memo[p]

    for item in kept:
        item[0] = reach(item[0])
    longest = {}
    for s, e, _ in kept:
        longest[s] = max(longest.get(s, e), e)
    out = []
    for s, e, score in kept:
        if longest.get(s) == e:
            del longest[s]
            out.append(entity(text, s, e, "location", score))
    return out


DETECTORS = {"regions": regions, "occupation": occupation, "framework": framework}


def detect(text, evidence, detector):
    """(text, type, start, end, confidence) tuples of one detector."""
    return DETECTORS[detector](text, evidence)
