# tinygltf, built for Android by cmake/android/deps.
get_filename_component(_dh_tg_prefix "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)
if(NOT TARGET TinyGLTF::TinyGLTF)
  add_library(TinyGLTF::TinyGLTF STATIC IMPORTED)
  set_target_properties(TinyGLTF::TinyGLTF PROPERTIES
    IMPORTED_LOCATION "${_dh_tg_prefix}/lib/libtinygltf.a"
    INTERFACE_INCLUDE_DIRECTORIES "${_dh_tg_prefix}/include")
endif()
set(TinyGLTF_FOUND TRUE)
