"""Type stub of vexil_redact._core, written by tools/gen_stub.py from the
module's declarations: edit those, then run the tool."""

from collections.abc import Callable
from collections.abc import Sequence
from typing import Any
from vexil_redact._types import Hint

__build__: str

class ScanAborted(Exception):
    """cooperative-cancellation abort of an L1 detection scan"""

class CancelToken:
    def __init__(self) -> None:
        """Cooperative-cancellation handle for a single detection scan.

        cancel() may be called from another thread; the scan then ends with
        ScanAborted at its next poll. Use one token for one scan only: a shared
        token would abort unrelated scans.
        """

    def cancel(self) -> None:
        """Trip the token. Idempotent; the next scan poll returns `ScanAborted`."""

    def is_cancelled(self) -> bool:
        """Whether cancel() was called on this token."""

class PatternMatch:
    text: str
    """The matched text."""

    type: str
    """The PII type name."""

    start: int
    """Start offset in characters (inclusive)."""

    end: int
    """End offset in characters (exclusive)."""

    confidence: float
    """Confidence of the detection."""

    layer: int
    """The detection layer that produced the match."""

    def __init__(self, text: str, type_: str, start: int, end: int, confidence: float = 1.0, layer: int = 0) -> None:
        """A PII match detected by regex pattern.

        Wraps the core entity record: matched text, type name, character offsets
        (end exclusive), confidence and detection layer.
        """

class PseudonymGenerator:
    def __init__(self, *, prefix: str = "P", code_range: tuple[int, int] = (1, 99999), seed: int | None = None, existing_key: dict[str, str] | None = None) -> None:
        """Hand out pseudonyms such as P-00042: prefix, '-' and a code of at least
        five digits.

        The same original always gets the same pseudonym and no two originals
        share one. With a seed, codes follow random.Random(seed).randint over
        code_range; without one they come from secrets.randbelow. When 1000 draws
        in a row hit taken codes the upper bound grows tenfold. existing_key maps
        pseudonyms to originals; entries of this prefix are reused and never
        handed out again.
        """

    def get(self, entity: str) -> str:
        """Return the pseudonym of entity, drawing a new code the first time.

        Raises RuntimeError when the generator is already in use.
        """

class ShakeRng:
    def __init__(self, seed: bytes) -> None:
        """Deterministic generator over the SHAKE-256 output of a seed.

        Custom fakers receive one and draw from exactly the stream the built-in
        fakers use; every draw consumes whole bytes, in call order.
        """

    def randint(self, a: int, b: int) -> int:
        """Return a uniform integer in [a, b], both ends included (signed 64-bit).

        Takes k big-endian bytes, k being the bytes needed for b - a, and draws
        again while they fall in the biased tail.
        """

    def choice(self, seq: Sequence[Any]) -> Any:
        """Return seq[randint(0, len(seq) - 1)].

        An empty sequence raises IndexError without consuming the stream.
        """

class StructuredRedactor:
    keep_downgraded: bool
    """Whether a keep entity had to be given its type's default strategy."""

    mask_collisions: list[str]
    """A copy of the type names, one per mask or category label that needed a suffix."""

    aliases: dict[str, list[str]]
    """A copy of the map from realistic fakes to their other spellings."""

    def __init__(self, *, salt: int | bytes | bytearray | None = None, key: dict[str, str] | None = None, person_prefix: str = "P", org_prefix: str = "O", unified_prefix: str | None = None, keep_whitelist: set[str] | frozenset[str]) -> None:
        """One replace session kept across the cells of a structured document.

        The key, the reserved strings and the pseudonym generators grow with every
        redact_cell call, so a value gets the same replacement in every cell; read
        the key once at the end with into_key.
        """

    def redact_cell(self, text: str, entities: Sequence[PatternMatch], type_info: dict[str, dict[str, Any]], custom_fakers: dict[str, Callable[[str, ShakeRng], tuple[str, list[str]]]] | None = None) -> str:
        """Replace every entity of one cell against the shared session; return the
        redacted cell.

        A failed call keeps what it recorded before failing. Raises RuntimeError
        when the redactor is already in use.
        """

    def into_key(self) -> dict[str, str]:
        """Return a copy of the key: replacement -> original. The session goes on."""

class StructuredRestorer:
    alias_collisions: list[str]
    """A copy of the aliases that lost their claim when the key was merged,
one entry per losing claim."""

    def __init__(self, key: dict[str, str], aliases: dict[str, Sequence[str]] | None = None) -> None:
        """One restore session reused across the cells of a structured document.

        The key and its aliases are merged and compiled once; restore_cell then
        gives what restore() gives for the same key without a display marker.
        """

    def restore_cell(self, text: str) -> str:
        """Restore one cell; the interpreter lock is released.

        Display markers are not stripped. Raises RuntimeError when the restorer
        is already in use.
        """

    def wipe(self) -> None:
        """Drop the key, the compiled tokens and the collision list; restore_cell then
        returns its input unchanged.
        """

    def close(self) -> None:
        """The same as wipe()."""

def _detect_attributes(text: str, evidence: Sequence[PatternMatch], detector: str) -> list[PatternMatch]:
    """Test entry: run one Chinese attribute detector alone.

    `detector` is 'regions' (location), 'occupation' (job_title) or 'framework'
    (medical, then hobby); `evidence` holds the pattern matches whose
    identifiers add proximity weight. Offsets are those of `text`.
    """

def _find_whole_tokens(text: str, tokens: Sequence[str], alternation: bool = False) -> list[tuple[int, int]]:
    """Test entry: the (start, end) character spans where tokens stand as whole
    words, found by the marked automaton or, with alternation, by the
    word-guarded chunked alternation.
    """

def _match_patterns_unfiltered(text: str, patterns: Sequence[dict[str, Any]]) -> list[PatternMatch]:
    """Test entry: match_patterns() without the literal prefilter, every pattern
    searched over the whole text.
    """

def _restore_with_alternation(text: str, key: dict[str, str], aliases: dict[str, Sequence[str]] | None = None) -> str:
    """Test entry: restore() without a marker, matching the tokens with chunked
    longest-first alternations instead of the automaton.
    """

def assess_risk(entities: Sequence[tuple[str, int]], lang: str) -> tuple[float, str, list[tuple[str, int]], list[str], list[str], bool, list[str], bool]:
    """Score the privacy risk of found types; entities are (type, level) pairs with
    level 1 low, 2 medium, 3 high, 4 critical.

    Return (score, level, entities, reasons, pipl_articles,
    gdpr_special_category, hipaa_phi_categories, gdpr_art10): a score from 0 to
    1 (the highest level times 0.25, plus bonuses for several serious types,
    a self-reference next to sensitive data and a quasi-identifier pair),
    its level (none, low, medium, high, critical), the reasons, and the
    compliance categories of the types for the text's language lang.
    """

def build_type_info(entities: Sequence[PatternMatch], config: dict[str, dict[str, Any]] | None = None, langs: Sequence[str] | None = None, registry_defaults: dict[str, dict[str, Any]] | None = None) -> dict[str, dict[str, Any]]:
    """Return the replacement settings of each PII type found in `entities`.

    Every field is settled on its own: the type's `config` entry first, then
    its `registry_defaults` entry, then the built-in tables. `langs` orders
    the faker look-up for the realistic strategy before "shared", "zh" and
    "en". `custom_faker` is always False here.
    """

def builtin_faker_name(type_: str, lang: str) -> str | None:
    """Return the built-in faker name for an exact (type, language) pair, or None.

    The language is "zh", "en" or "shared"; no fallback between them happens here.
    """

def builtin_faker_names() -> list[str]:
    """Return the names of the 22 built-in fakers, in table order."""

def builtin_patterns(lang: str) -> list[dict[str, str | bool]]:
    """Return the built-in pattern dicts of one language table.

    The core is the single source of these tables; an unknown language code
    gives an empty list.
    """

def check_restore_safety(redacted: str, llm_output: str, key: dict[str, str]) -> list[str]:
    """Warnings about llm_output, the answer to redacted, before the pseudonyms
    of key are restored: a pseudonym that appears more often than it was sent
    (injection), one within 100 characters of an e-mail address, a link or a
    verb such as 'send' (exfiltration; one warning per pseudonym), and more
    reserved-range values than were sent (fabrication). Never raises for the
    texts: over the input ceiling it returns one warning that nothing was
    checked. The interpreter lock is released.
    """

def detect_l1(text: str, lang: Sequence[str], known_names: Sequence[str] | None = None, *, cancel_token: CancelToken | None = None) -> tuple[list[PatternMatch], list[PatternMatch], list[PatternMatch], list[PatternMatch], list[PatternMatch], list[Hint], list[PatternMatch]]:
    """Run the fast detection of one text; return its seven raw, unmerged parts.

    (layer1, person, regions, job_titles, framework, hints, near_misses):
    accepted pattern matches of the shared table, the tables named in `lang`
    and the language-neutral entries of the others, plus what the candidate
    views of digit runs add; person names (Chinese and English for "zh" and
    "en", else only `known_names`); for "zh" the location, job-title and
    medical/hobby detections; the hints; and the matches that failed their
    validator or context test. All offsets are characters of `text`, except
    the near misses', which are those of the normalized text. A tripped
    `cancel_token` raises ScanAborted.
    """

def detect_languages(text: str) -> list[str]: ...

def detect_person_names_en(text: str, pii_entities: Sequence[PatternMatch] | None = None, known_names: Sequence[str] | None = None, threshold: float | None = None) -> list[PatternMatch]:
    """Find English person names in text, as `person` entities of layer 0.

    First every occurrence of a known name, trimmed of white space: whole words
    only, any letter case, the longest name first at one position, the text
    as written, confidence 1.0. Then every pooled surname preceded by one
    capitalised word or initial (only spaces, tabs or full stops between),
    or by a pooled given name and a middle word (John F. Kennedy): the word
    in the given-name slot decides the score. A pooled given name scores 1.0
    and is reported whatever the threshold; a title (Dr., Mrs.) 0.6 and any
    other word that is not a common English word 0.5, plus 0.5 or 0.3 when
    an entity of `pii_entities` lies within 50 or 150 characters (the
    earliest such entity in the list decides; `self_reference` entities do
    not count), plus 0.3, at most 1.0; reported when the score reaches
    `threshold` (None: 0.8). A span is reported once; known names come
    first, then the surname candidates, each in the order found.
    """

def detect_person_names_zh(text: str, pii_entities: Sequence[PatternMatch] | None = None, known_names: Sequence[str] | None = None, threshold: float | None = None) -> list[PatternMatch]:
    """Find Chinese personal names in text, as `person` entities sorted by start.

    Every run of a surname followed by one to three ideographs gives candidate
    names of two to five characters. A candidate scores 0.6 for a role or address
    word just before it (客户, 联系人, 我叫), 0.5 for each of an honorific, a
    possessive personal-data word (的手机) and a bracketed mobile number just
    after it, and 0.5 or 0.3 when one of `pii_entities` lies within 50 or 150
    characters (the earliest such entity in the list decides, self references
    aside); any evidence adds a length prior of 0.3 to 0.5, capped at 1.0,
    while a name without evidence scores 0. The longest candidate per start
    that reaches `threshold` (default 0.8) is kept, with its score as
    confidence; two names written back to back after a role word are split.
    Every occurrence of a `known_names` entry is reported with confidence 1.0.
    """

def filter_self_reference(entities: Sequence[PatternMatch], hints: Sequence[Hint]) -> list[PatternMatch]:
    """Keep self_reference entities only when the first tier hint says tier 1."""

def generate_unique_fake(faker_name: str, value: str, type_: str, salt: bytes, used: set[str] | frozenset[str]) -> tuple[str, list[str]]:
    """Return (fake, aliases) from a built-in faker, re-rolled until unique.

    Up to ten attempts, seeded from value, value#0, value#0#1, ...; the first
    fake that differs from the value and is not in `used` wins. `used` is
    not changed.
    """

def get_person_threshold(hints: Sequence[Hint]) -> float:
    """Person-name threshold for these hints: 1.2 for an instruction text, else 0.8.

    The first text_intent hint saying instruction or narrative decides.
    """

def hint_command_patterns() -> list[tuple[str, bool]]:
    """Command patterns with their ignore-case flags (HINT_COMMAND_PATTERNS, an ordered list of pairs)."""

def hint_command_prefixes() -> list[str]:
    """Command phrase prefixes (HINT_COMMAND_PREFIXES, an ordered list)."""

def hint_command_suffixes() -> list[str]:
    """Command phrase suffixes (HINT_COMMAND_SUFFIXES, an ordered list)."""

def hint_kinship_exact() -> list[str]:
    """Exact kinship phrases (HINT_KINSHIP_EXACT, a set)."""

def hint_kinship_prefixes() -> list[str]:
    """Kinship phrase prefixes (HINT_KINSHIP_PREFIXES, an ordered list)."""

def hkid_reserved_letter() -> str:
    """Reserved HKID prefix letter (HKID_RESERVED_LETTER, a str)."""

def macau_reserved_lead() -> str:
    """Reserved Macau ID lead digit (MACAU_RESERVED_LEAD, a str)."""

def map_spans_to_original(spans: Sequence[tuple[int, int]], offset_map: Sequence[int] | None, original_len: int) -> list[tuple[int, int]]:
    """Map (start, end) spans of normalized text back to the original text.

    offset_map is the map normalize_text returned (None leaves the spans
    unchanged); a position it does not cover maps to original_len.
    """

def mark_for_display(text: str, key_fakes: Sequence[str], marker: str | None) -> str:
    """Append the marker after every fake of text that does not carry it yet
    (the longest fake at a position); marking twice marks once.
    """

def mask_landline(value: str) -> str:
    """Mask a landline number, keeping its area code and last three characters.

    The area code runs up to and including the first '-'; without one, a
    number starting with 0 has a 3-character area code when its second
    character is 1 or 2 (010, 021) and a 4-character one otherwise. A rest of
    three characters or fewer leaves the value unchanged.
    """

def mask_name(value: str) -> str:
    """Mask a person name, keeping its first character, or its first two from
    four characters on.

    Only the length counts: 张三 -> 张*, 李小明 -> 李**, 欧阳小明 -> 欧阳**.
    """

def match_patterns(text: str, patterns: Sequence[dict[str, Any]]) -> list[PatternMatch]:
    """Run all regex patterns against text, return sorted matches.

    Each pattern dict must have `type` and `pattern`; it may have
    `check_context` (bool) and `group` (str). Validate callbacks are not run
    here: the caller must filter.
    """

def merge_entities(entities: Sequence[PatternMatch]) -> list[PatternMatch]:
    """Merge overlapping entities: longer spans win, then higher confidence.

    Returns a new non-overlapping list in sweep order (by start, longer
    first, each entity compared with the last one kept).
    """

def merge_entities_with_text(entities: Sequence[PatternMatch], text: str) -> list[PatternMatch]:
    """Merge overlapping entities with self-reference and person-layer priority.

    A losing entity is cut down to the non-blank part of `text` that the
    winner leaves uncovered instead of being dropped. The result is sorted by
    start when a `self_reference` entity is present, else in sweep order.
    """

def normalize_grammar_en(text: str, key_values: Sequence[str]) -> str:
    """Mend verb agreement after first-person pronouns were replaced by codes.

    When one of `key_values` (the originals of a redaction key) is a
    first-person pronoun, 'P-00001 am' becomes 'P-00001 is', and likewise
    have -> has, do -> does, don't -> doesn't after any code of capital
    letters, '-' and digits; otherwise the text is returned unchanged.
    """

def normalize_text(text: str) -> tuple[str, list[int] | None]:
    """Normalize text for PII detection; return (normalized, offset_map).

    Drops invisible characters and accents, folds look-alike letters, dashes,
    full-width, circled and other compatibility forms and Chinese-numeral
    digit runs. offset_map[i] is the index in `text` of the character that
    produced normalized[i]; it is None when nothing changed.
    """

def passport_prefixes_zh() -> list[str]:
    """Reserved Chinese passport prefixes (PASSPORT_PREFIXES_ZH, an ordered list)."""

def person_common_words_zh() -> list[str]:
    """Common two-character Chinese words (PERSON_COMMON_WORDS_ZH, a set)."""

def person_compound_surnames_zh() -> list[str]:
    """Chinese two-character surnames (PERSON_COMPOUND_SURNAMES_ZH, a set)."""

def person_given_names_en() -> list[str]:
    """English given-name pool (PERSON_GIVEN_NAMES_EN, a set)."""

def person_not_names_zh() -> list[str]:
    """Words that start with a surname but are not names (PERSON_NOT_NAMES_ZH, a set)."""

def person_surnames_en() -> list[str]:
    """English surname pool (PERSON_SURNAMES_EN, a set)."""

def person_surnames_zh() -> str:
    """Chinese single-character surnames as one str (PERSON_SURNAMES_ZH)."""

def plate_special_prefixes_zh() -> list[str]:
    """Reserved special licence-plate prefixes (PLATE_SPECIAL_PREFIXES_ZH, an ordered list)."""

def produce_hints_l1(entities: Sequence[PatternMatch], text: str, near_misses: Sequence[PatternMatch] | None = None) -> list[Hint]:
    """Compute the L1 hints of a text from its entities and near misses.

    Returns vexil_redact._types.Hint objects: pii_density, the near misses no
    entity of another type overlaps, self_reference_tier (only with a
    self_reference entity), text_intent.
    """

def redact_l1(text: str, lang: Sequence[str], known_names: Sequence[str] | None = None, *, type_info: dict[str, dict[str, Any]], salt: int | bytes | bytearray | None = None, key: dict[str, str] | None = None, person_prefix: str = "P", org_prefix: str = "O", unified_prefix: str | None = None, keep_whitelist: set[str] | frozenset[str], types: set[str] | frozenset[str] | None = None, types_exclude: set[str] | frozenset[str] | None = None, custom_fakers: dict[str, Callable[[str, ShakeRng], tuple[str, list[str]]]] | None = None) -> tuple[str, dict[str, str], dict[str, list[str]], bool, list[str]]:
    """Detect and replace the personal data of text in one call.

    Runs detect_l1, merges its five entity parts (self-references only when
    the text earns that trust), keeps the types `types` allows (or, without
    it, those `types_exclude` does not name), re-admits detections a dropped
    entity had swallowed, and replaces them as replace() would with the same
    settings. For English (first code "en") the verbs after redacted
    first-person pronouns are made to agree. Returns (redacted, key, aliases,
    keep_downgraded, mask_collisions). The interpreter lock is released
    unless custom_fakers are given.
    """

def replace(text: str, entities: Sequence[PatternMatch], *, salt: int | bytes | bytearray | None = None, key: dict[str, str] | None = None, type_info: dict[str, dict[str, Any]], person_prefix: str = "P", org_prefix: str = "O", unified_prefix: str | None = None, keep_whitelist: set[str] | frozenset[str], custom_fakers: dict[str, Callable[[str, ShakeRng], tuple[str, list[str]]]] | None = None) -> tuple[str, dict[str, str], dict[str, list[str]], dict[str, Any]]:
    """Replace every entity of text; return (redacted, key, aliases, signals).

    key maps each replacement to the original it stands for and grows from
    the given key; the same text always gets the same replacement. aliases
    maps realistic fakes to their other spellings; signals holds
    keep_downgraded and mask_collisions. The interpreter lock is released
    unless custom_fakers (type -> callable(value, ShakeRng) returning
    (fake, aliases)) are given.
    """

def reserved_addresses_en() -> list[str]:
    """Reserved English fake addresses (RESERVED_ADDRESSES_EN, an ordered list)."""

def reserved_addresses_en_aliases() -> list[tuple[str, list[str]]]:
    """English fake addresses with their aliases (RESERVED_ADDRESSES_EN_ALIASES, an ordered list of pairs)."""

def reserved_addresses_zh_aliases() -> list[tuple[tuple[str, str, str], list[str]]]:
    """Chinese fake addresses with their aliases (RESERVED_ADDRESSES_ZH_ALIASES, an ordered list of pairs)."""

def reserved_cities_zh() -> list[tuple[str, str, list[str]]]:
    """Reserved Chinese fake cities with district and streets (RESERVED_CITIES_ZH, an ordered list)."""

def reserved_person_names_aliases_en() -> list[tuple[str, list[str]]]:
    """English fake names with their aliases (RESERVED_PERSON_NAMES_ALIASES_EN, an ordered list of pairs)."""

def reserved_person_names_aliases_zh() -> list[tuple[str, list[str]]]:
    """Chinese fake names with their aliases (RESERVED_PERSON_NAMES_ALIASES_ZH, an ordered list of pairs)."""

def reserved_person_names_en() -> list[str]:
    """Reserved English fake person names (RESERVED_PERSON_NAMES_EN, an ordered list)."""

def reserved_person_names_zh() -> list[str]:
    """Reserved Chinese fake person names (RESERVED_PERSON_NAMES_ZH, an ordered list)."""

def reserved_range_patterns() -> list[tuple[str, str]]:
    """Return the 21 (name, expression) rows of the reserved-range scanner, in
    scan order, with the shipped fake pools.
    """

def resolve_collision(label: str, used: set[str] | frozenset[str]) -> str:
    """Return label, or label with the first suffix that makes it unused.

    Suffixes are tried in order: ① to ⑳, then (21) to (9999). `used` is
    not changed. Raises ValueError when every suffix is taken.
    """

def resolve_marker(marker: str | None) -> str:
    """The display marker meant by marker: None is the default 'ⓕ', a preset name
    (circled_f, superscript_s, asterisk, chinese, none) its marker, any other
    text itself.
    """

def resolve_salt(salt: int | bytes | bytearray | None = None) -> bytes:
    """Return the effective salt bytes of a salt argument.

    An int gives its 8-byte big-endian two's complement, bytes and bytearray
    their contents; None reads VEXIL_REDACT_PSEUDONYM_SALT afresh and fails
    when it is unset, empty or not UTF-8.
    """

def restore(text: str, key: dict[str, str], aliases: dict[str, Sequence[str]] | None = None, display_marker: str | None = None) -> tuple[str, dict[str, list[str]]]:
    """Put the originals of key (fake -> original) back into text; return
    (restored, {'alias_collisions': [...]}).

    aliases maps fakes to other spellings that restore too; an alias claimed
    for two originals goes to the fake first in byte order and is listed in
    alias_collisions. With display_marker (a marker or a preset name), the
    markers right after fakes are removed first. The interpreter lock is
    released.
    """

def restore_guarded(text: str, key: dict[str, str], aliases: dict[str, Sequence[str]] | None = None, display_marker: str | None = None, nonce: str | None = None, scope: Sequence[str] | None = None) -> tuple[str, list[str], list[dict[str, Any]], str]:
    """Restore like restore(), but only a text that echoes nonce, and only the
    fakes named in scope; return (restored, alias_collisions, events, outcome).

    The nonce (16 characters at least) must end the text, behind white space
    and wrapping punctuation, or stand alone on a line; otherwise the text
    comes back unchanged with one 'provenance_failed' event and the outcome
    'blocked'. Otherwise the nonce is removed and out-of-scope tokens stay as
    they are; events ({'kind', 'count', 'tokens'}) report them, a scope that
    names no fake of the key, and alias collisions; the outcome is 'partial'
    when out-of-scope tokens were left, else 'complete'. Without a nonce the
    scope is ignored and the call is restore() with no events. The
    interpreter lock is released.
    """

def restore_lost_coverage(pre_merge: Sequence[PatternMatch], merged_spans: Sequence[tuple[int, int]], filtered: Sequence[PatternMatch], types: set[str] | frozenset[str] | None, types_exclude: set[str] | frozenset[str] | None, drop_self_reference: bool, text: str) -> tuple[list[PatternMatch], list[str]]:
    """Re-admit detections absorbed by merging whose absorber was filtered out.

    Returns (entities, restored_types): `filtered` merged with every pre-merge
    entity that passes the type filter, lies inside a merged span and inside
    no kept entity; restored_types lists their type names sorted, once each.
    """

def rfc2606_domains() -> list[str]:
    """RFC 2606 example domains (RFC2606_DOMAINS, an ordered list)."""

def rfc5737_prefixes() -> list[str]:
    """RFC 5737 TEST-NET prefixes (RFC5737_PREFIXES, an ordered list)."""

def rfc7042_mac_prefix() -> str:
    """RFC 7042 documentation MAC prefix (RFC7042_MAC_PREFIX, a str)."""

def scan_for_pollution(text: str, overrides: dict[str, Sequence[str]] | None = None) -> list[tuple[int, int, str]]:
    """Find reserved-range values (fakes) in text: (start, end, row name) with
    character offsets, left to right, never overlapping; at one start the
    earlier row wins.

    overrides maps row names to literal texts that replace the row's
    expression; an empty list removes the row; unknown names are ignored.
    The interpreter lock is released.
    """

def score_person_candidates_en(text: str, candidates: Sequence[tuple[int, int]], pii_entities: Sequence[PatternMatch] | None = None, threshold: float | None = None) -> list[bool]:
    """Keep (True) or drop each candidate name span, in the given order.

    A candidate is a (start, end) pair of character offsets into text. Its
    first capitalised word or initial is scored as the given-name slot of
    detect_person_names_en, with the same evidence, and the span is kept
    when `threshold` (None: 0.8) <= the score; here a pooled given name too
    must reach the threshold. An empty or reversed span, or one ending past
    the text, scores 0. Negative offsets raise OverflowError.
    """

def seed_from_value(value: str, type_: str, salt: bytes) -> bytes:
    """Return the 32-byte seed of one value: HMAC-SHA256 keyed with salt over
    "<type_>:<value>".
    """

def self_ref_pronouns() -> list[str]:
    """The first-person pronouns whose redaction triggers the grammar repair
    (SELF_REF_PRONOUNS, an ordered list).
    """

def streaming_context_cut(text: str, spans: Sequence[tuple[int, int, str]], ctx_len: int, max_buffer: int, w: int, force_flush: bool) -> tuple[int, bool]:
    """Return (cut, redetect): where the buffer text may be emitted up to.

    The first ctx_len characters were emitted before and stay as left context;
    cut == ctx_len means hold. A cut is the last sentence boundary at least w
    characters before the end, moved left until no span (start, end, type)
    straddles it; failing that, once the buffer reaches max_buffer, a forced
    drain keeps the last 256 characters back. redetect is true when the drain
    falls inside an entity that reaches into the context: detect the emitted
    slice [ctx_len, cut) again on its own. force_flush emits everything.
    """

def streaming_effective_max_buffer(combined: str, base: int) -> int:
    """Return the force-flush ceiling for the buffer combined: base, plus 11000
    while it holds a private-key begin marker, plus 8192 while a token is
    arriving at its end or a closed one longer than 256 bytes is in it
    (saturating at the largest 64-bit value).
    """

def streaming_emit_possible(text: str, ctx_len: int, max_buffer: int, w: int, force_flush: bool) -> bool:
    """Return False only when streaming_context_cut is certain to hold, so that
    detecting the buffer can be skipped; spans are not needed for that.
    """

def streaming_last_boundary_index(text: str) -> int:
    """Return the index just after the last sentence boundary of text, or -1.

    A line feed, 。, ！, ？ or ； ends a sentence anywhere; . ! ? ; only when a
    space, tab or line feed follows them within the text.
    """

def streaming_restorer_split(buffer: str) -> tuple[str, str]:
    """Return (complete, residual): the buffer up to its last sentence boundary,
    to be restored now, and the rest, to be kept; ('', buffer) without one.
    """

def streaming_unclosed_jwt_opener_start(combined: str) -> int | None:
    """Return where a token run reaching the end of combined starts (at its
    'eyJ'), or None when there is none or it is already a complete token.
    """

def streaming_unclosed_pem_opener_start(combined: str) -> int | None:
    """Return where the last private-key begin marker of combined starts when no
    end marker follows it, else None.
    """

def strip_display_markers(text: str, marker: str | None) -> str:
    """Remove every occurrence of the marker from text, wherever it stands."""

def twarc_reserved_prefix() -> str:
    """Reserved Taiwan ARC prefix (TWARC_RESERVED_PREFIX, a str)."""

def twid_reserved_letter() -> str:
    """Reserved Taiwan ID letter (TWID_RESERVED_LETTER, a str)."""

def type_seed_offset(type_: str) -> int:
    """Return the per-type pseudonym seed offset, 0..9999: the first four bytes
    of SHA-256(type_), big-endian, modulo 10000.
    """
