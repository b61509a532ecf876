#!/usr/bin/env python3
"""Players for the failover drill: each starts once, then writes progress (under a key per
batch), a session record and a receipt per round, each resent until answered success, as the
game does (the retry contract: 503 or 429 with code -1 means later). After --kill-after seconds
it creates the --mark file (the drill then kills the primary) and goes on to --seconds.
Writes the acknowledged counts, every answer seen and the longest wait for a write to --out."""
import argparse
import json
import ssl
import threading
import time
import urllib.error
import urllib.parse
import urllib.request

ap = argparse.ArgumentParser()
ap.add_argument("--url", required=True)
ap.add_argument("--ca", required=True)
ap.add_argument("--game", type=int, required=True)
ap.add_argument("--secret-file", required=True)
ap.add_argument("--clients", type=int, default=24)
ap.add_argument("--seconds", type=float, default=40)
ap.add_argument("--kill-after", type=float, default=10)
ap.add_argument("--mark", required=True)
ap.add_argument("--out", required=True)
a = ap.parse_args()
secret = open(a.secret_file).read().strip()
tls = ssl.create_default_context(cafile=a.ca)
lock = threading.Lock()
answers, bad = {}, []
acked = {"progress": 0, "sessions": 0, "receipts": 0}
unanswered = [0]
longest = [0.0]
marked = [None]  # when the kill was signalled
resumed = [None]  # the first write answered success that was sent after it
start = time.monotonic()
stop_at = start + a.seconds


def post(op, fields):
    body = urllib.parse.urlencode({"clientApiVersion": "1.2", "secretKey": secret, "gameId": str(a.game),
                                   **fields}).encode()
    first = time.monotonic()
    pause = threading.Event()
    for _ in range(2000):
        sent = time.monotonic()
        retry_after = 0.1
        req = urllib.request.Request(a.url + "/hq" + op, data=body,
                                     headers={"Content-Type": "application/x-www-form-urlencoded"})
        try:
            with urllib.request.urlopen(req, timeout=15, context=tls) as r:
                status, text = r.status, r.read()
        except urllib.error.HTTPError as e:
            status, text = e.code, e.read()
            try:
                retry_after = min(5.0, float(e.headers.get("Retry-After", "0.1")))
            except ValueError:
                pass
        except OSError:
            status, text = 0, b""
        try:
            code = json.loads(text).get("ServerReturnCode")
        except ValueError:
            code = None
        with lock:
            answers[f"{status}/{code}"] = answers.get(f"{status}/{code}", 0) + 1
        if code == 0:
            with lock:
                longest[0] = max(longest[0], time.monotonic() - first)
                if op != "/initialize" and marked[0] is not None and sent >= marked[0] and resumed[0] is None:
                    resumed[0] = time.monotonic()
            return json.loads(text)
        if status not in (0, 429, 502, 503, 504) or (status in (429, 503) and code != -1):
            with lock:
                bad.append(f"{op}: {status} {text[:120]!r}")
            return None
        pause.wait(retry_after)
    with lock:
        unanswered[0] += 1
    return None


def player(c):
    device = {"platform": "2", "environment": "3", "deviceId": f"drill-{int(start)}-{c}", "userAge": "0",
              "lang": "English", "deviceModel": "m", "deviceOs": "o", "clientVersion": "1.0"}
    init = post("/initialize", device)
    if not init:
        return
    who = {"playerId": str(init["playerId"]), "playerToken": init["playerToken"]}
    r = 0
    while time.monotonic() < stop_at:
        if post("/updatePlayerProgress", {**who, "progressKey": f"drill-{r}",
                                          "progress": '[{"stepName":"L001","stepCount":1,"stepDuration":2,"status":1}]'}):
            with lock:
                acked["progress"] += 1
        key = f"{who['playerId']}_{1700000000 + r}"
        if post("/updateSessionData", {**who, "sessionData": json.dumps({"impressionDataList": [{"k": key, "d": 10, "i": "{}"}]})}):
            with lock:
                acked["sessions"] += 1
        if post("/payment", {**who, "isSubscription": "0", "receipt": f"drill-receipt-{key}", "userInitiated": "1"}):
            with lock:
                acked["receipts"] += 1
        r += 1
        threading.Event().wait(1.5)  # a player's pace: within the per-player rate


threads = [threading.Thread(target=player, args=(c,)) for c in range(a.clients)]
for t in threads:
    t.start()
threading.Event().wait(a.kill_after)
with lock:
    marked[0] = time.monotonic()
open(a.mark, "w").close()
for t in threads:
    t.join()
json.dump({"acknowledged": acked, "answers": answers, "badAnswers": bad, "unanswered": unanswered[0],
           "longestOutageSeconds": round(longest[0], 2),
           "writesResumedSeconds": round(resumed[0] - marked[0], 2) if resumed[0] else None}, open(a.out, "w"))
