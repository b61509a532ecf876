# dh_library(NAME <target> SOURCES ... [DEPS ...] [TESTS ...] [TEST_DEPS ...])
#   One library target per folder. Test sources (*_test.cpp beside the code) go
#   into one test executable <target>_tests registered with CTest.
function(dh_library)
  cmake_parse_arguments(A "" "NAME" "SOURCES;DEPS;TESTS;TEST_DEPS" ${ARGN})
  if(A_SOURCES)
    add_library(${A_NAME} STATIC ${A_SOURCES})
    target_include_directories(${A_NAME} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${A_NAME} PUBLIC ${A_DEPS})
  else()
    add_library(${A_NAME} INTERFACE)
    target_include_directories(${A_NAME} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${A_NAME} INTERFACE ${A_DEPS})
  endif()
  if(A_TESTS)
    dh_test(NAME ${A_NAME}_tests SOURCES ${A_TESTS} DEPS ${A_NAME} ${A_TEST_DEPS})
  endif()
endfunction()

# Where tests find no HQ: loopback port 1, which nothing listens on without
# root (scripts/check_test_environment.py checks that every test gets it).
set(DH_TEST_HQ_BASE_URL "http://127.0.0.1:1/hq")
# Folders whose tests read the shipped "hq_base_url" from the settings file
# (the settings' own tests; below the game, they cannot boot it).
set(DH_TESTS_OF_SHIPPED_SETTINGS engine/platform)

# dh_test(NAME <exe> SOURCES ... DEPS ... [SPLIT])
#   SPLIT registers each test case as a CTest test of its own, so that a program
#   whose cases each take seconds (whole games in child processes) spreads over
#   the cores instead of holding the suite's tail on one of them.
function(dh_test)
  cmake_parse_arguments(A "SPLIT" "NAME" "SOURCES;DEPS" ${ARGN})
  # A test program's files are compiled as one: they share the heavy headers
  # (GoogleTest, the JSON library, the engine), which one file then parses once
  # instead of once each; the navigation tests took a quarter of the time.
  # The file names its parts relative to the project folder, so that a clone in
  # another folder finds them in the compiler cache (CMake's own unity build
  # names them by absolute path, which made every test program a cache miss).
  set(_includes "")
  foreach(_src IN LISTS A_SOURCES)
    cmake_path(ABSOLUTE_PATH _src BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" NORMALIZE OUTPUT_VARIABLE _abs)
    file(RELATIVE_PATH _rel "${PROJECT_SOURCE_DIR}" "${_abs}")
    string(APPEND _includes "#include \"${_rel}\"\n")
  endforeach()
  set(_all "${CMAKE_CURRENT_BINARY_DIR}/${A_NAME}_all.cpp")
  file(CONFIGURE OUTPUT "${_all}" CONTENT "${_includes}" @ONLY)
  set_source_files_properties(${A_SOURCES} PROPERTIES HEADER_FILE_ONLY ON)
  add_executable(${A_NAME} "${_all}" ${A_SOURCES})
  target_link_libraries(${A_NAME} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  # Test code is compiled without optimisation: it only drives the libraries,
  # which keep the build's own level, and it is half of what a build compiles
  # (at -O0 a test file takes a third less time with Clang, a fifth with GCC).
  target_compile_options(${A_NAME} PRIVATE -O0)
  # The test files' helpers live in anonymous namespaces, which GCC warns
  # about when test classes derived from them end up in one file.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${A_NAME} PRIVATE -Wno-subobject-linkage)
  endif()
  set(_env "DH_ASSETS=${PROJECT_SOURCE_DIR}/assets")
  # The shipped HQ address is where a developer's own server runs (scripts/run
  # starts one there): a test that reached it would depend on that server's
  # answers and register players in its store. Every test program starts from an
  # address where nothing listens, and a test that needs a server starts its own
  # and names it. The settings' own tests read the shipped file's value as data.
  file(RELATIVE_PATH _folder "${PROJECT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
  if(NOT _folder IN_LIST DH_TESTS_OF_SHIPPED_SETTINGS)
    list(APPEND _env "DH_SETTING_HQ_BASE_URL=${DH_TEST_HQ_BASE_URL}")
  endif()
  if("engine_window" IN_LIST A_DEPS)
    # GCC 12's leak checker misreads the dynamic thread-local storage of the GL
    # driver that a program with a window loads, and crashes at exit scanning
    # it: such programs leave thread-local storage out of the leak roots, and
    # lsan.supp names what only that storage holds.
    list(APPEND _env "LSAN_OPTIONS=use_tls=0:suppressions=${PROJECT_SOURCE_DIR}/scripts/lsan.supp")
  endif()
  if(A_SPLIT)
    include(GoogleTest)
    # The cases are listed when the tests run, not at build time.
    gtest_discover_tests(${A_NAME} EXTRA_ARGS --gtest_brief=1 WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                         TEST_PREFIX "${A_NAME}." DISCOVERY_MODE PRE_TEST)
    # The discovered cases get their environment from a file read after the
    # list: CMake 3.25 hands a list given in PROPERTIES on split at every
    # semicolon, which left each case only the first variable.
    set(_envFile "${CMAKE_CURRENT_BINARY_DIR}/${A_NAME}_environment.cmake")
    file(GENERATE OUTPUT "${_envFile}"
         CONTENT "if(${A_NAME}_TESTS)\n  set_tests_properties(\${${A_NAME}_TESTS} PROPERTIES ENVIRONMENT \"${_env}\")\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${_envFile}")
  else()
    add_test(NAME ${A_NAME} COMMAND ${A_NAME} --gtest_brief=1
             WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
    set_tests_properties(${A_NAME} PROPERTIES ENVIRONMENT "${_env}")
  endif()
endfunction()

# The folders of the HQ server's side: its layer, its program, and the tests and
# benchmarks that link its libraries. Everything else is the client's side
# (fuzz/ is both: each of its targets asks for what it needs).
set(DH_SERVER_FOLDERS server app/hq_server tests/dashboard tests/hq_cluster bench/hq bench/dashboard)

# dh_folder_wanted(<folder relative to the project> <out-var>): whether DH_PART builds it.
function(dh_folder_wanted folder out)
  set(_server FALSE)
  foreach(_s IN LISTS DH_SERVER_FOLDERS)
    if(folder STREQUAL _s OR folder MATCHES "^${_s}/")
      set(_server TRUE)
    endif()
  endforeach()
  set(_wanted TRUE)
  if(folder STREQUAL "fuzz" OR folder MATCHES "^fuzz/")
    # Both sides.
  elseif(DH_PART STREQUAL "client" AND _server)
    set(_wanted FALSE)
  elseif(DH_PART STREQUAL "server" AND NOT _server)
    set(_wanted FALSE)
  endif()
  set(${out} ${_wanted} PARENT_SCOPE)
endfunction()

# The client's tests start a real hq-server: in a client build, the one of a
# server build configured beside it (scripts/test builds that first).
if(DH_PART STREQUAL "client")
  set(DH_HQ_SERVER_BINARY "" CACHE FILEPATH "hq-server of a DH_PART=server build, for the client's tests")
  if(NOT DH_HQ_SERVER_BINARY)
    message(FATAL_ERROR "A client build (DH_PART=client, or DH_LIBCXX) builds no HQ server: name the hq-server "
                        "of a -DDH_PART=server build with -DDH_HQ_SERVER_BINARY=... (scripts/test does)")
  endif()
  add_executable(hq-server IMPORTED GLOBAL)
  set_target_properties(hq-server PROPERTIES IMPORTED_LOCATION "${DH_HQ_SERVER_BINARY}")
endif()

# Adds every subfolder of the current folder that has a CMakeLists.txt (one
# program, benchmark group or test group each), of the side DH_PART builds.
function(dh_add_subfolders)
  file(GLOB _subdirs LIST_DIRECTORIES true "${CMAKE_CURRENT_SOURCE_DIR}/*")
  list(SORT _subdirs)
  foreach(dir IN LISTS _subdirs)
    # tests/support is added before the layers (see the root CMakeLists.txt).
    file(RELATIVE_PATH _rel "${PROJECT_SOURCE_DIR}" "${dir}")
    dh_folder_wanted("${_rel}" _wanted)
    if(_wanted AND IS_DIRECTORY "${dir}" AND EXISTS "${dir}/CMakeLists.txt" AND NOT dir STREQUAL "${PROJECT_SOURCE_DIR}/tests/support")
      add_subdirectory("${dir}")
    endif()
  endforeach()
endfunction()
