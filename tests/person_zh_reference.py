"""A plain-Python Chinese person-name detector written straight from the
rules, with Python's `re` for the run and evidence expressions: the oracle
of the native detect_person_names_zh. It reads the word lists through the
module's data exports, so both sides see the same lexicons."""

import re
from bisect import bisect_left, bisect_right
from functools import cache

from vexil_redact import _core

FUNCTION_CHARS = set("的了在是有和与把被让从到给向因为而又也都就才会能要可将已完开做吗呢吧啊哦呀嘛啦哈嗯着过去来")
HONORIFIC_INITIALS = set("先女老教医同师经总主院局部校董阿叔哥姐弟妹志")
IDEOGRAPHS = "\u4e00-\u9fff"

CONTEXT_PREFIX = re.compile(
    "(?:客户|患者|用户|旅客|车主|联系人|收件人|寄件人|登记人|开户人|申请人|报案人|委托人|当事人|"
    "嫌疑人|负责人|经办人|签收人|担保人|受益人|借款人|持卡人|被保险人|投保人|参会人员|主治医生|"
    "医生|护士|教授|老板|同事|朋友|同学|姓名|乘客|住户|业主|租户|房东|我是|我叫|这是|那是|找|"
    "叫做|叫作|本人|通知|转告|联系|致电|询问)[：:\\s\\x1c-\\x1f]?\\Z"
)
HONORIFIC_SUFFIX = re.compile(
    "^(?:先生|女士|老师|教授|医生|同学|师傅|经理|总监|主任|院长|局长|部长|校长|董事长|同志|"
    "阿姨|叔叔|哥|姐|弟|妹)"
)
PII_SUFFIX = re.compile(
    "^(?:的(?:手机|电话|身份证|银行卡|账[户号]|地址|邮[箱件]|护照|车牌)|[，,](?:身份证|电话|手机|银行卡))"
)
PAREN_PHONE = re.compile("^[（(][\\s\\x1c-\\x1f]*1[3-9]\\d{9}")

WINDOW = 20
TIERS = ((50, 0.5), (150, 0.3))
THRESHOLD = 0.8


@cache
def lexicon():
    surnames = _core.person_surnames_zh()
    compounds = _core.person_compound_surnames_zh()
    single = re.compile(f"[{surnames}][{IDEOGRAPHS}]{{1,3}}")
    compound = re.compile(
        "(?:" + "|".join(map(re.escape, compounds)) + f")[{IDEOGRAPHS}]{{1,3}}"
    )
    return (
        single,
        compound,
        set(compounds),
        set(_core.person_not_names_zh()),
        set(_core.person_common_words_zh()),
    )


def honorific_length(first, rest):
    if first not in HONORIFIC_INITIALS:
        return 0
    m = HONORIFIC_SUFFIX.match(first + rest)
    return len(m.group()) if m else 0


def from_match(text, m, compound, recorded, out):
    _, _, _, not_names, _ = lexicon()
    p = m.start()
    name = m.group()
    while len(name) > 2 and name[-1] in FUNCTION_CHARS:
        name = name[:-1]
    if len(name) == 2 and name[1] in FUNCTION_CHARS:
        return
    if len(name) == 3 and honorific_length(name[2], text[m.end() : m.end() + 2]):
        name = name[:2]
    if p in recorded:
        return
    n = len(name)
    k = n
    title = honorific_length(name[1], text[p + 2 : p + 4])
    if title:
        k = min(1 + title, n)
    else:
        for i in range(2, n):
            if name[i] in FUNCTION_CHARS or honorific_length(name[i], text[p + i + 1 : p + i + 3]):
                k = i
                break
    if k < 2:
        return
    f, t3, t2 = name[:k], name[:3], name[:2]
    check = k in (3, 4) and not compound
    vetoed = check and t2 in not_names
    added = []
    if f not in not_names and not vetoed:
        added.append((f, p, p + k))
    if k == 4 and not compound and not vetoed and t3 not in not_names:
        added.append((t3, p, p + 3))
    if check and not vetoed:
        added.append((t2, p, p + 2))
    if added:
        recorded.add(p)
    out.extend(added)


def candidates(text):
    single, compound, _, _, _ = lexicon()
    out, recorded = [], set()
    for m in compound.finditer(text):
        from_match(text, m, True, recorded, out)
    # compound candidates by start, with their furthest end (names are at most five long)
    reach = {}
    for _, s, e in out:
        reach[s] = max(reach.get(s, 0), e)
    for m in single.finditer(text):
        if m.start() in recorded:
            continue
        if any(reach.get(s, 0) >= m.end() for s in range(m.start() - 4, m.start() + 1)):
            continue
        from_match(text, m, False, recorded, out)
    return sorted(out, key=lambda c: c[1])


class Proximity:
    """The entities (self references left out) as two lists of (offset, list
    position), one by end and one by start, each sorted by offset."""

    def __init__(self, entities):
        self.entities = list(entities)
        kept = [(i, m) for i, m in enumerate(self.entities) if m.type != "self_reference"]
        self.ends = sorted((m.end, i) for i, m in kept)
        self.starts = sorted((m.start, i) for i, m in kept)

    def signal(self, s, e):
        reach = TIERS[-1][0]
        near = [
            i
            for keys, at in ((self.ends, s), (self.starts, e))
            for _, i in keys[bisect_left(keys, (max(0, at - reach), -1)) : bisect_right(keys, (at + reach, len(self.entities)))]
        ]
        if not near:
            return 0.0
        ent = self.entities[min(near)]
        d = min(abs(e - ent.start), abs(ent.end - s))
        return next((w for dist, w in TIERS if dist >= d), 0.0)


def before(text, s):
    return text[max(0, s - WINDOW) : s]


def score(text, name, s, e, proximity):
    after = text[e : e + WINDOW]
    total = 0.6 if CONTEXT_PREFIX.search(before(text, s)) else 0.0
    for suffix in (HONORIFIC_SUFFIX, PII_SUFFIX, PAREN_PHONE):
        if suffix.match(after):
            total += 0.5
    total += proximity.signal(s, e)
    if total == 0:
        return 0.0
    prior = 0.3 if len(name) <= 2 else 0.4 if len(name) == 3 else 0.5
    return min(round((total + prior) * 10) / 10, 1.0)


def choose(text, kept):
    _, _, _, _, common = lexicon()
    kept = sorted(kept, key=lambda c: -len(c[0]))
    best = kept[0]
    two = next((c for c in kept if len(c[0]) == 2), None)
    name, s, e, _ = best
    if len(name) == 4 and name[2:] in common:
        if not CONTEXT_PREFIX.search(before(text, s)) and two:
            best = two
    elif len(name) == 3:
        tail = name[-1] + text[e : e + 2]
        if len(tail) >= 2 and any(tail[:n] in common for n in (2, 3) if n <= len(tail)) and two:
            best = two
    return best


def split(text, chosen, known_spans):
    _, _, compounds, not_names, common = lexicon()
    name, s, e, sigma = chosen
    if len(name) not in (3, 4) or name[:2] in compounds or not CONTEXT_PREFIX.search(before(text, s)):
        return [chosen]
    for k in range(2, len(name)):
        if name[:k] in not_names or name[:2] in not_names:
            continue
        window = text[s + k : s + k + 8]
        second = None
        for c in candidates(window):
            if c[1] == 0 and (second is None or len(c[0]) >= len(second[0])):
                second = c
        if second is None:
            continue
        surname = 2 if second[0][:2] in compounds else 1
        given = s + k + surname
        if given + 1 < len(text) and text[given] in common:
            continue
        a, b = s + k, s + k + len(second[0])
        if any(ke > a and b > ks for ks, ke in known_spans):
            return [chosen]
        return [(name[:k], s, s + k, sigma), (second[0], a, b, sigma)]
    return [chosen]


def detect(text, pii_entities=(), known_names=(), threshold=THRESHOLD):
    """(text, start, end, confidence) tuples, as the native detector reports them."""
    if not text:
        return []
    found, known_spans = [], []
    for known in known_names:
        if known:
            for m in re.finditer(re.escape(known), text):
                found.append((known, m.start(), m.end(), 1.0))
                known_spans.append(m.span())
    groups = {}
    proximity = Proximity(pii_entities)
    for name, s, e in candidates(text):
        if any(ks <= s and e <= ke for ks, ke in known_spans):
            continue
        sigma = score(text, name, s, e, proximity)
        groups.setdefault(s, []).append((name, s, e, sigma))
    for s in sorted(groups):
        kept = [c for c in groups[s] if c[3] >= threshold]
        if kept:
            found.extend(split(text, choose(text, kept), known_spans))
    return sorted(found, key=lambda c: c[1])
