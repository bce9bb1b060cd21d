#!/usr/bin/env python3
"""Frame times of the windowed game: the lobby at a window size, and a race, beside a bare window.

usage: bench/measure_frames.py [--game build/release/driftline] [--bare build/release/bench/bare_window]
                               [--before EXE] [--runs N] [--size WxH] [--seconds S]
Run it under a display big enough for --size, pinned as measure_exe.py is:
  LP_NUM_THREADS=2 taskset -c 0,1 xvfb-run -a -s "-screen 0 1080x1920x24" bench/measure_frames.py

Each run, in turns (bare window, `--before` if given, the game):
- "lobby": the lobby (`--scene D`) in a window of --size (default 1080x1920) at the 60 fps cap:
  frames per second and CPU seconds per 10 s over the last --seconds - 4 s (the first 4 s settle);
- "race": the race sandbox with the autopilot in the default window, uncapped (frame_cap_fps 0):
  the median "frame.ms" (a frame's work and swap); then capped at 60 fps: the largest frame.ms
  in the worst half-second (the half-second whose largest frame is largest).
The bare window runs at the same size for the lobby's row. Figures are medians over the runs.
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

TICKS = os.sysconf("SC_CLK_TCK")
SETTLE = 4.0  # seconds from exec before anything is counted


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def trace_records(path):
    out = []
    with open(path) as f:
        for line in f:
            try:
                out.append(json.loads(line))
            except json.JSONDecodeError:
                continue  # the line being written when the game stopped
    return [r for r in out if isinstance(r.get("t"), (int, float)) and r["t"] >= SETTLE]


def run_game(exe, data, settings, args, seconds, env):
    """The trace records after the settling time, and the CPU seconds per 10 s over them."""
    sfile = os.path.join(data, "frames-settings.json")
    with open(sfile, "w") as f:
        json.dump(settings, f)
    trace = os.path.join(data, "frames-trace.jsonl")
    cmd = [exe, "--data-dir", data, "--settings", sfile, "--trace", trace, "--seconds", str(seconds)] + args
    proc = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    time.sleep(SETTLE + 0.2)
    c0, t0 = cpu_seconds(proc.pid), time.monotonic()
    time.sleep(max(seconds - SETTLE - 1.0, 1.0))
    cpu = (cpu_seconds(proc.pid) - c0) / (time.monotonic() - t0) * 10
    proc.wait(timeout=60)
    recs = trace_records(trace)
    os.remove(trace)
    return recs, cpu


def fps_of(recs):
    if len(recs) < 2 or recs[-1]["t"] <= recs[0]["t"]:
        return None
    return (recs[-1]["frame"] - recs[0]["frame"]) / (recs[-1]["t"] - recs[0]["t"])


def worst_half_second(recs):
    worst = {}
    for r in recs:
        ms = r.get("frame.ms")
        if isinstance(ms, (int, float)):
            k = int(r["t"] * 2)
            worst[k] = max(worst.get(k, 0.0), float(ms))
    return max(worst.values()) if worst else None


def bare_lobby(exe, w, h, seconds, env):
    proc = subprocess.Popen([exe, "--seconds", str(seconds), "--width", str(w), "--height", str(h)],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env, text=True)
    time.sleep(SETTLE + 0.2)
    c0, t0 = cpu_seconds(proc.pid), time.monotonic()
    time.sleep(max(seconds - SETTLE - 1.0, 1.0))
    cpu = (cpu_seconds(proc.pid) - c0) / (time.monotonic() - t0) * 10
    out, _ = proc.communicate(timeout=60)
    fps = None
    for line in out.splitlines():
        if " fps " in line:
            try:
                fps = float(line.split(" fps ")[1].split()[0])
            except (IndexError, ValueError):
                pass
    return fps, cpu


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--game", default="build/release/driftline")
    ap.add_argument("--bare", default="build/release/bench/bare_window")
    ap.add_argument("--before", help="an earlier build of the game, measured in the same turns")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--size", default="1080x1920", help="the lobby's window, WxH pixels")
    ap.add_argument("--seconds", type=float, default=14, help="each run's length, the first 4 s not counted")
    a = ap.parse_args()
    try:
        w, h = (int(v) for v in a.size.lower().split("x"))
    except ValueError:
        sys.exit("measure_frames: --size must be WxH, e.g. 1080x1920")
    if a.runs < 1 or a.seconds < SETTLE + 3 or w <= 0 or h <= 0:
        sys.exit(f"measure_frames: --runs at least 1, --seconds at least {SETTLE + 3:g}, a positive --size")
    games = ([("before", a.before)] if a.before else []) + [("game", a.game)]
    for exe in [a.bare] + [e for _, e in games]:
        if not os.access(exe, os.X_OK):
            sys.exit(f"measure_frames: no executable at {exe}")
    env = dict(os.environ)
    env.setdefault("SDL_AUDIODRIVER", "dummy")
    rows = {k: {"lobby_fps": [], "lobby_cpu": [], "race_ms": [], "race_worst": []} for k, _ in games}
    bare = {"fps": [], "cpu": []}
    with tempfile.TemporaryDirectory() as data:
        subprocess.run([a.game, "--data-dir", data, "--headless", "--frames", "2"], env=env, capture_output=True)
        for i in range(a.runs):
            fps, cpu = bare_lobby(a.bare, w, h, a.seconds, env)
            bare["fps"].append(fps)
            bare["cpu"].append(cpu)
            print(f"  run {i + 1} bare {w}x{h}: {fps} fps, CPU {cpu:.2f} s / 10 s", flush=True)
            for kind, exe in games:
                r = rows[kind]
                recs, cpu = run_game(exe, data, {"window_width_px": w, "window_height_px": h}, ["--scene", "D"],
                                     a.seconds, env)
                r["lobby_fps"].append(fps_of(recs))
                r["lobby_cpu"].append(cpu)
                recs, _ = run_game(exe, data, {"frame_cap_fps": 0}, ["--sandbox", "race", "--autopilot"], a.seconds,
                                   env)
                ms = [float(x["frame.ms"]) for x in recs if isinstance(x.get("frame.ms"), (int, float))]
                r["race_ms"].append(statistics.median(ms) if ms else None)
                recs, _ = run_game(exe, data, {"frame_cap_fps": 60}, ["--sandbox", "race", "--autopilot"], a.seconds,
                                   env)
                r["race_worst"].append(worst_half_second(recs))
                print(f"  run {i + 1} {kind}: lobby {w}x{h} {r['lobby_fps'][-1]:.1f} fps, CPU {r['lobby_cpu'][-1]:.2f} "
                      f"s / 10 s; race uncapped frame.ms median {r['race_ms'][-1]:.2f}, at 60 fps the worst "
                      f"half-second's largest {r['race_worst'][-1]:.2f} ms", flush=True)

    def med(v):
        v = [x for x in v if x is not None]
        return statistics.median(v) if v else float("nan")

    print(f"\nmedians ({a.runs} runs)")
    print(f"bare     lobby {w}x{h}: {med(bare['fps']):.1f} fps, CPU {med(bare['cpu']):.2f} s / 10 s")
    for kind, _ in games:
        r = rows[kind]
        print(f"{kind:8} lobby {w}x{h}: {med(r['lobby_fps']):.1f} fps, CPU {med(r['lobby_cpu']):.2f} s / 10 s "
              f"({med(r['lobby_cpu']) / med(bare['cpu']):.2f}x bare); race frame.ms median {med(r['race_ms']):.2f} "
              f"uncapped, worst half-second at 60 fps {med(r['race_worst']):.2f} ms")


if __name__ == "__main__":
    main()
