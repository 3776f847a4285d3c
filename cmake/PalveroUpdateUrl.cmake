# Checks PALVERO_UPDATE_URL, the scheme and host every plug-in instance asks whether a newer
# version exists. The query must never travel in clear text, so anything but an https:// address
# made of a host name (and an optional port) stops the configuration.
#
# Included by the root build description; also runnable on its own with
#   cmake -DPALVERO_UPDATE_URL=<address> -P cmake/PalveroUpdateUrl.cmake
# which the test suite uses to prove that a plain http:// address is refused.

if(NOT DEFINED PALVERO_UPDATE_URL)
    message(FATAL_ERROR "PALVERO_UPDATE_URL is not set")
endif()

# A trailing slash is harmless to write but would double the slash in front of the query path.
string(REGEX REPLACE "/$" "" PALVERO_UPDATE_URL_CHECKED "${PALVERO_UPDATE_URL}")

if(NOT PALVERO_UPDATE_URL_CHECKED MATCHES "^https://")
    message(FATAL_ERROR
        "PALVERO_UPDATE_URL must be an https:// address; the update query is never sent in clear text "
        "(got '${PALVERO_UPDATE_URL}')")
endif()

if(NOT PALVERO_UPDATE_URL_CHECKED MATCHES "^https://[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?(:[0-9]+)?$")
    message(FATAL_ERROR
        "PALVERO_UPDATE_URL must be https:// followed by a host name and an optional port, without "
        "a path, user name or query (got '${PALVERO_UPDATE_URL}')")
endif()

if(CMAKE_SCRIPT_MODE_FILE)
    message(STATUS "Update query address accepted: ${PALVERO_UPDATE_URL_CHECKED}")
endif()
