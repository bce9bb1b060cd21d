#!/usr/bin/env python3
"""Load test of the score service on loopback, bounded in time and count.

N simulated clients (threads, each its own install and kept-alive TLS
connection) read the board at a steady total rate and submit real replays:
races the game's autoplay recorded, each sent under a new start time, which
makes it another race that verifies the same. Reports the read and
submission latencies (p50, p99), the verified races per second and per
worker, and the pending queue left at the end.

  python3 bench/score_load.py --url https://127.0.0.1:8443 --ca cert.pem \\
      --exe build/release/driftline --workers 2 [--clients 8] [--seconds 10] \\
      [--read-rate 500] [--races 200] [--out report.json]
"""
import argparse
import http.client
import json
import os
import ssl
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse


def percentile(values, p):
    if not values:
        return None
    v = sorted(values)
    return v[min(len(v) - 1, int(round(p / 100.0 * (len(v) - 1))))]


class Client:
    def __init__(self, url, ctx):
        u = urllib.parse.urlparse(url)
        self.host, self.port, self.ctx = u.hostname, u.port, ctx
        self.conn = None
        self.token = ""

    def call(self, method, path, body=None):
        for attempt in range(2):
            try:
                if self.conn is None:
                    self.conn = http.client.HTTPSConnection(self.host, self.port, context=self.ctx, timeout=30)
                headers = {"Content-Type": "application/json"}
                if self.token:
                    headers["Authorization"] = "Bearer " + self.token
                self.conn.request(method, path, body=body, headers=headers)
                r = self.conn.getresponse()
                data = r.read()
                return r.status, data
            except (http.client.HTTPException, OSError):
                self.conn = None  # the server closed the kept-alive connection: once more on a new one
                if attempt:
                    raise
        return 0, b""


def record_replays(exe, races):
    """Real races from the game's autoplay, as the game writes them."""
    data = tempfile.mkdtemp(prefix="score-load-")
    subprocess.run([exe, "--headless", "--autoplay", "--runs", str(races), "--data-dir", data],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    d = os.path.join(data, "replays")
    out = []
    for name in sorted(os.listdir(d)):
        with open(os.path.join(d, name)) as f:
            out.append(json.load(f))
    return out


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--url", required=True)
    ap.add_argument("--ca", required=True)
    ap.add_argument("--exe", required=True, help="the game, to record the replays with")
    ap.add_argument("--workers", type=int, default=2, help="verification workers serving (for the per-worker figure)")
    ap.add_argument("--clients", type=int, default=8)
    ap.add_argument("--seconds", type=float, default=10)
    ap.add_argument("--read-rate", type=float, default=500, help="board reads per second, all clients together")
    ap.add_argument("--races", type=int, default=200, help="submissions in all (each a distinct race)")
    ap.add_argument("--out")
    a = ap.parse_args()

    base = [r for r in record_replays(a.exe, 3) if r["result"]["distance"] > 1.0] or record_replays(a.exe, 1)
    ctx = ssl.create_default_context(cafile=a.ca)
    clients = []
    for i in range(a.clients):
        c = Client(a.url, ctx)
        status, body = c.call("POST", "/v1/installs", json.dumps({"name": "load-%d" % i}))
        if status != 201:
            sys.exit("score_load: registration refused (%d %s)" % (status, body[:200]))
        c.token = json.loads(body)["token"]
        clients.append(c)

    reads, submits, errors, ids = [], [], [], []
    lock = threading.Lock()
    stop_at = time.monotonic() + a.seconds
    per_client_read = a.read_rate / a.clients
    per_client_races = max(1, a.races // a.clients)
    stamp = int(time.time() * 1000)

    def run(i, c):
        next_read = time.monotonic()
        sent = 0
        # Submissions spread over the first half, so the workers' rate is seen while reads go on.
        submit_gap = (a.seconds / 2) / per_client_races
        next_submit = time.monotonic()
        while time.monotonic() < stop_at:
            now = time.monotonic()
            if sent < per_client_races and now >= next_submit:
                race = dict(base[sent % len(base)])
                race["wallClockMs"] = stamp + i * 1000000 + sent  # another race, the same drive
                t0 = time.perf_counter()
                status, body = c.call("POST", "/v1/submissions", json.dumps(race))
                dt = time.perf_counter() - t0
                with lock:
                    if status in (200, 202):
                        submits.append(dt)
                        ids.append((i, json.loads(body)["id"]))
                    else:
                        errors.append(("submit", status, body[:200]))
                sent += 1
                next_submit += submit_gap
                continue
            if now >= next_read:
                t0 = time.perf_counter()
                status, body = c.call("GET", "/v1/leaderboard?count=10")
                dt = time.perf_counter() - t0
                with lock:
                    (reads.append(dt) if status == 200 else errors.append(("read", status, body[:200])))
                next_read += 1.0 / per_client_read
                continue
            time.sleep(max(0.0, min(next_read, next_submit if sent < per_client_races else next_read) - time.monotonic()))

    t_start = time.monotonic()
    threads = [threading.Thread(target=run, args=(i, c)) for i, c in enumerate(clients)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    elapsed = time.monotonic() - t_start

    verified = rejected = 0
    for i, sid in ids:
        status, body = clients[i].call("GET", "/v1/submissions/%d" % sid)
        s = json.loads(body).get("status") if status == 200 else None
        verified += s == "verified"
        rejected += s == "rejected"
    race_s = sum(base[k % len(base)]["frameTimes"].__len__() for k in range(len(base))) / len(base) / 60.0
    report = {
        "clients": a.clients, "seconds": round(elapsed, 2), "workers": a.workers,
        "reads": len(reads), "reads_per_s": round(len(reads) / elapsed, 1),
        "read_p50_ms": round(1000 * (percentile(reads, 50) or 0), 2),
        "read_p99_ms": round(1000 * (percentile(reads, 99) or 0), 2),
        "submissions": len(submits),
        "submit_p50_ms": round(1000 * (percentile(submits, 50) or 0), 2),
        "submit_p99_ms": round(1000 * (percentile(submits, 99) or 0), 2),
        "verified": verified, "rejected": rejected, "pending": len(ids) - verified - rejected,
        "race_seconds": round(race_s, 1),
        "verified_per_s": round(verified / elapsed, 2),
        "verified_per_s_per_worker": round(verified / elapsed / max(1, a.workers), 2),
        "errors": len(errors),
    }
    print(json.dumps(report))
    if errors:
        print("score_load: first errors: %s" % errors[:3], file=sys.stderr)
    if a.out:
        with open(a.out, "w") as f:
            json.dump(report, f, indent=1)
    # A check, not a goal: the figures are for the reader, the run fails only on errors.
    return 1 if errors or rejected else 0


if __name__ == "__main__":
    sys.exit(main())
