# Authenticode-signs one Windows program or DLL in place with osslsigncode, SHA-256, and a time
# stamp only when a time-stamp server is named. Run by the signing rules of windows/Signing.cmake
# and by makensis on the installer and its uninstaller:
#
#   cmake -DOSSLSIGNCODE=<osslsigncode> -DCERTIFICATE=<.pfx/.p12>
#         (-DPASSWORD_FILE=<file whose first line is the password> |
#          -DPASSWORD_VARIABLE=<environment variable holding it>)
#         [-DDESCRIPTION=<product name>] [-DURL=<product web site>] [-DTIMESTAMP_URL=<RFC 3161 server>]
#         -P SignFile.cmake <file to sign>
#
# The password never appears on a command line, in a file of the build or in the output: from a
# file, osslsigncode reads it itself; from the environment, it reaches osslsigncode's standard
# input through a pipe.

math(EXPR last_argument "${CMAKE_ARGC} - 1")
set(file "${CMAKE_ARGV${last_argument}}")
if(NOT file OR file MATCHES "SignFile\\.cmake$" OR NOT EXISTS "${file}")
    message(FATAL_ERROR "SignFile.cmake: give the file to sign after -P SignFile.cmake (got '${file}')")
endif()
foreach(argument IN ITEMS OSSLSIGNCODE CERTIFICATE)
    if(NOT ${argument})
        message(FATAL_ERROR "SignFile.cmake: ${argument} not given")
    endif()
endforeach()
if(NOT EXISTS "${CERTIFICATE}")
    message(FATAL_ERROR "SignFile.cmake: no certificate at ${CERTIFICATE}")
endif()

set(password_source "")
if(PASSWORD_FILE AND NOT PASSWORD_VARIABLE)
    if(NOT EXISTS "${PASSWORD_FILE}")
        message(FATAL_ERROR "SignFile.cmake: no password file at ${PASSWORD_FILE}")
    endif()
    set(password_source "${PASSWORD_FILE}")
elseif(PASSWORD_VARIABLE AND NOT PASSWORD_FILE)
    if(NOT DEFINED "ENV{${PASSWORD_VARIABLE}}")
        message(FATAL_ERROR "SignFile.cmake: the environment variable ${PASSWORD_VARIABLE}, which should hold the certificate's password, is not set")
    endif()
    # "-" is osslsigncode's standard input
    set(password_source "-")
else()
    message(FATAL_ERROR "SignFile.cmake: give either PASSWORD_FILE or PASSWORD_VARIABLE")
endif()

set(sign_options -pkcs12 "${CERTIFICATE}" -readpass "${password_source}" -h sha256)
if(DESCRIPTION)
    list(APPEND sign_options -n "${DESCRIPTION}")
endif()
if(URL)
    list(APPEND sign_options -i "${URL}")
endif()
if(TIMESTAMP_URL)
    list(APPEND sign_options -ts "${TIMESTAMP_URL}")
endif()

# Into a new file beside the old one, which is replaced only by a complete signed file.
set(signed "${file}.signing")
file(REMOVE "${signed}")
if(password_source STREQUAL "-")
    execute_process(
        COMMAND printenv "${PASSWORD_VARIABLE}"
        COMMAND "${OSSLSIGNCODE}" sign ${sign_options} -in "${file}" -out "${signed}"
        RESULTS_VARIABLE results OUTPUT_VARIABLE output ERROR_VARIABLE output)
else()
    execute_process(
        COMMAND "${OSSLSIGNCODE}" sign ${sign_options} -in "${file}" -out "${signed}"
        RESULTS_VARIABLE results OUTPUT_VARIABLE output ERROR_VARIABLE output)
endif()
# one result per command of the pipe
set(failed FALSE)
foreach(result IN LISTS results)
    if(NOT result EQUAL 0)
        set(failed TRUE)
    endif()
endforeach()
if(failed OR NOT EXISTS "${signed}")
    file(REMOVE "${signed}")
    message(FATAL_ERROR "osslsigncode could not sign ${file} (exit ${results}):\n${output}")
endif()
file(RENAME "${signed}" "${file}")
message(STATUS "Signed ${file}")
