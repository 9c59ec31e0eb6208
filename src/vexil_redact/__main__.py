"""Command line: ``python -m vexil_redact scan FILE`` prints matches as JSON
lines; ``detect FILE`` prints the fast detection's seven parts as one JSON
document; ``redact FILE`` prints the redacted text and can write its key;
``restore --key KEY FILE`` puts the originals back, optionally guarded by a
nonce and a scope and checked against the redacted text; ``redact --stream``
and ``restore --stream`` work on text as it arrives; ``risk FILE`` prints a
privacy-risk assessment."""

import argparse
import codecs
import contextlib
import json
import os
import sys

from . import _core
from .detection import fake_types
from .risk import assess_text
from .streaming import StreamRedactor, StreamRestorer

CHUNK_BYTES = 65536  # at most this much of a stream is read at once

TABLE_CODES = ("zh", "en", "ja", "ko", "de", "uk", "in", "br")


def builtin_pattern_set(text):
    """The shared table, the tables of the detected languages, and the
    language-neutral entries of the others."""
    languages = _core.detect_languages(text)
    patterns = _core.builtin_patterns("shared")
    for code in languages:
        patterns += _core.builtin_patterns(code)
    for code in TABLE_CODES:
        if code not in languages:
            patterns += [p for p in _core.builtin_patterns(code) if p.get("language_neutral")]
    return patterns


def _load_patterns(path):
    with open(path, encoding="utf-8") as handle:
        return json.load(handle)


def _read_text(path):
    if path == "-":
        return sys.stdin.read()
    with open(path, encoding="utf-8") as handle:
        return handle.read()


DETECTION_PARTS = ("layer1", "person", "regions", "job_titles", "framework", "hints", "near_misses")


def _match_record(match, with_layer=True):
    record = {"text": match.text, "type": match.type, "start": match.start, "end": match.end,
              "confidence": match.confidence}
    if with_layer:
        record["layer"] = match.layer
    return record


def _hint_record(hint):
    return {"type": hint.type, "data": hint.data, "region": list(hint.region),
            "source_layer": hint.source_layer}


def _scan(args):
    text = _read_text(args.file)
    patterns = _load_patterns(args.patterns) if args.patterns else builtin_pattern_set(text)
    for match in _core.match_patterns(text, patterns):
        print(json.dumps(_match_record(match, with_layer=False), ensure_ascii=False))


def _detect(args):
    text = _read_text(args.file)
    langs = [code for code in _languages(args, text) if code]
    parts = _core.detect_l1(text, langs, args.known_name)
    document = {
        name: [(_hint_record if name == "hints" else _match_record)(item) for item in part]
        for name, part in zip(DETECTION_PARTS, parts)
    }
    print(json.dumps(document, ensure_ascii=False, indent=2))


def _languages(args, text):
    return args.lang.split(",") if args.lang is not None else _core.detect_languages(text)


def _strategies(pairs):
    config = {}
    for pair in pairs:
        type_, sep, strategy = pair.partition("=")
        if not sep or not type_ or not strategy:
            raise ValueError("--strategy takes TYPE=STRATEGY")
        config[type_] = {"strategy": strategy}
    return config


def _write_key(path, key, aliases, types):
    # The key holds the originals: the file is created for its owner alone.
    descriptor = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    os.fchmod(descriptor, 0o600)
    with os.fdopen(descriptor, "w", encoding="utf-8") as handle:
        json.dump({"key": key, "aliases": aliases, "types": types}, handle, ensure_ascii=False,
                  indent=2)
        handle.write("\n")


def _redact(args):
    if args.stream:
        _redact_stream(args)
        return
    text = _read_text(args.file)
    langs = [code for code in _languages(args, text) if code]
    entities = [e for part in _core.detect_l1(text, langs)[:5] for e in part]
    type_info = _core.build_type_info(entities, _strategies(args.strategy), langs)
    redacted, key, aliases, _, _ = _core.redact_l1(
        text, langs, type_info=type_info, salt=args.salt, keep_whitelist=set())
    if args.key_out:
        _write_key(args.key_out, key, aliases, fake_types(key, entities))
    sys.stdout.write(redacted)


def _chunks(path):
    """The text of a file, or of standard input for "-", piece by piece as
    it arrives."""
    decoder = codecs.getincrementaldecoder("utf-8")()
    with open(path, "rb") if path != "-" else contextlib.nullcontext(sys.stdin.buffer) as source:
        while block := source.read1(CHUNK_BYTES):
            yield decoder.decode(block)
    yield decoder.decode(b"", final=True)


def _write_now(text):
    if text:
        sys.stdout.write(text)
        sys.stdout.flush()


def _redact_stream(args):
    langs = None if args.lang is None else [code for code in args.lang.split(",") if code]
    redactor = StreamRedactor(langs, config=_strategies(args.strategy), salt=args.salt)
    for chunk in _chunks(args.file):
        _write_now(redactor.feed(chunk))
    _write_now(redactor.finish())
    if args.key_out:
        _write_key(args.key_out, redactor.key, redactor.aliases, redactor.types)


def _load_key(path):
    with open(path, encoding="utf-8") as handle:
        document = json.load(handle)
    if not isinstance(document, dict) or not isinstance(document.get("key"), dict):
        raise ValueError("the key file holds no \"key\" object (write one with redact --key-out)")
    return document


def _scope(types, document):
    """The fakes of the listed types; every fake of the key without --scope."""
    if types is None:
        return list(document["key"])
    recorded = document.get("types")
    if not isinstance(recorded, dict):
        raise ValueError("the key file records no types (write it with redact --key-out)")
    wanted = set(types.split(","))
    return [fake for fake, type_ in recorded.items() if type_ in wanted]


def _risk(args):
    text = _read_text(args.file)
    langs = None if args.lang is None else args.lang.split(",")
    print(json.dumps(assess_text(text, langs, args.known_name), ensure_ascii=False, indent=2))


BLOCKED = 3  # exit status of a guarded restore whose answer did not echo the nonce


def _restore(args):
    """Exit status BLOCKED when a guarded restore is blocked."""
    document = _load_key(args.key)
    key, aliases = document["key"], document.get("aliases") or None
    if args.stream:
        if args.nonce is not None or args.scope is not None or args.check is not None:
            raise ValueError("--stream restores as the text arrives: --nonce, --scope and --check "
                             "need the whole answer")
        restorer = StreamRestorer(key, aliases)
        for chunk in _chunks(args.file):
            _write_now(restorer.feed(chunk))
        _write_now(restorer.finish())
        return None
    text = _read_text(args.file)
    if args.check is not None:
        with open(args.check, encoding="utf-8") as handle:
            redacted = handle.read()
        for warning in _core.check_restore_safety(redacted, text, key):
            print(f"warning: {warning}", file=sys.stderr)
    if args.nonce is None:
        if args.scope is not None:
            raise ValueError("--scope needs --nonce")
        sys.stdout.write(_core.restore(text, key, aliases)[0])
        return None
    restored, _, events, outcome = _core.restore_guarded(
        text, key, aliases, nonce=args.nonce, scope=_scope(args.scope, document))
    print(json.dumps({"events": events, "outcome": outcome}, ensure_ascii=False), file=sys.stderr)
    sys.stdout.write(restored)
    return BLOCKED if outcome == "blocked" else 0


def _add_command(commands, name, run, help_text, *, languages=False, known_names=False):
    command = commands.add_parser(name, help=help_text)
    command.add_argument("file", help="UTF-8 text file, or - for standard input")
    if languages:
        command.add_argument("--lang", help="comma-separated language codes such as zh,en (default: detected)")
    if known_names:
        command.add_argument("--known-name", action="append", default=[], metavar="NAME",
                             help="a name to report wherever it occurs (repeatable)")
    command.set_defaults(run=run)
    return command


def main(argv=None):
    parser = argparse.ArgumentParser(prog="python -m vexil_redact")
    commands = parser.add_subparsers(dest="command", required=True)
    scan = _add_command(commands, "scan", _scan, "print the personal data found in a text")
    scan.add_argument("--patterns", help="JSON list of pattern dicts (default: the built-in tables of the detected languages)")
    _add_command(commands, "detect", _detect, "run the fast detection and print its parts as JSON",
                 languages=True, known_names=True)
    redact = _add_command(commands, "redact", _redact, "print the text with its personal data replaced",
                          languages=True)
    redact.add_argument("--salt", type=int, help="integer salt: repeatable pseudonyms and realistic fakes")
    redact.add_argument("--strategy", action="append", default=[], metavar="TYPE=STRATEGY",
                        help="replacement strategy for a type, e.g. phone=mask (repeatable)")
    redact.add_argument("--key-out", metavar="FILE",
                        help="write the key and aliases as JSON (owner-only permissions: it holds the originals)")
    redact.add_argument("--stream", action="store_true",
                        help="read the text as it arrives and write each safe part at once, under one key")
    restore = _add_command(commands, "restore", _restore,
                           "put the originals back into a redacted text or a model's answer")
    restore.add_argument("--key", required=True, metavar="FILE", help="key file written by redact --key-out")
    restore.add_argument("--nonce", metavar="N",
                         help="restore only if the text echoes N (at its end or on a line of its own); "
                              "prints the events and the outcome as JSON on standard error, "
                              f"exit status {BLOCKED} when blocked")
    restore.add_argument("--scope", metavar="TYPE,...",
                         help="with --nonce: restore only the fakes of these types (default: all)")
    restore.add_argument("--check", metavar="REDACTED_FILE",
                         help="compare with the redacted text sent to the model and print safety warnings "
                              "on standard error")
    restore.add_argument("--stream", action="store_true",
                         help="restore the text as it arrives, complete sentences at a time")
    _add_command(commands, "risk", _risk, "detect the personal data of a text and print its privacy risk as JSON",
                 languages=True, known_names=True)
    args = parser.parse_args(argv)
    try:
        status = args.run(args)
    except (OSError, ValueError, UnicodeError) as error:
        # Messages never carry input values, so they are safe to print.
        parser.exit(1, f"error: {error}\n")
    sys.exit(status or 0)


if __name__ == "__main__":
    main()
