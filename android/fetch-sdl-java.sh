#!/usr/bin/env bash
# SDL's Java classes (org/libsdl/app/*.java) into the Gradle build, from the
# same SDL as the native code: the activity checks at start that the two
# versions agree, and the Java side calls native methods by name.
#
# Debian's SDL2 source package leaves SDL's Android project out of its
# repacked tarball (debian/copyright, Files-Excluded: android-project), so
# the classes are taken from the first of:
#   1. the Debian source tree itself, should a version of it keep them;
#   2. SDL_JAVA_SRC: a folder holding org/libsdl/app/*.java of the same SDL
#      release (its android-project/app/src/main/java), which the developer
#      provides.
# Either way they are checked against the Debian source the native build
# compiles: the version in SDLActivity.java must be SDL_version.h's, and every
# native method the classes declare must have its JNI function in SDL's C
# sources. Nothing is downloaded here, and nothing is committed: the classes
# go to android/app/build/generated/sdl-java, which app/build.gradle compiles.
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
SOURCES="${DH_ANDROID_SOURCES:-$HERE/build/sources}"
DEST="$HERE/app/build/generated/sdl-java"

[ -f "$SOURCES/sources.cmake" ] || bash "$HERE/fetch-sources.sh"
sdl="$(sed -n 's/^set(DH_SRC_LIBSDL2 "\(.*\)")$/\1/p' "$SOURCES/sources.cmake")"
[ -d "$sdl" ] || { echo "fetch-sdl-java: no SDL2 source tree in $SOURCES/sources.cmake" >&2; exit 1; }

java=""
if [ -d "$sdl/android-project/app/src/main/java/org/libsdl/app" ]; then
  java="$sdl/android-project/app/src/main/java"
elif [ -n "${SDL_JAVA_SRC:-}" ] && [ -d "$SDL_JAVA_SRC/org/libsdl/app" ]; then
  java="$SDL_JAVA_SRC"
else
  ver="$(sed -n 's/^set(DH_VERSION_LIBSDL2 "\(.*\)")$/\1/p' "$SOURCES/sources.cmake")"
  cat >&2 <<MSG
fetch-sdl-java: Debian's SDL2 source ($ver) has no android-project folder
(its tarball is repacked without it). Set SDL_JAVA_SRC to the folder holding
org/libsdl/app/*.java of the same SDL release and run again.
MSG
  exit 1
fi

# The version the Java side expects against the native code's.
header="$sdl/include/SDL_version.h"
native="$(for f in MAJOR_VERSION MINOR_VERSION PATCHLEVEL; do
            sed -n "s/^#define SDL_$f[[:space:]]*\([0-9]*\).*/\1/p" "$header"; done | paste -sd.)"
activity="$java/org/libsdl/app/SDLActivity.java"
expected="$(for f in MAJOR MINOR MICRO; do
              sed -n "s/.*SDL_${f}_VERSION[[:space:]]*=[[:space:]]*\([0-9]*\);.*/\1/p" "$activity"; done | paste -sd.)"
if [ "$native" != "$expected" ]; then
  echo "fetch-sdl-java: the Java classes are SDL $expected, the native code is SDL $native" >&2
  exit 1
fi

# Every native method the classes declare has its JNI function in SDL's C
# sources, which name them through macros of the form
#   #define SDL_JAVA_INTERFACE(function) CONCAT1(SDL_JAVA_PREFIX, SDLActivity, function)
# (a Java file may hold more than one class, so the method's class is the
# macro's, and a method is matched by name).
cdirs=("$sdl/src/core/android" "$sdl/src/hidapi/android")
macros="$(grep -rhoE '#define[[:space:]]+[A-Z_]+\(function\)[[:space:]]+CONCAT1\(SDL_JAVA_PREFIX' "${cdirs[@]}" |
          sed -E 's/#define[[:space:]]+([A-Z_]+)\(.*/\1/' | sort -u | paste -sd'|')"
[ -n "$macros" ] || { echo "fetch-sdl-java: no JNI naming macros found in SDL's C sources" >&2; exit 1; }
jni="$(grep -rhoE "($macros)\([A-Za-z0-9_]+\)" "${cdirs[@]}" | sed -E 's/.*\(([A-Za-z0-9_]+)\)/\1/' | sort -u)"
fail=0
for f in "$java"/org/libsdl/app/*.java; do
  for m in $(grep -hE '^[[:space:]]*((public|private|protected|static|synchronized|final)[[:space:]]+)*native[[:space:]]' "$f" |
             sed -E 's/^([^(]*[[:space:]])?([A-Za-z0-9_]+)[[:space:]]*\(.*/\2/'); do
    grep -qx "$m" <<<"$jni" || { echo "fetch-sdl-java: $(basename "$f"): native $m has no JNI function in SDL's C sources" >&2; fail=1; }
  done
done
[ "$fail" -eq 0 ] || exit 1

rm -rf "$DEST" && mkdir -p "$DEST/org/libsdl/app"
cp "$java"/org/libsdl/app/*.java "$DEST/org/libsdl/app/"
echo "fetch-sdl-java: SDL $native's Java classes in $DEST"
