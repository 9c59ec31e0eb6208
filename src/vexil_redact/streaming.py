"""Redaction and restoration of text that arrives in chunks.

``StreamRedactor`` keeps a buffer, emits the redaction of a safe prefix
whenever one exists and carries the rest; ``StreamRestorer`` puts the
originals back into a stream of model output, complete sentences at a time.
Where a prefix may end is decided by the core's streaming rules.

How the emitted slice is redacted. The buffer is detected as a whole (with
the left context kept from earlier emits and at least
``EVIDENCE_CONTEXT_WINDOW`` characters of right context), and the cut is
snapped so that no entity of that detection straddles it. The entities
inside the emitted slice are then replaced by one ``StructuredRedactor``
session that lives as long as the stream: the replacements are those of the
whole-buffer detection, the key, the reverse index and the pseudonym
generators carry over from chunk to chunk without being reloaded, and the
same value gets the same replacement everywhere in the stream. Calling
``redact_l1(slice, key=...)`` instead would detect the slice without its
context (missing entities the buffer found), run detection twice per emit,
and reload the whole key into a fresh session every time.
"""

from . import _core
from .detection import fake_types, redaction_entities

EVIDENCE_CONTEXT_WINDOW = 128  # characters of right context the detectors need
CARRY_WINDOW = 256             # characters a forced flush keeps back
DEFAULT_MAX_BUFFER = 4096
# Every detection also scans the left and right context again (about
# 2 * EVIDENCE_CONTEXT_WINDOW characters) and pays a per-call cost: emitting
# at least this much at a time keeps a stream of small chunks under twice the
# one-shot cost (bench/streaming.py measures the trade against latency; a
# caller that wants output sooner passes a smaller min_emit).
DEFAULT_MIN_EMIT = 2048
MIN_MAX_BUFFER = 1024
# The buffer may grow to the ceiling plus one slice of input; at four bytes a
# character this keeps every detection call under the core's input ceiling.
MAX_MAX_BUFFER = 65536
# Restore text held without a boundary; with one slice of input it stays far
# under the input ceiling, and a feed copies no more than this.
DEFAULT_MAX_RESIDUAL = 16384
SELF_REF_PRONOUNS = frozenset(_core.self_ref_pronouns())


def _pieces(chunk, size):
    """A chunk in slices of at most size characters."""
    return (chunk[i:i + size] for i in range(0, len(chunk), size)) if chunk else ()


class StreamRedactor:
    """Redacts a stream chunk by chunk under one key.

    ``feed(chunk)`` returns the redacted text that became safe to emit (often
    ""), ``finish()`` the rest. The concatenated output, restored with
    ``key`` and ``aliases``, is the input. Output lags the input by at least
    ``EVIDENCE_CONTEXT_WINDOW`` characters and is cut at sentence boundaries;
    a buffer that reaches ``max_buffer`` characters (raised while a private
    key or a token is still arriving) is drained all but its last
    ``CARRY_WINDOW`` characters. A cut is looked for only once ``min_emit``
    new characters lie before the right context (0: on every chunk), which
    trades latency for throughput.

    ``lang``: language codes as for ``detect_l1``; None detects the
    languages of every buffer anew. ``known_names``, ``config`` (per-type
    settings as for ``build_type_info``), ``salt``, ``key`` (a key to carry
    on) and ``keep_whitelist`` are those of the one-shot redaction.
    """

    def __init__(self, lang=None, *, known_names=None, config=None, salt=None, key=None,
                 keep_whitelist=frozenset(), max_buffer=DEFAULT_MAX_BUFFER,
                 min_emit=DEFAULT_MIN_EMIT):
        if not MIN_MAX_BUFFER <= max_buffer <= MAX_MAX_BUFFER:
            raise ValueError(f"max_buffer must lie between {MIN_MAX_BUFFER} and {MAX_MAX_BUFFER} characters")
        self._langs = None if lang is None else list(lang)
        self._known_names = known_names
        self._config = config
        self._keep_whitelist = frozenset(keep_whitelist)
        self._session = _core.StructuredRedactor(salt=salt, key=key, keep_whitelist=self._keep_whitelist)
        self._max_buffer = max_buffer
        self._min_emit = min_emit
        self._buffer = ""
        self._ctx_len = 0   # leading characters of the buffer already emitted
        self._emitted = 0   # input characters emitted so far
        # Redacted pronouns turn on English verb repair, as in redact_l1.
        self._pronouns = {v for v in (key or {}).values() if v in SELF_REF_PRONOUNS}
        self._replaced = {}  # original -> the first entity it was replaced as

    @property
    def key(self):
        """A copy of the key so far: replacement -> original."""
        return self._session.into_key()

    @property
    def aliases(self):
        """A copy of the aliases so far: realistic fake -> other spellings."""
        return self._session.aliases

    @property
    def types(self):
        """The type of each replacement of this stream: replacement -> type."""
        return fake_types(self._session.into_key(), self._replaced.values())

    @property
    def emitted(self):
        """How many input characters the output so far stands for."""
        return self._emitted

    def feed(self, chunk):
        """Take the next chunk; return the redacted text now safe to emit."""
        if len(chunk) <= self._max_buffer:
            self._buffer += chunk
            return self._drain(force=False)
        out = []
        for piece in _pieces(chunk, self._max_buffer):
            self._buffer += piece
            out.append(self._drain(force=False))
        return "".join(out)

    def finish(self):
        """Emit the redaction of everything still held; the stream may then
        start afresh under the same key."""
        out = self._drain(force=True)
        self._buffer, self._ctx_len = "", 0
        return out

    def _drain(self, force):
        buffer, ctx = self._buffer, self._ctx_len
        quiet = not force and len(buffer) - EVIDENCE_CONTEXT_WINDOW - ctx < self._min_emit
        # The raised ceiling is never below the base one: a quiet feed under
        # the base needs no scan at all.
        if quiet and len(buffer) < self._max_buffer:
            return ""
        ceiling = _core.streaming_effective_max_buffer(buffer, self._max_buffer)
        if quiet and len(buffer) < ceiling:
            return ""
        if not _core.streaming_emit_possible(buffer, ctx, ceiling, EVIDENCE_CONTEXT_WINDOW, force):
            return ""
        pending = self._pending_spans(buffer)
        if not force and len(buffer) < ceiling and any(start <= ctx for start, _, _ in pending):
            # Every sentence cut snaps back to a key or token that started in
            # the context: a hold, known without detecting the buffer again.
            return ""
        langs = self._languages(buffer)
        entities = redaction_entities(buffer, langs, self._known_names)
        spans = [(e.start, e.end, e.type) for e in entities] + pending
        cut, redetect = _core.streaming_context_cut(buffer, spans, ctx, ceiling,
                                                    EVIDENCE_CONTEXT_WINDOW, force)
        if cut <= ctx:
            return ""
        piece = buffer[ctx:cut]
        if redetect:
            window = redaction_entities(piece, langs, self._known_names)
        else:
            window = _window_entities(entities, buffer, ctx, cut)
        out = self._redact(piece, window, langs)
        kept = min(EVIDENCE_CONTEXT_WINDOW, cut)
        self._buffer, self._ctx_len = buffer[cut - kept:], kept
        self._emitted += cut - ctx
        return out

    def _pending_spans(self, buffer):
        """Spans past the end of the buffer for a private key or a token
        still arriving, so that no cut falls after their start."""
        beyond = len(buffer) + 1
        starts = ((_core.streaming_unclosed_pem_opener_start(buffer), "ssh_private_key"),
                  (_core.streaming_unclosed_jwt_opener_start(buffer), "jwt"))
        return [(start, beyond, type_) for start, type_ in starts if start is not None]

    def _languages(self, buffer):
        langs = self._langs if self._langs is not None else _core.detect_languages(buffer)
        return [code for code in langs if code]

    def _redact(self, piece, entities, langs):
        type_info = _core.build_type_info(entities, self._config, langs)
        out = self._session.redact_cell(piece, entities, type_info)
        for entity in entities:
            self._replaced.setdefault(entity.text, entity)
        self._pronouns.update(e.text for e in entities if e.text in SELF_REF_PRONOUNS
                              and not (e.type == "self_reference" and e.text in self._keep_whitelist))
        if langs and langs[0] == "en":
            out = _core.normalize_grammar_en(out, sorted(self._pronouns))
        return out


def _window_entities(entities, buffer, start, end):
    """The entities of buffer[start:end] with offsets into that slice. One
    that reaches back into the emitted context keeps its tail: its head went
    out before the wider detection found it, the tail must not follow."""
    window = []
    for e in entities:
        if e.end <= start or e.start >= end:
            continue
        s = max(e.start, start)
        text = e.text if s == e.start else buffer[s:e.end]
        window.append(_core.PatternMatch(text, e.type, s - start, e.end - start, e.confidence, e.layer))
    return window


class StreamRestorer:
    """Puts the originals of ``key`` (and its ``aliases``) back into a stream.

    ``feed(chunk)`` returns the restored text up to the last sentence
    boundary received, ``finish()`` the rest: a replacement is never split
    at an ambiguous dot. The key is compiled once for the whole stream.
    Without any boundary the held text is flushed once it passes
    ``max_residual`` characters, all but a carry as long as the longest
    replacement, at a character that occurs in no replacement where one
    exists, so the held text stays bounded.
    """

    def __init__(self, key, aliases=None, *, max_residual=DEFAULT_MAX_RESIDUAL):
        self._restorer = _core.StructuredRestorer(key, aliases)
        tokens = list(key) + [spelling for spellings in (aliases or {}).values() for spelling in spellings]
        self._token_chars = frozenset("".join(tokens))
        self._carry = max([CARRY_WINDOW] + [len(token) for token in tokens])
        self._max_residual = max(max_residual, 2 * self._carry)
        self._residual = ""

    def feed(self, chunk):
        """Take the next chunk; return the restored text of its complete part."""
        return "".join(self._take(piece) for piece in _pieces(chunk, self._max_residual))

    def finish(self):
        """Restore and return everything still held."""
        rest, self._residual = self._residual, ""
        return self._restorer.restore_cell(rest) if rest else ""

    def _take(self, piece):
        # The held text has no boundary of its own: only its last character
        # can start one together with the new piece.
        held = self._residual
        complete, residual = _core.streaming_restorer_split(held[-1:] + piece)
        if complete:
            self._residual = residual
            return self._restorer.restore_cell(held[:-1] + complete)
        self._residual = held + piece
        if len(self._residual) <= self._max_residual:
            return ""
        cut = self._safe_cut(len(self._residual) - self._carry)
        head, self._residual = self._residual[:cut], self._residual[cut:]
        return self._restorer.restore_cell(head)

    def _safe_cut(self, limit):
        """The last position up to limit before a character that no
        replacement contains (no replacement can straddle it), else limit."""
        for i in range(limit, 0, -1):
            if self._residual[i] not in self._token_chars:
                return i
        return limit
