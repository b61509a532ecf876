# The client on LLVM's C++ library (libc++), the one Android's NDK ships: what
# that library refuses (a missing overload, a stricter template) fails on the
# desktop before it fails in the phone's build.
#
# A library compiled by Debian against GCC's library cannot take or hand over
# std:: types from libc++ code: the two lay out std::string, std::vector and
# the rest differently. So everything with std:: types in its interface is
# compiled here again, from the sources or headers Debian ships:
#   GoogleTest/GoogleMock  from /usr/src/googletest, with this build's flags;
#   fmt                    header-only (FMT_HEADER_ONLY);
#   tinygltf               its header's implementation, compiled once below.
# What has only C or C-like interfaces links as Debian built it: SDL2, SQLite,
# libsodium, libcurl, stb, Bullet (its containers are its own), Dear ImGui
# (static, and the one object of it that uses std::string is not pulled in).
# The HQ server is not part of this build (see DH_PART in the root list): it
# needs libpqxx, Boost.Program_options and cpp-httplib, all compiled against
# GCC's library, and it never runs on a phone.

if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "DH_LIBCXX needs Clang (-DCMAKE_CXX_COMPILER=clang++)")
endif()
if(DH_BENCH)
  # Debian's Google Benchmark is compiled against GCC's library.
  message(FATAL_ERROR "DH_LIBCXX builds no benchmarks: configure with -DDH_BENCH=OFF")
endif()

add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-stdlib=libc++>)
add_link_options(-stdlib=libc++)

# GoogleTest and GoogleMock under the names find_package(GTest) gives.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
foreach(_gt gtest gtest_main gmock gmock_main)
  if(NOT TARGET GTest::${_gt})
    add_library(GTest::${_gt} ALIAS ${_gt})
  endif()
endforeach()

# fmt: the folders that use it ask find_package(fmt) for fmt::fmt. Both of the
# package's targets are defined here first, header-only, and the package's own
# file then leaves them as they are.
add_library(fmt::fmt-header-only INTERFACE IMPORTED GLOBAL)
set_target_properties(fmt::fmt-header-only PROPERTIES INTERFACE_COMPILE_DEFINITIONS FMT_HEADER_ONLY=1)
add_library(fmt::fmt INTERFACE IMPORTED GLOBAL)
set_target_properties(fmt::fmt PROPERTIES INTERFACE_LINK_LIBRARIES fmt::fmt-header-only)

# tinygltf: Debian's libtinygltf.so holds the implementation its header
# carries; the same implementation is compiled here, under the package's name.
find_package(PkgConfig REQUIRED)
pkg_check_modules(DH_LIBCXX_STB REQUIRED IMPORTED_TARGET stb)
find_package(nlohmann_json REQUIRED)
set(_tinygltf_impl "${CMAKE_BINARY_DIR}/tinygltf/tiny_gltf.cpp")
file(CONFIGURE OUTPUT "${_tinygltf_impl}" CONTENT "#define TINYGLTF_IMPLEMENTATION\n#include <tiny_gltf.h>\n" @ONLY)
add_library(dh_tinygltf STATIC "${_tinygltf_impl}")
target_compile_options(dh_tinygltf PRIVATE -w)
target_link_libraries(dh_tinygltf PUBLIC nlohmann_json::nlohmann_json PkgConfig::DH_LIBCXX_STB)
add_library(TinyGLTF::TinyGLTF INTERFACE IMPORTED GLOBAL)
set_target_properties(TinyGLTF::TinyGLTF PROPERTIES INTERFACE_LINK_LIBRARIES dh_tinygltf)

# dh_libcxx_link_fuzzers(): Debian's libFuzzer runtime is compiled against GCC's
# library. It keeps its std:: types to itself (the fuzz entry point takes bytes
# and a size), so a fuzzer links GCC's library beside libc++ for it; no other
# program does, so a Debian library that hands std:: types over still fails to link.
function(dh_libcxx_link_fuzzers)
  get_property(_targets DIRECTORY "${PROJECT_SOURCE_DIR}/fuzz" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(_t IN LISTS _targets)
    get_target_property(_options ${_t} LINK_OPTIONS)
    if(_options MATCHES "-fsanitize=[^;]*fuzzer")
      # Named before the runtime, which the driver appends last: kept although
      # nothing before it needs it.
      target_link_options(${_t} PRIVATE "LINKER:--push-state,--no-as-needed,-lstdc++,--pop-state")
    endif()
  endforeach()
endfunction()
