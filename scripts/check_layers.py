#!/usr/bin/env python3
"""Holds every library folder's includes against its CMake dependencies and
against the layers.

A folder (engine/core, game/flow, ...) declares its target with dh_library():
its code may include its own folder and the folders its DEPS name (its tests
and test helpers also those of TEST_DEPS); every internal target it names
must be one it includes; and no folder includes one of a higher layer
(engine < sdks < framework < services < game; the server stands apart); and
no two folders of one layer depend on each other, directly or round a longer
cycle (through their includes or their DEPS): a cycle makes two folders one
library in all but name, and neither can then be built or tested alone.
app/, tests/, bench/, fuzz/ and tools/ may include anything.

Prints one line per fault and exits 1 if there is any.
"""
import os
import re
import sys

LAYERS = ["engine", "sdks", "framework", "services", "game"]
SEPARATE = ["server"]
SOURCE_EXT = (".h", ".hpp", ".cpp", ".cc")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
LIBRARY = re.compile(r"dh_library\s*\((.*?)\)", re.S)
PLAIN_LIBRARY = re.compile(r"^\s*add_library\s*\(\s*(\w+)", re.M)
KEYWORDS = ("NAME", "SOURCES", "DEPS", "TESTS", "TEST_DEPS")


def parse_libraries(cmake_text):
    libs = []
    text = re.sub(r"#[^\n]*", "", cmake_text)
    for body in LIBRARY.findall(text):
        lib = {k: [] for k in KEYWORDS}
        key = None
        for token in body.split():
            if token in KEYWORDS:
                key = token
            elif key:
                lib[key].append(token)
        if lib["NAME"]:
            lib["NAME"] = lib["NAME"][0]
            libs.append(lib)
    return libs


def layer_of(folder):
    top = folder.split("/")[0]
    if top in LAYERS:
        return LAYERS.index(top)
    return None


def is_test_file(name):
    base = os.path.basename(name)
    return "_test" in base or base.startswith("test_")


def main(root):
    folders = {}  # "engine/core" -> [libraries]
    for top in LAYERS + SEPARATE:
        top_dir = os.path.join(root, top)
        if not os.path.isdir(top_dir):
            continue
        for sub in sorted(os.listdir(top_dir)):
            cmake = os.path.join(top_dir, sub, "CMakeLists.txt")
            if os.path.isfile(cmake):
                with open(cmake, encoding="utf-8") as f:
                    folders[f"{top}/{sub}"] = parse_libraries(f.read())

    target_folder = {}
    faults = []
    edges = {}  # folder -> {folder: why}: what its library (not its tests) needs
    for folder in folders:
        # Plain helper targets of a folder (the server's test store) stand for it too.
        with open(os.path.join(root, folder, "CMakeLists.txt"), encoding="utf-8") as f:
            for name in PLAIN_LIBRARY.findall(f.read()):
                target_folder[name] = folder
    for folder, libs in folders.items():
        if len(libs) != 1:
            faults.append(f"{folder}/CMakeLists.txt: declares {len(libs)} library targets; a folder is one target")
        for lib in libs:
            target_folder[lib["NAME"]] = folder

    for folder, libs in sorted(folders.items()):
        if not libs:
            continue
        lib = libs[0]
        deps = {target_folder[d] for d in lib["DEPS"] if d in target_folder}
        needs = edges.setdefault(folder, {})
        for d in sorted(deps - {folder}):
            needs.setdefault(d, f"{folder}/CMakeLists.txt names {libs_name(folders, d)}")
        test_deps = deps | {target_folder[d] for d in lib["TEST_DEPS"] if d in target_folder}
        used, used_by_tests = set(), set()
        folder_dir = os.path.join(root, folder)
        for dirpath, _, files in os.walk(folder_dir):
            for name in sorted(files):
                if not name.endswith(SOURCE_EXT):
                    continue
                path = os.path.join(dirpath, name)
                rel = os.path.relpath(path, root)
                test = is_test_file(name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = f.read()
                for line_no, inc in ((text.count("\n", 0, m.start()) + 1, m.group(1))
                                     for m in INCLUDE.finditer(text)):
                    parts = inc.split("/")
                    if len(parts) < 3:
                        continue
                    target = "/".join(parts[:2])
                    if target not in folders:
                        if parts[0] in LAYERS + SEPARATE:
                            faults.append(f"{rel}:{line_no}: includes {inc}, which no library folder holds")
                        continue
                    if target == folder:
                        continue
                    (used_by_tests if test else used).add(target)
                    where = f"{rel}:{line_no}: includes {inc}"
                    if not test:
                        needs.setdefault(target, where)
                    own_top, their_top = folder.split("/")[0], target.split("/")[0]
                    if (own_top in SEPARATE) != (their_top in SEPARATE) or (
                            own_top in SEPARATE and own_top != their_top):
                        faults.append(f"{where}: the server and the client share no code")
                        continue
                    mine, theirs = layer_of(folder), layer_of(target)
                    if mine is not None and theirs is not None and theirs > mine:
                        faults.append(f"{where}: {their_top} is above {own_top}")
                        continue
                    allowed = test_deps if test else deps
                    if target not in allowed:
                        name_of = libs_name(folders, target)
                        kind = "DEPS or TEST_DEPS" if test else "DEPS"
                        faults.append(f"{where}, but {lib['NAME']} does not name {name_of} in its {kind}")
        for d in lib["DEPS"]:
            if d in target_folder and target_folder[d] not in used:
                extra = " (only its tests do: move it to TEST_DEPS)" if target_folder[d] in used_by_tests else ""
                faults.append(f"{folder}/CMakeLists.txt: {lib['NAME']} names {d} but includes nothing of it{extra}")
        for d in lib["TEST_DEPS"]:
            if d in target_folder and target_folder[d] != folder and target_folder[d] not in used_by_tests:
                faults.append(f"{folder}/CMakeLists.txt: the tests of {lib['NAME']} name {d} but include nothing of it")

    faults += cycle_faults(edges)
    for fault in faults:
        print(fault)
    print(f"layering: {len(folders)} folders checked, {len(faults)} faults")
    return 1 if faults else 0


def cycle_faults(edges):
    """One fault per group of folders of one layer that depend on each other
    (a strongly connected component of the graph), with one cycle through it."""
    index, low, stack, on_stack, groups = {}, {}, [], set(), []

    def visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on_stack.add(v)
        for w in sorted(edges.get(v, {})):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            group = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                group.append(w)
                if w == v:
                    break
            if len(group) > 1:
                groups.append(sorted(group))

    for v in sorted(edges):
        if v not in index:
            visit(v)
    faults = []
    for group in sorted(groups):
        members = set(group)
        # A shortest way back from the group's first folder to itself.
        start, paths = group[0], {group[0]: [group[0]]}
        frontier, cycle = [start], None
        while frontier and cycle is None:
            nxt = []
            for v in frontier:
                for w in sorted(edges.get(v, {})):
                    if w == start:
                        cycle = paths[v] + [start]
                        break
                    if w in members and w not in paths:
                        paths[w] = paths[v] + [w]
                        nxt.append(w)
                if cycle:
                    break
            frontier = nxt
        steps = "; ".join(edges[a][b] for a, b in zip(cycle, cycle[1:]))
        faults.append(f"{' -> '.join(cycle)}: folders of one layer depend on each other in a cycle ({steps})")
    return faults


def libs_name(folders, folder):
    libs = folders.get(folder) or []
    return libs[0]["NAME"] if libs else folder


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")))
