# DH_PART=game: the game's layers and its program, nothing else. A phone's
# build (DH_ANDROID) and the ARM64 cross build (scripts/cross-arm64) have no
# GoogleTest, no server libraries and no use for either, so the folders'
# test programs are not declared at all rather than declared and left unbuilt.

# The folders declare their tests through dh_test (directly or through
# dh_library's TESTS): here it declares nothing.
function(dh_test)
endfunction()

# The client's folders, less the fuzzers; the server's side is never wanted.
function(dh_folder_wanted folder out)
  set(_wanted TRUE)
  foreach(_s IN LISTS DH_SERVER_FOLDERS ITEMS fuzz)
    if(folder STREQUAL _s OR folder MATCHES "^${_s}/")
      set(_wanted FALSE)
    endif()
  endforeach()
  set(${out} ${_wanted} PARENT_SCOPE)
endfunction()

if(DH_ANDROID)
  include(${CMAKE_CURRENT_LIST_DIR}/android.cmake)
endif()
