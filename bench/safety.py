"""Benchmark of the model-output checks: scan_for_pollution and
check_restore_safety over ~1 MB of model-like output (and a ~1 MB redacted
input) with a 1,000-entry key, against the same expressions through Python's
`re` (the pure-Python check of tests/restore_safety_reference.py) in the same
run. Run on demand (`make bench`)."""

import random
import sys
import time
from pathlib import Path

from chat_text import chat_text
from restore import best_of
from vexil_redact import _core

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests"))
import restore_safety_reference as reference  # noqa: E402

KEY_SIZE = 1_000
TARGET_BYTES = 1_000_000


def make_key(rng):
    """Fakes of the shapes a redaction produces: pseudonyms and reserved-range values."""
    names_zh, names_en = _core.reserved_person_names_zh(), _core.reserved_person_names_en()
    key = {}
    while len(key) < KEY_SIZE:
        n = len(key)
        fake = rng.choice([f"P-{n + 1:04d}", f"ORG-{n + 1:04d}", f"19999{rng.randint(0, 999999):06d}",
                           f"user{n}@example.com", f"198.51.100.{n % 250}", f"999-{n % 100:02d}-{n:04d}",
                           rng.choice(names_zh) + str(n), rng.choice(names_en) + f" {n}"])
        key.setdefault(fake, f"original value {n}")
    return key


def model_like(rng, fakes, seed):
    """Chat lines with a fake in about one line of three, some asking to send things on."""
    lines = chat_text(TARGET_BYTES, seed=seed).splitlines(keepends=True)
    verbs = ["please send it to", "I will forward", "转发给", "see https://intranet/"]
    out, size = [], 0
    for line in lines:
        if rng.random() < 0.33:
            line = f"{rng.choice(fakes)} {line}"
        if rng.random() < 0.02:
            line = f"{rng.choice(verbs)} {line}"
        size += len(line.encode())
        if size > TARGET_BYTES:
            break
        out.append(line)
    return "".join(out)


def main():
    rng = random.Random(2026)
    key = make_key(rng)
    fakes = list(key)
    redacted = model_like(rng, fakes, seed=1)
    output = model_like(rng, fakes, seed=2)
    mb = len(output.encode()) / 1e6
    scanner = reference.compile_scanner(_core.reserved_range_patterns())

    t_native, hits = best_of(lambda: _core.scan_for_pollution(output))
    t_peer, expected = best_of(lambda: reference.scan(scanner, output), repeats=1)
    same = "same hits" if hits == expected else "HITS DIFFER"
    print(f"scan_for_pollution over {mb:.2f} MB, {len(hits):,} hits ({same} as the peer): "
          f"{mb / t_native:.1f} MB/s; Python re {mb / t_peer:.2f} MB/s; ratio {t_peer / t_native:.1f}x")

    t_native, warnings = best_of(lambda: _core.check_restore_safety(redacted, output, key))
    t_peer, expected = best_of(lambda: reference.check_restore_safety(redacted, output, key, scanner),
                               repeats=1)
    same = "same warnings" if warnings == expected else "WARNINGS DIFFER"
    print(f"check_restore_safety, {KEY_SIZE:,}-entry key, {mb:.2f} MB answer to a "
          f"{len(redacted.encode()) / 1e6:.2f} MB input, {len(warnings)} warnings ({same} as the peer): "
          f"{mb / t_native:.1f} MB/s of answer; Python re {mb / t_peer:.2f} MB/s; "
          f"ratio {t_peer / t_native:.1f}x")


if __name__ == "__main__":
    main()
