# The game as libmain.so for the Android project (android/app/build.gradle
# points its native build here with -DDH_ANDROID=ON). The libraries the
# desktop takes from Debian's -dev packages are built for the ABI from
# Debian's source packages (android/fetch-sources.sh unpacks them; this
# project never downloads anything) by cmake/android/deps, before the game's
# folders are configured, and found under the names the desktop build uses:
# PkgConfig::SDL2/BULLET/SQLITE3/SODIUM/IMGUI/STB/GLES through pkg-config,
# SQLite3::SQLite3, CURL::libcurl, nlohmann_json::nlohmann_json,
# TinyGLTF::TinyGLTF and fmt::fmt through find_package.

if(NOT ANDROID)
  message(FATAL_ERROR "DH_ANDROID builds with the NDK's toolchain file (android/app/build.gradle passes it)")
endif()

set(DH_ANDROID_SOURCES "${PROJECT_SOURCE_DIR}/android/build/sources" CACHE PATH
    "Debian source trees for the Android libraries (android/fetch-sources.sh)")
if(NOT EXISTS "${DH_ANDROID_SOURCES}/sources.cmake")
  message(FATAL_ERROR "No ${DH_ANDROID_SOURCES}/sources.cmake: run android/fetch-sources.sh "
                      "(the Gradle build runs it before the native build)")
endif()

set(_deps_src "${CMAKE_CURRENT_LIST_DIR}/deps")
set(_deps_build "${CMAKE_BINARY_DIR}/dh-deps")
set(DH_DEPS_PREFIX "${CMAKE_BINARY_DIR}/dh-deps-prefix")
# Built again when the sources, the recipe or the ABI change.
file(SHA256 "${DH_ANDROID_SOURCES}/sources.cmake" _h1)
file(SHA256 "${_deps_src}/CMakeLists.txt" _h2)
set(_stamp "${_h1} ${_h2} ${ANDROID_ABI} ${ANDROID_PLATFORM} ${ANDROID_STL}")
set(_old "")
if(EXISTS "${DH_DEPS_PREFIX}/.stamp")
  file(READ "${DH_DEPS_PREFIX}/.stamp" _old)
endif()
if(NOT _old STREQUAL _stamp)
  message(STATUS "Building the Android libraries for ${ANDROID_ABI} into ${DH_DEPS_PREFIX}")
  file(REMOVE_RECURSE "${_deps_build}" "${DH_DEPS_PREFIX}")
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -S "${_deps_src}" -B "${_deps_build}" -G "${CMAKE_GENERATOR}"
            "-DCMAKE_MAKE_PROGRAM=${CMAKE_MAKE_PROGRAM}" "-DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE}"
            "-DANDROID_ABI=${ANDROID_ABI}" "-DANDROID_PLATFORM=${ANDROID_PLATFORM}" "-DANDROID_STL=${ANDROID_STL}"
            -DCMAKE_BUILD_TYPE=Release "-DDH_ANDROID_SOURCES=${DH_ANDROID_SOURCES}"
            "-DDH_DEPS_PREFIX=${DH_DEPS_PREFIX}"
    RESULT_VARIABLE _rc)
  if(_rc EQUAL 0)
    execute_process(COMMAND "${CMAKE_COMMAND}" --build "${_deps_build}" RESULT_VARIABLE _rc)
  endif()
  if(_rc EQUAL 0)
    execute_process(COMMAND "${CMAKE_COMMAND}" --install "${_deps_build}" RESULT_VARIABLE _rc)
  endif()
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "The Android libraries did not build (see ${_deps_build})")
  endif()
  file(WRITE "${DH_DEPS_PREFIX}/.stamp" "${_stamp}")
endif()

# The NDK's toolchain searches its sysroot only: the prefix is a root too.
list(PREPEND CMAKE_FIND_ROOT_PATH "${DH_DEPS_PREFIX}")
list(PREPEND CMAKE_PREFIX_PATH "${DH_DEPS_PREFIX}")
# pkg-config (the host's) answers from the prefix's files and the NDK's GLES
# only, with the paths as written.
set(ENV{PKG_CONFIG_LIBDIR} "${DH_DEPS_PREFIX}/lib/pkgconfig:${DH_DEPS_PREFIX}/share/pkgconfig:${CMAKE_CURRENT_LIST_DIR}/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
set(PKG_CONFIG_USE_CMAKE_PREFIX_PATH OFF)

# dh_android_main_library(): libmain.so, which SDL's activity loads and whose
# SDL_main it calls: the game's program (app/game) as a shared library, with
# the same sources and libraries as the desktop's deephaul.
function(dh_android_main_library)
  get_target_property(_sources deephaul SOURCES)
  get_target_property(_dir deephaul SOURCE_DIR)
  get_target_property(_libs deephaul LINK_LIBRARIES)
  list(TRANSFORM _sources PREPEND "${_dir}/" REGEX "^[^/]")
  add_library(main SHARED ${_sources})
  # What SDL needs of the platform (its pkg-config file lists it as private).
  target_link_libraries(main PRIVATE ${_libs} android log OpenSLES GLESv2 dl m)
  # SDL's JNI functions are called by name from Java, and SDL's static
  # library keeps only what C code references: all of it goes in.
  find_library(DH_SDL2_STATIC NAMES libSDL2.a PATHS "${DH_DEPS_PREFIX}/lib" NO_DEFAULT_PATH REQUIRED)
  target_link_libraries(main PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${DH_SDL2_STATIC}>")
  # The activity calls SDL_main: a libmain.so without it (a main() that
  # did not become SDL_main through SDL_main.h) fails to link here, not on
  # the phone.
  target_link_options(main PRIVATE "LINKER:--undefined=SDL_main")
endfunction()
