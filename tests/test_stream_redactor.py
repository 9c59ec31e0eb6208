"""StreamRedactor and StreamRestorer: the entity list that redact_l1
replaces, round trips of long texts fed in random chunks, coverage against
the one-shot redaction, cut positions, carried keys, private keys and
tokens still arriving, and the restorer's bounded residual."""

import random

import pytest

from vexil_redact import _core
from vexil_redact.detection import redaction_entities
from vexil_redact.streaming import (DEFAULT_MIN_EMIT, EVIDENCE_CONTEXT_WINDOW, StreamRedactor,
                                    StreamRestorer)

LANGS = ["zh", "en"]
SALT = 7
JWT = ("eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJzdWIiOiIxMjM0NTY3ODkwIn0."
       "dozjgNryP4J3jVmNHl0w5N_XgL0n3I9PlFUP0THsR8U")
PEM = ("-----BEGIN RSA PRIVATE KEY-----\n"
       + "\n".join("MIIEowIBAAKCAQEA" + "".join(random.Random(i).choices("ABCDEFabcdef0123456789+/", k=48))
                   for i in range(20))
       + "\n-----END RSA PRIVATE KEY-----")
def sentence(rng):
    d = lambda n: "".join(rng.choice("0123456789") for _ in range(n))
    zh = rng.random() < 0.5
    name = rng.choice(["张伟", "王芳", "欧阳娜娜"] if zh else ["John Smith", "Mary Johnson", "Sarah Lee"])
    value = rng.choice([f"13{rng.choice('3589')}{d(8)}", f"user{d(3)}@example.com",
                        "11010519491231002X", f"192.0.2.{rng.randint(1, 254)}", f"415-555-{d(4)}"])
    if zh:
        return rng.choice([f"客户{name}的电话是{value}。", f"请联系{name}，号码{value}。\n", "收到，谢谢。",
                           "我住在北京市朝阳区，平时爱好摄影。", "他是一名软件工程师，我对青霉素过敏。"])
    return rng.choice([f"{name} said to call {value}. ", f"Contact {name} at {value}.\n",
                       "The build is green again. ", f"I am {name} and I have a cat. "])


def long_text(seed, size=12_000):
    rng = random.Random(seed)
    parts, length = [], 0
    while length < size:
        part = sentence(rng)
        if rng.random() < 0.01:
            part += rng.choice([f"My key:\n{PEM}\n", f"Token {JWT} expires soon. "])
        parts.append(part)
        length += len(part)
    middle = len(parts) // 2
    parts[middle:middle] = [f"key follows\n{PEM}\nthanks. ", f"use {JWT} now. "]
    return "".join(parts)


def chunked(text, rng):
    """Chunks of 1 to 4096 characters, as many below 64 as above."""
    at = 0
    while at < len(text):
        size = int(2 ** rng.uniform(0, 12))
        yield text[at:at + size]
        at += size


def stream_redact(text, rng, **kwargs):
    """(emitted pieces with the input position each ends at, redactor)."""
    redactor = StreamRedactor(LANGS, salt=SALT, **kwargs)
    pieces = []
    for chunk in chunked(text, rng):
        out = redactor.feed(chunk)
        if out:
            pieces.append((out, redactor.emitted))
    pieces.append((redactor.finish(), len(text)))
    return pieces, redactor


def one_shot(text, **kwargs):
    type_info = _core.build_type_info(redaction_entities(text, LANGS), None, LANGS)
    return _core.redact_l1(text, LANGS, type_info=type_info, salt=SALT, keep_whitelist=set(), **kwargs)


@pytest.mark.parametrize("text, langs", [
    ("我叫张伟，电话13800138000，我妈住在北京市朝阳区。", ["zh"]),
    ("I am John Smith and I have a cat. Call me at 415-555-0134.", ["en"]),
    ("Can you tell me what I should do?", ["en"]),              # the tier drops "I"
    (f"客户王芳 user1@example.com {JWT}\n{PEM}", ["zh", "en"]),
])
def test_redaction_entities_are_what_redact_l1_replaces(text, langs):
    entities = redaction_entities(text, langs)
    type_info = _core.build_type_info(entities, None, langs)
    expected = _core.redact_l1(text, langs, type_info=type_info, salt=SALT, keep_whitelist=set())
    replaced, key, aliases, _ = _core.replace(text, entities, type_info=type_info, salt=SALT,
                                              keep_whitelist=set())
    if langs[0] == "en":
        replaced = _core.normalize_grammar_en(replaced, list(key.values()))
    assert (replaced, key, aliases) == expected[:3]


@pytest.mark.parametrize("seed, min_emit", [(1, 0), (2, 0), (3, DEFAULT_MIN_EMIT)])
def test_streamed_redaction_round_trips_and_covers_the_one_shot(seed, min_emit):
    text = long_text(seed)
    pieces, redactor = stream_redact(text, random.Random(seed), min_emit=min_emit)
    assert len(pieces) > (10 if min_emit == 0 else 3)
    streamed = "".join(out for out, _ in pieces)
    key, aliases = redactor.key, redactor.aliases
    assert _core.restore(streamed, key, aliases)[0] == text
    assert PEM in key.values() and JWT in key.values()
    assert not any(line in streamed for line in PEM.splitlines()[1:-1])
    assert "eyJzdWIiOiIxMjM0NTY3ODkwIn0" not in streamed

    entities = redaction_entities(text, LANGS)
    originals = set(key.values())
    assert [e.type for e in entities if e.text not in originals] == []
    cuts = [end for _, end in pieces]
    assert [e.type for e in entities for c in cuts if e.start < c < e.end] == []


def test_output_is_the_one_shot_redaction_while_the_text_fits_one_emit():
    text = "I am John Smith. 我叫张伟，电话13800138000。Call 415-555-0134 today."
    redactor = StreamRedactor(LANGS, salt=SALT)
    assert "".join(redactor.feed(c) for c in text) == ""
    expected, key, aliases, _, _ = one_shot(text)
    assert redactor.finish() == expected
    assert (redactor.key, redactor.aliases) == (key, aliases)


def test_one_value_gets_one_replacement_across_the_stream():
    filler = "The build is green again. " * 60
    text = f"Call 13800138000 now. {filler}Again 13800138000 please. {filler}"
    pieces, redactor = stream_redact(text, random.Random(3), min_emit=0)
    assert len(pieces) > 3
    assert list(redactor.key.values()).count("13800138000") == 1
    replacement = next(k for k, v in redactor.key.items() if v == "13800138000")
    assert "".join(out for out, _ in pieces).count(replacement) == 2


def test_english_verbs_are_repaired_after_pseudonymised_pronouns_in_every_emit():
    text = "I am late, call 415-555-0134. I have a cat. " * 30
    redactor = StreamRedactor(["en"], salt=SALT, config={"self_reference": {"strategy": "pseudonym"}},
                              min_emit=0)
    outs = [redactor.feed(text[i:i + 50]) for i in range(0, len(text), 50)] + [redactor.finish()]
    streamed = "".join(outs)
    assert sum(1 for out in outs if out) > 5
    assert streamed.count(" is late") == 30 and streamed.count(" has a cat") == 30
    assert " am " not in streamed and " have " not in streamed


def test_a_carried_key_keeps_its_replacements():
    redactor = StreamRedactor(["zh"], salt=SALT, key={"P-00042": "张伟"})
    out = redactor.feed("客户张伟来了。") + redactor.finish()
    assert "P-00042" in out and "张伟" not in out


@pytest.mark.parametrize("tail", [f"eyJ{'a' * 30_000}", PEM.replace("-----END RSA PRIVATE KEY-----", "") * 3])
def test_an_endless_token_or_key_is_drained_within_the_raised_ceiling(tail):
    text = "Hello there. " * 40 + tail
    redactor = StreamRedactor(["en"], salt=SALT)
    emitted = [redactor.feed(text[i:i + 64]) for i in range(0, len(text), 64)]
    assert redactor.emitted > len(text) - 23_288 - 4096   # the buffer stays bounded
    streamed = "".join(emitted) + redactor.finish()
    assert _core.restore(streamed, redactor.key, redactor.aliases)[0] == text


def test_a_token_arriving_slowly_is_held_until_it_closes():
    text = "Hello there. " * 40 + f"Token {JWT} ok.\n" + "Bye now. " * 40
    redactor = StreamRedactor(["en"], salt=SALT, min_emit=0)
    outs = [redactor.feed(c) for c in text] + [redactor.finish()]
    assert JWT in redactor.key.values()
    assert not any("eyJ" in out for out in outs)


def test_a_chunk_larger_than_the_buffer_is_taken_in_slices():
    text = "".join(sentence(random.Random(i)) for i in range(600))
    redactor = StreamRedactor(LANGS, salt=SALT, max_buffer=1024)
    streamed = redactor.feed(text) + redactor.finish()
    assert redactor.emitted == len(text)
    assert _core.restore(streamed, redactor.key, redactor.aliases)[0] == text


def test_min_emit_zero_emits_at_every_safe_boundary():
    text = "The build is green again. " * 20
    redactor = StreamRedactor(["en"], min_emit=0)
    outs = [redactor.feed(c) for c in text]
    assert redactor.emitted == _core.streaming_last_boundary_index(text[:-EVIDENCE_CONTEXT_WINDOW])
    assert sum(1 for out in outs if out) > 5


@pytest.mark.parametrize("max_buffer", [1023, 65537])
def test_max_buffer_is_bounded(max_buffer):
    with pytest.raises(ValueError, match="max_buffer must lie between 1024 and 65536 characters"):
        StreamRedactor(["en"], max_buffer=max_buffer)


def test_empty_stream():
    redactor = StreamRedactor(["en"])
    assert (redactor.feed(""), redactor.finish(), redactor.key, redactor.emitted) == ("", "", {}, 0)


@pytest.mark.parametrize("seed", [1, 2])
def test_streamed_restore_equals_the_one_shot_restore(seed):
    text = long_text(seed, size=6_000)
    redacted, key, aliases, _, _ = one_shot(text)
    model_output = redacted.replace(". ", ". And so. ").replace("。", "。好的。")
    rng = random.Random(seed)
    restorer = StreamRestorer(key, aliases)
    outs = [restorer.feed(chunk) for chunk in chunked(model_output, rng)] + [restorer.finish()]
    assert "".join(outs) == _core.restore(model_output, key, aliases)[0]
    assert text == _core.restore(redacted, key, aliases)[0]


def test_restore_never_splits_a_replacement_at_a_dot():
    restorer = StreamRestorer({"P-001.x": "张三", "P-001": "李四"})
    outs = [restorer.feed(c) for c in "Hi P-001.x. Bye P-001. Done"] + [restorer.finish()]
    assert "".join(outs) == "Hi 张三. Bye 李四. Done"


@pytest.mark.parametrize("text, unrestored", [
    ("P-00001 和 P-00002 " * 20_000, 0),     # spaces occur in no replacement: exact
    ("P-00001P-00002" * 20_000, 100),        # every character does: a plain flush
])
def test_restore_without_boundaries_keeps_a_bounded_residual(text, unrestored):
    key = {"P-00001": "张三", "P-00002": "李四"}
    restorer = StreamRestorer(key, max_residual=4096)
    flushed = "".join(restorer.feed(text[i:i + 700]) for i in range(0, len(text), 700))
    rest = restorer.finish()
    assert len(rest) <= 4096
    assert (flushed + rest).count("张三") >= 20_000 - unrestored
    if not unrestored:
        assert flushed + rest == _core.restore(text, key)[0]
