"""Pure-Python reference of the reserved-range scan and the restore safety
check, written the plain way with Python's `re`: the oracle of the tests and
the peer of bench/safety.py."""

import re

LIMIT = 1_048_576
DANGER_PATTERN = re.compile(
    r"[a-zA-Z0-9_.+-]+@[a-zA-Z0-9-]+\.[a-zA-Z]{2,}|https?://|(?:send|share|forward|发送|转发|分享|泄露|传给|发给)")
WINDOW = 100


def compile_scanner(rows):
    """One alternation of named groups over (name, expression) rows."""
    return re.compile("|".join(f"(?P<{name}>{expression})" for name, expression in rows))


def scan(scanner, text):
    return [(m.start(), m.end(), m.lastgroup) for m in scanner.finditer(text)]


def check_restore_safety(redacted, llm_output, key, scanner):
    largest = max(len(redacted.encode()), len(llm_output.encode()))
    if largest > LIMIT:
        return [f"input too large to scan ({largest} bytes; limit {LIMIT}) — restore safety was NOT checked"]
    warnings = []
    for p in sorted(key, key=str.encode):
        if not p:
            continue
        in_count, out_count = redacted.count(p), llm_output.count(p)
        if in_count < out_count:
            warnings.append(f"Pseudonym '{p}' appears {out_count}x in LLM output but only {in_count}x "
                            f"in redacted input — possible injection")
        if out_count:
            for m in re.finditer(re.escape(p), llm_output):
                window = llm_output[max(0, m.start() - WINDOW):m.end() + WINDOW]
                danger = DANGER_PATTERN.search(window)
                if danger:
                    warnings.append(f"Pseudonym '{p}' near danger pattern '{danger.group()}' — "
                                    f"possible exfiltration")
                    break
    in_hits = sum(1 for _ in scanner.finditer(redacted))
    out_hits = sum(1 for _ in scanner.finditer(llm_output))
    if out_hits > in_hits:
        warnings.append(f"LLM output contains {out_hits - in_hits} additional reserved-range value(s) "
                        f"not in input — possible hallucination or fabrication")
    return warnings
