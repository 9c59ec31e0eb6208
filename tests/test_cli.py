"""The command line: scan a file or standard input, print JSON lines."""

import json
import select
import subprocess
import sys


def run(*args, stdin=""):
    return subprocess.run(
        [sys.executable, "-m", "vexil_redact", *args],
        input=stdin, capture_output=True, text=True, encoding="utf-8",
    )


def test_scan_stdin_runs_the_builtin_tables_of_the_detected_languages():
    result = run("scan", "-", stdin="电话13800138000，邮箱 a@example.com")
    assert result.returncode == 0
    records = [json.loads(line) for line in result.stdout.splitlines()]
    assert [r["start"] for r in records] == sorted(r["start"] for r in records)
    assert [r for r in records if r["confidence"] == 1.0] == [
        {"text": "13800138000", "type": "phone", "start": 2, "end": 13, "confidence": 1.0},
        {"text": "a@example.com", "type": "email", "start": 17, "end": 30, "confidence": 1.0},
    ]


def test_custom_pattern_file(tmp_path):
    patterns = tmp_path / "patterns.json"
    patterns.write_text(json.dumps([{"type": "word", "pattern": r"\bfoo\b"}]))
    result = run("scan", "-", "--patterns", str(patterns), stdin="a foo b")
    assert [json.loads(line)["start"] for line in result.stdout.splitlines()] == [2]


def test_errors_exit_non_zero_without_echoing_the_input():
    result = run("scan", "-", stdin="x" * 1_048_577)
    assert result.returncode == 1
    assert result.stderr == "error: input too large: 1048577 bytes exceeds MAX_INPUT_SIZE 1048576\n"
    assert run("scan", "/no/such/file").returncode == 1


def test_detect_prints_the_seven_parts_as_one_document():
    result = run("detect", "-", "--lang", "en", "--known-name", "Ann Lee",
                 stdin="Ann Lee: 13800138000, a@example.com")
    assert result.returncode == 0
    document = json.loads(result.stdout)
    assert list(document) == ["layer1", "person", "regions", "job_titles", "framework",
                              "hints", "near_misses"]
    assert {"text": "a@example.com", "type": "email", "start": 22, "end": 35,
            "confidence": 1.0, "layer": 1} in document["layer1"]
    assert document["person"][0] == {"text": "Ann Lee", "type": "person", "start": 0, "end": 7,
                                     "confidence": 1.0, "layer": 1}
    assert {"type", "data", "region", "source_layer"} == set(document["hints"][0])


def test_detect_without_lang_uses_the_detected_languages():
    document = json.loads(run("detect", "-", stdin="QQ 12345678").stdout)
    assert [e["type"] for e in document["layer1"]] == ["qq"]


def test_redact_prints_the_text_and_writes_an_owner_only_key(tmp_path):
    key_file = tmp_path / "key.json"
    text = "客户张伟的手机是13800138000"
    result = run("redact", "-", "--lang", "zh", "--salt", "7", "--strategy", "phone=category",
                 "--key-out", str(key_file), stdin=text)
    assert result.returncode == 0
    document = json.loads(key_file.read_text(encoding="utf-8"))
    assert sorted(document["key"].values()) == ["13800138000", "张伟"]
    assert document["aliases"] == {}
    assert "[phone]" in result.stdout and "13800138000" not in result.stdout
    assert key_file.stat().st_mode & 0o777 == 0o600
    assert run("redact", "-", "--lang", "zh", "--salt", "7", "--strategy", "phone=category",
               stdin=text).stdout == result.stdout


def test_redact_refuses_a_malformed_strategy():
    result = run("redact", "-", "--strategy", "phone", stdin="x")
    assert (result.returncode, result.stderr) == (1, "error: --strategy takes TYPE=STRATEGY\n")


def test_restore_puts_the_originals_back(tmp_path):
    key_file, redacted_file = tmp_path / "key.json", tmp_path / "redacted.txt"
    text = "客户张伟的手机是13800138000，邮箱 zw@example.com\nCall Dr. Smith at (415) 555-0132.\n"
    redacted = run("redact", "-", "--salt", "7", "--key-out", str(key_file), stdin=text).stdout
    assert "13800138000" not in redacted
    redacted_file.write_text(redacted, encoding="utf-8")
    result = run("restore", "--key", str(key_file), str(redacted_file))
    assert (result.returncode, result.stdout) == (0, text)


def test_restore_refuses_a_file_without_a_key(tmp_path):
    key_file = tmp_path / "key.json"
    key_file.write_text("[]", encoding="utf-8")
    result = run("restore", "--key", str(key_file), "-", stdin="x")
    assert result.returncode == 1 and "holds no \"key\" object" in result.stderr


def redacted_with_key(tmp_path, text):
    key_file = tmp_path / "key.json"
    redacted = run("redact", "-", "--salt", "7", "--key-out", str(key_file), stdin=text).stdout
    return redacted, key_file


def test_redact_records_the_type_of_each_fake(tmp_path):
    _, key_file = redacted_with_key(tmp_path, "客户张伟的手机是13800138000")
    document = json.loads(key_file.read_text(encoding="utf-8"))
    types = {document["key"][fake]: type_ for fake, type_ in document["types"].items()}
    assert types == {"张伟": "person", "13800138000": "phone"}


NONCE = "n0nce-7f3a9c2e41d8"


def test_guarded_restore_needs_the_nonce_and_keeps_to_the_scope(tmp_path):
    text = "客户张伟的手机是13800138000"
    redacted, key_file = redacted_with_key(tmp_path, text)
    answer = f"{redacted}\n{NONCE}\n"
    result = run("restore", "--key", str(key_file), "--nonce", NONCE, "-", stdin=answer)
    assert (result.returncode, result.stdout) == (0, text)
    assert json.loads(result.stderr) == {"events": [], "outcome": "complete"}

    result = run("restore", "--key", str(key_file), "--nonce", NONCE, "--scope", "phone", "-",
                 stdin=answer)
    assert "13800138000" in result.stdout and "张伟" not in result.stdout
    report = json.loads(result.stderr)
    assert report["outcome"] == "partial"
    assert [e["kind"] for e in report["events"]] == ["out_of_scope_pseudonym"]

    result = run("restore", "--key", str(key_file), "--nonce", NONCE, "-", stdin=redacted)
    assert (result.returncode, result.stdout) == (3, redacted)
    assert json.loads(result.stderr)["outcome"] == "blocked"


def test_restore_check_prints_the_safety_warnings(tmp_path):
    redacted, key_file = redacted_with_key(tmp_path, "客户张伟的手机是13800138000")
    redacted_file = tmp_path / "redacted.txt"
    redacted_file.write_text(redacted, encoding="utf-8")
    fake = next(iter(json.loads(key_file.read_text(encoding="utf-8"))["types"]))
    answer = f"{redacted} {fake}"
    result = run("restore", "--key", str(key_file), "--check", str(redacted_file), "-", stdin=answer)
    assert result.returncode == 0
    assert result.stderr.startswith(f"warning: Pseudonym '{fake}' appears 2x in LLM output")
    assert "张伟" not in result.stderr and "13800138000" not in result.stderr


def run_fed_in_pieces(*args, text, piece=7):
    """Runs a command whose standard input arrives in small pieces; also
    tells whether output came before the input was closed."""
    proc = subprocess.Popen([sys.executable, "-m", "vexil_redact", *args], stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    data = text.encode()
    for start in range(0, len(data), piece):  # pieces split characters too
        proc.stdin.write(data[start:start + piece])
        proc.stdin.flush()
    early = bool(select.select([proc.stdout], [], [], 60)[0])
    proc.stdin.close()
    out, err = proc.stdout.read().decode(), proc.stderr.read().decode()
    proc.wait()
    return proc.returncode, out, err, early


STREAMED_TEXT = "".join(f"第{i}位客户张伟的手机是1380013{i:04d}。Please call Alice Smith at "
                        f"(415) 555-01{i % 100:02d} today.\n" for i in range(120))


def test_stream_redaction_and_restore_through_a_pipe(tmp_path):
    key_file = tmp_path / "key.json"
    status, redacted, err, early = run_fed_in_pieces(
        "redact", "-", "--stream", "--salt", "7", "--key-out", str(key_file), text=STREAMED_TEXT)
    assert (status, err, early) == (0, "", True)
    assert "13800130042" not in redacted and "张伟" not in redacted
    document = json.loads(key_file.read_text(encoding="utf-8"))
    assert set(document["types"].values()) >= {"person", "phone"}

    status, restored, err, early = run_fed_in_pieces("restore", "--stream", "--key", str(key_file), "-",
                                                     text=redacted)
    assert (status, restored, err, early) == (0, STREAMED_TEXT, "", True)
    assert run("restore", "--key", str(key_file), "-", stdin=redacted).stdout == STREAMED_TEXT


def test_stream_restore_refuses_whole_answer_checks(tmp_path):
    _, key_file = redacted_with_key(tmp_path, "客户张伟")
    result = run("restore", "--stream", "--nonce", NONCE, "--key", str(key_file), "-", stdin="x")
    assert result.returncode == 1 and "--stream restores as the text arrives" in result.stderr


def test_risk_prints_the_assessment():
    result = run("risk", "-", "--lang", "zh", stdin="我的身份证号是11010519491231002X，手机13800138000")
    assert result.returncode == 0
    report = json.loads(result.stdout)
    assert report["level"] == "critical" and report["types"]["id_number"] == 4
    assert "self-reference amplification: PII directly linked to user" in report["reasons"]
    assert "PIPL Art.28" in report["categories"]["pipl_articles"]

