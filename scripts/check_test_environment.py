#!/usr/bin/env python3
"""Every test of a build reaches no HQ but one it starts itself.

The shipped "hq_base_url" is where a developer's own server answers (scripts/run
starts one there). A test that reached it would pass or fail with that server's
answers and register players in its store; a screenshot made beside it would show
whatever the server made the game do. So:

- every test that runs a program of the build, or names the game's binary, gets
  DH_SETTING_HQ_BASE_URL in its environment, on loopback, on another port than
  the shipped address, and nothing listens there while the suite runs;
- only tests of the folders given with --shipped-settings (the settings' own,
  which read the shipped value as data) go without, and those folders lie in
  the engine, below the game, so that they cannot boot it; and the bounded
  libFuzzer runs of fuzz/, which feed bytes to a parser inside their own
  process and start nothing;
- every screenshot command in the README names such an address too.

Usage: check_test_environment.py --ctest CTEST --build DIR --source DIR
                                 [--shipped-settings FOLDER ...]
"""
import argparse
import json
import os
import re
import socket
import subprocess
import sys
from urllib.parse import urlsplit

VARIABLE = "DH_SETTING_HQ_BASE_URL"


def shipped_address(source):
    with open(os.path.join(source, "assets", "settings.json"), encoding="utf-8") as f:
        return json.load(f)["hq_base_url"]


def endpoint(url):
    parts = urlsplit(url)
    port = parts.port or (443 if parts.scheme == "https" else 80)
    return parts.hostname, port


def is_loopback(host):
    return host == "localhost" or (host or "").startswith("127.")


def nothing_listens(host, port):
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.settimeout(2)
        try:
            s.connect((host, port))
        except ConnectionRefusedError:
            return True
        except OSError:
            return False
        return False


def address_faults(url, shipped):
    """What is wrong with `url` as the address a test is given; empty when nothing."""
    host, port = endpoint(url)
    shipped_host, shipped_port = endpoint(shipped)
    if not is_loopback(host):
        return ["%s is not on loopback" % url]
    if port == shipped_port or url == shipped:
        return ["%s is the shipped HQ address's port (%s)" % (url, shipped)]
    if not nothing_listens(host, port):
        return ["something listens on %s:%d, the address tests are given" % (host, port)]
    return []


def environment(test):
    for prop in test.get("properties", []):
        if prop["name"] == "ENVIRONMENT":
            return dict(item.split("=", 1) for item in prop["value"])
    return {}


def folder_of(program, build):
    rel = os.path.relpath(os.path.dirname(os.path.realpath(program)), os.path.realpath(build))
    return None if rel.startswith("..") else rel.replace(os.sep, "/")


def is_fuzz_run(folder, command):
    return folder == "fuzz" and any(arg.startswith("-max_total_time=") for arg in command[1:])


def check_tests(tests, build, shipped, shipped_settings):
    faults = []
    for folder in shipped_settings:
        if not folder.startswith("engine/"):
            faults.append("%s keeps the shipped HQ address but is not below the game" % folder)
    for test in tests:
        name = test["name"]
        command = test.get("command") or []
        env = environment(test)
        folder = folder_of(command[0], build) if command else None
        names_game = any("deephaul" in os.path.basename(part) for part in command + list(env.values()))
        if folder is None and not names_game:
            continue  # an interpreter's script (the layering check, the browser)
        if (folder in shipped_settings or is_fuzz_run(folder, command)) and not names_game:
            continue
        if VARIABLE not in env:
            faults.append("%s: no %s in its environment: it would reach %s" % (name, VARIABLE, shipped))
            continue
        faults += ["%s: %s" % (name, f) for f in address_faults(env[VARIABLE], shipped)]
    return faults


# A README command that writes a screenshot: `... --screenshot FILE ...`.
SCREENSHOT = re.compile(r"`([^`]*--screenshot[^`]*)`")


def check_readme(source, shipped):
    faults = []
    with open(os.path.join(source, "README.md"), encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            for command in SCREENSHOT.findall(line):
                if "scripts/run" not in command and "deephaul" not in command:
                    continue  # the option's own description
                m = re.search(VARIABLE + r"=(\S+)", command)
                if not m:
                    faults.append("README.md:%d: %s without %s" % (number, command, VARIABLE))
                else:
                    faults += ["README.md:%d: %s" % (number, f) for f in address_faults(m.group(1), shipped)]
    return faults


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--ctest", required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--shipped-settings", nargs="*", default=[])
    args = parser.parse_args()

    shipped = shipped_address(args.source)
    listing = subprocess.run([args.ctest, "--show-only=json-v1"], cwd=args.build, capture_output=True, text=True)
    if listing.returncode != 0:
        print("ctest --show-only failed:\n" + listing.stderr)
        return 1
    tests = json.loads(listing.stdout)["tests"]
    faults = check_tests(tests, args.build, shipped, args.shipped_settings) + check_readme(args.source, shipped)
    for fault in faults:
        print(fault)
    if faults:
        return 1
    print("%d tests checked: none reaches %s" % (len(tests), shipped))
    return 0


if __name__ == "__main__":
    sys.exit(main())
