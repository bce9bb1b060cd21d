#!/usr/bin/env python3
"""The balance report: many whole games played by the autoplay, summed up in
an HTML page with plots.

    python3 tools/balance_report.py                 # 1,000 races into build/balance-report/
    python3 tools/balance_report.py --races 20 --exe build/ci/driftline --out build/ci/balance-report

It runs `driftline --headless --autoplay` in parallel processes (one per CPU
this process may use: `taskset -c 0,1 ...` gives two), each a fresh player
with its own seed, racing one car at one level with one patience: `wait` (a
player who waits for the blue cubes to refill and watches no advert) or `ads`
(a player who takes every advert offer). Every car at levels 1, 5 and the
top, both patiences, in turn; the starter car at level 1 comes first.

Writes OUT/index.html and its PNG plots, and OUT/races.jsonl (every race
line, with the car, level, patience and seed of its process). Prints the
headline numbers at the end. A race that never ends (the autoplay gives up
on it) is named among them and its process's other races are kept. Exit 0
when every other process ended well and every plot holds a picture; 1 naming
the fault otherwise; 2 for bad arguments.

Options:
    --races N      races in all (default 1000)
    --per-process N  races per process (default: up to 25, so that every CPU gets work)
    --jobs N       processes at once (default: the CPUs this process may use)
    --exe PATH     the game (default build/release/driftline)
    --out DIR      where the report goes (default build/balance-report)
    --seed N       seed of the first process (default 1); the others follow
    --patience P   wait, ads or both (default both)

The plots need matplotlib (Debian's python3-matplotlib): `scripts/setup --report`.
"""

import argparse
import concurrent.futures
import html
import json
import math
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tools"))
import check_png  # noqa: E402
import game_constants  # noqa: E402
DEBIAN_PYTHON = "/usr/bin/python3"


def import_pyplot():
    """matplotlib's pyplot, under Debian's Python if this one lacks it."""
    try:
        import matplotlib
    except ImportError:
        if os.path.exists(DEBIAN_PYTHON) and os.path.realpath(sys.executable) != os.path.realpath(DEBIAN_PYTHON) \
                and not os.environ.get("DL_REPORT_REEXEC"):
            os.environ["DL_REPORT_REEXEC"] = "1"
            os.execv(DEBIAN_PYTHON, [DEBIAN_PYTHON] + sys.argv)
        sys.exit("balance_report: matplotlib is missing; install it with: scripts/setup --report")
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    return plt


def load_cars():
    with open(os.path.join(ROOT, "assets", "Data", "CarInfo.json"), encoding="utf-8") as f:
        cars = json.load(f)["CarInfos"]
    if not cars:
        sys.exit("balance_report: assets/Data/CarInfo.json has no cars")
    return cars


def plan_processes(races, per_process, jobs, cars, patiences, seed):
    """(seed, car, level, patience, runs) for each process, covering `races`."""
    if per_process is None:
        per_process = max(1, min(25, math.ceil(races / max(1, 2 * jobs))))
    top = cars[0]["CarTime"][-1]["Level"]
    levels = sorted({1, min(5, top), top})
    kinds = [(c["ID"], lv, p) for lv in levels for c in cars for p in patiences]
    plan, left, i = [], races, 0
    while left > 0:
        n = min(per_process, left)
        car, level, patience = kinds[i % len(kinds)]
        plan.append({"seed": seed + i, "car": car, "level": level, "patience": patience, "runs": n})
        left -= n
        i += 1
    return plan


class Progress:
    """The bar on stderr: races done, and the time left at the rate so far."""

    def __init__(self, total):
        self.total, self.done, self.start = total, 0, time.monotonic()
        self.lock = threading.Lock()
        self.tty = sys.stderr.isatty()
        self.last_line = 0.0

    def add(self, n=1):
        with self.lock:
            self.done += n
            self.draw()

    def draw(self, final=False):
        now = time.monotonic()
        if not final and not self.tty and now - self.last_line < 5:
            return
        self.last_line = now
        spent = now - self.start
        frac = self.done / self.total if self.total else 1
        left = spent / frac - spent if frac > 0 else float("nan")
        width = 30
        bar = "#" * int(frac * width) + "." * (width - int(frac * width))
        left_text = "--" if math.isnan(left) else f"{left:4.0f} s left"
        line = f"[{bar}] {self.done}/{self.total} races, {spent:4.0f} s, {left_text}"
        sys.stderr.write(("\r" + line) if self.tty else (line + "\n"))
        if final and self.tty:
            sys.stderr.write("\n")
        sys.stderr.flush()


def run_process(exe, job, work, progress):
    data = tempfile.mkdtemp(prefix=f"seed{job['seed']}-", dir=work)
    cmd = [exe, "--headless", "--scene", "D", "--autoplay", "--runs", str(job["runs"]), "--seed", str(job["seed"]),
           "--patience", job["patience"], "--car", str(job["car"]), "--level", str(job["level"]),
           "--data-dir", data]
    rows, stopped = [], None
    proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    for line in proc.stdout:
        if not line.startswith("{"):
            continue
        try:
            row = json.loads(line)
        except json.JSONDecodeError:
            continue
        if "stopped" in row:
            stopped = row["stopped"]
            continue
        row.update({"seed": job["seed"], "car": job["car"], "level": job["level"], "patience": job["patience"]})
        rows.append(row)
        progress.add()
    err = proc.stderr.read()
    status = proc.wait()
    progress.add(job["runs"] - len(rows))  # races a stop left unplayed
    shutil.rmtree(data, ignore_errors=True)
    fault = None
    if stopped == "a race did not end":
        # The game's fault, not the report's: named in the report, the rest kept.
        fault = None
    elif status != 0:
        fault = f"exit {status}: {' '.join(cmd)}\n{err.strip()[-2000:]}"
    elif stopped:
        fault = f"stopped early ({stopped}): {' '.join(cmd)}"
    elif len(rows) != job["runs"]:
        fault = f"{len(rows)} of {job['runs']} race lines: {' '.join(cmd)}"
    return rows, fault, (job if stopped == "a race did not end" else None)


# =============================================================================
# [SECTION] The numbers
# =============================================================================

def median(xs):
    return statistics.median(xs) if xs else 0.0


def by(rows, *keys):
    groups = {}
    for r in rows:
        groups.setdefault(tuple(r[k] for k in keys), []).append(r)
    return dict(sorted(groups.items()))


def earned(r):
    """Red cubes a race brought in: its payout and what its adverts paid."""
    ad = r.get("adverts", {})
    return r["red_cubes"] + ad.get("bonus_red", 0)


def offer_red(r):
    """What the lobby's advert offers paid before this race."""
    return r.get("offer_views", 0) * game_constants.get("bonusRedCubes")


def rates(rows):
    """Per patience: red cubes per hour of play and of wall time, waits per hour."""
    out = {}
    for (patience,), rs in by(rows, "patience").items():
        play = sum(r["play_s"] for r in rs) / 3600
        wait = sum(r["wait_s"] for r in rs) / 3600
        red = sum(earned(r) + offer_red(r) for r in rs)
        out[patience] = {
            "races": len(rs),
            "play_h": play,
            "wait_h": wait,
            "red_per_race": red / len(rs),
            "red_per_play_hour": red / play if play else 0,
            "red_per_hour": red / (play + wait) if play + wait else 0,
            "races_per_hour": len(rs) / (play + wait) if play + wait else 0,
            "waits_per_play_hour": sum(r["waits"] for r in rs) / play if play else 0,
            "wait_minutes_per_hour": 60 * wait / (play + wait) if play + wait else 0,
            "offers_per_race": sum(r.get("offer_views", 0) for r in rs) / len(rs),
            "play_s_per_race": play * 3600 / len(rs),
        }
    return out


def affordability(cars, rate, start_balance=1000):
    """Each car and each upgrade, in garage order, at what a new player earns:
    races and hours (play and wall time) until the red cubes for it, and for
    everything before it, have come in. A player who buys as they go."""
    items, total = [], 0
    for car in cars:
        for row in car["CarTime"][1:]:
            total += row["TimeUpPrice"]
            label = f"{car['Name']} buy" if row["Level"] == 1 else f"{car['Name']} L{row['Level']}"
            need = max(0, total - start_balance)
            races = math.ceil(need / rate["red_per_race"]) if rate["red_per_race"] > 0 else float("inf")
            items.append({"item": label, "car": car["ID"], "level": row["Level"], "price": row["TimeUpPrice"],
                          "cumulative": total, "races": races,
                          "play_hours": races * rate["play_s_per_race"] / 3600,
                          "hours": races / rate["races_per_hour"] if rate["races_per_hour"] else float("inf")})
    return items


def set_falls(rows):
    sets = {}
    for r in rows:
        for name, s in r.get("sets", {}).items():
            t = sets.setdefault(name, {"metres": 0.0, "falls": 0, "crashes": 0})
            t["metres"] += s["metres"]
        for e in r.get("ends", []):
            if e["how"] in ("fall", "crash") and e["set"]:
                t = sets.setdefault(e["set"], {"metres": 0.0, "falls": 0, "crashes": 0})
                t["falls" if e["how"] == "fall" else "crashes"] += 1
    return sets


# =============================================================================
# [SECTION] The plots
# =============================================================================

def plots(plt, rows, cars, rate, items, sets, out):
    names = {c["ID"]: c["Name"] for c in cars}
    files = []

    def save(fig, name, title):
        path = os.path.join(out, name)
        fig.tight_layout()
        fig.savefig(path, dpi=90)
        plt.close(fig)
        files.append((name, title))

    groups = by(rows, "car", "level")
    labels = [f"{names.get(c, c)}\nL{lv}" for (c, lv) in groups]

    fig, ax = plt.subplots(figsize=(10, 4.5))
    ax.boxplot([[r["distance_m"] for r in rs] for rs in groups.values()], labels=labels)
    ax.set_ylabel("distance per race (m)")
    ax.set_title("Distance per race by car and level")
    save(fig, "distance.png", "Distance per race by car and level")

    fig, ax = plt.subplots(figsize=(10, 4.5))
    ax.boxplot([[r["red_cubes"] for r in rs] for rs in groups.values()], labels=labels)
    ax.set_ylabel("red cubes paid by the result")
    ax.set_title("Reward per race by car and level (adverts' bonus not included)")
    save(fig, "reward.png", "Reward per race")

    pats = sorted(rate)
    fig, ax = plt.subplots(figsize=(7, 4))
    x = range(len(pats))
    ax.bar([i - 0.2 for i in x], [rate[p]["red_per_play_hour"] for p in pats], 0.4, label="per hour of play")
    ax.bar([i + 0.2 for i in x], [rate[p]["red_per_hour"] for p in pats], 0.4, label="per hour, waits included")
    ax.set_xticks(list(x), [f"patience: {p}" for p in pats])
    ax.set_ylabel("red cubes")
    ax.legend()
    ax.set_title("Red cubes earned per hour")
    save(fig, "red_per_hour.png", "Red cubes earned per hour of play")

    fig, ax = plt.subplots(figsize=(10, 6))
    for p in pats:
        its = items[p]
        ax.plot([i["hours"] for i in its], range(len(its)), marker="o", label=f"{p}: hours, waits included")
        ax.plot([i["play_hours"] for i in its], range(len(its)), marker=".", linestyle="--",
                label=f"{p}: hours of play")
    first = items[pats[0]]
    ax.set_yticks(range(len(first)), [i["item"] for i in first], fontsize=6)
    ax.set_xlabel("hours for a new player (starter car at level 1), buying in garage order")
    ax.legend(fontsize=8)
    ax.set_title("When each car and upgrade can be afforded")
    save(fig, "affordable.png", "Races and hours until each car and upgrade can be afforded")

    fig, ax = plt.subplots(figsize=(7, 4))
    ax.bar(pats, [rate[p]["waits_per_play_hour"] for p in pats])
    for i, p in enumerate(pats):
        ax.annotate(f"{rate[p]['wait_minutes_per_hour']:.0f} min of every hour waiting", (i, 0), ha="center",
                    va="bottom", fontsize=8)
    ax.set_ylabel("waits for a blue cube per hour of play")
    ax.set_title("Blue-cube waits per hour")
    save(fig, "waits.png", "Blue-cube waits per hour")

    ends = ["timer", "fall", "crash"]
    fig, ax = plt.subplots(figsize=(10, 4.5))
    bottom = [0.0] * len(groups)
    for how in ends:
        share = [sum(1 for r in rs if r["ended"] == how) / len(rs) for rs in groups.values()]
        ax.bar(labels, share, bottom=bottom, label=how)
        bottom = [b + s for b, s in zip(bottom, share)]
    ax.set_ylabel("share of races")
    ax.legend()
    ax.set_title("How races end: timer, fall, crash")
    save(fig, "endings.png", "Share of races ended by timer, fall and crash")

    fig, ax = plt.subplots(figsize=(7, 4))
    names_s = sorted(sets)
    ax.bar(names_s, [(sets[s]["falls"] + sets[s]["crashes"]) / (sets[s]["metres"] / 1000) if sets[s]["metres"] else 0
                     for s in names_s], label="falls and crashes")
    ax.bar(names_s, [sets[s]["falls"] / (sets[s]["metres"] / 1000) if sets[s]["metres"] else 0 for s in names_s],
           label="falls")
    ax.set_ylabel("per kilometre driven")
    ax.legend()
    ax.set_title("Falls per kilometre on each road set")
    save(fig, "set_falls.png", "Each road set's falls per kilometre")
    return files


def write_html(out, files, headline, rate, items, sets, plan, seconds):
    esc = html.escape
    parts = ["<!doctype html><meta charset=utf-8><title>Driftline balance report</title>",
             "<style>body{font-family:sans-serif;max-width:1000px;margin:auto}td,th{padding:2px 8px;"
             "text-align:right}img{max-width:100%}</style>",
             "<h1>Driftline balance report</h1>",
             f"<p>{sum(r['races'] for r in rate.values())} races in {len(plan)} processes, {seconds:.0f} s.</p>",
             "<h2>Headline</h2><ul>"]
    parts += [f"<li>{esc(h)}</li>" for h in headline]
    parts.append("</ul><h2>Per patience</h2><table><tr><th>patience</th><th>races</th><th>red/race</th>"
                 "<th>red/play h</th><th>red/h (waits in)</th><th>races/h</th><th>waits/play h</th></tr>")
    for p, r in rate.items():
        parts.append(f"<tr><td>{esc(p)}</td><td>{r['races']}</td><td>{r['red_per_race']:.0f}</td>"
                     f"<td>{r['red_per_play_hour']:.0f}</td><td>{r['red_per_hour']:.0f}</td>"
                     f"<td>{r['races_per_hour']:.1f}</td><td>{r['waits_per_play_hour']:.1f}</td></tr>")
    parts.append("</table>")
    for name, title in files:
        parts.append(f"<h2>{esc(title)}</h2><img src='{esc(name)}' alt='{esc(title)}'>")
    parts.append("<h2>Road sets</h2><table><tr><th>set</th><th>km</th><th>falls</th><th>crashes</th></tr>")
    for s, t in sorted(sets.items()):
        parts.append(f"<tr><td>{esc(s)}</td><td>{t['metres'] / 1000:.1f}</td><td>{t['falls']}</td>"
                     f"<td>{t['crashes']}</td></tr>")
    parts.append("</table>")
    with open(os.path.join(out, "index.html"), "w", encoding="utf-8") as f:
        f.write("\n".join(parts) + "\n")


def drawn(path, min_colours=4):
    """A PNG with axes and data in it, not a blank canvas."""
    try:
        w, _, bpp, rows = check_png.read_png(path)
    except (OSError, ValueError) as e:
        print(f"balance_report: {path}: {e}", file=sys.stderr)
        return False
    colours = {row[x:x + 3] for row in rows[::4] for x in range(0, w * bpp, bpp * 4)}
    return len(colours) >= min_colours


def headlines(rows, rate, items):
    out = []
    for p, r in rate.items():
        out.append(f"{p}: {r['red_per_race']:.0f} red cubes a race, {r['red_per_play_hour']:.0f} per hour of play, "
                   f"{r['red_per_hour']:.0f} per hour with waits; {r['races_per_hour']:.1f} races an hour, "
                   f"{r['wait_minutes_per_hour']:.0f} minutes of each hour waiting for blue cubes")
        last = items[p][-1]
        buy_last = next(i for i in items[p] if i["car"] == items[p][-1]["car"] and i["level"] == 1)
        out.append(f"{p}: the last car ({buy_last['item']}) after {buy_last['races']} races "
                   f"({buy_last['play_hours']:.1f} h of play, {buy_last['hours']:.1f} h with waits); everything "
                   f"({last['item']}) after {last['races']} races ({last['hours']:.0f} h with waits)")
    ends = {h: sum(1 for r in rows if r["ended"] == h) / len(rows) for h in ("timer", "fall", "crash")}
    out.append("races ended by timer {timer:.0%}, fall {fall:.0%}, crash {crash:.0%}".format(**ends))
    return out


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--races", type=int, default=1000)
    ap.add_argument("--per-process", type=int)
    ap.add_argument("--jobs", type=int, default=len(os.sched_getaffinity(0)))
    ap.add_argument("--exe", default=os.path.join(ROOT, "build", "release", "driftline"))
    ap.add_argument("--out", default=os.path.join(ROOT, "build", "balance-report"))
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--patience", choices=["wait", "ads", "both"], default="both")
    args = ap.parse_args()
    if args.races < 1 or args.jobs < 1 or (args.per_process is not None and args.per_process < 1):
        ap.error("--races, --jobs and --per-process take whole numbers >= 1")
    plt = import_pyplot()
    if not os.access(args.exe, os.X_OK):
        sys.exit(f"balance_report: no game at {args.exe}; build it with: "
                 "cmake --preset release && cmake --build build/release --target driftline")

    cars = load_cars()
    patiences = ["wait", "ads"] if args.patience == "both" else [args.patience]
    plan = plan_processes(args.races, args.per_process, args.jobs, cars, patiences, args.seed)
    os.makedirs(args.out, exist_ok=True)
    progress = Progress(args.races)
    start = time.monotonic()
    rows, faults, stuck = [], [], []
    with tempfile.TemporaryDirectory(prefix="balance-") as work, \
            concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for got, fault, stuck_job in pool.map(lambda job: run_process(args.exe, job, work, progress), plan):
            rows += got
            if fault:
                faults.append(fault)
            if stuck_job:
                stuck.append(stuck_job)
    seconds = time.monotonic() - start
    progress.draw(final=True)
    if faults:
        sys.exit("balance_report: " + "\nbalance_report: ".join(faults))

    with open(os.path.join(args.out, "races.jsonl"), "w", encoding="utf-8") as f:
        for r in rows:
            f.write(json.dumps(r) + "\n")
    rate = rates(rows)
    # A new player: the starter car at level 1.
    starter = [r for r in rows if r["car"] == cars[0]["ID"] and r["level"] == 1] or rows
    starter_rate = rates(starter)
    items = {p: affordability(cars, starter_rate[p]) for p in starter_rate}
    sets = set_falls(rows)
    files = plots(plt, rows, cars, rate, items, sets, args.out)
    head = headlines(rows, starter_rate, items)
    for job in stuck:
        head.append("a race never ended (the autoplay gave up after 600 s): --seed {seed} --patience {patience} "
                    "--car {car} --level {level}, after its race {n}".format(n=sum(
                        1 for r in rows if r["seed"] == job["seed"]), **job))
    write_html(args.out, files, head, rate, items, sets, plan, seconds)
    blank = [n for n, _ in files if not drawn(os.path.join(args.out, n))]
    if blank:
        sys.exit(f"balance_report: plots without a picture: {', '.join(blank)}")
    print(f"balance_report: {len(rows)} races in {seconds:.1f} s with {args.jobs} processes at once; "
          f"{os.path.join(args.out, 'index.html')}")
    for h in head:
        print("  " + h)


if __name__ == "__main__":
    main()
