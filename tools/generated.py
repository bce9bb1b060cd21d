"""Writing or checking what a content generator (tools/gen_*.py) makes.

Every generator builds its files in memory and hands them here: without
--check they are written; with --check nothing is written, each file that
differs (or is missing) is named on stderr and the exit status is 1.
"""

import argparse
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


def run(tool, doc, files):
    """A generator's whole command line: --check or write `files` ((path, data)
    pairs), naming what it wrote. Returns the exit status."""
    ap = argparse.ArgumentParser(description=doc, formatter_class=argparse.RawDescriptionHelpFormatter)
    add_check_flag(ap)
    args = ap.parse_args()
    status = write_or_check(tool, files, args.check)
    if not args.check and status == 0:
        for path, _ in files:
            print("wrote", rel(path))
    return status


def self_test():
    """--check names each differing or missing file and writes nothing; a
    write makes exactly the bytes given. Exit 0 when all hold."""
    import contextlib
    import io
    import tempfile
    ok = True

    def expect(what, cond):
        nonlocal ok
        if not cond:
            print("self-test: " + what, file=sys.stderr)
            ok = False

    def run(files, check, faults=()):
        err = io.StringIO()
        with contextlib.redirect_stderr(err), contextlib.redirect_stdout(io.StringIO()):
            status = write_or_check("gen_x", files, check, faults)
        return status, err.getvalue()

    with tempfile.TemporaryDirectory() as tmp:
        text, data = os.path.join(tmp, "a.json"), os.path.join(tmp, "sub", "b.wav")
        files = [(text, "{\"é\": 1}\n"), (data, b"RIFF\x00\x01")]
        status, err = run(files, True)
        expect("a check before any write passes", status == 1)
        expect("a missing file is not named", "a.json: missing" in err and "b.wav: missing" in err)
        expect("a check wrote files", not os.path.exists(text) and not os.path.exists(data))
        expect("a write fails", run(files, False)[0] == 0)
        expect("a written file holds other bytes", [open(p, "rb").read() for p, _ in files] ==
               [files[0][1].encode("utf-8"), files[1][1]])
        expect("a check after a write fails", run(files, True)[0] == 0)
        with open(data, "ab") as f:
            f.write(b"!")
        status, err = run(files, True)
        expect("a changed file passes the check", status == 1 and "b.wav: differs" in err and "a.json" not in err)
        expect("the check rewrote the changed file", open(data, "rb").read() == files[1][1] + b"!")
        run(files, False)
        status, err = run(files, True, [(text, "stale?")])
        expect("a fault passes the check", status == 1 and "a.json: stale?" in err)
    return 0 if ok else 1


if __name__ == "__main__":
    if sys.argv[1:] != ["--self-test"]:
        sys.exit("usage: generated.py --self-test")
    sys.exit(self_test())
