#!/usr/bin/env python3
"""The layering check on small made-up trees: each fault it must catch, and a
clean tree it must pass."""
import os
import subprocess
import sys
import tempfile

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_layers.py")


def tree(files):
    root = tempfile.mkdtemp(prefix="layers-")
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)
    return root


BASE = {
    "engine/core/CMakeLists.txt": "dh_library(NAME engine_core SOURCES a.cpp)\n",
    "engine/core/a.h": "#pragma once\n",
    "framework/runtime/CMakeLists.txt": "dh_library(NAME vtx_runtime SOURCES b.cpp DEPS engine_core)\n",
    "framework/runtime/b.cpp": '#include "engine/core/a.h"\n',
}

CASES = [
    ("clean", {}, None),
    ("an include its target does not depend on",
     {"framework/runtime/CMakeLists.txt": "dh_library(NAME vtx_runtime SOURCES b.cpp)\n"},
     "does not name engine_core"),
    ("a folder above its own layer",
     {"engine/core/c.cpp": '#include "framework/runtime/b.h"\n', "framework/runtime/b.h": ""},
     "framework is above engine"),
    ("a dependency nothing includes",
     {"framework/runtime/b.cpp": "int x;\n"},
     "names engine_core but includes nothing of it"),
    ("a second target in a folder",
     {"engine/core/CMakeLists.txt": "dh_library(NAME engine_core SOURCES a.cpp)\ndh_library(NAME engine_more)\n"},
     "declares 2 library targets"),
    ("a test include is held against the test dependencies",
     {"engine/core/a_test.cpp": '#include "framework/runtime/b.h"\n', "framework/runtime/b.h": ""},
     "framework is above engine"),
    ("the client includes the server",
     {"server/core/CMakeLists.txt": "dh_library(NAME hqserver_core SOURCES s.cpp)\n", "server/core/s.h": "",
      "framework/runtime/b.cpp": '#include "engine/core/a.h"\n#include "server/core/s.h"\n'},
     "share no code"),
    ("two folders of one layer including each other",
     {"engine/core/CMakeLists.txt": "dh_library(NAME engine_core SOURCES a.cpp DEPS engine_ui)\n",
      "engine/core/a.cpp": '#include "engine/ui/u.h"\n',
      "engine/ui/CMakeLists.txt": "dh_library(NAME engine_ui SOURCES u.cpp DEPS engine_core)\n",
      "engine/ui/u.h": "", "engine/ui/u.cpp": '#include "engine/core/a.h"\n'},
     "engine/core -> engine/ui -> engine/core: folders of one layer depend on each other in a cycle"),
    ("a cycle round three folders, one step of it only a dependency",
     {"game/a/CMakeLists.txt": "dh_library(NAME game_a SOURCES a.cpp DEPS game_b)\n",
      "game/a/a.h": "", "game/a/a.cpp": '#include "game/b/b.h"\n',
      "game/b/CMakeLists.txt": "dh_library(NAME game_b SOURCES b.cpp DEPS game_c)\n",
      "game/b/b.h": "", "game/b/b.cpp": '#include "game/c/c.h"\n',
      "game/c/CMakeLists.txt": "dh_library(NAME game_c SOURCES c.cpp DEPS game_a)\n",
      "game/c/c.h": "", "game/c/c.cpp": ""},
     "game/a -> game/b -> game/c -> game/a"),
    ("a test that includes a folder above its own in the layer is no cycle",
     {"engine/ui/CMakeLists.txt": "dh_library(NAME engine_ui SOURCES u.cpp DEPS engine_core)\n",
      "engine/ui/u.h": "", "engine/ui/u.cpp": '#include "engine/core/a.h"\n',
      "engine/core/CMakeLists.txt": "dh_library(NAME engine_core SOURCES a.cpp TESTS a_test.cpp TEST_DEPS engine_ui)\n",
      "engine/core/a_test.cpp": '#include "engine/ui/u.h"\n'},
     None),
]


def main():
    failed = 0
    for what, changes, expected in CASES:
        files = dict(BASE)
        files.update(changes)
        out = subprocess.run([sys.executable, CHECK, tree(files)], capture_output=True, text=True)
        ok = (out.returncode == 0) if expected is None else (out.returncode == 1 and expected in out.stdout)
        if not ok:
            failed += 1
            print(f"FAILED: {what}\n{out.stdout}{out.stderr}")
    print(f"{len(CASES) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
