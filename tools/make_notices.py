#!/usr/bin/env python3
"""Writes NOTICES: the licences of what a binary release of the game contains
besides its own code, taken from the Debian copyright files of the packages the
build uses (and from the chart library's own LICENSE), never retyped, so the
file follows the packages.

    python3 tools/make_notices.py [--chart-license FILE] [--output NOTICES]
    python3 tools/make_notices.py --check [--chart-license FILE]

--check compares what it would write with the committed file and prints the
difference; the test suite runs it. The chart library's LICENSE is in the
dashboard's node_modules, which a build installs (build/<tree>/dashboard-npm);
without --chart-license the first build tree that has it is used.
"""
import argparse
import difflib
import glob
import json
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
NOTICES = os.path.join(ROOT, "NOTICES")

# What ships, in the order the file lists it: a name, what of it is in a release,
# and the Debian package whose copyright file covers it (the development package
# the build installs, see scripts/deps.sh; it shares the file of its library).
DEBIAN = [
    ("SDL2", "the window, input, sound and GL context (shared library)", "libsdl2-dev"),
    ("Bullet", "the physics (shared libraries)", "libbullet-dev"),
    ("SQLite", "the preference store (shared library)", "libsqlite3-dev"),
    ("libsodium", "the store's obscured values (shared library)", "libsodium-dev"),
    ("libcurl", "the HTTP client (shared library)", "libcurl4-openssl-dev"),
    ("tinygltf", "the glTF loader (shared library)", "libtinygltf-dev"),
    ("stb", "image and font decoding (shared library and headers)", "libstb-dev"),
    ("nlohmann-json", "JSON (compiled in from its headers)", "nlohmann-json3-dev"),
    ("fmt", "text formatting (shared library)", "libfmt-dev"),
    ("Dear ImGui", "the debug console (compiled in, static library)", "libimgui-dev"),
    ("DejaVu fonts", "assets/fonts/DejaVuSans*.ttf", "fonts-dejavu-core"),
    ("Flag images", "the country flags in assets/Resources/Leaderboard/CountryFlags.png", "famfamfam-flag-png"),
]
# Copyright files in free form: the licence the table shows, and the words of
# the file that say so (checked, so that a changed file cannot go unnoticed).
FREE_FORM = {"famfamfam-flag-png": ("public-domain", "These icons are Public Domain")}
CHART = ("chart.js", "the HQ dashboard's charts (server/dashboard, vendor/chart.umd.js)")

# Libraries of the device itself, never part of a release: the C and C++
# runtimes (GCC's, or LLVM's in the libc++ build), the platform's GL and, in
# sanitizer builds, the sanitizers' runtimes.
PLATFORM_SOURCES = {"glibc", "libglvnd", "gcc-12", "gcc-13", "gcc-14", "llvm-toolchain-14"}


def copyright_path(package):
    return "/usr/share/doc/%s/copyright" % package


def paragraphs(text):
    """The paragraphs of a copyright file, split at blank lines."""
    out, current = [], []
    for line in text.splitlines():
        if line.strip():
            current.append(line.rstrip())
        elif current:
            out.append(current)
            current = []
    if current:
        out.append(current)
    return out


def first_line(paragraph, name):
    for line in paragraph:
        if line.lower().startswith(name.lower() + ":"):
            return line.split(":", 1)[1].strip()
    return None


def field(paragraph, name):
    """A field's first line and its continuation lines, joined; None when absent."""
    value = None
    for line in paragraph:
        if value is not None:
            if line[:1] in (" ", "\t"):
                value += " " + line.strip()
                continue
            break
        if line.lower().startswith(name.lower() + ":"):
            value = line.split(":", 1)[1].strip()
    return value


def is_machine_readable(text):
    return text.startswith("Format:") and "copyright-format" in text.splitlines()[0]


def main_licence(text, package):
    """The licence of the package's own files (the "Files: *" paragraph)."""
    if not is_machine_readable(text):
        return None
    for p in paragraphs(text):
        if (field(p, "Files") or "").split() == ["*"]:
            return first_line(p, "License")
    raise SystemExit("%s: no \"Files: *\" paragraph in %s" % (package, copyright_path(package)))


def shipped_text(text):
    """The copyright file without the paragraphs about the Debian packaging,
    which is not part of a release."""
    if not is_machine_readable(text):
        return text.rstrip("\n")
    kept = []
    for p in paragraphs(text):
        files = (field(p, "Files") or "").split()
        if files and all(f.startswith("debian/") for f in files):
            continue
        kept.append("\n".join(p))
    return "\n\n".join(kept)


def find_chart_license():
    found = sorted(glob.glob(os.path.join(ROOT, "build", "*", "dashboard-npm", "node_modules", "chart.js",
                                          "LICENSE.md")))
    if not found:
        raise SystemExit("no chart.js LICENSE.md under build/*/dashboard-npm: build the dashboard or pass "
                         "--chart-license")
    return found[0]


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def render(chart_license):
    sections, table = [], []
    for name, what, package in DEBIAN:
        path = copyright_path(package)
        if not os.path.exists(path):
            raise SystemExit("%s is missing: install %s (scripts/deps.sh lists it)" % (path, package))
        text = read(path)
        licence = main_licence(text, package)
        if licence is None:
            if package not in FREE_FORM or FREE_FORM[package][1] not in text:
                raise SystemExit("%s: %s is not machine-readable and says nothing known about its licence"
                                 % (package, path))
            licence = FREE_FORM[package][0]
        table.append((name, licence, what))
        sections.append((name, "From the Debian package %s (%s):" % (package, path), shipped_text(text)))

    chart_dir = os.path.dirname(chart_license)
    version = json.loads(read(os.path.join(chart_dir, "package.json")))["version"]
    chart_text = read(chart_license).rstrip("\n")
    first = chart_text.splitlines()[0].strip()
    table.append((CHART[0], first.replace("The ", "").replace(" License", "").split(" (")[0], CHART[1]))
    sections.append(("%s %s" % (CHART[0], version), "From the npm package's LICENSE.md:", chart_text))

    out = ["Deep Haul: third-party notices",
           "",
           "Written by tools/make_notices.py from the Debian copyright files of the packages the",
           "build uses; do not edit by hand. The game's own code is under the licence in LICENSE.",
           "",
           "Besides its own code a release contains:",
           ""]
    width = max(len(row[0]) for row in table)
    lwidth = max(len(row[1]) for row in table)
    for name, licence, what in table:
        out.append("  %s  %s  %s" % (name.ljust(width), licence.ljust(lwidth), what))
    for title, source, text in sections:
        out += ["", "", "=" * 78, title, "=" * 78, source, "", text]
    return "\n".join(out) + "\n"


def covered_sources():
    """The Debian source packages whose copyright files NOTICES carries."""
    sources = set()
    for _, _, package in DEBIAN:
        sources.add(source_of_package(package))
    return sources


def source_of_package(package):
    import subprocess
    out = subprocess.run(["dpkg-query", "-W", "-f=${source:Package}\n", package], capture_output=True, text=True)
    # One line per installed architecture of the package; they share their source.
    lines = out.stdout.split()
    return lines[0] if lines else package.split(":")[0]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--chart-license")
    parser.add_argument("--output", default=NOTICES)
    parser.add_argument("--check", action="store_true")
    args = parser.parse_args()
    text = render(args.chart_license or find_chart_license())
    if not args.check:
        with open(args.output, "w", encoding="utf-8") as f:
            f.write(text)
        return 0
    committed = read(args.output) if os.path.exists(args.output) else ""
    if committed == text:
        return 0
    sys.stdout.writelines(difflib.unified_diff(committed.splitlines(True), text.splitlines(True),
                                               "NOTICES (committed)", "NOTICES (from the packages)"))
    print("\nNOTICES is out of date: run python3 tools/make_notices.py and commit the result")
    return 1


if __name__ == "__main__":
    sys.exit(main())
