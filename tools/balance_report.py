#!/usr/bin/env python3
"""The balance report: many whole games played by the autoplay, summed up in
an HTML page with plots.

    python3 tools/balance_report.py                 # 1,000 races into build/balance-report/
    python3 tools/balance_report.py --races 20 --exe build/ci/driftline --out build/ci/balance-report

It runs `driftline --headless --autoplay` in parallel processes (one per CPU
this process may use: `taskset -c 0,1 ...` gives two), each a fresh player
with its own seed, racing one car at one level with one patience: `wait` (a
player who waits for the blue cubes to refill and watches no advert), `ads`
(a player who takes every advert offer) or `buy` (one who buys blue cubes
with red ones when a race pays more than they cost, and otherwise waits).
Every car at levels 1, 5 and the top, every patience, in turn; the starter
car at level 1 comes first.

From what each car and level earned, a new player is followed through the
garage for each patience: buying in the garage's order (the starter car is
owned) and racing the owned car and level that earns the most red cubes per
hour of play (levels between the measured ones interpolated). The goal
table says whether the economy meets its goals.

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
    --patience P   wait, ads, buy or all (default all)
    --driver D     who steers the races: autopilot (default) or human (the human-like driver, which
                   reacts late and falls more)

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
    """(seed, car, level, patience, runs) for each process, covering `races`:
    every car, level and patience gets its share when there are races enough."""
    top = cars[0]["CarTime"][-1]["Level"]
    levels = sorted({1, min(5, top), top})
    kinds = [(c["ID"], lv, p) for lv in levels for c in cars for p in patiences]
    if per_process is None:
        per_process = max(1, min(25, math.ceil(races / len(kinds))))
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


def run_process(exe, job, work, progress, driver="autopilot"):
    data = tempfile.mkdtemp(prefix=f"seed{job['seed']}-", dir=work)
    cmd = [exe, "--headless", "--scene", "D", "--autoplay", "--runs", str(job["runs"]), "--seed", str(job["seed"]),
           "--patience", job["patience"], "--car", str(job["car"]), "--level", str(job["level"]),
           "--data-dir", data] + (["--autopilot", "human"] if driver == "human" else [])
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


PATIENCES = ["wait", "ads", "buy"]
START_BALANCE = 1000  # red cubes a new player starts with


def kind_figures(rows):
    """Per (patience, car, level): what a race brings in, net of blue cubes bought,
    and the seconds of play and of waiting it takes."""
    out = {}
    for key, rs in by(rows, "patience", "car", "level").items():
        n = len(rs)
        out[key] = {
            "races": n,
            "red": sum(earned(r) + offer_red(r) - r.get("red_spent", 0) for r in rs) / n,
            "paid": sum(r["red_cubes"] for r in rs) / n,
            "play_s": sum(r["play_s"] for r in rs) / n,
            "wait_s": sum(r["wait_s"] for r in rs) / n,
            "bought": sum(r.get("blue_bought", 0) for r in rs),
        }
    return out


def estimate(figs, patience, cars, car_id, level):
    """A car and level's figures: measured, else between the measured levels of
    that car, else those of the nearest car measured at that level."""
    def of_car(cid):
        have = sorted(lv for (p, c, lv) in figs if p == patience and c == cid)
        if not have:
            return None
        lo = max([lv for lv in have if lv <= level], default=have[0])
        hi = min([lv for lv in have if lv >= level], default=have[-1])
        a, b = figs[(patience, cid, lo)], figs[(patience, cid, hi)]
        w = 0 if hi == lo else (level - lo) / (hi - lo)
        return {k: a[k] + w * (b[k] - a[k]) for k in ("red", "paid", "play_s", "wait_s")}
    ids = [c["ID"] for c in cars]
    at = ids.index(car_id)
    for d in range(len(ids)):
        for k in (at - d, at + d):
            if 0 <= k < len(ids):
                got = of_car(ids[k])
                if got:
                    return got
    return None


def garage_order(cars):
    """Every purchase in the garage's order: each car, then its levels; the
    starter car's level 1 is owned."""
    out = []
    for car in cars:
        for row in car["CarTime"][1:]:
            if car is cars[0] and row["Level"] == 1:
                continue
            label = f"{car['Name']} buy" if row["Level"] == 1 else f"{car['Name']} L{row['Level']}"
            out.append({"item": label, "car": car["ID"], "level": row["Level"], "price": row["TimeUpPrice"]})
    return out


def progression(cars, figs, patience):
    """A new player through the garage: before each purchase, the races (of the
    owned car and level that earns most per hour of play) until it is paid for."""
    owned = {cars[0]["ID"]: 1}
    balance, races, play, wall = START_BALANCE, 0, 0.0, 0.0
    items = []
    for it in garage_order(cars):
        best = None
        for cid, lv in owned.items():
            f = estimate(figs, patience, cars, cid, lv)
            if f and f["red"] > 0 and (best is None or f["red"] / f["play_s"] > best[2]["red"] / best[2]["play_s"]):
                best = (cid, lv, f)
        if best is None:
            return None
        f = best[2]
        n = max(0, math.ceil((it["price"] - balance) / f["red"]))
        races += n
        play += n * f["play_s"]
        wall += n * (f["play_s"] + f["wait_s"])
        balance += n * f["red"] - it["price"]
        owned[it["car"]] = it["level"]
        items.append(dict(it, races=n, total_races=races, play_hours=play / 3600, hours=wall / 3600,
                          raced=f"{next(c['Name'] for c in cars if c['ID'] == best[0])} L{best[1]}"))
    return items


def shop_rows():
    with open(os.path.join(ROOT, "assets", "Data", "ShopInfo.json"), encoding="utf-8") as f:
        return [r for r in json.load(f)["ShopInfos"] if r.get("ID", 0) != 0]


def environment():
    with open(os.path.join(ROOT, "assets", "Data", "EnvironmentInfo.json"), encoding="utf-8") as f:
        return {r["ID"]: r["Value"] for r in json.load(f)["EnvironmentInfo"]}


def goals(prog, figs, rate):
    """(goal, measured, passed) for each goal of the economy."""
    out = []
    for p in PATIENCES:
        if prog.get(p):
            gaps = [i["races"] for i in prog[p][:10]]
            out.append((f"{p}: the first ten purchases each within 8 races of the one before",
                        "races between them: " + ", ".join(str(g) for g in gaps), max(gaps) <= 8))
    for p, need in (("wait", 25), ("ads", 12)):
        if prog.get(p):
            h = prog[p][-1]["play_hours"]
            out.append((f"{p}: the whole garage takes at least {need} h of play", f"{h:.1f} h", h >= need))
    if prog.get("wait") and prog.get("ads"):
        per = {p: sum(i["price"] for i in prog[p]) / prog[p][-1]["play_hours"] for p in ("wait", "ads")}
        ratio = per["ads"] / per["wait"]
        out.append(("every advert taken earns at most 2.5 times the red cubes per hour of play of none (through "
                    "the garage)", f"{per['ads']:.0f} against {per['wait']:.0f} an hour: {ratio:.2f} times",
                    ratio <= 2.5))
    rows = shop_rows()
    cube_prices = [r["PricePinkCube"] / r["RewardBlueCube"] for r in rows
                   if r.get("PricePinkCube", 0) > 0 and r.get("RewardBlueCube", 0) > 0]
    if cube_prices:
        cheapest = min(cube_prices)
        pays = max((f["paid"] for (p, _, _), f in figs.items() if p in ("wait", "buy")), default=0)
        bought = sum(f["bought"] for (p, _, _), f in figs.items() if p == "buy")
        detail = (f"the cheapest blue cube costs {cheapest:.0f} red cubes; the best race pays {pays:.0f}; "
                  f"the buying player bought {bought}")
        if prog.get("buy") and prog.get("wait"):
            detail += (f"; garage {prog['buy'][-1]['hours']:.1f} h buying against "
                       f"{prog['wait'][-1]['hours']:.1f} h on the refill (waits included)")
        out.append(("buying blue cubes with red ones is never a faster way through the garage", detail,
                    pays <= cheapest and bought == 0))
    env = environment()
    period = env.get("BlueCubeTime", 0) * int(env.get("BlueCubeMax", 0))
    free = [r for r in rows if r.get("PricePinkCube", 0) <= 0 and r.get("PriceAdWatch") != "true"]
    unpaid = [r for r in free if period <= 0]
    out.append(("no shop row pays without a price, an advert or a limit",
                f"{len(free)} free row(s), each once every {period / 60:.0f} min" if free else "no free row",
                not unpaid))
    return out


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

def plots(plt, rows, cars, rate, prog, figs, sets, out):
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
    ax.set_title("Distance per race by car and level (every patience)")
    save(fig, "distance.png", "Distance per race by car and level")

    fig, ax = plt.subplots(figsize=(10, 4.5))
    ax.boxplot([[r["red_cubes"] for r in rs] for rs in groups.values()], labels=labels)
    ax.set_ylabel("red cubes paid by the results")
    ax.set_title("Reward per race by car and level (every patience; adverts' bonus not included)")
    save(fig, "reward.png", "Reward per race")

    pats = [p for p in PATIENCES if p in rate]
    kinds = sorted({(c, lv) for (_, c, lv) in figs})
    fig, ax = plt.subplots(figsize=(10, 4.5))
    width = 0.8 / max(1, len(pats))
    for k, p in enumerate(pats):
        xs = [i + (k - (len(pats) - 1) / 2) * width for i in range(len(kinds))]
        ys = [figs[(p, c, lv)]["red"] / figs[(p, c, lv)]["play_s"] * 3600 if (p, c, lv) in figs else 0
              for (c, lv) in kinds]
        ax.bar(xs, ys, width, label=f"patience: {p}")
    ax.set_xticks(range(len(kinds)), [f"{names.get(c, c)}\nL{lv}" for (c, lv) in kinds])
    ax.set_ylabel("red cubes per hour of play")
    ax.legend(fontsize=8)
    ax.set_title("Red cubes earned per hour of play, by car and level (adverts' pay and bought cubes counted)")
    save(fig, "red_per_hour.png", "Red cubes earned per hour of play, by car and level")

    fig, ax = plt.subplots(figsize=(10, 6))
    ppats = [p for p in pats if prog.get(p)]
    for p in ppats:
        its = prog[p]
        ax.plot([i["play_hours"] for i in its], range(len(its)), marker="o", label=f"{p}: hours of play")
        ax.plot([i["hours"] for i in its], range(len(its)), marker=".", linestyle="--",
                label=f"{p}: hours, waits included")
    if ppats:
        first = prog[ppats[0]]
        ax.set_yticks(range(len(first)), [i["item"] for i in first], fontsize=6)
    ax.set_xscale("symlog", linthresh=1)
    ax.set_xlim(left=0)
    ax.set_xlabel("hours for a new player buying in garage order, racing the best car owned")
    ax.legend(fontsize=8)
    ax.set_title("When each car and upgrade is bought")
    save(fig, "affordable.png", "When each car and upgrade is bought")

    fig, ax = plt.subplots(figsize=(10, 4.5))
    for p in ppats:
        its = prog[p]
        ax.step([i["play_hours"] for i in its], [i["races"] for i in its], where="post", marker=".", label=p)
    ax.axhline(8, color="grey", linestyle=":", label="8 races")
    ax.set_xlabel("hours of play")
    ax.set_ylabel("races until the next purchase")
    ax.legend(fontsize=8)
    ax.set_title("Next goal distance: races from one purchase to the next")
    save(fig, "next_goal.png", "Next goal distance over play time, by patience")

    fig, ax = plt.subplots(figsize=(7, 4))
    ax.bar(pats, [rate[p]["waits_per_play_hour"] for p in pats])
    for i, p in enumerate(pats):
        ax.annotate(f"{rate[p]['wait_minutes_per_hour']:.0f} min of every hour waiting", (i, 0), ha="center",
                    va="bottom", fontsize=8)
    ax.set_ylabel("waits for a blue cube per hour of play")
    ax.set_title("Blue-cube waits per hour (every car and level measured)")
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
    ax.set_title("How races end: timer, fall, crash (every patience)")
    save(fig, "endings.png", "Share of races ended by timer, fall and crash")

    fig, ax = plt.subplots(figsize=(7, 4))
    names_s = sorted(sets)
    xs = range(len(names_s))
    per_km = {how: [sets[n][how] / (sets[n]["metres"] / 1000) if sets[n]["metres"] else 0 for n in names_s]
              for how in ("falls", "crashes")}
    ax.bar([x - 0.2 for x in xs], per_km["falls"], 0.4, label="falls")
    ax.bar([x + 0.2 for x in xs], per_km["crashes"], 0.4, label="crashes")
    ax.set_xticks(list(xs), names_s)
    ax.set_ylabel("per kilometre driven")
    ax.legend()
    ax.set_title("Falls and crashes per kilometre on each road set")
    save(fig, "set_falls.png", "Each road set's falls and crashes per kilometre")
    return files


def write_html(out, files, headline, rate, goal_rows, sets, plan, seconds, driver):
    esc = html.escape
    parts = ["<!doctype html><meta charset=utf-8><title>Driftline balance report</title>",
             "<style>body{font-family:sans-serif;max-width:1000px;margin:auto}td,th{padding:2px 8px;"
             "text-align:right}img{max-width:100%}</style>",
             "<h1>Driftline balance report</h1>",
             f"<p>{sum(r['races'] for r in rate.values())} races in {len(plan)} processes, {seconds:.0f} s; "
             f"steered by the {esc(driver)}.</p>",
             "<h2>Goals</h2><table><tr><th>goal</th><th>measured</th><th>met</th></tr>"]
    for goal, measured, passed in goal_rows:
        parts.append(f"<tr><td style='text-align:left'>{esc(goal)}</td><td style='text-align:left'>{esc(measured)}"
                     f"</td><td>{'pass' if passed else 'FAIL'}</td></tr>")
    parts.append("</table><h2>Headline</h2><ul>")
    parts += [f"<li>{esc(h)}</li>" for h in headline]
    parts.append("</ul><h2>Per patience (every car and level measured)</h2><table><tr><th>patience</th><th>races</th><th>red/race</th>"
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


def headlines(rows, prog):
    out = []
    for p in PATIENCES:
        its = prog.get(p)
        if not its:
            continue
        spent = sum(i["price"] for i in its)
        last_car = max((i for i in its if i["level"] == 1), key=lambda i: i["total_races"])
        out.append(f"{p}: {spent / its[-1]['play_hours']:.0f} red cubes per hour of play through the garage; "
                   f"the last car ({last_car['item']}) after {last_car['total_races']} races "
                   f"({last_car['play_hours']:.1f} h of play, {last_car['hours']:.1f} h with waits); everything "
                   f"({its[-1]['item']}) after {its[-1]['total_races']} races ({its[-1]['play_hours']:.1f} h of "
                   f"play, {its[-1]['hours']:.1f} h with waits)")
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
    ap.add_argument("--patience", choices=PATIENCES + ["all"], default="all")
    ap.add_argument("--driver", choices=["autopilot", "human"], default="autopilot")
    args = ap.parse_args()
    if args.races < 1 or args.jobs < 1 or (args.per_process is not None and args.per_process < 1):
        ap.error("--races, --jobs and --per-process take whole numbers >= 1")
    plt = import_pyplot()
    if not os.access(args.exe, os.X_OK):
        sys.exit(f"balance_report: no game at {args.exe}; build it with: "
                 "cmake --preset release && cmake --build build/release --target driftline")

    cars = load_cars()
    patiences = PATIENCES if args.patience == "all" else [args.patience]
    plan = plan_processes(args.races, args.per_process, args.jobs, cars, patiences, args.seed)
    os.makedirs(args.out, exist_ok=True)
    progress = Progress(args.races)
    start = time.monotonic()
    rows, faults, stuck = [], [], []
    with tempfile.TemporaryDirectory(prefix="balance-") as work, \
            concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for got, fault, stuck_job in pool.map(lambda job: run_process(args.exe, job, work, progress, args.driver), plan):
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
    figs = kind_figures(rows)
    prog = {p: progression(cars, figs, p) for p in patiences}
    sets = set_falls(rows)
    files = plots(plt, rows, cars, rate, prog, figs, sets, args.out)
    head = headlines(rows, prog)
    goal_rows = goals(prog, figs, rate)
    for job in stuck:
        head.append("a race never ended (the autoplay gave up after 600 s): --seed {seed} --patience {patience} "
                    "--car {car} --level {level}, after its race {n}".format(n=sum(
                        1 for r in rows if r["seed"] == job["seed"]), **job))
    write_html(args.out, files, head, rate, goal_rows, sets, plan, seconds, args.driver)
    blank = [n for n, _ in files if not drawn(os.path.join(args.out, n))]
    if blank:
        sys.exit(f"balance_report: plots without a picture: {', '.join(blank)}")
    print(f"balance_report: {len(rows)} races in {seconds:.1f} s with {args.jobs} processes at once; "
          f"{os.path.join(args.out, 'index.html')}")
    for h in head:
        print("  " + h)
    for goal, measured, passed in goal_rows:
        print(f"  {'pass' if passed else 'FAIL'}: {goal}: {measured}")


if __name__ == "__main__":
    main()
