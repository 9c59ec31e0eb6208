"""Benchmark of streaming redaction: 1 MB of chat text fed to StreamRedactor
in 64-byte chunks against the one-shot redaction of the same text in the
same run (redact_l1 alone, its type settings prepared untimed; the command
line's road detects once more for them): the overhead ratio and the latency each feed() adds (p50, p99, max),
for the default min_emit and two others. Totals are processor time, the
best of two runs: the machine is shared, and wall time follows its load.
Run on demand (`make bench`)."""

import time

from chat_text import chat_text
from vexil_redact import _core
from vexil_redact.detection import redaction_entities
from vexil_redact.streaming import DEFAULT_MIN_EMIT, StreamRedactor, StreamRestorer

LANGS = ["zh", "en"]
CHUNK_BYTES = 64
SALT = 7


def byte_chunks(text, size):
    """Pieces of about `size` bytes of UTF-8, cut between characters."""
    data = text.encode()
    at = 0
    while at < len(data):
        end = min(at + size, len(data))
        while end < len(data) and (data[end] & 0xC0) == 0x80:
            end += 1
        yield data[at:end].decode()
        at = end


def one_shot(text, type_info):
    return _core.redact_l1(text, LANGS, type_info=type_info, salt=SALT, keep_whitelist=set())


def streamed(chunks, min_emit):
    redactor = StreamRedactor(LANGS, salt=SALT, min_emit=min_emit)
    latencies, out = [], []
    clock = time.perf_counter
    started = time.process_time()
    for chunk in chunks:
        before = clock()
        out.append(redactor.feed(chunk))
        latencies.append(clock() - before)
    out.append(redactor.finish())
    return time.process_time() - started, latencies, "".join(out), redactor


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(p / 100 * len(ordered)))]


def main():
    text = chat_text()
    chunks = list(byte_chunks(text, CHUNK_BYTES))
    mb = len(text.encode()) / 1e6
    type_info = _core.build_type_info(redaction_entities(text, LANGS), None, LANGS)
    t_one = float("inf")
    for _ in range(2):
        started = time.process_time()
        one_shot(text, type_info)
        t_one = min(t_one, time.process_time() - started)
    print(f"one-shot redaction of {mb:.2f} MB: {t_one:.2f} s ({mb / t_one:.2f} MB/s)")
    for min_emit in (DEFAULT_MIN_EMIT, DEFAULT_MIN_EMIT // 2, DEFAULT_MIN_EMIT // 4):
        t_stream, latencies, output, redactor = min((streamed(chunks, min_emit) for _ in range(2)),
                                                    key=lambda run: run[0])
        restorer = StreamRestorer(redactor.key, redactor.aliases)
        restored = "".join(restorer.feed(c) for c in byte_chunks(output, CHUNK_BYTES)) + restorer.finish()
        round_trip = restored == text
        us = [s * 1e6 for s in latencies]
        print(f"streamed, {len(chunks):,} chunks of {CHUNK_BYTES} bytes, min_emit={min_emit}: "
              f"{t_stream:.2f} s, ratio {t_stream / t_one:.2f}x the one-shot; per feed p50 "
              f"{percentile(us, 50):.0f} us, p99 {percentile(us, 99):.0f} us, max {max(us):.0f} us "
              f"(streamed restore round trip {'exact' if round_trip else 'BROKEN'})")


if __name__ == "__main__":
    main()
