#!/usr/bin/env python3
"""NOTICES against the packages it comes from: regenerated, it is the committed
file; every shared library the game loads is either named in it or the device's
own; the font licence shipped beside the fonts is the one NOTICES carries.

    make_notices_test.py --game BINARY [--chart-license FILE]
"""
import argparse
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_notices as notices  # noqa: E402


def needed_libraries(binary):
    out = subprocess.run(["readelf", "-d", binary], capture_output=True, text=True, check=True).stdout
    return [line.split("[", 1)[1].rstrip("]").strip() for line in out.splitlines() if "(NEEDED)" in line]


def resolve(soname):
    """The file the dynamic loader would map for a library name."""
    out = subprocess.run(["ldconfig", "-p"], capture_output=True, text=True, check=True).stdout
    for line in out.splitlines():
        parts = line.strip().split(" => ")
        if len(parts) == 2 and parts[0].split(" ")[0] == soname and "x86-64" in parts[0]:
            return os.path.realpath(parts[1])
    return None


def owning_source(path):
    out = subprocess.run(["dpkg", "-S", path], capture_output=True, text=True)
    if out.returncode != 0:
        # Debian's merged /usr: the package may list the path under /lib.
        alt = path.replace("/usr/lib/", "/lib/", 1)
        out = subprocess.run(["dpkg", "-S", alt], capture_output=True, text=True)
    if out.returncode != 0:
        return None
    # "libglvnd0:amd64, ...: /usr/lib/...": the package with its architecture, so that
    # the same package installed for a second architecture is not asked about too.
    package = out.stdout.split(": ", 1)[0].split(",")[0].strip()
    return notices.source_of_package(package)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--game", required=True)
    parser.add_argument("--chart-license")
    args = parser.parse_args()
    failed = []

    expected = notices.render(args.chart_license or notices.find_chart_license())
    if notices.read(notices.NOTICES) != expected:
        failed.append("NOTICES differs from what tools/make_notices.py makes of the installed packages "
                      "(run it and commit the result; --check shows the difference)")

    covered = notices.covered_sources()
    for soname in needed_libraries(args.game):
        path = resolve(soname)
        source = owning_source(path) if path else None
        if source is None:
            failed.append("%s (%s): no Debian package owns it" % (soname, path))
        elif source not in covered and source not in notices.PLATFORM_SOURCES:
            failed.append("%s comes from %s, which NOTICES does not list" % (soname, source))

    fonts = os.path.join(notices.ROOT, "assets", "fonts", "DejaVu-LICENSE.txt")
    if notices.read(fonts) != notices.read(notices.copyright_path("fonts-dejavu-core")):
        failed.append("assets/fonts/DejaVu-LICENSE.txt is not the fonts' Debian copyright file")

    for f in failed:
        print("FAIL: " + f)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
