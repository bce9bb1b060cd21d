"""Writing or checking what a content generator (tools/gen_*.py) makes.

Every generator builds its files in memory and hands them here: without
--check they are written; with --check nothing is written, each file that
differs (or is missing) is named on stderr and the exit status is 1.
"""

import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def add_check_flag(ap):
    ap.add_argument("--check", action="store_true",
                    help="write nothing; exit 1 naming every file that differs from what this script writes")


def same_as_on_disk(path, data):
    """Whether the file at path holds exactly data (str: UTF-8 text, or bytes)."""
    want = data.encode("utf-8") if isinstance(data, str) else data
    try:
        with open(path, "rb") as f:
            return f.read() == want
    except OSError:
        return False


def rel(path):
    return os.path.relpath(path, ROOT)


def write_or_check(tool, files, check, faults=()):
    """files: (path, str or bytes) pairs. faults: further problems the tool
    found (file, what), reported like a differing file. Returns the exit status."""
    script = "tools/%s.py" % tool
    if not check:
        for path, data in files:
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data.encode("utf-8") if isinstance(data, str) else data)
        for path, what in faults:  # nothing this run can mend: said, not failed
            print("warning: %s: %s" % (rel(path), what), file=sys.stderr)
        return 0
    problems = ["%s: %s" % (rel(p), ("differs from what %s writes" if os.path.exists(p) else "missing; %s writes it")
                              % script) for p, d in files if not same_as_on_disk(p, d)]
    problems += ["%s: %s" % (rel(p), what) for p, what in faults]
    for line in problems:
        print(line, file=sys.stderr)
    if problems:
        print("run python3 %s" % script, file=sys.stderr)
        return 1
    print("%s: %d %s" % (tool, len(files), "file matches" if len(files) == 1 else "files match"))
    return 0
