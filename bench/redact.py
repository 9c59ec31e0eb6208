"""Benchmark of fast-mode redaction: redact_l1 on one 300-character chat
message (p50/p99, and detect_l1's share of it) and on ~1 MB (MB/s), and StructuredRedactor.redact_cell
over 100,000 short cells, each against a pure-Python pipeline in the same run:
the same pattern tables through the `regex` module, the pure-Python person
and attribute references from tests/, a greedy longest-first merge and
dictionary-backed pseudonyms and masks. Run on demand (`make bench`).

The peer runs no validators, views or hints and its proximity references walk
the evidence list, so on 1 MB it runs on a 100,000-character slice; ratios
compare throughput."""

import random
import sys
import time
from pathlib import Path

import regex
from chat_text import chat_text
from vexil_redact import _core

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests"))
import attributes_reference  # noqa: E402
import person_en_reference  # noqa: E402
import person_zh_reference  # noqa: E402

LANGS = ["zh", "en"]
SALT = 7


def l1_patterns():
    patterns = [p for code in ["shared", *LANGS] for p in _core.builtin_patterns(code)]
    for code in ("ja", "ko", "de", "uk", "in", "br"):
        patterns += [p for p in _core.builtin_patterns(code) if p.get("language_neutral")]
    return patterns


class PythonPipeline:
    """Detection through `regex` and the references, then replacement."""

    def __init__(self, type_info):
        self.patterns = []
        for spec in l1_patterns():
            rx = regex.compile(spec["pattern"])
            group = spec.get("group")
            self.patterns.append((spec["type"], rx, group if group in rx.groupindex else 0))
        self.type_info = type_info

    def detect(self, text):
        found = []
        for type_, rx, group in self.patterns:
            for m in rx.finditer(text):
                if m.start(group) >= 0:
                    found.append((m.start(group), m.end(group), type_))
        found.sort()
        evidence = [_core.PatternMatch(text[s:e], t, s, e) for s, e, t in found]
        for _, s, e, _ in person_zh_reference.detect(text, evidence):
            found.append((s, e, "person"))
        for _, s, e, _ in person_en_reference.detect_person_names_en(text, evidence):
            found.append((s, e, "person"))
        for name in ("regions", "occupation", "framework"):
            for _, t, s, e, _ in attributes_reference.detect(text, evidence, name):
                found.append((s, e, t))
        return found

    def redact(self, text):
        kept, last_end = [], -1
        for s, e, t in sorted(self.detect(text), key=lambda f: (f[0], f[0] - f[1])):
            if s >= last_end:
                kept.append((s, e, t))
                last_end = e
        return Replacer(self.type_info).replace(text, kept)


class Replacer:
    """One growing key, like a replace session."""

    def __init__(self, type_info):
        self.type_info, self.key, self.reverse = type_info, {}, {}

    def replace(self, text, spans):
        key, reverse = self.key, self.reverse
        out, at = [], 0
        for s, e, t in spans:
            value = text[s:e]
            if value not in reverse:
                strategy = self.type_info.get(t, {}).get("strategy", "remove")
                if strategy == "mask" and len(value) > 7:
                    code = value[:3] + "*" * (len(value) - 7) + value[-4:]
                else:
                    code = f"{self.type_info.get(t, {}).get('prefix') or 'P'}-{len(key) + 1:05d}"
                while code in key:
                    code += "①"
                reverse[value] = code
                key[code] = value
            out += [text[at:s], reverse[value]]
            at = e
        out.append(text[at:])
        return "".join(out)


def percentiles(times):
    times = sorted(times)
    return times[len(times) // 2] * 1e6, times[int(len(times) * 0.99)] * 1e6


def timed(fn):
    started = time.perf_counter()
    result = fn()
    return time.perf_counter() - started, result


def main():
    text = chat_text()
    entities = [e for part in _core.detect_l1(text, LANGS)[:5] for e in part]
    type_info = _core.build_type_info(entities, None, LANGS)
    peer = PythonPipeline(type_info)

    def native(subject):
        return _core.redact_l1(subject, LANGS, type_info=type_info, salt=SALT,
                               keep_whitelist=set())

    rng = random.Random(7)
    messages = [text[s:s + 300] for s in (rng.randrange(len(text) - 300) for _ in range(1000))]
    native(messages[0])
    d50, d99 = percentiles([timed(lambda: _core.detect_l1(m, LANGS))[0] for m in messages])
    n50, n99 = percentiles([timed(lambda: native(m))[0] for m in messages])
    p50, p99 = percentiles([timed(lambda: peer.redact(m))[0] for m in messages[:300]])
    print(f"one 300-character message: redact_l1 p50 {n50:.0f} us, p99 {n99:.0f} us; "
          f"Python pipeline p50 {p50:.0f} us, p99 {p99:.0f} us; ratio at p50 {p50 / n50:.1f}x")
    print(f"one 300-character message: detect_l1 p50 {d50:.0f} us, p99 {d99:.0f} us "
          f"({d50 / n50:.0%} of redact_l1 at p50)")

    mb = len(text.encode()) / 1e6
    t_native = min(timed(lambda: native(text))[0] for _ in range(2))
    cut = text[:100_000]
    t_peer = timed(lambda: peer.redact(cut))[0]
    native_rate, peer_rate = mb / t_native, len(cut.encode()) / 1e6 / t_peer
    print(f"1 MB: redact_l1 {native_rate:.2f} MB/s; Python pipeline {peer_rate:.3f} MB/s "
          f"(on 100,000 characters); ratio {native_rate / peer_rate:.1f}x")

    cells = [f"客户手机 1380013{i % 5000:04d}" for i in range(100_000)]
    cell_entities = [[_core.PatternMatch(c[5:], "phone", 5, 16)] for c in cells]
    cell_spans = [[(5, 16, "phone")] for _ in cells]
    redactor = _core.StructuredRedactor(salt=SALT, keep_whitelist=set())
    t_cells, _ = timed(lambda: [redactor.redact_cell(c, e, type_info)
                                for c, e in zip(cells, cell_entities)])
    replacer = Replacer(type_info)
    t_peer_cells, _ = timed(lambda: [replacer.replace(c, s) for c, s in zip(cells, cell_spans)])
    print(f"redact_cell, 100,000 cells with their entities: {t_cells * 1e3:.0f} ms "
          f"({t_cells * 10:.2f} us per cell); Python replacement {t_peer_cells * 1e3:.0f} ms; "
          f"ratio {t_peer_cells / t_cells:.1f}x")


if __name__ == "__main__":
    main()
