"""Peak memory of a process that has built everything and redacted 1 MB,
against a bare interpreter, each in a fresh process of its own; also where
the growth comes from, step by step. Run on demand (`make bench`)."""

import subprocess
import sys
from pathlib import Path

BENCH = Path(__file__).resolve().parent
TARGET_MIB = 15

PEAK = "import resource; print(resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024)"

# Every road once on a short text (all tables, detectors, fakers, restore),
# then one 1 MB redaction and its restore.
STEPS = {
    "import": "from vexil_redact import _core",
    "built everything": """
short = "客户张伟的手机是13800138000, call Alice Smith at (415) 555-0132."
langs = ["zh", "en"]
for code in ("shared", "zh", "en", "ja", "ko", "de", "uk", "in", "br"):
    _core.match_patterns(short, _core.builtin_patterns(code))
info = _core.build_type_info([e for part in _core.detect_l1(short, langs)[:5] for e in part], None, langs)
done = _core.redact_l1(short, langs, type_info=info, salt=7, keep_whitelist=set())
_core.restore(done[0], done[1], done[2])
_core.check_restore_safety(done[0], done[0], done[1])
""",
    "redacted 1 MB": f"""
import sys
sys.path.insert(0, {str(BENCH)!r})
from chat_text import chat_text
text = chat_text()
redacted, key, aliases, _, _ = _core.redact_l1(text, langs, type_info=info, salt=7, keep_whitelist=set())
_core.restore(redacted, key, aliases)
""",
}


def peak_mib(code):
    result = subprocess.run([sys.executable, "-c", code + "\n" + PEAK], capture_output=True,
                            text=True, check=True)
    return float(result.stdout.split()[-1])


def main():
    bare = peak_mib("")
    code, previous = "", bare
    for name, step in STEPS.items():
        code += step
        peak = peak_mib(code)
        print(f"peak after {name}: {peak:.1f} MiB (+{peak - previous:.1f} MiB)")
        previous = peak
    over = previous - bare
    verdict = "met" if over <= TARGET_MIB else "missed"
    print(f"peak memory above a bare interpreter ({bare:.1f} MiB): {over:.1f} MiB "
          f"(target at most {TARGET_MIB} MiB: {verdict})")


if __name__ == "__main__":
    main()
