"""Benchmark of detect_l1 over ~1 MB of mixed Chinese/English chat text: one
thread and two threads (MB/s and scaling), the latency of one 300-character
message, and in the same run the same pattern tables through the `regex`
module as the peer. Run on demand (`make bench`), never in CI."""

import random
import time
from concurrent.futures import ThreadPoolExecutor

import regex
from chat_text import chat_text
from vexil_redact import _core

LANGS = ["zh", "en"]
REPEATS = 3


def best_of(fn, repeats=REPEATS):
    best = float("inf")
    for _ in range(repeats):
        started = time.perf_counter()
        fn()
        best = min(best, time.perf_counter() - started)
    return best


def l1_patterns():
    """The pattern set detect_l1 runs for zh+en: shared, zh, en, then the
    language-neutral entries of the other tables."""
    patterns = [p for code in ["shared", *LANGS] for p in _core.builtin_patterns(code)]
    for code in ("ja", "ko", "de", "uk", "in", "br"):
        patterns += [p for p in _core.builtin_patterns(code) if p.get("language_neutral")]
    return patterns


def peer_scan(compiled, text):
    found = 0
    for rx in compiled:
        found += sum(1 for _ in rx.finditer(text))
    return found


def main():
    text = chat_text()
    mb = len(text.encode()) / 1e6
    halves = [text[: len(text) // 2], text[len(text) // 2:]]
    print(f"text: {len(text):,} characters, {mb:.3f} MB of chat; best of {REPEATS}")

    _core.detect_l1(text, LANGS)  # warm-up: tables, plans and lexicons
    single = best_of(lambda: _core.detect_l1(text, LANGS))
    with ThreadPoolExecutor(2) as pool:
        double = best_of(lambda: list(pool.map(lambda t: _core.detect_l1(t, LANGS), halves)))
    parts = _core.detect_l1(text, LANGS)
    counts = ", ".join(f"{name} {len(part):,}" for name, part in zip(
        ("layer1", "person", "regions", "job_titles", "framework", "hints", "near_misses"), parts))
    print(f"detect_l1, one thread:   {single * 1e3:8.1f} ms  {mb / single:7.2f} MB/s  ({counts})")
    print(f"detect_l1, two threads:  {double * 1e3:8.1f} ms  {mb / double:7.2f} MB/s  "
          f"(scaling {single / double:.2f}x on two halves)")

    peers = [regex.compile(p["pattern"]) for p in l1_patterns()]
    peer = best_of(lambda: peer_scan(peers, text))
    print(f"peer: the {len(peers)} patterns through regex {regex.__version__} (spans only, no "
          f"validators, no views, no names): {peer * 1e3:8.1f} ms  {mb / peer:7.2f} MB/s; "
          f"detect_l1 / peer throughput {peer / single:.2f}x")

    rng = random.Random(7)
    times = []
    for _ in range(2000):
        start = rng.randrange(len(text) - 300)
        message = text[start:start + 300]
        started = time.perf_counter()
        _core.detect_l1(message, LANGS)
        times.append(time.perf_counter() - started)
    times.sort()
    print(f"one 300-character message, 2000 calls: p50 {times[1000] * 1e6:.0f} us, "
          f"p99 {times[1980] * 1e6:.0f} us")


if __name__ == "__main__":
    main()
