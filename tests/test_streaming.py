"""Streaming cut rules: sentence boundaries, the restorer split, the emit
cut with snapping and the forced drain, its cheap pre-check, the ceiling and
the starts of private keys and tokens still arriving."""

import random

import pytest

from timing import cpu_time_under
from vexil_redact import _core

W = 128
BIG = 10**9
MAX_U64 = 2**64 - 1
HEADER = "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9"  # {"alg":"HS256","typ":"JWT"}
NO_ALG = "eyJ0eXAiOiJKV1QifQ"                     # {"typ":"JWT"}
PAYLOAD = "eyJzdWIiOiIxMjM0NTY3ODkwIn0"
JWT = f"{HEADER}.{PAYLOAD}.c2lnbmF0dXJl"
LONG_JWT = f"{HEADER}.eyJ{'a' * 300}.c2ln"
BEGIN = "-----BEGIN RSA PRIVATE KEY-----"
END = "-----END RSA PRIVATE KEY-----"


def cut(text, spans=(), ctx_len=0, max_buffer=BIG, w=W, force_flush=False):
    return _core.streaming_context_cut(text, list(spans), ctx_len, max_buffer, w, force_flush)


def possible(text, ctx_len=0, max_buffer=BIG, w=W, force_flush=False):
    return _core.streaming_emit_possible(text, ctx_len, max_buffer, w, force_flush)


def sentence_at(position, length, stop=". "):
    """A text of `length` characters whose only boundary lies at `position`."""
    return "a" * (position - 1) + stop + "b" * (length - position - len(stop) + 1)


@pytest.mark.parametrize("text, expected", [
    ("Hello. World", 6),
    ("a.b", -1),
    ("end.", -1),                 # an ASCII stop never counts at the end
    ("行。", 2),
    ("x\n", 2),
    ("Wait!\r", -1),              # a carriage return after "!" does not count
    ("Wait!\r\n", 7),             # the line feed does
    ("a?\tb", 2), ("a;\nb", 3), ("a! b", 2),
    ("a,  b", -1), ("a:\nb", 3),
    ("问！答", 2), ("问？答", 2), ("甲；乙", 2), ("a！", 2),
    ("mail a.b@c.d", -1),         # dots inside an address
    ("192.168.0.", -1),
    ("é. é. x", 5),               # character indices, not bytes
    ("", -1),
])
def test_last_boundary_index(text, expected):
    assert _core.streaming_last_boundary_index(text) == expected


@pytest.mark.parametrize("buffer, expected", [
    ("Hi P-001. Next", ("Hi P-001.", " Next")),
    ("version 1.2", ("", "version 1.2")),
    ("", ("", "")),
    ("第一句。第二", ("第一句。", "第二")),
    ("done\n", ("done\n", "")),
    ("a. b. c", ("a. b.", " c")),
])
def test_restorer_split(buffer, expected):
    assert _core.streaming_restorer_split(buffer) == expected


@pytest.mark.parametrize("text, kwargs, expected", [
    # The right context must be complete: 150 > 200 - 128 holds, 300 cuts.
    (sentence_at(150, 200), {}, (0, False)),
    (sentence_at(150, 300), {}, (150, False)),
    (sentence_at(150, 300), {"ctx_len": 150}, (150, False)),   # nothing new before it
    (sentence_at(150, 300), {"ctx_len": 149}, (150, False)),
    (sentence_at(150, 300), {"spans": [(140, 160, "person")]}, (140, False)),
    (sentence_at(150, 300), {"spans": [(150, 160, "x"), (120, 150, "x")]}, (150, False)),
    # Spans in any order, overlapping: snapped until nothing straddles.
    (sentence_at(150, 300), {"spans": [(145, 170, "x"), (100, 150, "x"), (120, 146, "x")]},
     (100, False)),
    (sentence_at(150, 300), {"spans": [(140, 160, "x")], "ctx_len": 140}, (140, False)),
    (sentence_at(150, 300), {"spans": [(0, 400, "ssh_private_key")], "ctx_len": 10}, (10, False)),
    # The boundary may lie exactly at n - w, but an ASCII stop needs its gap inside.
    ("a" * 99 + "\n" + "b" * 128, {}, (100, False)),
    ("a" * 99 + ". " + "b" * 127, {}, (0, False)),
    ("句子。" * 50, {}, (21, False)),                               # L = 150 - 128
    (sentence_at(150, 300), {"w": 400}, (0, False)),                 # w > n
    (sentence_at(150, 300), {"force_flush": True, "ctx_len": 200}, (300, False)),
    ("", {"ctx_len": 7}, (7, False)),
    ("", {"force_flush": True}, (0, False)),
    # Forced drain keeps CARRY_WINDOW back.
    ("x" * 5000, {"max_buffer": 4096, "ctx_len": 100}, (4744, False)),
    ("x" * 5000, {"max_buffer": 4096, "ctx_len": 100, "spans": [(50, 5001, "jwt")]}, (4744, True)),
    ("x" * 5000, {"max_buffer": 4096, "ctx_len": 100, "spans": [(4700, 4800, "x")]}, (4700, False)),
    ("x" * 5000, {"max_buffer": 5000}, (4744, False)),               # n == max_buffer drains
    ("x" * 5000, {"max_buffer": 5001}, (0, False)),
    ("x" * 256, {"max_buffer": 0}, (0, False)),                      # n <= 256 never drains
    ("x" * 257, {"max_buffer": 0}, (1, False)),
    ("x" * 5000, {"max_buffer": 0, "ctx_len": 4744}, (4744, False)),  # n - 256 must pass ctx_len
    # A sentence cut that snaps into the context falls through to the drain.
    (sentence_at(4000, 5000), {"max_buffer": 4096, "ctx_len": 100, "spans": [(90, 4800, "x")]},
     (4744, True)),
])
def test_context_cut(text, kwargs, expected):
    assert cut(text, **kwargs) == expected


def test_snapping_a_long_chain_of_straddling_spans_stays_fast():
    n = 200_000
    text = "a" * (n - W - 1) + "\n" + "b" * W
    boundary = n - W
    chain = [(i, i + 2, "x") for i in range(boundary)]          # each snap moves one step
    nested = [(i, 2 * boundary - i, "x") for i in range(boundary)]
    random.Random(5).shuffle(chain)
    for spans in (chain, nested):
        with cpu_time_under(5):
            assert cut(text, spans, ctx_len=0) == (0, False)


@pytest.mark.parametrize("spans, error, message", [
    ([[1, 2, "x"]], TypeError, "tuple"),
    ([(1, 2)], ValueError, "expected tuple of length 3, but got tuple of length 2"),
    ([(1, 2, "x", 4)], ValueError, "expected tuple of length 3, but got tuple of length 4"),
    ([(-1, 2, "x")], OverflowError, None),
    ([(1, 2, 3)], TypeError, "str"),
    ([(1, "2", "x")], TypeError, "int"),
    ("(1, 2, 'x')", TypeError, "str"),
    (5, TypeError, "Sequence"),
])
def test_context_cut_refuses_malformed_spans(spans, error, message):
    with pytest.raises(error, match=message) as info:
        _core.streaming_context_cut("a. b", spans, 0, 10, 0, False)
    assert "while processing 'spans'" in info.value.__notes__


@pytest.mark.parametrize("call", [
    lambda: _core.streaming_context_cut("x", [], -1, 1, 1, False),
    lambda: _core.streaming_emit_possible("x", 0, 2**64, 1, False),
    lambda: _core.streaming_effective_max_buffer("x", -1),
])
def test_integers_are_unsigned_64_bit(call):
    with pytest.raises(OverflowError):
        call()


@pytest.mark.parametrize("text, kwargs, expected", [
    ("", {}, False),
    ("", {"max_buffer": 0}, True),
    ("", {"force_flush": True}, True),
    (sentence_at(150, 200), {}, False),
    (sentence_at(150, 300), {}, True),
    (sentence_at(150, 300), {"ctx_len": 150}, False),
    (sentence_at(150, 300), {"max_buffer": 300, "ctx_len": 299}, True),  # an upper bound
    ("x" * 300, {}, False),
])
def test_emit_possible(text, kwargs, expected):
    assert possible(text, **kwargs) is expected


def test_emit_possible_is_false_only_when_the_cut_holds():
    rng = random.Random(11)
    for _ in range(300):
        n = rng.randint(0, 700)
        text = "".join(rng.choice("ab .\n。") for _ in range(n))
        ctx, w, max_buffer = rng.randint(0, 300), rng.randint(0, 200), rng.randint(0, 800)
        spans = [(s, s + rng.randint(1, 60), "x") for s in (rng.randint(0, n) for _ in range(5))]
        if not possible(text, ctx, max_buffer, w):
            assert cut(text, spans, ctx, max_buffer, w) == (ctx, False)


@pytest.mark.parametrize("text, expected", [
    ("token: eyJabc", 7),
    ("abceyJx", 3),                                    # held from "eyJ"
    ("é eyJa", 2),                                     # a character index
    (f"token: {JWT}", None),                           # a closed token is not held
    (f"token: {JWT}.", 7),                             # a fourth piece: still arriving
    (f"token: {HEADER}.{PAYLOAD}.", 7),
    (f"{NO_ALG}.{PAYLOAD}.sig", 0),                    # fails the validator
    ("eyJa b", None),                                  # the run stopped
    ("eyJa eyJb", 5),
    (f"{JWT} and eyJx", len(JWT) + 5),
    ("ey", None), ("", None), ("eyj", None),
])
def test_unclosed_jwt_opener_start(text, expected):
    assert _core.streaming_unclosed_jwt_opener_start(text) == expected


@pytest.mark.parametrize("text, expected", [
    (f"key:\n{BEGIN}\nMIIE", 5),
    (f"é{BEGIN}", 1),
    (f"{BEGIN}\nabc\n{END}", None),
    (f"{BEGIN}\nabc\n{END}\n-----BEGIN PRIVATE KEY-----\nxyz", len(BEGIN) + len(END) + 6),
    (f"{BEGIN}\n{BEGIN}\n{END}", None),               # the last key is closed
    ("-----BEGIN OPENSSH PRIVATE KEY-----", 0),
    ("-----BEGIN EC PRIVATE KEY-----", 0),
    ("-----BEGIN DSA PRIVATE KEY-----", 0),
    ("-----BEGIN PUBLIC KEY-----", None),
    ("-----BEGIN rsa PRIVATE KEY-----", None),        # case-sensitive
    ("-----BEGIN  PRIVATE KEY-----", None),
    ("no marker", None), ("", None),
])
def test_unclosed_pem_opener_start(text, expected):
    assert _core.streaming_unclosed_pem_opener_start(text) == expected


@pytest.mark.parametrize("text, base, expected", [
    ("plain text", 4096, 4096),
    (f"{BEGIN}\nabc", 4096, 15096),
    (f"{BEGIN}\nabc\n{END}", 4096, 15096),           # closed or not
    ("see eyJabc", 4096, 12288),
    (f"{BEGIN}\nabc eyJabc", 4096, 23288),
    (f"short {JWT} done", 4096, 4096),               # a closed token of 256 bytes or fewer
    (f"long {LONG_JWT} done", 4096, 12288),
    (f"long {LONG_JWT}", 4096, 12288),
    (f"long {LONG_JWT}.more.dots", 4096, 12288),    # cut before the third dot
    ("", 7, 7),
    (f"{BEGIN} eyJx", MAX_U64 - 5, MAX_U64),        # saturating
    ("plain", MAX_U64, MAX_U64),
])
def test_effective_max_buffer(text, base, expected):
    assert _core.streaming_effective_max_buffer(text, base) == expected


@pytest.mark.parametrize("hostile", [
    "eyJ" * 340_000,
    "-----BEGIN " * 95_000,
    "eyJa." * 200_000,
    "a." * 500_000,
    "9" * 1_048_576,
])
def test_hostile_megabyte_texts_stay_linear(hostile):
    with cpu_time_under(10):
        _core.streaming_effective_max_buffer(hostile, 4096)
        _core.streaming_unclosed_jwt_opener_start(hostile)
        _core.streaming_unclosed_pem_opener_start(hostile)
        _core.streaming_restorer_split(hostile)
        cut(hostile, [], 0, 4096)
