# Authenticode signing of the Windows release with osslsigncode (Debian package osslsigncode),
# included from windows/installer/Installer.cmake. Nothing is signed unless a certificate is named:
#
#   cmake -S windows --preset windows ... \
#         -DPALVERO_SIGNING_CERTIFICATE=<code-signing certificate with its key, .pfx or .p12> \
#         -DPALVERO_SIGNING_PASSWORD_FILE=<file whose first line is the certificate's password>
#     or  -DPALVERO_SIGNING_PASSWORD_VARIABLE=<environment variable that holds it when building>
#         [-DPALVERO_SIGNING_TIMESTAMP_URL=<RFC 3161 time-stamp server>]
#   cmake --build <build> --target palvero_installer
#
# Then the VST 2 DLL, the VST3 bundle and, when the build has it, the CLAP are signed as copies in
# <build>/signed/ (the build's own binaries, which the other tests load, stay as linked), the
# installer packs those copies, and
# makensis has the uninstaller signed before packing it and the installer once it is written.
# Every signature is SHA-256 (SignFile.cmake); it carries a time stamp only when a server is
# named, since a build machine may have no network.
#
# The password is never a CMake variable: the cache and the build files hold only the names of
# the file or the environment variable it is read from when signing, and it is never printed.
#
# The AAX plug-in is not Authenticode-signed here. A release AAX goes through PACE's wraptool,
# which wraps the binary and signs it in the same step with the developer's certificate; a
# signature added before the wrapping would not survive it. The installer packs the AAX bundle
# as the build made it.

set(PALVERO_SIGNING_CERTIFICATE "" CACHE FILEPATH
    "Code-signing certificate with its private key (PKCS#12, .pfx or .p12); empty: nothing is signed")
set(PALVERO_SIGNING_PASSWORD_FILE "" CACHE FILEPATH
    "File whose first line is the signing certificate's password")
set(PALVERO_SIGNING_PASSWORD_VARIABLE "" CACHE STRING
    "Name of the environment variable that holds the signing certificate's password while building")
set(PALVERO_SIGNING_TIMESTAMP_URL "" CACHE STRING
    "RFC 3161 time-stamp server for the signatures; empty: no time stamp")

# A password given as a variable would sit in CMakeCache.txt in the clear: it is taken away
# again and refused.
foreach(secret IN ITEMS PALVERO_SIGNING_PASSWORD PALVERO_SIGNING_CERTIFICATE_PASSWORD)
    if(DEFINED ${secret} OR DEFINED CACHE{${secret}})
        unset(${secret} CACHE)
        unset(${secret})
        message(FATAL_ERROR "${secret} is not taken: a password in a CMake variable is kept in the clear "
            "in CMakeCache.txt (now removed from it). Put it in a file named by PALVERO_SIGNING_PASSWORD_FILE, "
            "or in an environment variable named by PALVERO_SIGNING_PASSWORD_VARIABLE.")
    endif()
endforeach()

find_program(PALVERO_OSSLSIGNCODE osslsigncode)
set(palvero_signing FALSE)
set(palvero_sign_command "")
if(PALVERO_SIGNING_CERTIFICATE)
    if(NOT EXISTS "${PALVERO_SIGNING_CERTIFICATE}")
        message(FATAL_ERROR "PALVERO_SIGNING_CERTIFICATE: no file ${PALVERO_SIGNING_CERTIFICATE}")
    endif()
    if(PALVERO_SIGNING_PASSWORD_FILE AND PALVERO_SIGNING_PASSWORD_VARIABLE)
        message(FATAL_ERROR "Give PALVERO_SIGNING_PASSWORD_FILE or PALVERO_SIGNING_PASSWORD_VARIABLE, not both")
    elseif(PALVERO_SIGNING_PASSWORD_FILE)
        if(NOT EXISTS "${PALVERO_SIGNING_PASSWORD_FILE}")
            message(FATAL_ERROR "PALVERO_SIGNING_PASSWORD_FILE: no file ${PALVERO_SIGNING_PASSWORD_FILE}")
        endif()
        set(password_option "-DPASSWORD_FILE=${PALVERO_SIGNING_PASSWORD_FILE}")
    elseif(PALVERO_SIGNING_PASSWORD_VARIABLE)
        if(NOT PALVERO_SIGNING_PASSWORD_VARIABLE MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
            message(FATAL_ERROR "PALVERO_SIGNING_PASSWORD_VARIABLE must be the name of an environment variable, not '${PALVERO_SIGNING_PASSWORD_VARIABLE}'")
        endif()
        set(password_option "-DPASSWORD_VARIABLE=${PALVERO_SIGNING_PASSWORD_VARIABLE}")
    else()
        message(FATAL_ERROR "PALVERO_SIGNING_CERTIFICATE needs its password: give PALVERO_SIGNING_PASSWORD_FILE or PALVERO_SIGNING_PASSWORD_VARIABLE")
    endif()
    if(NOT PALVERO_OSSLSIGNCODE)
        message(FATAL_ERROR "Signing needs osslsigncode (Debian package osslsigncode)")
    endif()

    get_target_property(signing_description Palvero JUCE_PRODUCT_NAME)
    get_target_property(signing_url Palvero JUCE_COMPANY_WEBSITE)
    set(palvero_sign_command "${CMAKE_COMMAND}"
        "-DOSSLSIGNCODE=${PALVERO_OSSLSIGNCODE}"
        "-DCERTIFICATE=${PALVERO_SIGNING_CERTIFICATE}"
        "${password_option}"
        "-DDESCRIPTION=${signing_description}")
    if(signing_url)
        list(APPEND palvero_sign_command "-DURL=${signing_url}")
    endif()
    if(PALVERO_SIGNING_TIMESTAMP_URL)
        list(APPEND palvero_sign_command "-DTIMESTAMP_URL=${PALVERO_SIGNING_TIMESTAMP_URL}")
    endif()
    list(APPEND palvero_sign_command -P "${CMAKE_CURRENT_LIST_DIR}/SignFile.cmake")
    set(palvero_signing TRUE)
    message(STATUS "Signing the Windows release with ${PALVERO_SIGNING_CERTIFICATE}")
endif()

# The signed copies: palvero_signed_vst2, palvero_signed_vst3 and palvero_signed_clap (empty
# without the CLAP) name the DLLs (generator expressions, for commands), palvero_signed_stamp the
# file to depend on.
set(palvero_signed_clap "")
if(palvero_signing)
    set(signed_dir "${CMAKE_BINARY_DIR}/signed")
    set(palvero_signed_vst2 "${signed_dir}/VST/$<TARGET_FILE_NAME:Palvero_VST>")
    set(signed_vst3_bundle "${signed_dir}/VST3/$<TARGET_FILE_NAME:Palvero_VST3>")
    set(palvero_signed_vst3 "${signed_vst3_bundle}/Contents/x86_64-win/$<TARGET_FILE_NAME:Palvero_VST3>")
    set(palvero_signed_stamp "${signed_dir}/signed.stamp")
    set(signing_inputs "${PALVERO_SIGNING_CERTIFICATE}" "${CMAKE_CURRENT_LIST_DIR}/SignFile.cmake")
    if(PALVERO_SIGNING_PASSWORD_FILE)
        list(APPEND signing_inputs "${PALVERO_SIGNING_PASSWORD_FILE}")
    endif()
    set(clap_signing_commands "")
    set(clap_signing_dependency "")
    set(signed_what "the VST 2 DLL and the VST3 bundle")
    if(TARGET Palvero_CLAP)
        set(palvero_signed_clap "${signed_dir}/CLAP/$<TARGET_FILE_NAME:Palvero_CLAP>")
        set(clap_signing_commands
            COMMAND "${CMAKE_COMMAND}" -E copy "$<TARGET_FILE:Palvero_CLAP>" "${palvero_signed_clap}"
            COMMAND ${palvero_sign_command} "${palvero_signed_clap}")
        set(clap_signing_dependency Palvero_CLAP)
        set(signed_what "the VST 2 DLL, the VST3 bundle and the CLAP")
    endif()
    add_custom_command(OUTPUT "${palvero_signed_stamp}"
        COMMAND "${CMAKE_COMMAND}" -E rm -rf "${signed_dir}/VST" "${signed_dir}/VST3" "${signed_dir}/CLAP"
        COMMAND "${CMAKE_COMMAND}" -E copy "$<TARGET_FILE:Palvero_VST>" "${palvero_signed_vst2}"
        COMMAND ${palvero_sign_command} "${palvero_signed_vst2}"
        COMMAND "${CMAKE_COMMAND}" -E copy_directory "$<TARGET_FILE_DIR:Palvero_VST3>/../.." "${signed_vst3_bundle}"
        COMMAND ${palvero_sign_command} "${palvero_signed_vst3}"
        ${clap_signing_commands}
        COMMAND "${CMAKE_COMMAND}" -E touch "${palvero_signed_stamp}"
        DEPENDS Palvero_VST Palvero_VST3 ${clap_signing_dependency} ${signing_inputs}
        COMMENT "Signing copies of ${signed_what}"
        VERBATIM)
    add_custom_target(palvero_signed_plugins DEPENDS "${palvero_signed_stamp}")
endif()
