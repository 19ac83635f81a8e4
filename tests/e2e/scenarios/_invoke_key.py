"""The invoke key as a page that had learnt it would hold it: it is only ever in the
application's memory, so scenarios read it from there (as root, or as the same user)."""
import os
import re

from harness import wait_for

# The page API is called with the key as its first argument, a JSON string of 32 hex digits.
KEY_IN_SCRIPT = re.compile(rb'\)\("([0-9a-f]{32})",')
CHUNK, OVERLAP = 8 << 20, 64


def _regions(pid):
    """The heap and the anonymous writable mappings of a sane size (a sanitizer's shadow memory
    is terabytes of them)."""
    with open("/proc/%d/maps" % pid) as maps:
        for line in maps:
            fields = line.split()
            named = len(fields) > 5
            if fields[1].startswith("rw") and (not named or fields[5] == "[heap]"):
                low, high = (int(x, 16) for x in fields[0].split("-"))
                if high - low <= 1 << 30:
                    yield low, high


def _scan(pid):
    with open("/proc/%d/mem" % pid, "rb", 0) as mem:
        for low, high in _regions(pid):
            for at in range(low, high, CHUNK):
                try:
                    mem.seek(at)
                    found = KEY_IN_SCRIPT.search(mem.read(min(CHUNK + OVERLAP, high - at)))
                except OSError:
                    break
                if found:
                    return found.group(1).decode()
    return None


def invoke_key_of(app, timeout_s=20):
    """The invoke key the application put into its pages."""
    slow = float(os.environ.get("E2E_TIME_FACTOR") or 1)
    return wait_for(lambda: _scan(app.pid), timeout_s * slow, "the invoke key in the application's memory", 0.2)
