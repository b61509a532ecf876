# The browser build: Debian's emscripten, with the libraries that
# scripts/web-deps.sh built into the home folder's cache. scripts/web passes
# their folders in DH_WEB_PREFIXES (a CMake list) and points pkg-config at them.
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

set(DH_WEB_PREFIXES "" CACHE STRING "Install folders of the libraries built for the browser")
# Emscripten's toolchain searches its own sysroot only; the cache's folders
# are searched as roots too (and first, so that nothing of the sysroot's own
# SDL2 configuration, which belongs to the ports we do not use, is found).
list(PREPEND CMAKE_FIND_ROOT_PATH ${DH_WEB_PREFIXES})
list(PREPEND CMAKE_PREFIX_PATH ${DH_WEB_PREFIXES})
# Find modules for what the desktop finds on the host: test and HTTP
# libraries that the page has no use for.
list(PREPEND CMAKE_MODULE_PATH "${CMAKE_CURRENT_LIST_DIR}/modules")
# pkg-config's answers name the cache's folders themselves.
set(PKG_CONFIG_USE_CMAKE_PREFIX_PATH OFF)
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
# The game catches exceptions (the JSON library's, foreign code's in the
# guard): catching is off by default in emscripten.
# cmake/web/include holds what this emscripten's C++ library lacks.
# Its clang then finds the coroutine names through std and warns that they
# are the experimental ones, which here they are on purpose.
set(CMAKE_CXX_FLAGS_INIT "-fexceptions -isystem ${CMAKE_CURRENT_LIST_DIR}/include -Wno-deprecated-experimental-coroutine")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fexceptions")
