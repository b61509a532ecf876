#!/usr/bin/env bash
# Unpacks the Debian source packages that the Android build compiles with the
# NDK (cmake/android/deps), of the versions the desktop build uses, into a
# cache in the home folder, and writes their paths to
# android/build/sources/sources.cmake. Also copies SDL's Java classes into the
# Gradle build (android/fetch-sdl-java.sh). The Gradle build runs this before
# its native build; it can be run alone.
#
# Nothing comes from anywhere but apt-get source. The sqlite3 source is made
# into its amalgamation and libsodium's into a configure script here, with
# the host's tools, as Debian's own builds do.
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT="$(cd "$HERE/.." && pwd)"
CACHE="${DH_ANDROID_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/deephaul-android}"
OUT="${DH_ANDROID_SOURCES:-$HERE/build/sources}"
JOBS="${DH_ANDROID_JOBS:-6}"

# The host tools the sources need before the NDK sees them.
TOOLS=(dpkg-dev tcl autoconf automake libtool make gcc)
sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
missing=()
for p in "${TOOLS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
# The same deb-src lines as the browser build's.
source "$ROOT/scripts/web-deps.sh"
dh_web_ensure_deb_src

# SOURCE-PACKAGE:BINARY-PACKAGE. The version is the installed -dev package's,
# so that the phone runs what the desktop tests; without it, the release's.
PACKAGES=(libsdl2:libsdl2-dev bullet:libbullet-dev sqlite3:libsqlite3-dev libsodium:libsodium-dev
          curl:libcurl4-openssl-dev mbedtls:libmbedtls-dev fmtlib:libfmt-dev imgui:libimgui-dev
          nlohmann-json3:nlohmann-json3-dev tinygltf:libtinygltf-dev libstb:libstb-dev)

version_of() {
  local src="$1" bin="$2" v
  # One line per installed architecture (a multiarch -dev package): the first.
  v="$(dpkg-query -W -f='${source:Version}\n' "$bin" 2>/dev/null | head -1 || true)"
  [ -n "$v" ] || v="$(apt-cache showsrc "$src" | awk '/^Version:/ { print $2; exit }')"
  [ -n "$v" ] || { echo "fetch-sources: no version of $src known to apt" >&2; exit 1; }
  printf '%s' "$v"
}

mkdir -p "$CACHE" "$OUT"
{
  echo "# Written by android/fetch-sources.sh: the Debian source trees the Android build compiles."
  for entry in "${PACKAGES[@]}"; do
    src="${entry%%:*}" bin="${entry#*:}"
    ver="$(version_of "$src" "$bin")"
    work="$CACHE/$src-$(printf '%s' "$ver" | tr ':~' '__')"
    if [ ! -f "$work/.unpacked" ]; then
      echo "fetch-sources: apt-get source $src=$ver" >&2
      rm -rf "$work" && mkdir -p "$work"
      (cd "$work" && apt-get source -qq "$src=$ver" >/dev/null 2>&1) || {
        echo "fetch-sources: apt-get source $src=$ver failed" >&2; exit 1; }
      touch "$work/.unpacked"
    fi
    tree="$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -1)"
    case "$src" in
      sqlite3)
        if [ ! -f "$tree/build-host/sqlite3.c" ]; then
          mkdir -p "$tree/build-host"
          (cd "$tree/build-host" && ../configure >/dev/null && make -j "$JOBS" sqlite3.c sqlite3.h >/dev/null)
        fi ;;
      libsodium)
        [ -x "$tree/configure" ] || (cd "$tree" && autoreconf -fi >/dev/null 2>&1) ;;
    esac
    var="$(printf '%s' "$src" | tr 'a-z0-9-' 'A-Z0-9_')"
    echo "set(DH_SRC_$var \"$tree\")"
    echo "set(DH_VERSION_$var \"$ver\")"
  done
} >"$OUT/sources.cmake.new"
mv "$OUT/sources.cmake.new" "$OUT/sources.cmake"
echo "fetch-sources: $OUT/sources.cmake"

bash "$HERE/fetch-sdl-java.sh"
