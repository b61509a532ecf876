#!/usr/bin/env bash
# Builds the libraries the browser build links, with emcc, from Debian's own
# source packages of the versions the desktop build uses, into a cache in the
# home folder (one folder per package and version, skipped when present).
# Header-only libraries come from the installed Debian -dev packages.
#
# Sourced by scripts/web (or run alone). Sets DH_WEB_PREFIXES, the install
# folders, and DH_WEB_PKG_CONFIG, their pkg-config search path.
#
# Nothing is fetched except by apt-get: emscripten's "ports" are never used
# (Debian's emscripten has a frozen cache, which refuses them anyway), and the
# compiles run in a network namespace of their own where one can be made.

set -euo pipefail

DH_WEB_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
DH_WEB_CACHE="${DH_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/deephaul-web}"
DH_WEB_JOBS="${DH_WEB_JOBS:-6}"
# What the browser build needs on top of scripts/deps.sh's packages.
DH_WEB_PACKAGES=(emscripten dpkg-dev tcl autoconf automake libtool nlohmann-json3-dev libstb-dev libtinygltf-dev
                 libsdl2-dev libbullet-dev libsqlite3-dev libsodium-dev libimgui-dev libfmt-dev python3)

dh_web_sudo() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

dh_web_install_packages() {
  local missing=()
  for p in "${DH_WEB_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "web-deps: installing ${missing[*]}"
    dh_web_sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive dh_web_sudo apt-get install -y -qq "${missing[@]}"
  fi
}

# apt-get source needs a deb-src line for the release the packages come from.
dh_web_ensure_deb_src() {
  if grep -rqsE '^(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/; then return; fi
  echo "web-deps: adding Debian's source packages to apt's sources"
  dh_web_sudo tee /etc/apt/sources.list.d/deephaul-src.sources >/dev/null <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  dh_web_sudo apt-get update -qq
}

# The source version of the desktop build's -dev package (a rebuilt binary's
# own version, such as 1.86+ds-1+b1, is not one that apt-get source knows).
dh_web_version() { dpkg-query -W -f='${source:Version}\n' "$1" | head -n1; }  # one line per installed architecture
# A version as a folder name: the epoch's colon is not welcome in paths.
dh_web_slug() { printf '%s' "$1" | tr ':~' '__'; }

# Runs a command without a network where the kernel lets us make a namespace
# for it, so a build step that tried to download would fail here first.
dh_web_offline() {
  if unshare -n true 2>/dev/null; then unshare -n "$@"
  elif unshare -rn true 2>/dev/null; then unshare -rn "$@"
  else "$@"; fi
}

# Unpacks SOURCE=VERSION into a fresh folder under the cache's work folder and
# prints its path.
dh_web_source() {
  local src="$1" ver="$2" work="$DH_WEB_CACHE/src/$1-$(dh_web_slug "$2")"
  if [ ! -f "$work/.unpacked" ]; then
    rm -rf "$work" && mkdir -p "$work"
    (cd "$work" && apt-get source -qq "$src=$ver" >/dev/null 2>&1) || {
      echo "web-deps: apt-get source $src=$ver failed" >&2; return 1; }
    touch "$work/.unpacked"
  fi
  find "$work" -mindepth 1 -maxdepth 1 -type d | head -1
}

# Optimisation goes in the Release flags only: CMake's configure checks use
# the plain flags, and each optimised check link runs emcc's JS optimiser.
DH_WEB_CFLAGS="-O2"
DH_WEB_CMAKE_FLAGS=(-DCMAKE_BUILD_TYPE=Release "-DCMAKE_C_FLAGS_RELEASE=-O2 -DNDEBUG"
                    "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG")
# emcc's JavaScript optimiser needs Debian's node modules (acorn), which a
# Node.js that did not come from Debian does not look for.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"

dh_web_build_sdl2() {
  local src="$1" prefix="$2"
  dh_web_offline emcmake cmake -S "$src" -B "$src/build-web" "${DH_WEB_CMAKE_FLAGS[@]}" \
    -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_THREADS=OFF -DSDL_PTHREADS=OFF >/dev/null
  dh_web_offline cmake --build "$src/build-web" -j "$DH_WEB_JOBS" >/dev/null
  cmake --install "$src/build-web" >/dev/null
}

dh_web_build_bullet() {
  local src="$1" prefix="$2"
  # As Debian builds it (single precision), less the extras, demos and tests.
  dh_web_offline emcmake cmake -S "$src" -B "$src/build-web" "${DH_WEB_CMAKE_FLAGS[@]}" \
    -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_EXTRAS=OFF -DBUILD_BULLET2_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF \
    -DBUILD_CPU_DEMOS=OFF -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF -DBUILD_BULLET3=OFF \
    -DINSTALL_LIBS=ON -DUSE_GLUT=OFF -DUSE_GRAPHICAL_BENCHMARK=OFF >/dev/null
  dh_web_offline cmake --build "$src/build-web" -j "$DH_WEB_JOBS" \
    --target BulletDynamics BulletCollision LinearMath >/dev/null
  mkdir -p "$prefix/lib/pkgconfig" "$prefix/include/bullet"
  find "$src/build-web" -name 'lib*.a' \( -name 'libBulletDynamics*' -o -name 'libBulletCollision*' -o -name 'libLinearMath*' \) \
    -exec cp {} "$prefix/lib/" \;
  (cd "$src/src" && find . -name '*.h' -exec cp --parents {} "$prefix/include/bullet/" \;)
  cat >"$prefix/lib/pkgconfig/bullet.pc" <<EOF
prefix=$prefix
Name: bullet
Description: Bullet physics, built for the browser
Version: $3
Libs: -L\${prefix}/lib -lBulletDynamics -lBulletCollision -lLinearMath
Cflags: -I\${prefix}/include/bullet -I\${prefix}/include
EOF
}

dh_web_build_sqlite3() {
  local src="$1" prefix="$2"
  # The amalgamation is made by the source tree's own host tools.
  if [ ! -f "$src/build-host/sqlite3.c" ]; then
    mkdir -p "$src/build-host"
    (cd "$src/build-host" && ../configure >/dev/null && make -j "$DH_WEB_JOBS" sqlite3.c sqlite3.h >/dev/null)
  fi
  # Debian's compile options, less the two a page cannot have: threads and
  # loadable extensions.
  local flags=(-DSQLITE_SECURE_DELETE -DSQLITE_ENABLE_COLUMN_METADATA -DSQLITE_ENABLE_FTS3
    -DSQLITE_ENABLE_FTS3_PARENTHESIS -DSQLITE_ENABLE_RTREE=1 -DSQLITE_SOUNDEX=1
    -DSQLITE_OMIT_LOOKASIDE=1 -DSQLITE_ENABLE_DBSTAT_VTAB -DSQLITE_ALLOW_ROWID_IN_VIEW
    -DSQLITE_ENABLE_UPDATE_DELETE_LIMIT=1 -DSQLITE_ENABLE_JSON1 -DSQLITE_LIKE_DOESNT_MATCH_BLOBS
    -DSQLITE_USE_URI=1 -DSQLITE_MAX_SCHEMA_RETRY=25 -DSQLITE_ENABLE_STMTVTAB
    -DSQLITE_MAX_VARIABLE_NUMBER=250000 -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION)
  mkdir -p "$prefix/lib/pkgconfig" "$prefix/include"
  dh_web_offline emcc $DH_WEB_CFLAGS -fno-strict-aliasing "${flags[@]}" -c "$src/build-host/sqlite3.c" -o "$src/build-host/sqlite3.o"
  emar rcs "$prefix/lib/libsqlite3.a" "$src/build-host/sqlite3.o"
  cp "$src/build-host/sqlite3.h" "$src/src/sqlite3ext.h" "$prefix/include/"
  cat >"$prefix/lib/pkgconfig/sqlite3.pc" <<EOF
prefix=$prefix
Name: SQLite
Description: SQL database engine, built for the browser
Version: $3
Libs: -L\${prefix}/lib -lsqlite3
Cflags: -I\${prefix}/include
EOF
}

dh_web_build_libsodium() {
  local src="$1" prefix="$2"
  # As the library's own recipe for this compiler: no assembly, threads or
  # stack protector, which a page has none of. Debian's source has no
  # configure script: its build makes one, as here.
  [ -x "$src/configure" ] || (cd "$src" && autoreconf -fi >/dev/null 2>&1)
  (cd "$src" && dh_web_offline emconfigure ./configure --host=wasm32-unknown-emscripten --prefix="$prefix" --disable-shared --enable-static \
     --without-pthreads --disable-ssp --disable-asm --disable-pie CFLAGS="$DH_WEB_CFLAGS" >/dev/null &&
   dh_web_offline emmake make -j "$DH_WEB_JOBS" >/dev/null && make install >/dev/null)
}

dh_web_build_fmtlib() {
  local src="$1" prefix="$2"
  dh_web_offline emcmake cmake -S "$src" -B "$src/build-web" "${DH_WEB_CMAKE_FLAGS[@]}" \
    -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBUILD_SHARED_LIBS=OFF -DFMT_TEST=OFF -DFMT_DOC=OFF >/dev/null
  dh_web_offline cmake --build "$src/build-web" -j "$DH_WEB_JOBS" >/dev/null
  cmake --install "$src/build-web" >/dev/null
}

dh_web_build_imgui() {
  local src="$1" prefix="$2" stb="$4"
  # As Debian's own makefile does: the core only (the backends are the
  # engine's), stb's rectangle packer and font rasteriser from stb's package.
  mkdir -p "$src/build-web" "$prefix/lib/pkgconfig" "$prefix/include/imgui"
  local objs=()
  for f in imgui imgui_draw imgui_tables imgui_widgets imgui_demo misc/cpp/imgui_stdlib; do
    local o="$src/build-web/$(basename "$f").o"
    dh_web_offline em++ $DH_WEB_CFLAGS -I"$src" -I"$stb/include" \
      -DIMGUI_DISABLE_STB_RECT_PACK_IMPLEMENTATION '-DIMGUI_STB_RECT_PACK_FILENAME=<stb/stb_rect_pack.h>' \
      -DIMGUI_DISABLE_STB_TRUETYPE_IMPLEMENTATION '-DIMGUI_STB_TRUETYPE_FILENAME=<stb/stb_truetype.h>' \
      -c "$src/$f.cpp" -o "$o"
    objs+=("$o")
  done
  emar rcs "$prefix/lib/libimgui.a" "${objs[@]}"
  cp "$src"/*.h "$src"/misc/cpp/*.h "$prefix/include/imgui/"
  cat >"$prefix/lib/pkgconfig/imgui.pc" <<EOF
prefix=$prefix
Name: imgui
Description: Dear ImGui, built for the browser
Version: $3
Requires: stb
Libs: -L\${prefix}/lib -limgui
Cflags: -I\${prefix}/include/imgui
EOF
}

# stb: Debian's libstb-dev ships the headers and a shared library made of
# their implementations; here the same implementations, one object each, so a
# program that compiles one itself (the engine's font rasteriser) keeps its own.
dh_web_build_stb() {
  local prefix="$1" ver="$2"
  mkdir -p "$prefix/lib/pkgconfig" "$prefix/include" "$prefix/build"
  rm -rf "$prefix/include/stb" && cp -r /usr/include/stb "$prefix/include/stb"
  local objs=()
  for h in image:STB_IMAGE image_write:STB_IMAGE_WRITE rect_pack:STB_RECT_PACK truetype:STB_TRUETYPE; do
    local name="${h%%:*}" macro="${h#*:}"
    printf '#define %s_IMPLEMENTATION\n#include <stb_%s.h>\n' "$macro" "$name" >"$prefix/build/stb_$name.c"
    dh_web_offline emcc $DH_WEB_CFLAGS -I"$prefix/include/stb" -c "$prefix/build/stb_$name.c" -o "$prefix/build/stb_$name.o"
    objs+=("$prefix/build/stb_$name.o")
  done
  emar rcs "$prefix/lib/libstb.a" "${objs[@]}"
  cat >"$prefix/lib/pkgconfig/stb.pc" <<EOF
prefix=$prefix
Name: stb
Description: stb's image and font libraries, built for the browser
Version: $ver
Libs: -L\${prefix}/lib -lstb
Cflags: -I\${prefix}/include/stb -I\${prefix}/include
EOF
}

# nlohmann-json and tinygltf: the headers of the Debian packages; tinygltf's
# implementation compiled from its header as Debian's shared library is.
dh_web_build_headers() {
  local prefix="$1" stb="$2" tgver="$3"
  mkdir -p "$prefix/include" "$prefix/share/cmake" "$prefix/lib/cmake/TinyGLTF" "$prefix/build"
  rm -rf "$prefix/include/nlohmann" "$prefix/share/cmake/nlohmann_json"
  cp -r /usr/include/nlohmann "$prefix/include/"
  cp -r /usr/share/cmake/nlohmann_json "$prefix/share/cmake/"
  cp /usr/include/tiny_gltf.h "$prefix/include/"
  printf '#define TINYGLTF_IMPLEMENTATION\n#include <tiny_gltf.h>\n' >"$prefix/build/tiny_gltf.cpp"
  dh_web_offline em++ $DH_WEB_CFLAGS -std=c++17 -fexceptions -I"$prefix/include" -I"$stb/include/stb" \
    -c "$prefix/build/tiny_gltf.cpp" -o "$prefix/build/tiny_gltf.o"
  emar rcs "$prefix/lib/libtinygltf.a" "$prefix/build/tiny_gltf.o"
  cat >"$prefix/lib/cmake/TinyGLTF/TinyGLTFConfig.cmake" <<EOF
# tinygltf $tgver, built for the browser.
if(NOT TARGET TinyGLTF::TinyGLTF)
  add_library(TinyGLTF::TinyGLTF STATIC IMPORTED)
  set_target_properties(TinyGLTF::TinyGLTF PROPERTIES
    IMPORTED_LOCATION "$prefix/lib/libtinygltf.a"
    INTERFACE_INCLUDE_DIRECTORIES "$prefix/include")
endif()
set(TinyGLTF_FOUND TRUE)
EOF
}

# One library: SOURCE-PACKAGE DEV-PACKAGE BUILD-FUNCTION [extra args].
dh_web_lib() {
  local src="$1" dev="$2" fn="$3"; shift 3
  local ver; ver="$(dh_web_version "$dev")"
  local prefix="$DH_WEB_CACHE/$src-$(dh_web_slug "$ver")"
  if [ ! -f "$prefix/.built" ]; then
    echo "web-deps: building $src $ver with emcc"
    rm -rf "$prefix"
    local tree; tree="$(dh_web_source "$src" "$ver")"
    rm -rf "$tree/build-web"
    "$fn" "$tree" "$prefix" "$ver" "$@"
    touch "$prefix/.built"
  fi
  DH_WEB_PREFIXES+=("$prefix")
}

dh_web_deps() {
  dh_web_install_packages
  dh_web_ensure_deb_src
  mkdir -p "$DH_WEB_CACHE"
  DH_WEB_PREFIXES=()

  local stbver; stbver="$(dh_web_version libstb-dev)"
  local stb="$DH_WEB_CACHE/stb-$(dh_web_slug "$stbver")"
  if [ ! -f "$stb/.built" ]; then
    echo "web-deps: building stb $stbver with emcc"
    rm -rf "$stb"; dh_web_build_stb "$stb" "$stbver"; touch "$stb/.built"
  fi
  DH_WEB_PREFIXES+=("$stb")

  local tgver; tgver="$(dh_web_version libtinygltf-dev)-json$(dh_web_version nlohmann-json3-dev)"
  local hdr="$DH_WEB_CACHE/headers-$(dh_web_slug "$tgver")"
  if [ ! -f "$hdr/.built" ]; then
    echo "web-deps: tinygltf and nlohmann-json $tgver"
    rm -rf "$hdr"; dh_web_build_headers "$hdr" "$stb" "$tgver"; touch "$hdr/.built"
  fi
  DH_WEB_PREFIXES+=("$hdr")

  dh_web_lib libsdl2 libsdl2-dev dh_web_build_sdl2
  dh_web_lib bullet libbullet-dev dh_web_build_bullet
  dh_web_lib sqlite3 libsqlite3-dev dh_web_build_sqlite3
  dh_web_lib libsodium libsodium-dev dh_web_build_libsodium
  dh_web_lib fmtlib libfmt-dev dh_web_build_fmtlib
  dh_web_lib imgui libimgui-dev dh_web_build_imgui "$stb"

  DH_WEB_PKG_CONFIG="$DH_WEB_ROOT/cmake/web/pkgconfig"
  for p in "${DH_WEB_PREFIXES[@]}"; do
    for d in "$p/lib/pkgconfig" "$p/share/pkgconfig"; do
      [ -d "$d" ] && DH_WEB_PKG_CONFIG="$DH_WEB_PKG_CONFIG:$d"
    done
  done
  export DH_WEB_PKG_CONFIG
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  dh_web_deps
  printf '%s\n' "${DH_WEB_PREFIXES[@]}"
fi
