#!/usr/bin/env python3
"""The test-environment check on made-up suites and READMEs: each way a test
could reach a developer's server, and a clean suite it must pass."""
import os
import socket
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_test_environment as check  # noqa: E402

SHIPPED = "http://127.0.0.1:8787/hq"
DEAD = "http://127.0.0.1:1/hq"
BUILD = tempfile.mkdtemp(prefix="env-build-")


def test(name, program, env=None, args=()):
    t = {"name": name, "command": [program] + list(args)}
    if env is not None:
        t["properties"] = [{"name": "ENVIRONMENT", "value": ["%s=%s" % kv for kv in env.items()]}]
    return t


def program(folder, name):
    return os.path.join(BUILD, folder, name)


def main():
    # A port where something listens while the check runs (never the shipped one).
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    busy = "http://127.0.0.1:%d/hq" % listener.getsockname()[1]

    game_tests = program("tests/game", "run_tests")
    cases = [
        ("clean", [test("a", game_tests, {check.VARIABLE: DEAD}),
                   test("layers", "/usr/bin/python3", {}, ["scripts/check_layers.py"]),
                   test("settings", program("engine/platform", "engine_platform_tests"), {}),
                   test("fuzz", program("fuzz", "hq_fuzz_request"), {"ASAN_OPTIONS": "x"},
                        ["-max_total_time=20", "corpus"])], None),
        ("a program in fuzz/ that is no bounded fuzz run", [test("f", program("fuzz", "replay"), {})],
         "no " + check.VARIABLE),
        ("a test program without the address", [test("a", game_tests, {"DH_ASSETS": "x"})], "no " + check.VARIABLE),
        ("a test program with no environment at all", [test("a", game_tests)], "no " + check.VARIABLE),
        ("the shipped address", [test("a", game_tests, {check.VARIABLE: SHIPPED})], "shipped HQ address"),
        ("the shipped port by another name", [test("a", game_tests, {check.VARIABLE: "http://localhost:8787/x"})],
         "shipped HQ address"),
        ("an address off loopback", [test("a", game_tests, {check.VARIABLE: "http://10.1.2.3:1/hq"})],
         "not on loopback"),
        ("an address where something listens", [test("a", game_tests, {check.VARIABLE: busy})], "something listens"),
        ("a script that starts the game", [test("s", "/usr/bin/python3", {}, ["play.py", "build/app/deephaul"])],
         "no " + check.VARIABLE),
        ("a settings test that starts the game",
         [test("s", program("engine/platform", "engine_platform_tests"), {"GAME": "/b/app/deephaul"})],
         "no " + check.VARIABLE),
    ]
    failed = 0
    for what, tests, expected in cases:
        faults = check.check_tests(tests, BUILD, SHIPPED, ["engine/platform"])
        ok = not faults if expected is None else any(expected in f for f in faults)
        if not ok:
            failed += 1
            print("FAIL: %s: %s" % (what, faults))

    if not any("not below the game" in f for f in check.check_tests([], BUILD, SHIPPED, ["game/boot"])):
        failed += 1
        print("FAIL: a game folder allowed the shipped address")

    readmes = [
        ("a screenshot command with a dead address",
         "`DH_SETTING_HQ_BASE_URL=%s SDL_VIDEODRIVER=offscreen bash scripts/run --screenshot a.png`\n" % DEAD, None),
        ("the option's description", "| `--screenshot FILE --frames N` | write frame N |\n", None),
        ("a screenshot command without one", "`SDL_VIDEODRIVER=offscreen bash scripts/run --screenshot a.png`\n",
         "without"),
        ("a screenshot command with the shipped one",
         "`DH_SETTING_HQ_BASE_URL=%s deephaul --screenshot a.png`\n" % SHIPPED, "shipped HQ address"),
    ]
    for what, text, expected in readmes:
        source = tempfile.mkdtemp(prefix="env-readme-")
        with open(os.path.join(source, "README.md"), "w", encoding="utf-8") as f:
            f.write(text)
        faults = check.check_readme(source, SHIPPED)
        ok = not faults if expected is None else any(expected in f for f in faults)
        if not ok:
            failed += 1
            print("FAIL: %s: %s" % (what, faults))
    listener.close()
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
