"""Benchmark of the native pattern engine against Python's `re` and `regex` on ~1 MB of
mixed text. Run on demand (`make bench`), never in CI: it prints throughput, the
native/peer ratio (CPU time) and a per-pattern table (checking that both engines find the same
spans), the full tables with and without the prefilter, the latency of one
chat-sized message with and without it, and the time of adversarial inputs."""

import base64, json, random, re, statistics, subprocess, sys, time
from collections import Counter
import regex
from vexil_redact import _core

REPEATS = 5
LIMIT = 1_048_576  # the engine refuses texts above this many UTF-8 bytes

TABLES = ("shared", "zh", "en")


def table_patterns():
    """Every entry of the shared, zh and en tables as the core exports them,
    labelled by table and type (with a counter where a type repeats)."""
    rows, seen = [], Counter()
    for code in TABLES:
        for spec in _core.builtin_patterns(code):
            seen[(code, spec["type"])] += 1
            n = seen[(code, spec["type"])]
            rows.append((f"{code} {spec['type']}" + (f" {n}" if n > 1 else ""), spec))
    return rows


ZH_PROSE = ["今天天气很好", "下午一起去公园散步", "会议推迟到下周三", "请大家按时提交报告", "这家餐厅的菜味道不错",
            "项目进度基本符合预期", "他在图书馆看了一下午书", "明天早上八点出发", "价格比上个月上涨了三成", "客服表示会尽快处理",
            "孩子们在操场上踢球", "新版本修复了若干问题", "这本书一共有三百页", "请在附件中查看详细说明", "火车晚点了半个小时",
            "周末打算去超市买菜", "系统将在凌晨进行维护", "快递预计后天送达", "数据已经同步到服务器", "春节期间高速免费通行"]
EN_WORDS = ("the report team meeting project schedule budget review customer server update release weather train "
            "office quarter revenue growth design library morning evening delivery market price coffee window "
            "shows was will be moved to after before with for and from about new old quick long short").split()
# Digits that are not PII; the full-width ones are \d but not [0-9].
ZH_DIGITS = ["订单号{n}", "共{n}件", "版本{v}", "{y}年{m}月", "价格{n}.{c}元", "第{m}章", "ＩＳＯ{n}", "编号１２３４{n}"]
EN_DIGITS = ["order {n}", "version {v}", "room {m}{c}", "${n},{c}0.00", "in {y}", "at {m}:{c}", "ISBN 978-{n}-{c}"]


def luhn_digit(body):
    total = sum(sum(divmod(int(c) * (2 - i % 2), 10)) for i, c in enumerate(reversed(body)))
    return str(-total % 10)


def pii(rng):
    """One PII value of a random kind; about a quarter are deliberately broken."""
    d = lambda n: "".join(rng.choice("0123456789") for _ in range(n))
    bad = rng.random() < 0.25
    kind = rng.randrange(16)
    if kind == 0:
        return f"{rng.choice(['', '+86'])}1{rng.choice('3456789' if not bad else '12')}{d(1)}{rng.choice(['', ' ', '-'])}{d(4)}{rng.choice(['', ' '])}{d(4)}"
    if kind == 1:
        return f"0{rng.choice('123456789')}{d(rng.choice([1, 2]))}-{d(rng.choice([7, 8]))}"
    if kind == 2 and rng.random() < 0.2:  # the pre-1999 15-digit form
        return f"{rng.randint(110000, 659999)}{rng.randint(20, 99)}{rng.randint(1, 12):02d}{rng.randint(1, 28):02d}{d(3)}"
    if kind == 2:
        body = f"{rng.randint(110000, 659999)}{rng.randint(1950, 2015)}{rng.randint(1, 12):02d}{rng.randint(1, 28):02d}{d(3)}"
        check = "10X98765432"[sum(int(c) * w for c, w in zip(body, [7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2])) % 11]
        return body + (rng.choice("0123456789") if bad else check)
    if kind == 3:
        return f"{rng.choice('ABCDEGHKMPZ')}{d(6)}({rng.choice('0123456789X')})"
    if kind == 4:
        return f"{rng.choice('ABCDEFGHJKLMNPQRSTUVXYWZIO')}{rng.choice('12')}{d(8)}"
    if kind == 5:
        return f"{rng.choice(['666', '900', d(3)]) if bad else rng.randint(100, 665)}-{d(2)}-{d(4)}"
    if kind == 6:
        local = rng.choice(["li.wei", "j.smith", "a..b", "support", "王芳", "dev+ci"])
        return f"{local}@{rng.choice(['example.com', 'mail.cn', 'corp.co.uk'])}"
    if kind == 7:
        return ".".join(str(rng.randint(0, 299 if bad else 255)) for _ in range(4)) + rng.choice(["", "", "/24"])
    if kind == 8:
        return rng.choice(["fe80::1ff:fe23:4567:890a", "2001:db8:85a3:0:0:8a2e:370:7334", "::1", "2001:db8::"])
    if kind == 9:
        return rng.choice(":-").join(f"{rng.randrange(256):02X}" for _ in range(6))
    if kind == 10:
        bban = d(18)
        check = 98 - int(bban + "131400") % 97  # "DE" as 13 14, check digits 00
        iban = f"DE{(check + bad) % 100:02d}{bban}"
        return " ".join(iban[i:i + 4] for i in range(0, len(iban), 4)) if rng.random() < 0.5 else iban
    if kind == 11:
        body = rng.choice("45") + d(14)
        digits = body + (luhn_digit(body) if not bad else rng.choice("0123456789"))
        return rng.choice(["", " ", "-"]).join(digits[i:i + 4] for i in range(0, 16, 4))
    if kind == 12:
        return "622848" + d(rng.choice([10, 12, 13]))
    if kind == 13:
        enc = lambda o: base64.urlsafe_b64encode(json.dumps(o).encode()).rstrip(b"=").decode()
        header = {"typ": "JWT"} if bad else {"alg": "HS256", "typ": "JWT"}
        return f"{enc(header)}.{enc({'sub': d(6), 'iat': int(d(9))})}.{d(4)}abcXYZ_-{d(8)}"
    if kind == 14:
        return f"({d(3)}) {d(3)}-{d(4)}" if rng.random() < 0.5 else f"+1 {d(3)}.{d(3)}.{d(4)}"
    return f"https://api.example.com/v1/items?id={d(3)}&{rng.choice(['token', 'key', 'page'])}={d(6)}abc"


def zh_sentence(rng):
    parts = [rng.choice(ZH_PROSE) for _ in range(rng.randint(1, 3))]
    roll = rng.random()
    if roll < 0.3:
        parts.insert(rng.randrange(len(parts) + 1), rng.choice(["联系方式", "号码是", "请记录", "参考", ""]) + pii(rng))
    elif roll < 0.36:
        parts.append(rng.choice(["住在北京市朝阳区建国路88号", "护照号码：E12345678", "他就职于北京星辰科技有限公司",
                                 "位于广东省深圳市南山区科技园路3栋", "IMEI：356938035643809"]))
    elif roll < 0.6:
        parts.append(rng.choice(ZH_DIGITS).format(n=rng.randint(1, 99999), v=f"{rng.randint(1, 9)}.{rng.randint(0, 20)}",
                                                  y=rng.randint(1990, 2030), m=rng.randint(1, 12), c=rng.randint(10, 99)))
    return "，".join(parts) + "。"


def en_sentence(rng):
    words = [rng.choice(EN_WORDS) for _ in range(rng.randint(6, 16))]
    roll = rng.random()
    if roll < 0.3:
        words.insert(rng.randrange(len(words) + 1), rng.choice(["call", "id", "send to", "see", "key"]) + " " + pii(rng))
    elif roll < 0.55:
        words.append(rng.choice(EN_DIGITS).format(n=rng.randint(1, 99999), v=f"{rng.randint(1, 9)}.{rng.randint(0, 20)}.{rng.randint(0, 9)}",
                                                  y=rng.randint(1990, 2030), m=rng.randint(1, 12), c=rng.randint(10, 99)))
    return " ".join(words).capitalize() + ". "


def make_text(seed=20240611):
    rng, pieces, size = random.Random(seed), [], 0  # fixed seed: the same text on every run
    while True:
        piece = (zh_sentence if rng.random() < 0.5 else en_sentence)(rng)
        if rng.random() < 0.1:
            piece += "\n"
        n = len(piece.encode())
        if size + n > LIMIT:
            return "".join(pieces)
        pieces.append(piece); size += n


def compile_peer(spec):
    # Python 3.13's re handles \uXXXX, atomic groups and scoped flags; regex is the fallback.
    try:
        rx = re.compile(spec["pattern"])
    except re.error:
        rx = regex.compile(spec["pattern"])
    group = spec.get("group")
    return spec["type"], rx, group if group in rx.groupindex else None


def peer_scan(compiled, text):
    # Spans only: the native side also runs validators and the context test on every
    # match, so the comparison is conservative in the peer's favour.
    out = []
    for typ, rx, group in compiled:
        for m in rx.finditer(text):
            s, e = m.span(group) if group and m.start(group) >= 0 else m.span()
            out.append((typ, s, e))
    out.sort(key=lambda t: t[1])
    return out


def best_of(fn):
    # CPU time of this process: other work on a shared machine barely moves it.
    times, result = [], None
    for _ in range(REPEATS):
        t0 = time.process_time()
        result = fn()
        times.append(time.process_time() - t0)
    return min(times), result


def full_tables(text, mb):
    # The shared, zh and en tables exactly as the core ships them, against the
    # regex module running the same sources (it supports every construct in them).
    tables = [p for code in ("shared", "zh", "en") for p in _core.builtin_patterns(code)]
    peers = []
    for spec in tables:
        rx = regex.compile(spec["pattern"])
        group = spec.get("group")
        peers.append((spec["type"], rx, group if group in rx.groupindex else None))
    _core.match_patterns(text, tables)
    t_nat, nat = best_of(lambda: _core.match_patterns(text, tables))
    t_unf, unf = best_of(lambda: _core._match_patterns_unfiltered(text, tables))
    t_peer, got = best_of(lambda: peer_scan(peers, text))
    same = Counter((m.type, m.start, m.end) for m in nat) == Counter(got)
    identical = [(m.type, m.start, m.end, m.confidence) for m in nat] == [
        (m.type, m.start, m.end, m.confidence) for m in unf]
    print(f"\nfull shared+zh+en tables ({len(tables)} patterns, {len(nat):,} matches, "
          f"{'same spans' if same else 'SPANS DIFFER'} as the peer, "
          f"{'identical' if identical else 'DIFFERENT'} without the prefilter):")
    print(f"native:            {t_nat * 1e3:8.1f} ms  {mb / t_nat:8.1f} MB/s")
    print(f"native unfiltered: {t_unf * 1e3:8.1f} ms  {mb / t_unf:8.1f} MB/s")
    print(f"peer:              {t_peer * 1e3:8.1f} ms  {mb / t_peer:8.1f} MB/s  (regex {regex.__version__})")
    print(f"ratio native/unfiltered throughput: {t_unf / t_nat:.2f}x; native/peer: {t_peer / t_nat:.2f}x; "
          f"unfiltered/peer: {t_peer / t_unf:.2f}x")


def message_latency(text, calls=2000):
    # One chat-sized message through all three tables, as a request would run
    # it; the same call with an empty text costs only the argument conversion.
    tables = [p for code in TABLES for p in _core.builtin_patterns(code)]
    rng = random.Random(7)
    starts = [rng.randrange(len(text) - 300) for _ in range(calls)]

    def percentiles(fn):
        times = []
        for start in starts:
            t0 = time.process_time()
            fn(start)
            times.append(time.process_time() - t0)
        times.sort()
        return times[len(times) // 2] * 1e6, times[int(len(times) * 0.99)] * 1e6

    p50, p99 = percentiles(lambda s: _core.match_patterns(text[s:s + 300], tables))
    u50, u99 = percentiles(lambda s: _core._match_patterns_unfiltered(text[s:s + 300], tables))
    c50, c99 = percentiles(lambda s: _core.match_patterns("", tables))
    print(f"\none 300-character message, {len(tables)} patterns, {calls} calls: p50 {p50:.0f} us, "
          f"p99 {p99:.0f} us; without the prefilter p50 {u50:.0f} us, p99 {u99:.0f} us "
          f"(ratio {u50 / p50:.2f}x at p50); converting the pattern dicts alone: p50 {c50:.0f} us, "
          f"p99 {c99:.0f} us")


def adversarial():
    # Inputs that once ran for minutes: runaway caller patterns must stop with
    # "pattern scan aborted", and the built-in tables must stay linear.
    tables = [p for code in ("shared", "zh", "en", "ja", "ko", "de", "uk", "in", "br")
              for p in _core.builtin_patterns(code)]
    mb = 1_000_000
    cases = [
        ("(a+)+$ over 64 KB of 20 a + '!'", ("a" * 20 + "!") * (65_536 // 21), [r"(a+)+$"]),
        ("(a+)+$ over 1 MB of 20 a + '!'", ("a" * 20 + "!") * (mb // 21), [r"(a+)+$"]),
        ("(\\d+)*x over 1 MB of 18 digits + ' '", ("1" * 18 + " ") * (mb // 19), [r"(\d+)*x"]),
        ("(.*a){20} over 30 a + 1 MB of b", "a" * 30 + "b" * mb, [r"(.*a){20}"]),
        ("all tables, 1 MB digit run", "1" * mb, tables),
        ("all tables, 1 MB of word characters", "a" * mb, tables),
        ("all tables, Chinese numerals (1 MB)", "一二三四五六七八九十" * (mb // 30), tables),
        ("all tables, 'born' + 1 MB of spaces + '1'", "born" + " " * mb + "1", tables),
        ("all tables, 'cancer' repeated (1 MB)", "cancer" * (mb // 6), tables),
    ]
    print("\nadversarial inputs (seconds, outcome):")
    for name, subject, patterns in cases:
        specs = [p if isinstance(p, dict) else {"type": "x", "pattern": p} for p in patterns]
        t0 = time.perf_counter()
        try:
            outcome = f"{len(_core.match_patterns(subject, specs)):,} matches"
        except ValueError as error:
            outcome = str(error)
        print(f"  {name:<44}{time.perf_counter() - t0:7.2f} s  {outcome}")


COLD_START = """
import time
t0 = time.perf_counter()
from vexil_redact import _core
t1 = time.perf_counter()
_core.builtin_patterns("zh")
t2 = time.perf_counter()
for name in dir(_core):
    f = getattr(_core, name)
    if callable(f) and getattr(f, "__text_signature__", None) == "()":
        f()
_core.normalize_text("\u0455")  # the look-alike table
t3 = time.perf_counter()
print(f"{(t1 - t0) * 1e3:.1f} {(t2 - t1) * 1e3:.1f} {(t3 - t2) * 1e3:.1f}")
"""


def cold_start():
    runs = [subprocess.run([sys.executable, "-c", COLD_START], capture_output=True, text=True,
                           check=True).stdout.split() for _ in range(REPEATS)]
    best = [min(float(r[i]) for r in runs) for i in range(3)]
    print(f"\ncold start (fresh process, best of {REPEATS}): import {best[0]:.1f} ms; first "
          f"builtin_patterns (all nine tables) {best[1]:.1f} ms; first calls of every data "
          f"export and of normalize_text (every other document in use) {best[2]:.1f} ms")


def main():
    text = make_text()
    mb = len(text.encode()) / 1e6
    print(f"text: {len(text):,} chars, {len(text.encode()):,} bytes = {mb:.3f} MB; best of {REPEATS} runs, "
          f"CPU time")

    rows, kept = [], []
    patterns = table_patterns()
    for name, spec in patterns:
        peer = [compile_peer(spec)]
        _core.match_patterns(text, [spec])  # warm-up: compile and cache
        t_nat, nat = best_of(lambda: _core.match_patterns(text, [spec]))
        t_peer, got = best_of(lambda: peer_scan(peer, text))
        nat_spans = [(m.type, m.start, m.end) for m in nat]
        if Counter(nat_spans) != Counter(got) or [s for _, s, _ in nat_spans] != sorted(s for _, s, _ in nat_spans):
            diff = list((Counter(nat_spans) - Counter(got)).items())[:3], list((Counter(got) - Counter(nat_spans)).items())[:3]
            print(f"NOTE: '{name}' differs (native-only, peer-only samples: {diff}); excluded from the totals")
            name += " (excluded)"
        else:
            kept.append(spec)
        rows.append((name, t_nat, t_peer, len(nat)))

    peers = [compile_peer(s) for s in kept]
    _core.match_patterns(text, kept)
    t_nat, nat = best_of(lambda: _core.match_patterns(text, kept))
    t_peer, got = best_of(lambda: peer_scan(peers, text))
    assert Counter((m.type, m.start, m.end) for m in nat) == Counter(got), "combined scan differs"
    confirmed = sum(m.confidence == 1.0 for m in nat)
    print(f"patterns: {len(kept)} of {len(patterns)}; matches: {len(nat):,} ({confirmed:,} at confidence 1.0)")
    print(f"native: {t_nat * 1e3:8.1f} ms  {mb / t_nat:8.1f} MB/s")
    print(f"peer:   {t_peer * 1e3:8.1f} ms  {mb / t_peer:8.1f} MB/s  (Python {sys.version.split()[0]} re)")
    print(f"ratio native/peer throughput: {t_peer / t_nat:.2f}x\n")

    print(f"{'pattern':<28}{'native ms':>11}{'peer ms':>11}{'ratio':>8}{'matches':>9}")
    for name, tn, tp, n in sorted(rows, key=lambda r: r[1], reverse=True):
        print(f"{name:<28}{tn * 1e3:>11.2f}{tp * 1e3:>11.2f}{tp / tn:>7.1f}x{n:>9,}")
    print(f"median per-pattern ratio: {statistics.median(r[2] / r[1] for r in rows):.1f}x")
    full_tables(text, mb)
    message_latency(text)
    adversarial()
    cold_start()


if __name__ == "__main__":
    main()
