#!/usr/bin/env python3
"""Checks the include graph of src/ against the layer map.

The map is written by CMake (build/<preset>/layers.json) from the libraries'
declared dependencies, so the build and this check read the same list:
  {"groups": {"engine/core": {"deps": [], "external": ["glm/", ...]}, ...}}

Rules:
  - a file may include headers of its own group and of the groups it lists;
  - third-party headers (SDL, GL, Bullet, SQLite, OpenSSL, ICU, zlib, JNI) may
    be included only by the .cpp files of a group that lists them; glm and
    nlohmann json are the engine's public vocabulary and allowed anywhere;
  - a group's internal header (a name ending in Internal.h, shared by the .cpp
    files of one topic split across files) may include the group's third-party
    headers, and only the .cpp files of its own group may include it.

Usage: check_layers.py --map FILE [--root DIR] [--stamp FILE]
       check_layers.py --self-test   (the checker on a small tree of its own)
Exit 0 when clean, 1 with one line per crossing include otherwise.
"""
import argparse
import json
import os
import re
import sys

PUBLIC_EXTERNAL = ("glm/", "nlohmann/")
INTERNAL = "Internal.h"
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)


def group_of(rel, groups):
    """The group a path below src/ belongs to: the longest matching prefix."""
    best = None
    for g in groups:
        if rel == g or rel.startswith(g + "/"):
            if best is None or len(g) > len(best):
                best = g
    return best


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--map", help="layers.json written by CMake")
    ap.add_argument("--self-test", action="store_true", help="check the checker on a tree of its own")
    ap.add_argument("--root", default=os.path.join(os.path.dirname(__file__), ".."))
    ap.add_argument("--stamp", help="file to touch when the check passes")
    args = ap.parse_args()
    if args.self_test:
        return self_test()
    if not args.map:
        ap.error("--map is required")
    return check(args.map, args.root, args.stamp)


def check(map_path, root, stamp=None, out=sys.stdout, err=sys.stderr):
    """Prints one line per crossing include; 0 when there is none."""
    with open(map_path, encoding="utf-8") as f:
        groups = json.load(f)["groups"]
    src = os.path.join(root, "src")
    faults = []
    for dirpath, _, names in os.walk(src):
        for name in sorted(names):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(dirpath, name)
            rel = os.path.relpath(path, src).replace(os.sep, "/")
            own = group_of(rel, groups)
            if own is None:
                faults.append(f"src/{rel}: in no group of the layer map")
                continue
            allowed = set(groups[own]["deps"]) | {own}
            external = groups[own].get("external", [])
            with open(path, encoding="utf-8") as f:
                text = f.read()
            for m in INCLUDE.finditer(text):
                kind, inc = m.group(1), m.group(2)
                line = text.count("\n", 0, m.start()) + 1
                where = f"src/{rel}:{line}"
                if kind == '"':
                    target = group_of(inc, groups)
                    if inc.endswith(INTERNAL) and (target != own or not name.endswith(".cpp")):
                        faults.append(f'{where}: "{inc}" is internal to {target}; only its .cpp files include it')
                        continue
                    if target is None:
                        if os.path.exists(os.path.join(dirpath, inc)):
                            continue  # a sibling file, same group
                        faults.append(f'{where}: "{inc}" is in no group')
                    elif target not in allowed:
                        faults.append(f'{where}: {own} may not include {target} ("{inc}")')
                    continue
                if "/" not in inc and not inc.endswith(".h"):
                    continue  # the standard library
                if inc.startswith(PUBLIC_EXTERNAL):
                    continue
                if not any(inc.startswith(p) for p in external):
                    if not _is_system(inc):
                        faults.append(f"{where}: {own} may not include <{inc}>")
                elif not name.endswith((".cpp", INTERNAL)):
                    faults.append(f"{where}: <{inc}> belongs in a .cpp, not a header")
    for line in faults:
        print(line, file=out)
    if faults:
        print(f"check_layers: {len(faults)} include(s) cross the layer map", file=err)
        return 1
    if stamp:
        with open(stamp, "w", encoding="utf-8") as f:
            f.write("ok\n")
    return 0


# POSIX and C headers that any layer may use.
SYSTEM = ("sys/", "unistd.h", "spawn.h", "signal.h", "fcntl.h", "dlfcn.h", "poll.h", "pthread.h", "sched.h",
          "errno.h", "time.h", "stdio.h", "stdlib.h", "string.h")


def _is_system(inc):
    return inc.startswith(SYSTEM)


def self_test():
    """A two-group tree: each kind of fault is reported, the allowed includes are not."""
    import io
    import tempfile
    layers = {"groups": {
        "engine/core": {"deps": [], "external": []},
        "engine/os": {"deps": ["engine/core"], "external": ["SDL2/"]},
        "engine/ui": {"deps": ["engine/core", "engine/os"], "external": []},
    }}
    files = {
        "engine/core/Math.h": '#include <vector>\n#include <glm/glm.hpp>\n',
        "engine/core/Bad.cpp": '#include "engine/os/Window.h"\n',           # upward include
        "engine/os/Window.h": '#include "engine/core/Math.h"\n#include <SDL2/SDL.h>\n',  # SDL in a header
        "engine/os/Window.cpp": '#include "engine/os/Window.h"\n#include <SDL2/SDL.h>\n',
        "engine/os/Sneaky.cpp": '#include <sqlite3.h>\n',                   # not its library
        "engine/os/WindowInternal.h": '#include <SDL2/SDL.h>\n',           # allowed: internal header
        "engine/os/Events.cpp": '#include "engine/os/WindowInternal.h"\n',  # allowed: its own group's .cpp
        "engine/os/Screen.h": '#include "engine/os/WindowInternal.h"\n',    # a header passing it on
        "engine/ui/Peek.cpp": '#include "engine/os/WindowInternal.h"\n',    # another group reaching in
        "stray/Lost.cpp": "",                                                # in no group
    }
    expected = ["engine/core/Bad.cpp:1", "engine/os/Window.h:2", "engine/os/Sneaky.cpp:1", "engine/os/Screen.h:1",
                "engine/ui/Peek.cpp:1", "stray/Lost.cpp"]
    with tempfile.TemporaryDirectory() as root:
        for rel, text in files.items():
            path = os.path.join(root, "src", rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
        map_path = os.path.join(root, "layers.json")
        with open(map_path, "w", encoding="utf-8") as f:
            json.dump(layers, f)
        out = io.StringIO()
        status = check(map_path, root, out=out, err=io.StringIO())
    lines = out.getvalue().splitlines()
    missing = [e for e in expected if not any(line.startswith("src/" + e) for line in lines)]
    if status != 1 or missing or len(lines) != len(expected):
        print("check_layers self-test failed:", *lines, "missing:", *missing, sep="\n  ")
        return 1
    print(f"check_layers self-test: {len(expected)} faults found, as planted")
    return 0


if __name__ == "__main__":
    sys.exit(main())
