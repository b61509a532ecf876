# Run after the page is linked: the hash of its module goes into its script,
# where web/pre.js hands it to the program as the build's id. The module does
# not contain the script, so the hash is the module's own.
#   cmake -DWASM=index.wasm -DJS=index.js -P stamp_build_id.cmake
file(SHA256 "${WASM}" hash)
string(SUBSTRING "${hash}" 0 16 hash)
file(READ "${JS}" script)
string(FIND "${script}" "@DH_WASM_HASH@" at)
if(at LESS 0)
  message(FATAL_ERROR "${JS} has no place for the build's id")
endif()
string(REPLACE "@DH_WASM_HASH@" "${hash}" script "${script}")
file(WRITE "${JS}" "${script}")
