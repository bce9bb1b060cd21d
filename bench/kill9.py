#!/usr/bin/env python3
"""kill -9 at random moments: runs the game's autoplay on one data dir and
kills it with SIGKILL at a random time, again and again. After each kill the
store must open clean (SQLite's integrity check passes, nothing had to be
kept aside) and no acknowledged write may be lost: the red cube balance and
the car levels (which autoplay only raises) must be at least what the trace
last showed while the store reported no pending write.

  bench/kill9.py --cycles 1000 [--exe build/release/driftline] [--seed 1]

Prints one summary line; exit 1 on the first lost write or damaged store.
"""
import argparse
import json
import os
import random
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time


def last_saved(trace_path):
    """(red, levels) at the last traced frame with no write pending, or None."""
    best = None
    try:
        with open(trace_path, encoding="utf-8", errors="replace") as f:
            for line in f:
                try:
                    row = json.loads(line)
                except json.JSONDecodeError:
                    continue  # the line the kill cut short
                if row.get("prefs.pending") == 0 and "progress.red" in row:
                    best = (row["progress.red"], row.get("progress.levels", []))
    except FileNotFoundError:
        pass
    return best


def read_back(exe, data_dir, work):
    """What the game reads from the store on its next start."""
    trace = os.path.join(work, "check.jsonl")
    r = subprocess.run([exe, "--headless", "--scene", "D", "--frames", "2", "--data-dir", data_dir, "--trace", trace],
                       capture_output=True, text=True, timeout=60)
    if r.returncode != 0:
        raise RuntimeError("the game did not start after a kill: " + r.stderr.strip()[-300:])
    with open(trace, encoding="utf-8") as f:
        row = json.loads(f.readline())
    return row["progress.red"], row.get("progress.levels", [])


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--cycles", type=int, default=1000)
    ap.add_argument("--exe", default="build/release/driftline")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--min-life", type=float, default=0.3, help="seconds before the earliest kill")
    ap.add_argument("--max-life", type=float, default=3.0, help="seconds before the latest kill")
    args = ap.parse_args()
    rng = random.Random(args.seed)
    work = tempfile.mkdtemp(prefix="driftline-kill9-")
    data = os.path.join(work, "data")
    os.makedirs(data)
    # A day has gone by at each start and an hour more every half second:
    # blue cubes refill, so every cycle races and writes.
    scenario = os.path.join(work, "clock.json")
    with open(scenario, "w") as f:
        json.dump([{"at": 0, "clock": 86400}] + [{"at": 0.5 * (i + 1), "clock": 3600} for i in range(1200)], f)
    checked = kills = 0
    start = time.time()
    try:
        for cycle in range(args.cycles):
            trace = os.path.join(work, "run.jsonl")
            proc = subprocess.Popen([args.exe, "--headless", "--autoplay", "--runs", "1000", "--data-dir", data,
                                     "--scenario", scenario, "--trace", trace, "--seed", str(cycle)],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(rng.uniform(args.min_life, args.max_life))
            if proc.poll() is None:
                proc.send_signal(signal.SIGKILL)
                kills += 1
            proc.wait()
            saved = last_saved(trace)
            store = os.path.join(data, "prefs.sqlite")
            with sqlite3.connect(store) as db:
                ok = db.execute("PRAGMA integrity_check").fetchone()[0]
            if ok != "ok":
                print(f"kill9: cycle {cycle}: integrity check says {ok}", file=sys.stderr)
                return 1
            aside = [n for n in os.listdir(data) if ".damaged-" in n]
            if aside:
                print(f"kill9: cycle {cycle}: the store was kept aside as damaged: {aside}", file=sys.stderr)
                return 1
            red, levels = read_back(args.exe, data, work)
            if saved is not None:
                saved_red, saved_levels = saved
                lost_level = any(b < a for a, b in zip(saved_levels, levels))
                if red < saved_red or lost_level:
                    print(f"kill9: cycle {cycle}: saved red {saved_red} levels {saved_levels}, read back red {red} "
                          f"levels {levels}", file=sys.stderr)
                    return 1
                checked += 1
        print(f"kill9: {args.cycles} cycles, {kills} killed mid-run, {checked} checked against the trace, "
              f"final red {red}, {time.time() - start:.0f} s: no write lost, store sound")
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
