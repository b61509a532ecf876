#!/usr/bin/env python3
"""hq-server through a failover of its database.

Two PostgreSQL clusters on unix sockets of one folder: a primary, and a standby streaming from it
synchronously (a commit is acknowledged once the standby has it). hq-server is given both hosts
and finds the writable one. Clients write progress (under keys), session records and receipts,
each resent until it is answered success, as the game does. The primary is killed with SIGKILL;
the standby is promoted once the server has been seen answering the outage; the clients go on.

Checked: during the gap every answer is 503 with code -1 (no write is acknowledged while there is
no primary, nothing fails with another code); the same server process resumes by itself; every
acknowledged write is on the new primary exactly once.
Exit 77 (skipped) when PostgreSQL's programs are not installed.
"""
import argparse
import json
import os
import pwd
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import urllib.error
import urllib.parse
import urllib.request

BIN = "/usr/lib/postgresql/15/bin"
SECRET = "failover-secret"
GAME = 12
CLIENTS = 4
ROUNDS = 24


def as_owner(args, **kw):
    # PostgreSQL refuses to run as root; a root CI runs it as the postgres user.
    if os.geteuid() == 0:
        args = ["runuser", "-u", "postgres", "--"] + args
    return subprocess.run(args, check=True, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, **kw)


def children_of(pid):
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    # "pid (name) state ppid ...": the name may hold spaces, not a ")".
                    if int(f.read().rsplit(")", 1)[1].split()[1]) == pid:
                        found.append(int(entry))
            except (OSError, IndexError, ValueError):
                pass
    return found


class Clusters:
    def __init__(self, folder):
        self.dir = folder
        self.user = "postgres" if os.geteuid() == 0 else pwd.getpwuid(os.getuid()).pw_name
        self.ports = [15432, 15433]

    def data(self, i):
        return os.path.join(self.dir, "primary" if i == 0 else "standby")

    def start(self, i):
        as_owner([f"{BIN}/pg_ctl", "-D", self.data(i), "-l", os.path.join(self.dir, f"server{i}.log"), "-w", "-t",
                  "30", "-o", f"-k {self.dir} -c listen_addresses= -p {self.ports[i]}", "start"])

    def setup(self):
        as_owner([f"{BIN}/initdb", "-D", self.data(0), "-A", "trust", "-U", self.user, "-E", "UTF8", "--no-sync"])
        with open(os.path.join(self.data(0), "postgresql.conf"), "a") as f:
            # Durable: what is acknowledged must be on the standby when the primary dies.
            f.write("synchronous_standby_names = '*'\nsynchronous_commit = on\nwal_level = replica\n"
                    "max_connections = 100\n")
        self.start(0)
        as_owner([f"{BIN}/pg_basebackup", "-h", self.dir, "-p", str(self.ports[0]), "-U", self.user, "-D",
                  self.data(1), "-R", "-X", "stream", "--no-sync"])
        with open(os.path.join(self.data(1), "postgresql.conf"), "a") as f:
            # Promoted, it is alone: waiting for a standby it does not have would stop every commit
            # (the failover tool does the same when it promotes).
            f.write("synchronous_standby_names = ''\n")
        self.start(1)
        # Synchronous once the primary counts the standby as such.
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            if self.sql(0, "SELECT count(*) FROM pg_stat_replication WHERE sync_state = 'sync'") == "1":
                return
            threading.Event().wait(0.1)
        raise RuntimeError("the standby never became synchronous")

    def conninfo(self, attrs="target_session_attrs=read-write"):
        return f"host={self.dir},{self.dir} port={self.ports[0]},{self.ports[1]} user={self.user} dbname=postgres {attrs}"

    def sql(self, i, query):
        out = as_owner([f"{BIN}/psql", "-h", self.dir, "-p", str(self.ports[i]), "-U", self.user, "-d", "postgres",
                        "-At", "-c", query])
        return out.stdout.strip()

    def kill_primary(self):
        # The machine is lost: the postmaster and every process of it at once (frozen first, so
        # none goes on answering while the others die).
        with open(os.path.join(self.data(0), "postmaster.pid")) as f:
            pid = int(f.readline())
        pids = [pid] + children_of(pid)
        for p in pids:
            os.kill(p, signal.SIGSTOP)
        for p in pids:
            os.kill(p, signal.SIGKILL)

    def promote(self):
        as_owner([f"{BIN}/pg_ctl", "-D", self.data(1), "-w", "promote"])

    def stop(self):
        for i in (0, 1):
            if os.path.exists(os.path.join(self.data(i), "postmaster.pid")):
                subprocess.run(
                    (["runuser", "-u", "postgres", "--"] if os.geteuid() == 0 else [])
                    + [f"{BIN}/pg_ctl", "-D", self.data(i), "-m", "immediate", "-w", "stop"],
                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


class Answers:
    """Every answer the clients saw, by phase."""

    def __init__(self):
        self.lock = threading.Lock()
        self.phase = "before"
        self.seen = {}  # (phase, status, code) -> count

    def add(self, sent_in, status, code):
        # An answer counts for the gap only when its request was sent during it: one sent before
        # the kill may have committed on the old primary (and be on the standby) in time.
        with self.lock:
            phase = self.phase if sent_in == self.phase else f"{sent_in}-{self.phase}"
            key = (phase, status, code)
            self.seen[key] = self.seen.get(key, 0) + 1

    def count(self, phase, status=None):
        with self.lock:
            return sum(n for (p, s, _), n in self.seen.items() if p == phase and (status is None or s == status))


def post(port, op, fields, answers, stop):
    """Sent again until answered success (or refused for good), as the game does."""
    body = urllib.parse.urlencode(
        {"clientApiVersion": "1.2", "secretKey": SECRET, "gameId": str(GAME), **fields}).encode()
    pause = threading.Event()
    while not stop.is_set():
        with answers.lock:
            sent_in = answers.phase
        req = urllib.request.Request(f"http://127.0.0.1:{port}/hq{op}", data=body,
                                     headers={"Content-Type": "application/x-www-form-urlencoded"})
        try:
            with urllib.request.urlopen(req, timeout=10) as r:
                status, text = r.status, r.read()
        except urllib.error.HTTPError as e:
            status, text = e.code, e.read()
        except OSError:
            answers.add(sent_in, 0, None)
            pause.wait(0.05)
            continue
        try:
            code = json.loads(text).get("ServerReturnCode")
        except ValueError:
            code = None
        answers.add(sent_in, status, code)
        if code == 0:
            return json.loads(text)
        if code != -1:
            raise RuntimeError(f"{op} refused: {status} {text[:200]!r}")
        pause.wait(0.05)  # the retry contract: later
    return None


def scenario(server_bin, attrs):
    """One failover; returns what went wrong."""
    folder = tempfile.mkdtemp(prefix="hq-failover.")
    os.chmod(folder, 0o755)
    if os.geteuid() == 0:
        shutil.chown(folder, "postgres")
    clusters = Clusters(folder)
    server = None
    failures = []
    try:
        clusters.setup()
        secret_file = os.path.join(folder, "game.key")
        with open(secret_file, "w") as f:
            f.write(SECRET + "\n")
        os.chmod(secret_file, 0o600)
        subprocess.run([server_bin, "admin", "create-game", "--id", str(GAME), "--name", "failover", "--secret-file",
                        secret_file, "--pg", clusters.conninfo(attrs)], check=True, stdout=subprocess.DEVNULL)
        token_file = os.path.join(folder, "dashboard.token")
        with open(token_file, "w") as f:
            f.write("dashboard-token-of-the-failover-test\n")
        os.chmod(token_file, 0o600)
        log = open(os.path.join(folder, "hq-server.log"), "w+")
        server = subprocess.Popen(
            [server_bin, "serve", "--port", "0", "--pg", clusters.conninfo(attrs), "--pool", "4", "--threads", "8",
             "--io-threads", "2", "--rate-device", "0", "--rate-address", "0", "--quota-receipts-per-minute", "0",
             "--no-access-log", "--dashboard-token-file", token_file, "--dashboard-web", folder,
             "--dashboard-read-standby"], stdout=log, stderr=log)
        port = None
        deadline = time.monotonic() + 30
        while port is None and time.monotonic() < deadline and server.poll() is None:
            log.seek(0)
            for line in log:
                if "listening on 127.0.0.1:" in line:
                    port = int(line.split("listening on 127.0.0.1:")[1].split("/")[0].split()[0])
            if port is None:
                threading.Event().wait(0.05)
        if port is None:
            raise RuntimeError("hq-server did not start")

        # The dashboard's read-outs run on the standby: its sessions are the only ones there.
        req = urllib.request.Request(f"http://127.0.0.1:{port}/dashboard/api/games",
                                     headers={"Authorization": "Bearer dashboard-token-of-the-failover-test"})
        with urllib.request.urlopen(req, timeout=20) as r:
            games = json.loads(r.read())
        if [g["id"] for g in games] != [GAME]:
            failures.append(f"the dashboard read {games}")
        on_standby = clusters.sql(1, "SELECT count(*) FROM pg_stat_activity WHERE backend_type = 'client backend' "
                                     "AND pid <> pg_backend_pid()")
        if on_standby == "0":
            failures.append("the dashboard does not read from the standby")

        answers = Answers()
        stop = threading.Event()
        acked = {"progress": 0, "sessions": 0, "receipts": 0}
        rounds_done = [0]
        lock = threading.Lock()

        def client(c):
            device = {"platform": "2", "environment": "3", "deviceId": f"phone-{c}", "userAge": "0",
                      "lang": "English", "deviceModel": "m", "deviceOs": "o", "clientVersion": "1.0"}
            init = post(port, "/initialize", device, answers, stop)
            pid, token = str(init["playerId"]), init["playerToken"]
            for r in range(ROUNDS):
                who = {"playerId": pid, "playerToken": token}
                if post(port, "/updatePlayerProgress",
                        {**who, "progressKey": f"round-{r}",
                         "progress": '[{"stepName":"L001","stepCount":1,"stepDuration":2,"status":1}]'},
                        answers, stop):
                    with lock:
                        acked["progress"] += 1
                key = f"{pid}_{1700000000 + r}"
                records = {"impressionDataList": [{"k": key, "d": 10, "i": "{}"}]}
                if post(port, "/updateSessionData", {**who, "sessionData": json.dumps(records)}, answers, stop):
                    with lock:
                        acked["sessions"] += 1
                if post(port, "/payment", {**who, "isSubscription": "0", "receipt": f"receipt-{key}",
                                           "userInitiated": "1"}, answers, stop):
                    with lock:
                        acked["receipts"] += 1
                with lock:
                    rounds_done[0] += 1

        threads = [threading.Thread(target=client, args=(c,)) for c in range(CLIENTS)]
        for t in threads:
            t.start()
        wait = threading.Event()
        deadline = time.monotonic() + 60
        while rounds_done[0] < CLIENTS * ROUNDS // 3 and time.monotonic() < deadline:
            wait.wait(0.02)
        clusters.kill_primary()
        killed_at = time.monotonic()
        with answers.lock:
            answers.phase = "gap"
        # The outage is answered with the retry contract before the standby takes over.
        deadline = time.monotonic() + 30
        while answers.count("gap", 503) < 10 and time.monotonic() < deadline:
            wait.wait(0.02)
        with answers.lock:
            answers.phase = "after"
        clusters.promote()
        promoted_at = time.monotonic()
        deadline = time.monotonic() + 90
        for t in threads:
            t.join(timeout=max(0.1, deadline - time.monotonic()))
        stop.set()
        for t in threads:
            t.join(timeout=15)
        resumed = server.poll() is None

        gap = {k: n for k, n in answers.seen.items() if k[0] == "gap"}
        if answers.count("gap", 503) < 10:
            failures.append(f"the outage was not answered 503: {gap}")
        for (phase, status, code), n in gap.items():
            if (status, code) != (503, -1) and status != 0:
                failures.append(f"{n} answers {status}/{code} while there was no primary")
        for (phase, status, code), n in answers.seen.items():
            if status not in (200, 503, 0) or (status == 503 and code != -1):
                failures.append(f"{n} answers {status}/{code} ({phase})")
        if not resumed:
            failures.append("hq-server ended")
        if rounds_done[0] != CLIENTS * ROUNDS:
            failures.append(f"only {rounds_done[0]} of {CLIENTS * ROUNDS} rounds were answered")
        if answers.count("after", 200) == 0:
            failures.append("nothing succeeded after the promotion")
        # On the new primary (the old one is dead): every acknowledged write, once.
        stored = {
            "progress": int(clusters.sql(1, "SELECT COALESCE(SUM(attempts), 0) FROM progress")),
            "sessions": int(clusters.sql(1, "SELECT COUNT(*) FROM session_records")),
            "receipts": int(clusters.sql(1, "SELECT COUNT(*) FROM payments")),
        }
        expected = CLIENTS * ROUNDS
        for kind in acked:
            if acked[kind] != expected or stored[kind] != expected:
                failures.append(f"{kind}: {acked[kind]} acknowledged, {stored[kind]} stored, {expected} sent")
        print(f"[{attrs or 'hosts only'}] gap answers {gap}; promoted {promoted_at - killed_at:.2f} s after the kill; "
              f"stored {stored}; acknowledged {acked}")
    except Exception as e:  # noqa: BLE001 - reported as the test's failure
        failures.append(f"{type(e).__name__}: {e}")
        if isinstance(e, subprocess.CalledProcessError) and e.stdout:
            failures.append(e.stdout[-2000:])
    finally:
        if server is not None:
            server.send_signal(signal.SIGTERM)
            try:
                server.wait(timeout=20)
            except subprocess.TimeoutExpired:
                server.kill()
        clusters.stop()
        if failures:
            for name in ("hq-server.log", "server0.log", "server1.log"):
                path = os.path.join(folder, name)
                if os.path.exists(path):
                    with open(path) as f:
                        print(f"--- {name}\n" + f.read()[-3000:])
        shutil.rmtree(folder, ignore_errors=True)
    return failures


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--server", required=True)
    args = ap.parse_args()
    if not os.path.exists(f"{BIN}/initdb") or not os.path.exists(f"{BIN}/pg_basebackup"):
        print("PostgreSQL 15 is not installed: skipped")
        return 77
    failures = []
    # The string as an operator writes it for a failover, and one that only lists the hosts: the
    # server's writer must still never settle on the standby (whose refusals are no fault).
    for attrs in ("target_session_attrs=read-write", ""):
        failures += [f"[{attrs or 'hosts only'}] {f}" for f in scenario(args.server, attrs)]
    for f in failures:
        print("FAILED:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
