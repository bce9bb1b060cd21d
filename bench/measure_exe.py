#!/usr/bin/env python3
"""Start-up, memory and idle cost of the real executable at the lobby.

usage: bench/measure_exe.py [path/to/driftline]   (run under a display, e.g. xvfb-run)
For the figures we quote, pin it to two CPUs:
  LP_NUM_THREADS=2 taskset -c 0,1 xvfb-run -a -s "-screen 0 540x960x24" bench/measure_exe.py build/release/driftline

- start-up: wall time from exec to the end of a run of one frame (window
  opened, scene loaded, the first frame drawn and shown), best of 5;
- memory: peak resident set of a 5 s run at the lobby;
- idle cost: user + system CPU seconds of 10 s at the lobby at the default
  60 fps cap.
"""
import os
import resource
import subprocess
import sys
import tempfile
import time


def run(exe, args, data_dir):
    cmd = [exe, "--data-dir", data_dir, "--log-level", "error"] + args
    start = time.perf_counter()
    pid = os.fork()
    if pid == 0:
        devnull = os.open(os.devnull, os.O_WRONLY)
        os.dup2(devnull, 1)
        os.dup2(devnull, 2)
        os.execv(exe, cmd)
    _, status, usage = os.wait4(pid, 0)
    wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"measure_exe: {' '.join(cmd)} failed with status {os.waitstatus_to_exitcode(status)}")
    return wall, usage


def main():
    exe = sys.argv[1] if len(sys.argv) > 1 else "build/release/driftline"
    if not os.path.exists(exe):
        sys.exit(f"measure_exe: no executable at {exe}")
    with tempfile.TemporaryDirectory() as data:
        run(exe, ["--frames", "1"], data)  # first start writes the store; not counted
        startup = min(run(exe, ["--frames", "1"], data)[0] for _ in range(5))
        _, mem = run(exe, ["--seconds", "5"], data)
        _, idle = run(exe, ["--seconds", "10"], data)
    print(f"start-up to first frame shown: {startup * 1000:.0f} ms (best of 5, includes shutdown)")
    print(f"peak resident memory at the lobby: {mem.ru_maxrss / 1024:.1f} MB")
    print(f"CPU for 10 s at the lobby: {idle.ru_utime + idle.ru_stime:.2f} s")


if __name__ == "__main__":
    main()
