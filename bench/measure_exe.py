#!/usr/bin/env python3
"""Start-up, memory and idle cost of the real executable at the lobby, beside a bare window.

usage: bench/measure_exe.py [--game build/release/driftline] [--bare build/release/bench/bare_window]
                            [--before EXE] [--start-screen] [--runs N] [--startup-runs N] [--settle S] [--window S]
Run it under a display. For the figures we quote, pin it to two CPUs with two llvmpipe threads:
  LP_NUM_THREADS=2 taskset -c 0,1 xvfb-run -a -s "-screen 0 1080x1920x24" bench/measure_exe.py

Both programs run in turns in the same session, so the game's figures can be given as
ratios to the bare window's (an SDL2 + GLES window clearing at 60 fps, bench/bare_window.cpp):
- start-up: exec to the moment the first frame is presented; for the game the first
  frame of the lobby, as the player gets it: the loading screen touched at once, scene
  "D" in and the loading screen gone (the game's log line "first lobby frame shown at");
  and, in start-up runs only, "lobby": the lobby opened straight away (`--scene D`,
  no loading screen);
- memory: resident set `--settle` seconds (15) after exec;
- idle cost: user + system CPU seconds of every thread over the next `--window` seconds (10);
- frames: frames per second over that window, and "frame.ms", the milliseconds a frame
  takes to make and show, the frame limiter's wait apart (the game's trace read-out;
  the bare window prints its own, over its whole run).
The game runs as a player runs it: with an audio device (SDL's dummy driver when none is
set, which still runs the mixer) and at the default 60 fps cap; its shutdown is not counted.
Figures are medians over the runs. `--before EXE` (an earlier build of the game) runs in
the same turns, after the bare window and before the game, so a change is measured before
and after under the same load. `--start-screen` adds, for each game, a long run of the
loading screen left untouched (row "start"; its start-up is not counted).
"""
import argparse
import json
import os
import re
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

SHOWN = re.compile(r"first (?:lobby )?frame shown at ([0-9.]+) s of the monotonic clock")
BARE_FRAMES = re.compile(r"frames (\d+) fps ([0-9.]+) frame\.ms median ([0-9.]+) max ([0-9.]+)")
TICKS = os.sysconf("SC_CLK_TCK")
PAGE = os.sysconf("SC_PAGE_SIZE")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS  # utime + stime of all threads


def rss_mb(pid):
    with open(f"/proc/{pid}/statm") as f:
        return int(f.read().split()[1]) * PAGE / 1e6


class Run:
    """One program, started now; its output lines are watched on a thread."""

    def __init__(self, cmd, env):
        self.cmd = cmd
        self.lines = []
        self.shown = None  # monotonic seconds of the first frame presented
        self.seen = threading.Event()
        self.start = time.monotonic()
        self.proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env, text=True)
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for line in self.proc.stdout:
            self.lines.append(line.rstrip("\n"))
            m = SHOWN.search(line)
            if m and self.shown is None:
                self.shown = float(m.group(1))
                self.seen.set()
        self.seen.set()

    def startup_ms(self, timeout=30):
        self.seen.wait(timeout)
        if self.shown is None:
            self.stop()
            tail = "\n  ".join(self.lines[-15:])
            sys.exit(f"measure_exe: {' '.join(self.cmd)} showed no first frame\n  {tail}")
        return (self.shown - self.start) * 1000

    def sleep_until(self, seconds_after_start):
        delay = self.start + seconds_after_start - time.monotonic()
        if delay > 0:
            time.sleep(delay)
        if self.proc.poll() is not None:
            sys.exit(f"measure_exe: {' '.join(self.cmd)} ended early (status {self.proc.returncode})")

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
        try:
            self.proc.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.reader.join(timeout=5)


def frames_from_trace(path, t0, t1):
    """Frames per second and frame.ms (median, max) between t0 and t1 of the game's trace."""
    frames, times, ms = [], [], []
    try:
        with open(path) as f:
            for line in f:
                try:
                    rec = json.loads(line)
                except json.JSONDecodeError:
                    continue  # the line being written when the game was stopped
                t = rec.get("t")
                if t is None or not t0 <= t <= t1:
                    continue
                frames.append(rec.get("frame", 0))
                times.append(t)
                if isinstance(rec.get("frame.ms"), (int, float)):
                    ms.append(float(rec["frame.ms"]))
    except OSError:
        return None, None, None
    fps = (frames[-1] - frames[0]) / (times[-1] - times[0]) if len(times) > 1 and times[-1] > times[0] else None
    return fps, (statistics.median(ms) if ms else None), (max(ms) if ms else None)


def measure(kind, exe, args, env, settle, window, data_dir, shows=True):
    """Start-up, RSS, CPU and frame figures of one long run (no start-up unless it `shows` one)."""
    trace = os.path.join(data_dir, "measure-trace.jsonl")
    cmd = [exe] + args
    if kind == "game":
        cmd += ["--seconds", str(settle + window + 1), "--trace", trace]
    else:
        cmd += ["--seconds", str(settle + window + 1)]
    run = Run(cmd, env)
    startup = run.startup_ms() if shows else None
    run.sleep_until(settle)
    rss = rss_mb(run.proc.pid)
    cpu0 = cpu_seconds(run.proc.pid)
    run.sleep_until(settle + window)
    cpu = cpu_seconds(run.proc.pid) - cpu0
    run.proc.wait(timeout=60)
    run.reader.join(timeout=5)
    fps = median_ms = max_ms = None
    if kind == "game":
        # The trace's t runs from the game's first frame, a tenth of a second or so after exec.
        fps, median_ms, max_ms = frames_from_trace(trace, settle, settle + window)
        if os.path.exists(trace):
            os.remove(trace)
    else:
        for line in run.lines:
            m = BARE_FRAMES.search(line)
            if m:
                fps, median_ms, max_ms = float(m.group(2)), float(m.group(3)), float(m.group(4))
    return {"startup_ms": startup, "rss_mb": rss, "cpu_s": cpu, "fps": fps, "frame_ms": median_ms,
            "frame_ms_max": max_ms}


def startup_only(exe, args, env):
    run = Run([exe] + args, env)
    ms = run.startup_ms()
    run.stop()
    return ms


def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


def fmt(v, spec):
    return "n/a" if v is None else format(v, spec)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--game", default="build/release/driftline")
    ap.add_argument("--bare", default="build/release/bench/bare_window")
    ap.add_argument("--before", help="an earlier build of the game, measured in the same turns")
    ap.add_argument("--start-screen", action="store_true", help="also measure the loading screen left untouched")
    ap.add_argument("--runs", type=int, default=3, help="long runs of each program (memory, CPU, frames)")
    ap.add_argument("--startup-runs", type=int, default=4, help="further start-up-only runs of each")
    ap.add_argument("--settle", type=float, default=15, help="seconds from exec to the memory reading")
    ap.add_argument("--window", type=float, default=10, help="seconds of the CPU and frame reading")
    a = ap.parse_args()
    for exe in (a.game, a.bare) + ((a.before,) if a.before else ()):
        if not os.access(exe, os.X_OK):
            sys.exit(f"measure_exe: no executable at {exe}")
    if a.runs < 1 or a.startup_runs < 0 or a.settle <= 0 or a.window <= 0:
        sys.exit("measure_exe: --runs must be at least 1, --startup-runs at least 0, --settle and --window positive")

    env = dict(os.environ)
    env.setdefault("SDL_AUDIODRIVER", "dummy")  # a device that runs the mixer, as a player's would
    with tempfile.TemporaryDirectory() as data:
        scenario = os.path.join(data, "touch.json")
        with open(scenario, "w") as f:  # the player touches the loading screen at once
            json.dump([{"at": 0, "down": [540, 960]}, {"at": 0.05, "up": [540, 960]}], f)
        game_args = ["--data-dir", data, "--log-level", "info", "--scenario", scenario]
        # The first start writes the store and the player's settings; not counted.
        first = subprocess.run([a.game] + game_args + ["--seconds", "3"], env=env, capture_output=True, text=True)
        if first.returncode != 0:
            sys.exit(f"measure_exe: the first start failed ({first.returncode}):\n{first.stdout[-2000:]}")
        games = [("before", a.before)] if a.before else []
        games.append(("game", a.game))
        starts = [("start " + k, e) for k, e in games] if a.start_screen else []
        kinds = ["bare"] + [k for k, _ in games] + [k for k, _ in starts]
        start_args = ["--data-dir", data, "--log-level", "info"]
        results = {k: [] for k in kinds}
        startups = {k: [] for k in kinds}
        startups.update({"lobby " + k: [] for k, _ in games})
        def report(i, kind, r):
            print(f"  run {i + 1} {kind}: start-up {fmt(r['startup_ms'], '.0f')} ms, RSS {r['rss_mb']:.1f} MB, "
                  f"CPU {r['cpu_s']:.2f} s / {a.window:g} s, {fmt(r['fps'], '.1f')} fps, "
                  f"frame.ms {fmt(r['frame_ms'], '.2f')} (max {fmt(r['frame_ms_max'], '.2f')})", flush=True)

        for i in range(a.runs):
            for kind, exe, args in [("bare", a.bare, [])] + [(k, e, game_args) for k, e in games]:
                r = measure("bare" if kind == "bare" else "game", exe, args, env, a.settle, a.window, data)
                results[kind].append(r)
                startups[kind].append(r["startup_ms"])
                report(i, kind, r)
            for kind, exe in starts:
                r = measure("game", exe, start_args, env, a.settle, a.window, data, shows=False)
                results[kind].append(r)
                report(i, kind, r)
        for _ in range(a.startup_runs):
            startups["bare"].append(startup_only(a.bare, ["--seconds", "5"], env))
            for k, e in games:
                startups[k].append(startup_only(e, game_args + ["--seconds", "10"], env))
        for _ in range(a.runs + a.startup_runs):
            for k, e in games:
                startups["lobby " + k].append(startup_only(e, game_args + ["--scene", "D", "--seconds", "10"], env))

    rows = []
    for kind in kinds:
        rs = results[kind]
        rows.append((kind, median(startups[kind]), median([r["rss_mb"] for r in rs]),
                     median([r["cpu_s"] for r in rs]), median([r["fps"] for r in rs]),
                     median([r["frame_ms"] for r in rs]), median([r["frame_ms_max"] for r in rs])))
    print(f"\nmedians ({a.runs} long runs, {a.runs + a.startup_runs} start-ups each; "
          f"RSS at {a.settle:g} s, CPU over the next {a.window:g} s)")
    print(f"{'program':12} {'start-up ms':>12} {'RSS MB':>8} {'CPU s':>7} {'fps':>6} {'frame.ms':>9} {'max ms':>7}")
    for kind, st, rss, cpu, fps, fms, fmax in rows:
        print(f"{kind:12} {fmt(st, '12.0f')} {fmt(rss, '8.1f')} {fmt(cpu, '7.2f')} {fmt(fps, '6.1f')} "
              f"{fmt(fms, '9.2f')} {fmt(fmax, '7.2f')}")
    lobbies = {k: median(startups["lobby " + k]) for k, _ in games}
    for k, _ in games:
        print(f"{'lobby ' + k:12} {fmt(lobbies[k], '12.0f')}   (--scene D: no loading screen)")
    bare = rows[0]
    ratio = lambda g, b: "n/a" if g is None or not b else f"{g / b:.2f}"
    for row in rows[1:]:
        lobby = lobbies.get(row[0])
        print(f"{row[0]} / bare: start-up {ratio(row[1], bare[1])} (lobby straight away {ratio(lobby, bare[1])}), "
              f"RSS {ratio(row[2], bare[2])}, CPU {ratio(row[3], bare[3])}, frame.ms {ratio(row[5], bare[5])}")


if __name__ == "__main__":
    main()
