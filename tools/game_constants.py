#!/usr/bin/env python3
"""The game's shared numbers (assets/Data/GameConstants.json) for the tools.

    import game_constants
    game_constants.get("stepsPerSecond")      # 50, as the file writes it (a Python int or float)

    python3 tools/game_constants.py --header OUT.h   # the C++ header the build includes

The build writes the header at configure time (CMakeLists.txt) and again
whenever the file changes, so the game and the generators cannot disagree.
A broken file stops both with a message naming the entry.
"""

import argparse
import json
import os
import re
import sys
import textwrap

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PATH = os.path.join(ROOT, "assets", "Data", "GameConstants.json")
NAME = re.compile(r"^[a-z][A-Za-z0-9]*$")

_cache = None


def _fail(path, what):
    raise SystemExit("%s: %s" % (os.path.relpath(path, ROOT), what))


def read(path):
    """name -> {"value", "unit", "about"[, "type"]} of the file at path, in its
    order; a broken file stops with a message naming it and the entry."""
    try:
        with open(path, encoding="utf-8") as f:
            doc = json.load(f)
    except (OSError, ValueError) as e:
        _fail(path, "cannot be read: %s" % e)
    entries = doc.get("constants") if isinstance(doc, dict) else None
    if not isinstance(entries, dict):
        _fail(path, 'needs an object "constants"')
    for name, e in entries.items():
        if not NAME.match(name):
            _fail(path, '"%s" is not a camelCase name' % name)
        if not isinstance(e, dict) or not {"value", "unit", "about"} <= set(e) <= {"value", "unit", "about", "type"}:
            _fail(path, '"%s" needs "value", "unit" and "about" (and at most a "type")' % name)
        v = e["value"]
        if isinstance(v, bool) or not isinstance(v, (int, float)):
            _fail(path, '"%s" has a value that is not a number' % name)
        if e.get("type", "float") not in ("float", "int"):
            _fail(path, '"%s" has a type that is neither "float" nor "int"' % name)
        if e.get("type") == "int" and not isinstance(v, int):
            _fail(path, '"%s" is an int but its value %r is not a whole number' % (name, v))
        if not isinstance(e["unit"], str) or not e["unit"] or not isinstance(e["about"], str):
            _fail(path, '"%s" needs a unit and an about text' % name)
    return entries


def load():
    """The game's constants (assets/Data/GameConstants.json), read once."""
    global _cache
    if _cache is None:
        _cache = read(PATH)
    return _cache


def get(name):
    entries = load()
    if name not in entries:
        _fail(PATH, 'has no constant "%s"' % name)
    return entries[name]["value"]


def cpp_float(v):
    """A float literal for v: 50 -> 50.0f, 95.46 -> 95.46f."""
    text = repr(float(v))
    return text + "f"


def header_text(entries=None):
    lines = [
        "// Generated from assets/Data/GameConstants.json by tools/game_constants.py",
        "// when the build is configured: edit the JSON, not this file. The numbers",
        "// the game's code and the content generators share, each with its unit.",
        "#pragma once",
        "",
        "namespace dl::constants {",
        "",
    ]
    for name, e in (entries if entries is not None else load()).items():
        lines += textwrap.wrap("%s [%s]" % (e["about"], e["unit"]), 96, initial_indent="// ", subsequent_indent="// ")
        cname = "k" + name[0].upper() + name[1:]
        if e.get("type") == "int":
            lines.append("inline constexpr int %s = %d;" % (cname, e["value"]))
        else:
            lines.append("inline constexpr float %s = %s;" % (cname, cpp_float(e["value"])))
    lines += ["", "}  // namespace dl::constants", ""]
    return "\n".join(lines)


def self_test():
    """Floats and ints come out as C++ of their type; each kind of broken entry
    stops with its name. Exit 0 when all hold."""
    import tempfile
    ok = True
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "GameConstants.json")

        def entries(constants):
            with open(path, "w", encoding="utf-8") as f:
                json.dump({"constants": constants}, f)
            return read(path)

        good = {"metres": {"value": 1000, "unit": "m", "about": "a"},
                "scale": {"value": 0.7, "unit": "1", "about": "b"},
                "cubes": {"value": 300, "unit": "cubes", "about": "c", "type": "int"}}
        text = header_text(entries(good))
        for want in ("inline constexpr float kMetres = 1000.0f;", "inline constexpr float kScale = 0.7f;",
                     "inline constexpr int kCubes = 300;"):
            if want not in text:
                print("self-test: the header lacks %r" % want, file=sys.stderr)
                ok = False
        broken = {
            "Bad": {"value": 1, "unit": "u", "about": "not camelCase"},
            "noUnit": {"value": 1, "about": "x"},
            "flag": {"value": True, "unit": "u", "about": "a bool is not a number"},
            "half": {"value": 2.5, "unit": "u", "about": "x", "type": "int"},
            "kind": {"value": 1, "unit": "u", "about": "x", "type": "double"},
            "extra": {"value": 1, "unit": "u", "about": "x", "note": "?"},
        }
        for name, e in broken.items():
            try:
                entries({name: e})
                print("self-test: %s was accepted" % name, file=sys.stderr)
                ok = False
            except SystemExit as stop:
                if '"%s"' % name not in str(stop):
                    print("self-test: %s stopped without naming it: %s" % (name, stop), file=sys.stderr)
                    ok = False
    return 0 if ok else 1


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--header", help="where to write the C++ header")
    ap.add_argument("--self-test", action="store_true", help="check the reader and the header on entries of its own")
    args = ap.parse_args()
    if args.self_test:
        return self_test()
    if not args.header:
        ap.error("--header is required")
    text = header_text()
    try:
        with open(args.header, encoding="utf-8") as f:
            if f.read() == text:
                return 0  # unchanged: nothing rebuilds
    except OSError:
        pass
    os.makedirs(os.path.dirname(os.path.abspath(args.header)), exist_ok=True)
    with open(args.header, "w", encoding="utf-8") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
