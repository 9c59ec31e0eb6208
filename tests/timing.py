"""Limits for the tests that guard against super-linear work."""

import os
import time
from contextlib import contextmanager

# The sanitizer build runs several times slower (set by make test-asan).
SCALE = float(os.environ.get("VEXIL_TIME_SCALE", "1"))


@contextmanager
def cpu_time_under(seconds):
    """Fails when the block takes more than `seconds` of processor time:
    processor time, not wall time, so a loaded machine does not fail it."""
    started = time.process_time()
    yield
    used = time.process_time() - started
    assert used < seconds * SCALE, f"{used:.1f} s of processor time (limit {seconds * SCALE:.1f} s)"
