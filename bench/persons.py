"""Benchmark of the person and attribute detectors over ~1 MB of mixed
Chinese/English chat (a few thousand names, the accepted identifiers as
evidence entities), each against its pure-Python reference from tests/ in the
same run, plus the worst inputs found for each detector. Run on demand
(`make bench`), never in CI.

The references read proximity by walking the evidence list, so they run on a
slice with its own evidence; ratios compare throughput (MB/s)."""

import sys
import time
from pathlib import Path

from chat_text import chat_text
from vexil_redact import _core

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests"))
import attributes_reference  # noqa: E402
import person_en_reference  # noqa: E402
import person_zh_reference  # noqa: E402

LIMIT = 1_048_576
REFERENCE_SLICE = 100_000  # characters


def best_of(fn, repeats=3):
    best = float("inf")
    for _ in range(repeats):
        started = time.perf_counter()
        result = fn()
        best = min(best, time.perf_counter() - started)
    return best, result


def megabytes(text):
    return len(text.encode()) / 1e6


DETECTORS = {
    "detect_person_names_zh": (
        lambda text, evidence: _core.detect_person_names_zh(text, evidence),
        lambda text, evidence: person_zh_reference.detect(text, evidence)),
    "detect_person_names_en": (
        lambda text, evidence: _core.detect_person_names_en(text, evidence),
        lambda text, evidence: person_en_reference.detect_person_names_en(text, evidence)),
    **{f"attributes: {name}": (
        lambda text, evidence, name=name: _core._detect_attributes(text, evidence, name),
        lambda text, evidence, name=name: attributes_reference.detect(text, evidence, name))
       for name in ("regions", "occupation", "framework")},
}


def fill(unit):
    return unit * (LIMIT // len(unit.encode()))


WORST_CASES = {
    "detect_person_names_zh": ["客户张王李赵", "张" * 3, "客户张伟李娜"],
    "detect_person_names_en": ["Smith ", "Ab ", "Dr. Smith, "],
    "attributes: regions": ["市辖区", "北京市"],
    "attributes: occupation": ["工程师", "师"],
    "attributes: framework": ["糖尿病", "青霉素过敏"],
}


def main():
    text = chat_text()
    evidence = _core.detect_l1(text, ["zh", "en"])[0]
    cut = text[:REFERENCE_SLICE]
    cut_evidence = [e for e in evidence if e.end <= len(cut)]
    print(f"chat: {len(text):,} characters, {megabytes(text):.3f} MB, {len(evidence):,} evidence "
          f"entities; references on the first {len(cut):,} characters")
    print(f"{'detector':<28}{'native MB/s':>12}{'found':>9}{'reference MB/s':>16}{'ratio':>8}")
    for name, (native, reference) in DETECTORS.items():
        native(cut, cut_evidence)  # warm-up: data and expressions
        t_native, found = best_of(lambda: native(text, evidence))
        t_reference, _ = best_of(lambda: reference(cut, cut_evidence), repeats=1)
        native_rate, reference_rate = megabytes(text) / t_native, megabytes(cut) / t_reference
        print(f"{name:<28}{native_rate:>12.2f}{len(found):>9,}{reference_rate:>16.3f}"
              f"{native_rate / reference_rate:>7.1f}x")

    print("\nworst inputs found (1 MB of the unit repeated, no evidence):")
    for name, units in WORST_CASES.items():
        native = DETECTORS[name][0]
        for unit in units:
            subject = fill(unit)
            elapsed, found = best_of(lambda: native(subject, []), repeats=1)
            print(f"  {name:<28}{unit!r:<16}{megabytes(subject) / elapsed:8.2f} MB/s  "
                  f"{len(found):,} found")


if __name__ == "__main__":
    main()
