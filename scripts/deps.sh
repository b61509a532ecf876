#!/usr/bin/env bash
# Installs the Debian packages the build needs, when any is missing.
# Sourced by scripts/test and scripts/run.
DH_PACKAGES=(
  cmake ninja-build pkg-config ccache g++ clang libclang-rt-14-dev libc++-dev libc++abi-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libsqlite3-dev nlohmann-json3-dev libstb-dev libfmt-dev libtinygltf-dev
  libsdl2-dev libgles-dev libegl-dev libegl-mesa0 libgl1-mesa-dri libbullet-dev libcurl4-openssl-dev
  libboost-dev libboost-program-options-dev libcpp-httplib-dev libpqxx-dev
  postgresql libssl-dev libsodium-dev python3 nginx openssl
  famfamfam-flag-png fonts-dejavu-core python3-pil
  chromium nodejs libimgui-dev
  emscripten dpkg-dev tcl autoconf automake libtool
)

dh_install_deps() {
  local missing=()
  for p in "${DH_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  # The dashboard's build runs `npm ci`: some Node.js packages bring npm along, Debian's does not.
  command -v npm >/dev/null 2>&1 || missing+=(npm)
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
  fi
}

# The compiler cache for every build the scripts configure. It lives outside the
# clone (ccache's default folder in the user's home), keyed on paths relative to
# the clone, so a fresh clone on the same machine reuses what an earlier one built.
# Sets DH_CACHE_ARGS, the CMake arguments that put it in front of the compilers.
dh_use_ccache() {
  export CCACHE_BASEDIR="$PWD"
  export CCACHE_NOHASHDIR=1
  export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-10G}"
  DH_CACHE_ARGS=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
}
