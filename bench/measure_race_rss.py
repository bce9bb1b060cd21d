#!/usr/bin/env python3
"""Resident memory of a long windowed race, sampled as it runs.

usage: bench/measure_race_rss.py [--game build/release/driftline] [--minutes M] [--every S]
Run it under a display, pinned as measure_exe.py is:
  LP_NUM_THREADS=2 taskset -c 0,1 xvfb-run -a -s "-screen 0 1080x1920x24" bench/measure_race_rss.py

The game runs the race sandbox in a window with the autopilot (a race at once, again after
every fall or crash) at the default 60 fps cap, with SDL's dummy audio driver. It prints the
resident set every --every seconds and, at the end, the growth from the reading at 60 s to the
last one (the goal: within 5 MB), with the largest reading in between.
"""
import argparse
import os
import subprocess
import sys
import tempfile
import time

PAGE = os.sysconf("SC_PAGE_SIZE")


def rss_mb(pid):
    with open(f"/proc/{pid}/statm") as f:
        return int(f.read().split()[1]) * PAGE / 1e6


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--game", default="build/release/driftline")
    ap.add_argument("--minutes", type=float, default=10)
    ap.add_argument("--every", type=float, default=30, help="seconds between readings")
    a = ap.parse_args()
    if not os.access(a.game, os.X_OK):
        sys.exit(f"measure_race_rss: no executable at {a.game}")
    if a.minutes * 60 <= 60 or a.every <= 0:
        sys.exit("measure_race_rss: --minutes must be over 1 and --every positive")
    env = dict(os.environ)
    env.setdefault("SDL_AUDIODRIVER", "dummy")
    total = a.minutes * 60
    with tempfile.TemporaryDirectory() as data:
        cmd = [a.game, "--data-dir", data, "--sandbox", "race", "--autopilot", "--seconds", str(total + 5)]
        proc = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT, env=env)
        start = time.monotonic()
        readings = []
        marks = sorted({60.0} | {a.every * k for k in range(1, int(total / a.every) + 1)})
        for t in marks:
            delay = start + t - time.monotonic()
            if delay > 0:
                time.sleep(delay)
            if proc.poll() is not None:
                sys.exit(f"measure_race_rss: the game ended early (status {proc.returncode})")
            readings.append((t, rss_mb(proc.pid)))
            print(f"  {t:6.0f} s  RSS {readings[-1][1]:7.1f} MB", flush=True)
        proc.terminate()
        proc.wait(timeout=30)
    at60 = next(r for t, r in readings if t == 60.0)
    last_t, last = readings[-1]
    peak = max(r for t, r in readings if t >= 60.0)
    print(f"RSS at 60 s {at60:.1f} MB, at {last_t:.0f} s {last:.1f} MB: growth {last - at60:+.1f} MB "
          f"(largest after 60 s {peak:.1f} MB)")


if __name__ == "__main__":
    main()
