# The page has no libcurl: the HTTP client's requests go to the browser's
# fetch instead (engine/platform/http_client_fetch.cpp). CURL::libcurl is
# empty so that the targets naming it need no change.
if(NOT TARGET CURL::libcurl)
  add_library(CURL::libcurl INTERFACE IMPORTED)
endif()
set(CURL_FOUND TRUE)
