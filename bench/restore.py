"""Benchmark of restoration: restore with a 10,000-entry key over ~1 MB of
model-like output (MB/s) and StructuredRestorer.restore_cell over 100,000
cells, against Python's `re` running the same longest-first alternation of
the tokens (with the all-digit guard) in the same run. Run on demand
(`make bench`)."""

import random
import re
import time

from vexil_redact import _core

KEY_SIZE = 10_000
TARGET_BYTES = 1_000_000


def make_key(rng):
    """Fakes of the shapes a redaction produces, each mapped to an original."""
    key = {}
    while len(key) < KEY_SIZE:
        n = len(key)
        fake = rng.choice([f"P-{n + 1:05d}", f"PHON-{n + 1:05d}", f"138****{n % 10000:04d}",
                           f"[phone]{'①②③'[n % 3]}", f"user{n}@example.com", f"192.0.2.{n % 250}x{n}"])
        key.setdefault(fake, f"original value {n}")
    return key


def model_output(rng, fakes):
    words = ("the report says that", "according to the record", "please contact", "我们已经联系了",
             "请将结果发给", "confirmed with", "the meeting with", "客户")
    pieces, size = [], 0
    while size < TARGET_BYTES:
        piece = f"{rng.choice(words)} {rng.choice(fakes)} and 42 others. "
        pieces.append(piece)
        size += len(piece.encode())
    return "".join(pieces)


def python_restore(pattern, key, text):
    return pattern.sub(lambda m: key[m.group(0)], text)


def alternation(key):
    # Longest first; an all-digit token must not touch another digit.
    tokens = sorted(key, key=len, reverse=True)
    return re.compile("|".join(rf"(?<!\d){re.escape(t)}(?!\d)" if t.isdigit() else re.escape(t)
                               for t in tokens))


def best_of(fn, repeats=3):
    best, result = float("inf"), None
    for _ in range(repeats):
        started = time.perf_counter()
        result = fn()
        best = min(best, time.perf_counter() - started)
    return best, result


def main():
    rng = random.Random(2026)
    key = make_key(rng)
    fakes = list(key)
    text = model_output(rng, fakes)
    mb = len(text.encode()) / 1e6
    pattern = alternation(key)

    t_native, (restored, _) = best_of(lambda: _core.restore(text, key))
    t_peer, expected = best_of(lambda: python_restore(pattern, key, text), repeats=1)
    same = "same text" if restored == expected else "TEXTS DIFFER"
    print(f"restore, {KEY_SIZE:,}-entry key over {mb:.2f} MB ({same} as the peer): "
          f"{mb / t_native:.1f} MB/s; Python re {mb / t_peer:.2f} MB/s; ratio {t_peer / t_native:.1f}x")

    cells = [f"{rng.choice(fakes)} called about {rng.choice(fakes)}" for _ in range(100_000)]
    restorer = _core.StructuredRestorer(key)
    t_cells, _ = best_of(lambda: [restorer.restore_cell(c) for c in cells], repeats=1)
    t_peer_cells, _ = best_of(lambda: [python_restore(pattern, key, c) for c in cells], repeats=1)
    print(f"restore_cell, 100,000 cells: {t_cells * 1e3:.0f} ms ({t_cells * 10:.2f} us per cell); "
          f"Python re {t_peer_cells * 1e3:.0f} ms; ratio {t_peer_cells / t_cells:.1f}x")


if __name__ == "__main__":
    main()
