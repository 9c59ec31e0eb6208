"""Derives the literal prefilter of the built-in pattern tables.

For every distinct pattern text of src/core/data/patterns/*.json it finds a
set of literals of which every match contains at least one (ASCII letters
folded to lower case; the engine folds the text the same way before looking
for them) and, where the expression the engine runs reads no state of
earlier searches, for each literal the most bytes a match can hold before
it. The engine then skips patterns none of whose literals occur and searches
the others only for match starts just before an occurrence.

A pattern with no literal set may instead hold a run of digits: every match
contains at least `min_run` consecutive characters each matched by \\d, an
ASCII digit class or an ASCII digit, the first of them at most `max_before`
bytes after the start of the match. The engine skips such a pattern when the
text has no run of that many decimal digits and searches it only for starts
just before one.

The analysis is conservative: a construct it does not know gives no literal
set and no digit run, and a pattern with neither is always scanned in full.

Run from anywhere: python3 tools/gen_prefilter.py [--check]
"""

import argparse
import json
import re
import sys
from itertools import product
from pathlib import Path
from re import _constants as C
from re import _parser

ROOT = Path(__file__).resolve().parents[1]
TABLES = ROOT / "src" / "core" / "data" / "patterns"
OUT = ROOT / "src" / "core" / "data" / "pattern_prefilter.json"

MAX_EXACT = 64  # strings an exact set may hold before it only serves as literals
MAX_CLASS = 10  # characters of a class expanded into an exact set
MAX_LITERALS = 4096
WIDE = 4  # UTF-8 bytes of a character of unknown width

# Under Unicode caseless matching these two ASCII letters also match a
# non-ASCII character (the Kelvin sign, the long s), which an ASCII fold of
# the text leaves as it is: a caseless literal spells them out.
CASELESS_PARTNERS = {"k": "\u212a", "s": "\u017f"}

# A scan form that depends on earlier searches of its scan (skip verbs, \G,
# run-memo callouts) is searched in full once its literals occur.
STATEFUL = ("(*", "\\G", "(?C")


class Info:
    """What one node can match: an exact set of strings when it is small and
    finite, the literals every match holds one of (a dict from literal to the
    most bytes of the match before it, None: unknown), and the longest match
    in bytes (None: unbounded)."""

    def __init__(self, exact=None, need=None, max_len=0):
        self.exact = exact
        self.need = need
        self.max_len = max_len


def utf8_len(cp):
    return len(chr(cp).encode())


def fold(s):
    return "".join(c.lower() if c.isascii() else c for c in s)


def caseless_forms(cp):
    """The folded strings a caseless character matches, or None when they
    are not known (cased letters beyond ASCII)."""
    c = chr(cp)
    if c.isascii():
        return {c.lower()} | ({CASELESS_PARTNERS[c.lower()]} if c.lower() in CASELESS_PARTNERS else set())
    if 0x3000 <= cp <= 0x9FFF or 0xAC00 <= cp <= 0xD7AF:  # CJK and Hangul have no case
        return {c}
    return None


def forms_info(cps, caseless):
    """An Info for one character out of `cps`."""
    forms = set()
    for cp in cps:
        found = caseless_forms(cp) if caseless else {fold(chr(cp))}
        if found is None:
            return Info(None, None, WIDE)
        forms |= found
    return Info(frozenset(forms), None, max(len(f.encode()) for f in forms))


def add(a, b):
    return None if a is None or b is None else a + b


def shift(need, by):
    """A node's literals as seen from a node that starts `by` bytes earlier."""
    return None if need is None else {lit: add(off, by) for lit, off in need.items()}


def union(needs):
    if any(need is None for need in needs):
        return None
    out = {}
    for need in needs:
        for lit, off in need.items():
            out[lit] = off if lit not in out else (None if off is None or out[lit] is None else max(off, out[lit]))
    return out


def better(a, b):
    """The more useful of two literal sets (None: no set): one that places
    its matches, then one with longer literals (up to four bytes, as
    longer ones are about as rare), then a smaller one."""
    if a is None:
        return b
    if b is None:
        return a
    def key(need):
        shortest = min(len(x.encode()) for x in need)
        return (min(shortest, 2), None not in need.values(), min(shortest, 4), -len(need))

    return a if key(a) >= key(b) else b


def exact_need(exact):
    if exact is None or "" in exact or len(exact) > MAX_LITERALS:
        return None
    return {s: 0 for s in exact}


def char_info(cp, caseless):
    return forms_info([cp], caseless)


def class_info(items, caseless):
    chars, width, expandable = [], 0, True
    for op, av in items:
        if op is C.LITERAL:
            chars.append(av)
            width = max(width, utf8_len(av))
        elif op is C.RANGE:
            width = max(width, utf8_len(av[1]))
            if av[1] - av[0] < MAX_CLASS:
                chars.extend(range(av[0], av[1] + 1))
            else:
                expandable = False
        else:  # NEGATE, CATEGORY
            width, expandable = WIDE, False
    if not expandable or len(chars) > MAX_CLASS:
        return Info(None, None, WIDE if caseless else width)
    return forms_info(chars, caseless)


def seq_info(items, caseless):
    exact = frozenset([""])
    need = None
    run, run_at = frozenset([""]), 0  # exact strings of the current run of exact items, where it starts
    at = 0  # most bytes before the current item
    for item in items:
        info = node_info(item, caseless)
        need = better(need, shift(info.need, at))
        if info.exact is not None and run == {""}:
            run, run_at = info.exact, at
        elif info.exact is not None and len(run) * len(info.exact) <= MAX_EXACT:
            run = frozenset(a + b for a, b in product(run, info.exact))
        else:
            need = better(need, shift(exact_need(run), run_at))
            need = better(need, shift(exact_need(info.exact), at))
            run, run_at = (info.exact, at) if info.exact is not None else (frozenset([""]), 0)
            exact = None
        if exact is not None:
            exact = run
        at = add(at, info.max_len)
    need = better(need, shift(exact_need(run), run_at))
    return Info(exact, need, at)


def repeat_info(lo, hi, sub, caseless):
    info = seq_info(sub, caseless)
    if hi == 0 or info.max_len == 0:
        max_len = 0
    elif hi is C.MAXREPEAT or info.max_len is None:
        max_len = None
    else:
        max_len = info.max_len * hi
    exact = None
    if info.exact is not None and lo == hi and len(info.exact) ** lo <= MAX_EXACT:
        exact = frozenset([""])
        for _ in range(lo):
            exact = frozenset(a + b for a, b in product(exact, info.exact))
    elif info.exact is not None and (lo, hi) == (0, 1):
        exact = info.exact | {""}
    # The first repetition holds the literal.
    need = better(info.need, exact_need(info.exact)) if lo >= 1 else None
    return Info(exact, need, max_len)


def group_caseless(group, caseless):
    """Whether a group's body is caseless: its own (?i) or (?-i), else the
    enclosing setting."""
    _, add_flags, del_flags, _ = group
    if add_flags & re.IGNORECASE:
        return True
    if del_flags & re.IGNORECASE:
        return False
    return caseless


def node_info(node, caseless):
    op, av = node
    if op is C.LITERAL:
        return char_info(av, caseless)
    if op is C.IN:
        return class_info(av, caseless)
    if op in (C.ANY, C.NOT_LITERAL, C.CATEGORY):
        return Info(None, None, WIDE)
    if op in (C.AT, C.ASSERT, C.ASSERT_NOT):
        return Info(frozenset([""]), None, 0)
    if op is C.SUBPATTERN:
        return seq_info(av[3], group_caseless(av, caseless))
    if op is C.ATOMIC_GROUP:
        return seq_info(av, caseless)
    if op in (C.MAX_REPEAT, C.MIN_REPEAT, C.POSSESSIVE_REPEAT):
        return repeat_info(av[0], av[1], av[2], caseless)
    if op is C.BRANCH:
        infos = [seq_info(branch, caseless) for branch in av[1]]
        exact = None
        if all(i.exact is not None for i in infos):
            exact = frozenset().union(*(i.exact for i in infos))
        need = union([better(i.need, exact_need(i.exact)) for i in infos])
        max_len = None if any(i.max_len is None for i in infos) else max(i.max_len for i in infos)
        return Info(exact, need, max_len)
    return Info(None, None, None)  # back-references and anything else: unknown


def minimal(need):
    """Drops each literal that holds another one: the shorter one occurs in
    the same matches, a little further on."""
    out = {}
    for lit, off in need.items():
        for holder in need:
            if holder != lit and lit in holder:
                later = add(need[holder], len(holder[: holder.index(lit)].encode()))
                off = None if off is None or later is None else max(off, later)
        if not any(y != lit and y in lit for y in need):
            out[lit] = off
    return out


def analyse(source):
    """The literal set of one expression as a dict from literal to the most
    bytes of a match before it (None: unknown), or None when no set is
    known."""
    parsed = _parser.parse(source)
    info = seq_info(list(parsed), bool(parsed.state.flags & re.IGNORECASE))
    need = better(info.need, exact_need(info.exact))
    if need is None or len(need) > MAX_LITERALS:
        return None
    return minimal(need)


def entry_filter(pattern, scan_pattern):
    need = analyse(pattern)
    if need is None:
        return None
    literals = sorted(need)
    out = {"literals": literals}
    runs = scan_pattern or pattern
    if not any(marker in runs for marker in STATEFUL):
        # Windows come from the expression that runs, when its literal set
        # is the one recorded.
        run_need = analyse(runs)
        if run_need is not None and sorted(run_need) == literals and None not in run_need.values():
            out["max_before"] = [run_need[lit] for lit in literals]
    return out


ASCII_DIGITS = (ord("0"), ord("9"))


def is_ascii_digit(cp):
    return ASCII_DIGITS[0] <= cp <= ASCII_DIGITS[1]


def digit_only(node):
    """Whether every character the node matches is a decimal digit: \\d
    (Unicode decimal digits in the engine), ASCII digits and classes of them."""
    op, av = node
    if op is C.LITERAL:
        return is_ascii_digit(av)
    if op is C.IN:
        return all((o is C.LITERAL and is_ascii_digit(a))
                   or (o is C.RANGE and is_ascii_digit(a[0]) and is_ascii_digit(a[1]))
                   or (o is C.CATEGORY and a is C.CATEGORY_DIGIT) for o, a in av)
    return False


class Digits:
    """What one node says of digit runs: `only` is the fewest characters of a
    match when every match is digits alone (None otherwise), `run` the
    longest run of digits every match holds and the most bytes of the match
    before it, as a pair (None: no run known), `max_len` as in Info."""

    def __init__(self, only=None, run=None, max_len=0):
        self.only = only
        self.run = run
        self.max_len = max_len


def better_run(a, b):
    """The more selective of two runs: a longer one (up to four digits, as
    longer runs are about as rare), then one nearer the start of the match."""
    if a is None or a[0] == 0:
        return b
    if b is None or b[0] == 0:
        return a
    return a if (min(a[0], 4), -a[1]) >= (min(b[0], 4), -b[1]) else b


def seq_digits(items, caseless):
    run = None
    only = 0  # digits of the current run of digit-only items, None: in none
    run_at = 0  # most bytes before the current run
    at = 0  # most bytes before the current item
    whole = 0  # fewest characters of the sequence when it is digits alone
    for item in items:
        info = node_digits(item, caseless)
        run = better_run(run, None if info.run is None or at is None else (info.run[0], at + info.run[1]))
        if info.only is not None:
            if only is None:
                only, run_at = 0, at
            only += info.only
        else:
            if only and run_at is not None:
                run = better_run(run, (only, run_at))
            only = None
            whole = None
        if whole is not None:
            whole += info.only
        at = add(at, info.max_len)
    if only and run_at is not None:
        run = better_run(run, (only, run_at))
    return Digits(whole, run, at)


def node_digits(node, caseless):
    op, av = node
    max_len = node_info(node, caseless).max_len
    if digit_only(node):
        return Digits(1, (1, 0), max_len)
    if op in (C.AT, C.ASSERT, C.ASSERT_NOT):
        # Consumes nothing: a run of digits goes on across it.
        return Digits(0, None, 0)
    if op is C.SUBPATTERN:
        return seq_digits(av[3], group_caseless(av, caseless))
    if op is C.ATOMIC_GROUP:
        return seq_digits(av, caseless)
    if op in (C.MAX_REPEAT, C.MIN_REPEAT, C.POSSESSIVE_REPEAT):
        lo, _, sub = av
        info = seq_digits(sub, caseless)
        if lo == 0:
            return Digits(0 if info.only is not None else None, None, max_len)
        # The first repetition holds the run; repetitions of digits alone
        # make one run.
        run = info.run if info.only is None else better_run(info.run, (info.only * lo, 0))
        return Digits(None if info.only is None else info.only * lo, run, max_len)
    if op is C.BRANCH:
        infos = [seq_digits(branch, caseless) for branch in av[1]]
        only = None if any(i.only is None for i in infos) else min(i.only for i in infos)
        runs = [i.run for i in infos]
        run = None
        if all(r is not None and r[0] > 0 for r in runs):
            run = (min(r[0] for r in runs), max(r[1] for r in runs))
        return Digits(only, run, max_len)
    return Digits(None, None, max_len)


def analyse_digits(source):
    """The run of digits every match of one expression holds, as (fewest
    digits, most bytes of the match before them), or None."""
    parsed = _parser.parse(source)
    run = seq_digits(list(parsed), bool(parsed.state.flags & re.IGNORECASE)).run
    return run if run is not None and run[0] > 0 else None


def digits_filter(pattern, scan_pattern):
    run = analyse_digits(pattern)
    if run is None:
        return None
    out = {"min_run": run[0]}
    runs = scan_pattern or pattern
    if not any(marker in runs for marker in STATEFUL):
        run_run = analyse_digits(runs)
        if run_run is not None and run_run[0] == run[0]:
            out["max_before"] = run_run[1]
    return {"digits": out}


def build():
    out = {}
    for path in sorted(TABLES.glob("*.json")):
        for entry in json.loads(path.read_text(encoding="utf-8")):
            pattern = entry["pattern"]
            if pattern in out:
                continue
            prefilter = entry_filter(pattern, entry.get("scan_pattern"))
            if prefilter is None:
                prefilter = digits_filter(pattern, entry.get("scan_pattern"))
            if prefilter is not None:
                out[pattern] = prefilter
    return dict(sorted(out.items()))


def render(data):
    return json.dumps(data, ensure_ascii=False, indent=1) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true", help="fail if the file is out of date")
    args = parser.parse_args()
    text = render(build())
    if args.check:
        if OUT.read_text(encoding="utf-8") != text:
            sys.exit(f"{OUT.relative_to(ROOT)} is out of date: run tools/gen_prefilter.py")
        return
    OUT.write_text(text, encoding="utf-8")


if __name__ == "__main__":
    main()
