# The browser build configures the whole tree but builds only the page: the
# test targets' GoogleTest is a placeholder that nothing links.
foreach(_t gtest gmock gtest_main gmock_main)
  if(NOT TARGET GTest::${_t})
    add_library(GTest::${_t} INTERFACE IMPORTED)
  endif()
endforeach()
set(GTest_FOUND TRUE)
set(GTEST_FOUND TRUE)
