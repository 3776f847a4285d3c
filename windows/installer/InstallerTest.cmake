# Tests of the Windows installer (<product>-<version>-win64-setup.exe). The cases under Wine run it
# silently in the prefix named by WINEPREFIX (a prefix of their own: CASE=prefix makes it afresh),
# and compare the prefix's C: drive and the uninstall registry key with what should be there.
#
#   cmake -DCASE=<case> -DINSTALLER=<setup.exe> [more -D...] -P InstallerTest.cmake
#
# CASE:
#   prefix     a fresh Wine prefix for the other cases
#   version    the installer's own version information (its description naming the CLAP exactly
#              when it packs one), 64-bit image and administrator manifest
#   install    install every format, the VST 2 plug-in into a chosen folder: every file where it
#              belongs and identical to the built one, the AAX bundle folder and its desktop.ini
#              marked system, nothing else added, the uninstall key; the installed VST3 and VST 2
#              plug-ins load in the host check, the installed CLAP in the CLAP loader; the
#              registered quiet uninstall leaves C: and the registry as they were
#   components each format left out in turn (/COMPONENTS=) is not installed, and the VST 2 folder
#              is not looked at without VST 2; the warning when the C++ runtime is missing; AAX and
#              CLAP folders shared with other plug-ins keep them after uninstalling
#   folders    how the VST 2 folder is chosen (default, /VST2DIR= quoted or not, /D=, /VST2DIR= over
#              /D=, the host-wide folder in HKLM\Software\VST) and a folder shared with other
#              plug-ins, which stays with them after uninstalling
#   reinstall  over an installed version: the same folder by default, a stale file in each bundle
#              gone, moving to another VST 2 folder takes the plug-in out of the old one, and fewer
#              formats take the others away with the folders made for them; with the CLAP, an
#              installer made without it takes the installed CLAP away and refuses
#              /COMPONENTS=CLAP
#   refuse     what it must refuse with exit code 2, the reason on standard error and nothing
#              installed: VST 2 folders that cannot take the plug-in (a file, in a file, read-only,
#              on no drive, relative, empty), /COMPONENTS= naming no format or an unknown one, an
#              AAX or CLAP folder that cannot be made
#   sign       (no Wine) Authenticode with a certificate made here: copies of the built VST 2, VST3
#              and CLAP DLLs signed by SignFile.cmake (password from a file, from the environment, a
#              wrong one refused), an installer made by MakeInstaller.cmake with signing; each
#              signature SHA-256 and verified against that certificate, the password nowhere in
#              the output or the files made; the build's own installer and plug-ins signed only
#              when the build signs
#   signed     the installer CASE=sign made: it installs, its signed plug-ins load in the host
#              check and the CLAP loader, the uninstaller it wrote is signed, and it uninstalls
#
# Other arguments: WINE (the Wine command; "|" between its words), WINESERVER, HOST_CHECK
# (palvero_host_check.exe), VST2_BINARY, VST3_BINARY, AAX_BINARY, CLAP_BINARY (the plug-ins the
# installer packs; the AAX as the DLL inside its bundle; CLAP_BINARY empty when the build has no
# CLAP), BUILT_VST2, BUILT_VST3, BUILT_CLAP (the plug-ins as linked), CLAP_LOADER
# (palvero_clap_loader.exe) and CLAP_ID (the ID the CLAP declares), BUILD_SIGNED (whether the
# build signs), LICENSE, PRODUCT, COMPANY, VERSION, WEBSITE, COPYRIGHT,
# OBJDUMP, WINDRES, WORK_DIR (scratch folder); for signing MAKENSIS, SCRIPT (the configured .nsi),
# MAKE_INSTALLER, SIGN_FILE (MakeInstaller.cmake, SignFile.cmake), OSSLSIGNCODE, OPENSSL.

cmake_minimum_required(VERSION 3.22)

if(NOT CASE)
    message(FATAL_ERROR "CASE not given")
endif()

# What CASE=sign makes and CASE=signed installs: the signed copies keep the built names.
set(signing_dir "${WORK_DIR}/signing")
set(signer "${PRODUCT} test signing")
get_filename_component(built_vst3_bundle "${BUILT_VST3}/../../.." ABSOLUTE)
get_filename_component(vst3_bundle_name "${built_vst3_bundle}" NAME)
file(RELATIVE_PATH built_vst3_in_bundle "${built_vst3_bundle}" "${BUILT_VST3}")
get_filename_component(vst2_file_name "${BUILT_VST2}" NAME)
set(signed_installer "${signing_dir}/${PRODUCT}-${VERSION}-win64-setup.exe")
set(signed_vst2 "${signing_dir}/VST/${vst2_file_name}")
set(signed_vst3 "${signing_dir}/VST3/${vst3_bundle_name}/${built_vst3_in_bundle}")
set(signed_clap "")
if(BUILT_CLAP)
    get_filename_component(clap_file_name "${BUILT_CLAP}" NAME)
    set(signed_clap "${signing_dir}/CLAP/${clap_file_name}")
endif()
if(CASE STREQUAL "signed")
    set(INSTALLER "${signed_installer}")
    set(VST2_BINARY "${signed_vst2}")
    set(VST3_BINARY "${signed_vst3}")
    set(CLAP_BINARY "${signed_clap}")
endif()

if(NOT EXISTS "${INSTALLER}")
    message(FATAL_ERROR "No installer at '${INSTALLER}': build the target palvero_installer (for CASE=signed, run CASE=sign first)")
endif()

set(wine_timeout 180)
set(prefix "$ENV{WINEPREFIX}")
set(drive_c "${prefix}/drive_c")
string(REPLACE "|" ";" wine "${WINE}")

set_property(GLOBAL PROPERTY test_failures "")
set_property(GLOBAL PROPERTY wine_calls 0)
function(fail text)
    set_property(GLOBAL APPEND PROPERTY test_failures "${text}")
endfunction()

function(finish)
    get_property(failures GLOBAL PROPERTY test_failures)
    if(failures)
        list(JOIN failures "\n  " text)
        message(FATAL_ERROR "${CASE}:\n  ${text}")
    endif()
    message(STATUS "${CASE}: as expected")
endfunction()

# --- Wine -----------------------------------------------------------------------------------------
# The program's standard output and error go to a file of each call's own, not to a pipe: the
# Wine processes a program starts with it (services, device host) inherit its handles and end
# seconds after it, and reading a pipe would wait for them every time.
function(run_wine result_var output_var)
    get_property(call_number GLOBAL PROPERTY wine_calls)
    math(EXPR call_number "${call_number} + 1")
    set_property(GLOBAL PROPERTY wine_calls ${call_number})
    set(output_file "${WORK_DIR}/wine-output/${CASE}-${call_number}.txt")
    file(MAKE_DIRECTORY "${WORK_DIR}/wine-output")
    execute_process(COMMAND ${wine} ${ARGN}
        RESULT_VARIABLE result OUTPUT_FILE "${output_file}" ERROR_FILE "${output_file}" TIMEOUT ${wine_timeout})
    file(READ "${output_file}" output)
    file(REMOVE "${output_file}")
    string(REPLACE "\r" "" output "${output}")
    set(${result_var} "${result}" PARENT_SCOPE)
    set(${output_var} "${output}" PARENT_SCOPE)
endfunction()

# Until every process in the prefix has ended (an NSIS uninstaller returns at once and goes on
# from a copy of itself in %TEMP%).
function(wait_for_wine)
    execute_process(COMMAND "${WINESERVER}" -w RESULT_VARIABLE result TIMEOUT ${wine_timeout})
    if(NOT result EQUAL 0)
        fail("wineserver -w: ${result}")
    endif()
endfunction()

if(CASE STREQUAL "prefix")
    execute_process(COMMAND "${WINESERVER}" -k OUTPUT_QUIET ERROR_QUIET TIMEOUT 30)
    file(REMOVE_RECURSE "${prefix}")
    run_wine(result output wineboot --init)
    wait_for_wine()
    if(NOT result EQUAL 0 OR NOT IS_DIRECTORY "${drive_c}/Program Files/Common Files")
        fail("wineboot --init: ${result}\n${output}")
    endif()
    finish()
    return()
endif()

if(CASE STREQUAL "version")
    execute_process(COMMAND "${OBJDUMP}" -p "${INSTALLER}" OUTPUT_VARIABLE headers RESULT_VARIABLE result)
    if(NOT result EQUAL 0 OR NOT headers MATCHES "file format pei-x86-64")
        fail("not a 64-bit Windows program")
    endif()
    execute_process(COMMAND "${WINDRES}" -i "${INSTALLER}" -J coff -O rc OUTPUT_VARIABLE resources RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        fail("${WINDRES} could not read the resources")
    endif()
    # 1.0.1 is FILEVERSION 1, 0, 1, 0
    string(REGEX MATCHALL "[0-9]+" version_numbers "${VERSION}")
    list(LENGTH version_numbers count)
    while(count LESS 4)
        list(APPEND version_numbers 0)
        math(EXPR count "${count} + 1")
    endwhile()
    list(JOIN version_numbers ", " version_commas)
    foreach(expected IN ITEMS
            "FILEVERSION ${version_commas}"
            "PRODUCTVERSION ${version_commas}"
            "VALUE \"ProductName\", \"${PRODUCT}\""
            "VALUE \"CompanyName\", \"${COMPANY}\""
            "VALUE \"FileVersion\", \"${VERSION}\""
            "VALUE \"ProductVersion\", \"${VERSION}\""
            "VALUE \"LegalCopyright\", \"${COPYRIGHT}\"")
        string(FIND "${resources}" " ${expected}\n" at)
        if(at EQUAL -1)
            fail("version information: no ${expected}")
        endif()
    endforeach()
    string(REGEX MATCH "VALUE \"FileDescription\", \"([^\"\n]*)\"" description "${resources}")
    set(file_description "${CMAKE_MATCH_1}")
    string(FIND "${file_description}" "${PRODUCT} ${VERSION}" at)
    if(at EQUAL -1)
        fail("version information: FileDescription '${file_description}' does not name ${PRODUCT} ${VERSION}")
    endif()
    string(FIND "${file_description}" "CLAP" at)
    if(CLAP_BINARY AND at EQUAL -1)
        fail("version information: FileDescription '${file_description}' does not name the CLAP it installs")
    elseif(NOT CLAP_BINARY AND NOT at EQUAL -1)
        fail("version information: FileDescription '${file_description}' names a CLAP the build does not have")
    endif()
    # The manifest is kept as plain text in the resources.
    file(STRINGS "${INSTALLER}" levels REGEX "requestedExecutionLevel")
    if(NOT levels MATCHES "requestedExecutionLevel level=\"requireAdministrator\"")
        fail("manifest: does not ask for administrator rights: ${levels}")
    endif()
    finish()
    return()
endif()

# --- Authenticode ---------------------------------------------------------------------------------
# osslsigncode's verdict on <file> against the certificate CASE=sign made: signed by it with
# SHA-256, the product's name and site in the signature, no time stamp (none was asked for).
function(expect_signed what file)
    execute_process(COMMAND "${OSSLSIGNCODE}" verify -CAfile "${signing_dir}/certificate.pem" -in "${file}"
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
        fail("${what}: osslsigncode verify: exit ${result}\n${output}")
        return()
    endif()
    foreach(expected IN ITEMS
            "Signature verification: ok"
            "Message digest algorithm *: SHA256"
            "Subject: /CN=${signer}\n"
            "Text description: ${PRODUCT}\n"
            "URL description: ${WEBSITE}\n"
            "Timestamp is not available")
        if(NOT output MATCHES "${expected}")
            fail("${what}: osslsigncode verify does not say '${expected}':\n${output}")
        endif()
    endforeach()
endfunction()

# Whether <file> carries an Authenticode signature at all, whoever made it.
function(has_signature output_var file)
    execute_process(COMMAND "${OSSLSIGNCODE}" extract-signature -in "${file}" -out "${WORK_DIR}/extracted-signature.der"
        RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
    file(REMOVE "${WORK_DIR}/extracted-signature.der")
    if(result EQUAL 0)
        set(${output_var} TRUE PARENT_SCOPE)
    else()
        set(${output_var} FALSE PARENT_SCOPE)
    endif()
endfunction()

if(CASE STREQUAL "sign")
    # spaces, quotes and a $ in the password: it must reach osslsigncode untouched
    set(password [[Test pass "$1" of Palvero]])
    set(password_variable PALVERO_TEST_SIGNING_PASSWORD)
    set(ENV{${password_variable}} "${password}")
    file(REMOVE_RECURSE "${signing_dir}")
    file(MAKE_DIRECTORY "${signing_dir}")
    set(all_output "")

    # a throw-away code-signing certificate, valid for two days
    execute_process(COMMAND "${OPENSSL}" req -x509 -newkey rsa:2048 -nodes -days 2
            -subj "/CN=${signer}" -addext "extendedKeyUsage=codeSigning" -addext "keyUsage=digitalSignature"
            -keyout "${signing_dir}/key.pem" -out "${signing_dir}/certificate.pem"
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(result EQUAL 0)
        execute_process(COMMAND "${OPENSSL}" pkcs12 -export -inkey "${signing_dir}/key.pem"
                -in "${signing_dir}/certificate.pem" -out "${signing_dir}/certificate.pfx" -passout "pass:${password}"
            RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    endif()
    file(REMOVE "${signing_dir}/key.pem")
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "openssl could not make the test certificate: ${result}\n${output}")
    endif()
    file(WRITE "${signing_dir}/password.txt" "${password}\n")
    file(WRITE "${signing_dir}/wrong-password.txt" "not ${password}\n")

    set(sign_command "${CMAKE_COMMAND}" "-DOSSLSIGNCODE=${OSSLSIGNCODE}"
        "-DCERTIFICATE=${signing_dir}/certificate.pfx" "-DDESCRIPTION=${PRODUCT}" "-DURL=${WEBSITE}")
    file(COPY "${BUILT_VST2}" DESTINATION "${signing_dir}/VST")
    file(COPY "${built_vst3_bundle}" DESTINATION "${signing_dir}/VST3")
    if(BUILT_CLAP)
        file(COPY "${BUILT_CLAP}" DESTINATION "${signing_dir}/CLAP")
    endif()
    file(COPY_FILE "${BUILT_VST2}" "${signing_dir}/wrong-password.dll")

    # name, file, password option, whether it signs
    set(cases
        "VST 2 DLL, password from a file|${signed_vst2}|-DPASSWORD_FILE=${signing_dir}/password.txt|yes"
        "VST3 DLL, password from the environment|${signed_vst3}|-DPASSWORD_VARIABLE=${password_variable}|yes"
        "a wrong password|${signing_dir}/wrong-password.dll|-DPASSWORD_FILE=${signing_dir}/wrong-password.txt|no")
    if(BUILT_CLAP)
        list(APPEND cases "CLAP DLL, password from a file|${signed_clap}|-DPASSWORD_FILE=${signing_dir}/password.txt|yes")
    endif()
    foreach(row IN LISTS cases)
        string(REPLACE "|" ";" row "${row}")
        list(GET row 0 name)
        list(GET row 1 signed_file)
        list(GET row 2 password_option)
        list(GET row 3 signs)
        file(SHA256 "${signed_file}" hash_before)
        execute_process(COMMAND ${sign_command} "${password_option}" -P "${SIGN_FILE}" "${signed_file}"
            RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
        string(APPEND all_output "${output}")
        file(SHA256 "${signed_file}" hash_after)
        if(signs)
            if(NOT result EQUAL 0)
                fail("${name}: SignFile.cmake: exit ${result}\n${output}")
            else()
                expect_signed("${name}" "${signed_file}")
            endif()
        else()
            if(result EQUAL 0 OR NOT hash_after STREQUAL hash_before OR EXISTS "${signed_file}.signing")
                fail("${name}: SignFile.cmake exited ${result}, expected a failure that leaves the file as it was\n${output}")
            endif()
        endif()
    endforeach()

    # the installer of the signed plug-ins, itself signed, and its uninstaller with it
    list(APPEND sign_command "-DPASSWORD_VARIABLE=${password_variable}" -P "${SIGN_FILE}")
    list(JOIN sign_command "|" sign_command)
    execute_process(COMMAND "${CMAKE_COMMAND}" "-DMAKENSIS=${MAKENSIS}" "-DSCRIPT=${SCRIPT}"
            "-DFILE_LIST=${signing_dir}/PalveroFiles.nsh" "-DVST2_BINARY=${signed_vst2}"
            "-DVST3_BINARY=${signed_vst3}" "-DAAX_BINARY=${AAX_BINARY}" "-DCLAP_BINARY=${signed_clap}"
            "-DOUTPUT=${signed_installer}"
            "-DSIGN_COMMAND=${sign_command}" -P "${MAKE_INSTALLER}"
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    string(APPEND all_output "${output}")
    if(NOT result EQUAL 0)
        fail("MakeInstaller.cmake with signing: exit ${result}\n${output}")
    else()
        expect_signed("signed installer" "${signed_installer}")
    endif()

    file(READ "${signing_dir}/PalveroFiles.nsh" file_list)
    foreach(place IN ITEMS all_output file_list)
        string(FIND "${${place}}" "${password}" at)
        if(NOT at EQUAL -1)
            fail("the password is in ${place}")
        endif()
    endforeach()

    # what the build itself made: signed when it signs, never otherwise; the plug-ins as linked never
    set(built_files "installer|${INSTALLER}|${BUILD_SIGNED}" "VST 2 DLL it packs|${VST2_BINARY}|${BUILD_SIGNED}"
                    "VST3 DLL it packs|${VST3_BINARY}|${BUILD_SIGNED}" "VST 2 DLL as linked|${BUILT_VST2}|OFF"
                    "VST3 DLL as linked|${BUILT_VST3}|OFF")
    if(BUILT_CLAP)
        list(APPEND built_files "CLAP it packs|${CLAP_BINARY}|${BUILD_SIGNED}" "CLAP as linked|${BUILT_CLAP}|OFF")
    endif()
    foreach(row IN LISTS built_files)
        string(REPLACE "|" ";" row "${row}")
        list(GET row 0 name)
        list(GET row 1 built_file)
        list(GET row 2 expected)
        has_signature(signed "${built_file}")
        if(expected AND NOT signed)
            fail("the build signs, but its ${name} carries no signature")
        elseif(NOT expected AND signed)
            fail("the build's ${name} is signed, and nothing should have signed it")
        endif()
    endforeach()
    finish()
    return()
endif()

# --- paths ------------------------------------------------------------------------------------------
set(program_files [[C:\Program Files]])
set(program_folder "${program_files}\\${COMPANY}\\${PRODUCT}")
set(uninstaller_name "Uninstall ${PRODUCT}.exe")
set(default_vst2_folder [[C:\Program Files\Steinberg\VstPlugins]])
set(uninstall_key "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\${PRODUCT}")
get_filename_component(vst2_name "${VST2_BINARY}" NAME)
# For each bundle format: bundle.<format> the built bundle folder, folder.<format> the folder it
# is installed into, installed.<format> the installed bundle folder.
set(folder.VST3 [[C:\Program Files\Common Files\VST3]])
set(folder.AAX [[C:\Program Files\Common Files\Avid\Audio\Plug-Ins]])
# The CLAP is one file in the folder CLAP hosts scan, %COMMONPROGRAMFILES%\CLAP.
set(folder.CLAP [[C:\Program Files\Common Files\CLAP]])
foreach(format_and_binary IN ITEMS "VST3|${VST3_BINARY}" "AAX|${AAX_BINARY}")
    string(REPLACE "|" ";" format_and_binary "${format_and_binary}")
    list(GET format_and_binary 0 format)
    list(GET format_and_binary 1 binary)
    get_filename_component(bundle.${format} "${binary}/../../.." ABSOLUTE)
    get_filename_component(name "${bundle.${format}}" NAME)
    set(installed.${format} "${folder.${format}}\\${name}")
endforeach()
file(RELATIVE_PATH vst3_in_bundle "${bundle.VST3}" "${VST3_BINARY}")
string(REPLACE "/" "\\" vst3_in_bundle "${vst3_in_bundle}")
set(all_formats VST3 VST2 AAX)
if(CLAP_BINARY)
    list(APPEND all_formats CLAP)
    get_filename_component(clap_name "${CLAP_BINARY}" NAME)
    set(installed.CLAP "${folder.CLAP}\\${clap_name}")
endif()

# C:\a\b -> <prefix>/drive_c/a/b, Z:\a -> /a
function(unix_path output path)
    string(REPLACE "\\" "/" path "${path}")
    if(path MATCHES "^[Cc]:(.*)$")
        set(path "${drive_c}${CMAKE_MATCH_1}")
    elseif(path MATCHES "^[Zz]:(.*)$")
        set(path "/${CMAKE_MATCH_1}")
    else()
        message(FATAL_ERROR "no Unix path for ${path}")
    endif()
    set(${output} "${path}" PARENT_SCOPE)
endfunction()

# C:\a\b -> a/b as listed by snapshot()
function(drive_c_entry output path)
    unix_path(path "${path}")
    file(RELATIVE_PATH path "${drive_c}" "${path}")
    set(${output} "${path}" PARENT_SCOPE)
endfunction()

# Every file and folder on C: but Windows' own and the users' (Wine writes there as it pleases).
function(snapshot output)
    file(GLOB top_entries RELATIVE "${drive_c}" "${drive_c}/*")
    set(entries "")
    foreach(entry IN LISTS top_entries)
        if(entry STREQUAL "windows" OR entry STREQUAL "users")
            continue()
        endif()
        list(APPEND entries "${entry}")
        if(IS_DIRECTORY "${drive_c}/${entry}")
            file(GLOB_RECURSE below LIST_DIRECTORIES true RELATIVE "${drive_c}" "${drive_c}/${entry}/*")
            list(APPEND entries ${below})
        endif()
    endforeach()
    list(SORT entries)
    set(${output} "${entries}" PARENT_SCOPE)
endfunction()

# The entries <after> has beyond <before> must be exactly <expected>.
function(expect_new_entries what before after expected)
    set(added ${after})
    if(before)
        list(REMOVE_ITEM added ${before})
    endif()
    set(removed ${before})
    if(after)
        list(REMOVE_ITEM removed ${after})
    endif()
    list(SORT expected)
    set(missing ${expected})
    if(added)
        list(REMOVE_ITEM missing ${added})
    endif()
    set(unexpected ${added})
    if(expected)
        list(REMOVE_ITEM unexpected ${expected})
    endif()
    foreach(list_name IN ITEMS missing unexpected removed)
        if(${list_name})
            list(JOIN ${list_name} "\n      " text)
            fail("${what}: ${list_name} on C:\n      ${text}")
        endif()
    endforeach()
endfunction()

# <top>, <top>\x, ..., <folder> as C: entries: the folders an installation creates for <folder>
# when <top> is the first one missing ("" if none is).
function(created_chain output top folder)
    set(chain "")
    if(NOT top STREQUAL "")
        drive_c_entry(top_entry "${top}")
        drive_c_entry(entry "${folder}")
        while(TRUE)
            list(APPEND chain "${entry}")
            if(entry STREQUAL top_entry OR NOT entry MATCHES "/")
                break()
            endif()
            get_filename_component(entry "${entry}" DIRECTORY)
        endwhile()
        if(NOT entry STREQUAL top_entry)
            message(FATAL_ERROR "${top} is not ${folder} or one of its parents")
        endif()
    endif()
    set(${output} "${chain}" PARENT_SCOPE)
endfunction()

# --- registry ------------------------------------------------------------------------------------
# Sets key_found and key.<value name> for each value of the uninstall key (and no other key.*).
macro(read_uninstall_key)
    foreach(key_name IN LISTS key_names)
        unset("key.${key_name}")
    endforeach()
    set(key_names "")
    run_wine(reg_result reg_output reg query "${uninstall_key}")
    set(key_found FALSE)
    if(reg_result EQUAL 0)
        set(key_found TRUE)
    endif()
    string(REGEX MATCHALL "[^\n]+" reg_lines "${reg_output}")
    foreach(reg_line IN LISTS reg_lines)
        if(reg_line MATCHES "^    ([^ ]+)    (REG_[A-Z_]+)    (.*)$")
            set("key.${CMAKE_MATCH_1}" "${CMAKE_MATCH_3}")
            list(APPEND key_names "${CMAKE_MATCH_1}")
        endif()
    endforeach()
endmacro()

# The prefix without anything of ours: no uninstall key, no host-wide VST 2 folder setting, none
# of the folders the cases install into (an earlier run that failed half-way may have left them).
function(reset_prefix)
    run_wine(result output reg delete "${uninstall_key}" /f)
    run_wine(result output reg delete [[HKLM\Software\VST]] /f)
    foreach(folder IN LISTS ARGN ITEMS "${folder.VST3}" [[C:\Program Files\Common Files\Avid]] "${folder.CLAP}"
                                        "${program_files}\\${COMPANY}" [[C:\Program Files\Steinberg]])
        unix_path(folder "${folder}")
        file(REMOVE_RECURSE "${folder}")
    endforeach()
endfunction()

# --- installing and uninstalling -------------------------------------------------------------------
function(run_installer expected_exit output_var)
    run_wine(result output "${INSTALLER}" /S ${ARGN})
    if(NOT result STREQUAL expected_exit)
        fail("setup /S ${ARGN}: exit ${result}, expected ${expected_exit}\n${output}")
    endif()
    set(${output_var} "${output}" PARENT_SCOPE)
endfunction()

# Through the quiet uninstall command the installer registered.
function(uninstall)
    read_uninstall_key()
    if(NOT key_found)
        fail("uninstall: no uninstall key")
        return()
    endif()
    separate_arguments(command WINDOWS_COMMAND "${key.QuietUninstallString}")
    run_wine(result output ${command})
    wait_for_wine()
    if(NOT result EQUAL 0)
        fail("${key.QuietUninstallString}: exit ${result}\n${output}")
    endif()
endfunction()

function(expect_same_file installed built)
    unix_path(installed_unix "${installed}")
    if(NOT EXISTS "${installed_unix}" OR IS_DIRECTORY "${installed_unix}")
        fail("${installed} is missing")
        return()
    endif()
    file(SHA256 "${installed_unix}" installed_hash)
    file(SHA256 "${built}" built_hash)
    if(NOT installed_hash STREQUAL built_hash)
        fail("${installed} differs from ${built}")
    endif()
endfunction()

# The DOS attributes of <path> as Windows programs see them (Wine keeps them beside the file):
# attrib's letters before the path, e.g. "A S".
function(windows_attributes output path)
    run_wine(result text cmd /c attrib "${path}")
    string(FIND "${text}" "${path}" at)
    set(letters "")
    if(at GREATER 0)
        string(SUBSTRING "${text}" 0 ${at} letters)
        string(REGEX REPLACE "[ \n]+" " " letters "${letters}")
        string(STRIP "${letters}" letters)
    endif()
    if(NOT result EQUAL 0 OR at LESS 1 OR NOT letters MATCHES "^[A-Z ]*$")
        fail("attrib ${path}: exit ${result}\n${text}")
    endif()
    set(${output} "${letters}" PARENT_SCOPE)
endfunction()

# After installing <formats> (a list of VST3, VST2, AAX, CLAP) with the VST 2 folder <vst2_folder>:
# C: has gained exactly the installed files and the folders made for them, each file is the
# built one, the AAX bundle folder and its desktop.ini are marked system (and only they), and
# the uninstall key says what it should. created.VST3, created.VST2, created.AAX, created.CLAP and
# created.program (set by the caller, see note_missing_folders) name the first folder each
# destination had to have created, "" when it existed: the installation made them and records
# them for the uninstaller.
function(expect_installed what before formats vst2_folder)
    snapshot(after)
    set(expected "")
    set(installed_bytes 0)
    foreach(format IN ITEMS VST3 AAX)
        if(NOT format IN_LIST formats)
            continue()
        endif()
        created_chain(chain "${created.${format}}" "${folder.${format}}")
        drive_c_entry(bundle_entry "${installed.${format}}")
        list(APPEND expected ${chain} "${bundle_entry}")
        file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE "${bundle.${format}}" "${bundle.${format}}/*")
        foreach(entry IN LISTS entries)
            list(APPEND expected "${bundle_entry}/${entry}")
            if(NOT IS_DIRECTORY "${bundle.${format}}/${entry}")
                string(REPLACE "/" "\\" windows_entry "${entry}")
                expect_same_file("${installed.${format}}\\${windows_entry}" "${bundle.${format}}/${entry}")
                file(SIZE "${bundle.${format}}/${entry}" size)
                math(EXPR installed_bytes "${installed_bytes} + ${size}")
            endif()
        endforeach()
    endforeach()
    if("VST2" IN_LIST formats)
        created_chain(chain "${created.VST2}" "${vst2_folder}")
        drive_c_entry(vst2_entry "${vst2_folder}\\${vst2_name}")
        list(APPEND expected ${chain} "${vst2_entry}")
        expect_same_file("${vst2_folder}\\${vst2_name}" "${VST2_BINARY}")
        file(SIZE "${VST2_BINARY}" size)
        math(EXPR installed_bytes "${installed_bytes} + ${size}")
    endif()
    if("CLAP" IN_LIST formats)
        created_chain(chain "${created.CLAP}" "${folder.CLAP}")
        drive_c_entry(clap_entry "${installed.CLAP}")
        list(APPEND expected ${chain} "${clap_entry}")
        expect_same_file("${installed.CLAP}" "${CLAP_BINARY}")
        file(SIZE "${CLAP_BINARY}" size)
        math(EXPR installed_bytes "${installed_bytes} + ${size}")
    endif()
    created_chain(chain "${created.program}" "${program_folder}")
    drive_c_entry(license_entry "${program_folder}\\LICENSE.txt")
    drive_c_entry(uninstaller_entry "${program_folder}\\${uninstaller_name}")
    list(APPEND expected ${chain} "${license_entry}" "${uninstaller_entry}")
    expect_new_entries("${what}, installed" "${before}" "${after}" "${expected}")

    expect_same_file("${program_folder}\\LICENSE.txt" "${LICENSE}")
    file(SIZE "${LICENSE}" size)
    math(EXPR installed_bytes "${installed_bytes} + ${size}")
    unix_path(uninstaller "${program_folder}\\${uninstaller_name}")
    if(EXISTS "${uninstaller}")
        file(SIZE "${uninstaller}" size)
        math(EXPR installed_bytes "${installed_bytes} + ${size}")
    endif()
    math(EXPR installed_kib "(${installed_bytes} + 1023) / 1024")

    # Explorer shows a folder's icon only with both marked system; the icon file stays plain
    if("AAX" IN_LIST formats)
        foreach(row IN ITEMS "|S" "\\desktop.ini|S" "\\Plugin.ico|")
            string(REGEX MATCH "^([^|]*)\\|(.*)$" matched "${row}")
            set(path "${installed.AAX}${CMAKE_MATCH_1}")
            set(system "${CMAKE_MATCH_2}")
            windows_attributes(letters "${path}")
            if(system AND NOT letters MATCHES "S")
                fail("${what}: ${path} is not marked system (attrib: '${letters}')")
            elseif(NOT system AND letters MATCHES "S")
                fail("${what}: ${path} is marked system (attrib: '${letters}')")
            endif()
        endforeach()
    endif()

    read_uninstall_key()
    if(NOT key_found)
        fail("${what}: no key ${uninstall_key}")
        return()
    endif()
    set(uninstaller_path "${program_folder}\\${uninstaller_name}")
    set(installed_formats "")
    foreach(format IN LISTS all_formats)
        if(format IN_LIST formats)
            list(APPEND installed_formats "${format}")
        endif()
    endforeach()
    list(JOIN installed_formats " " installed_formats)
    set(installed_vst2_folder "")
    if("VST2" IN_LIST formats)
        set(installed_vst2_folder "${vst2_folder}")
    endif()
    # name|value, where an empty value means there must be no such value
    foreach(row IN ITEMS
            "DisplayName|${PRODUCT}"
            "DisplayVersion|${VERSION}"
            "Publisher|${COMPANY}"
            "URLInfoAbout|${WEBSITE}"
            "UninstallString|\"${uninstaller_path}\""
            "QuietUninstallString|\"${uninstaller_path}\" /S"
            "InstallLocation|${program_folder}"
            "NoModify|0x1"
            "NoRepair|0x1"
            "Formats|${installed_formats}"
            "Vst2Folder|${installed_vst2_folder}"
            "CreatedVst3Folders|${created.VST3}"
            "CreatedVst2Folders|${created.VST2}"
            "CreatedAaxFolders|${created.AAX}"
            "CreatedClapFolders|${created.CLAP}"
            "CreatedProgramFolders|${created.program}")
        string(FIND "${row}" "|" bar)
        string(SUBSTRING "${row}" 0 ${bar} name)
        math(EXPR bar "${bar} + 1")
        string(SUBSTRING "${row}" ${bar} -1 value)
        if(value STREQUAL "" AND DEFINED "key.${name}")
            fail("${what}: the uninstall key has ${name} '${key.${name}}', expected none")
        elseif(NOT value STREQUAL "" AND NOT DEFINED "key.${name}")
            fail("${what}: no ${name} in the uninstall key")
        elseif(NOT "${key.${name}}" STREQUAL value)
            fail("${what}: ${name} is '${key.${name}}', expected '${value}'")
        endif()
    endforeach()
    if(NOT key.EstimatedSize MATCHES "^0x[0-9a-fA-F]+$")
        fail("${what}: EstimatedSize is '${key.EstimatedSize}'")
    else()
        math(EXPR estimated "${key.EstimatedSize}")
        if(NOT estimated EQUAL installed_kib)
            fail("${what}: EstimatedSize ${estimated} KiB, the installed files take ${installed_kib} KiB")
        endif()
    endif()
endfunction()

# After uninstalling: C: as <before> and no uninstall key.
function(expect_uninstalled what before)
    snapshot(after)
    expect_new_entries("${what}, after uninstalling" "${before}" "${after}" "")
    read_uninstall_key()
    if(key_found)
        fail("${what}: ${uninstall_key} is still there after uninstalling")
    endif()
endfunction()

function(first_missing_folder output folder)
    set(top "")
    while(TRUE)
        unix_path(path "${folder}")
        if(EXISTS "${path}")
            break()
        endif()
        set(top "${folder}")
        string(REGEX REPLACE "\\\\[^\\\\]*$" "" folder "${folder}")
    endwhile()
    set(${output} "${top}" PARENT_SCOPE)
endfunction()

# Sets created.<destination> for expect_installed: the first folder missing now of each
# destination, the VST 2 one being <vst2_folder>.
function(note_missing_folders vst2_folder)
    foreach(row IN ITEMS "VST2|${vst2_folder}" "VST3|${folder.VST3}" "AAX|${folder.AAX}" "CLAP|${folder.CLAP}"
                         "program|${program_folder}")
        string(REGEX MATCH "^([^|]*)\\|(.*)$" matched "${row}")
        set(destination "${CMAKE_MATCH_1}")
        first_missing_folder(top "${CMAKE_MATCH_2}")
        if(destination STREQUAL "CLAP" AND NOT CLAP_BINARY)
            set(top "")
        endif()
        set(created.${destination} "${top}" PARENT_SCOPE)
    endforeach()
endfunction()

# Installs with <arguments> ("|" between them), expects <formats> in place with the VST 2 folder
# <vst2_folder>, uninstalls; the installer's output goes to <output_var>.
function(install_and_uninstall what arguments formats vst2_folder)
    string(REPLACE "|" ";" arguments "${arguments}")
    snapshot(before)
    note_missing_folders("${vst2_folder}")
    foreach(format IN LISTS all_formats)
        if(NOT format IN_LIST formats)
            set(created.${format} "")
        endif()
    endforeach()
    run_installer(0 output ${arguments})
    expect_installed("${what}" "${before}" "${formats}" "${vst2_folder}")
    uninstall()
    expect_uninstalled("${what}" "${before}")
    set(installer_output "${output}" PARENT_SCOPE)
endfunction()

# The installed VST 2 and VST3 plug-ins load and process in the host check, the installed CLAP in
# the CLAP loader, as a CLAP host would find it.
function(expect_installed_plugins_load vst2_folder)
    foreach(format IN ITEMS VST VST3)
        if(format STREQUAL "VST")
            set(plugin "${vst2_folder}\\${vst2_name}")
        else()
            set(plugin "${installed.VST3}\\${vst3_in_bundle}")
        endif()
        file(REMOVE_RECURSE "${WORK_DIR}/host-check-${format}")
        run_wine(result output "${HOST_CHECK}" check "${plugin}" "${WORK_DIR}/host-check-${format}")
        if(NOT result EQUAL 0)
            fail("host check on the installed ${plugin}: exit ${result}\n${output}")
        endif()
    endforeach()
    if(CLAP_BINARY)
        if(NOT CLAP_LOADER)
            fail("the installer packs a CLAP, and no CLAP loader was built to load it")
            return()
        endif()
        run_wine(result output "${CLAP_LOADER}" "${installed.CLAP}" "${CLAP_ID}")
        if(NOT result EQUAL 0)
            fail("CLAP loader on the installed ${installed.CLAP}: exit ${result}\n${output}")
        else()
            message(STATUS "${output}")
        endif()
    endif()
endfunction()

# --- cases -------------------------------------------------------------------------------------------
set(runtime_missing_warning "warning: the Microsoft Visual C++ 2015-2022 Redistributable (x64) seems to be missing")

if(CASE STREQUAL "install" OR CASE STREQUAL "signed")
    set(vst2_folder [[C:\Audio Plug-ins\VST2 (x64)]])
    reset_prefix([[C:\Audio Plug-ins]])
    snapshot(before)
    note_missing_folders("${vst2_folder}")
    run_installer(0 output "/VST2DIR=${vst2_folder}")
    expect_installed("${CASE}" "${before}" "${all_formats}" "${vst2_folder}")
    string(FIND "${output}" "${runtime_missing_warning}" at)
    if(NOT at EQUAL -1)
        fail("${CASE}: a warning about the C++ runtime, which the prefix has:\n${output}")
    endif()
    expect_installed_plugins_load("${vst2_folder}")
    if(CASE STREQUAL "signed")
        unix_path(uninstaller "${program_folder}\\${uninstaller_name}")
        expect_signed("the installed uninstaller" "${uninstaller}")
    endif()
    uninstall()
    expect_uninstalled("${CASE}" "${before}")

elseif(CASE STREQUAL "components")
    # name, arguments ("|" between them), formats installed, whether the C++ runtime is there;
    # <clap> is the CLAP among them when the build has it
    set(cases
        [[VST3 left out|/COMPONENTS=vst2,aax<clap>|VST2 AAX<clap>|present]]
        [[VST 2 left out, its unusable folder not looked at|/COMPONENTS=VST3,AAX<clap>|/VST2DIR=Q:\VST2|VST3 AAX<clap>|present]]
        [[AAX left out, without the C++ runtime|/COMPONENTS=VST3, VST2<clap>|VST3 VST2<clap>|missing]])
    set(clap_component "")
    set(clap_format "")
    if(CLAP_BINARY)
        list(APPEND cases [[CLAP left out|/COMPONENTS=Vst3,VST2,AAX|VST3 VST2 AAX|present]])
        set(clap_component ",clap")
        set(clap_format " CLAP")
    endif()
    reset_prefix()
    # another AAX plug-in already in the AAX folder, another CLAP in the CLAP folder
    unix_path(other_aax "${folder.AAX}\\Other.aaxplugin\\Contents\\x64\\Other.aaxplugin")
    file(WRITE "${other_aax}" "another plug-in")
    unix_path(other_clap "${folder.CLAP}\\Other.clap")
    if(CLAP_BINARY)
        file(WRITE "${other_clap}" "another plug-in")
    endif()
    unix_path(runtime_dll [[C:\windows\system32\vcruntime140.dll]])

    foreach(row IN LISTS cases)
        string(REGEX MATCH "^([^|]*)\\|(.*)\\|([^|]*)\\|([^|]*)$" matched "${row}")
        set(name "${CMAKE_MATCH_1}")
        string(REPLACE "<clap>" "${clap_component}" arguments "${CMAKE_MATCH_2}")
        string(REPLACE "<clap>" "${clap_format}" formats "${CMAKE_MATCH_3}")
        string(REPLACE " " ";" formats "${formats}")
        set(runtime "${CMAKE_MATCH_4}")
        if(runtime STREQUAL "missing")
            file(RENAME "${runtime_dll}" "${runtime_dll}.hidden")
        endif()
        install_and_uninstall("${name}" "${arguments}" "${formats}" "${default_vst2_folder}")
        if(runtime STREQUAL "missing")
            file(RENAME "${runtime_dll}.hidden" "${runtime_dll}")
        endif()
        string(FIND "${installer_output}" "${runtime_missing_warning}" at)
        if(runtime STREQUAL "missing" AND at EQUAL -1)
            fail("${name}: no warning that the C++ runtime is missing:\n${installer_output}")
        elseif(runtime STREQUAL "present" AND NOT at EQUAL -1)
            fail("${name}: a warning about the C++ runtime, which the prefix has:\n${installer_output}")
        endif()
    endforeach()

    if(NOT EXISTS "${other_aax}")
        fail("the AAX folder lost the other plug-in")
    endif()
    if(CLAP_BINARY AND NOT EXISTS "${other_clap}")
        fail("the CLAP folder lost the other plug-in")
    endif()
    reset_prefix()

elseif(CASE STREQUAL "folders")
    # name, arguments ("|" between them; Wine quotes any with a space), VST 2 folder expected
    set(cases
        "default||${default_vst2_folder}"
        [[quoted option|/VST2DIR=C:\Plug-ins A\VST2|C:\Plug-ins A\VST2]]
        [[unquoted option with spaces and a trailing backslash|/VST2DIR=C:\Plug-ins|B\VST2\|C:\Plug-ins B\VST2]]
        [[NSIS /D=|/D=C:\Plug-ins|D|C:\Plug-ins D]]
        [[/VST2DIR= over /D=|/VST2DIR=C:\Plug-ins E|/D=C:\Plug-ins|F|C:\Plug-ins E]]
        [[host-wide folder in HKLM\Software\VST||C:\Host VST2]]
        [[folder shared with another plug-in|/VST2DIR=C:\Shared VST2|C:\Shared VST2]])
    reset_prefix([[C:\Plug-ins A]] [[C:\Plug-ins B]] [[C:\Plug-ins D]] [[C:\Plug-ins E]] [[C:\Plug-ins F]]
                 [[C:\Host VST2]] [[C:\Shared VST2]])

    # set up before the cases that need it
    run_wine(result output reg add [[HKLM\Software\VST]] /v VSTPluginsPath /t REG_SZ /d [[C:\Host VST2]] /f /reg:64)
    if(NOT result EQUAL 0)
        fail("reg add VSTPluginsPath: ${result}\n${output}")
    endif()
    unix_path(shared "C:\\Shared VST2")
    file(WRITE "${shared}/Other.dll" "another plug-in")

    foreach(row IN LISTS cases)
        string(REGEX MATCH "^([^|]*)\\|(.*)\\|([^|]*)$" matched "${row}")
        set(name "${CMAKE_MATCH_1}")
        set(arguments "${CMAKE_MATCH_2}")
        set(folder "${CMAKE_MATCH_3}")
        if(name STREQUAL "default")
            # the host-wide folder would come first
            run_wine(result output reg delete [[HKLM\Software\VST]] /v VSTPluginsPath /f /reg:64)
            install_and_uninstall("${name}" "${arguments}" "${all_formats}" "${folder}")
            run_wine(result output reg add [[HKLM\Software\VST]] /v VSTPluginsPath /t REG_SZ /d [[C:\Host VST2]] /f /reg:64)
        else()
            install_and_uninstall("${name}" "${arguments}" "${all_formats}" "${folder}")
        endif()
    endforeach()

    if(NOT EXISTS "${shared}/Other.dll")
        fail("the shared VST 2 folder lost the other plug-in")
    endif()
    run_wine(result output reg delete [[HKLM\Software\VST]] /f /reg:64)
    file(REMOVE_RECURSE "${shared}")

elseif(CASE STREQUAL "reinstall")
    set(old_folder [[C:\Old VST2]])
    set(new_folder [[C:\New VST2\x64]])
    reset_prefix("${old_folder}" [[C:\New VST2]])
    snapshot(clean)
    note_missing_folders("${old_folder}")

    run_installer(0 output "/VST2DIR=${old_folder}")
    expect_installed("first installation" "${clean}" "${all_formats}" "${old_folder}")

    # again without options: the same folder, and the bundles as built, without the stale files
    foreach(format IN ITEMS VST3 AAX)
        unix_path(stale "${installed.${format}}\\Contents\\stale.txt")
        file(WRITE "${stale}" "left by an earlier version")
    endforeach()
    run_installer(0 output)
    expect_installed("second installation, no options" "${clean}" "${all_formats}" "${old_folder}")

    # into another folder: the plug-in and the folder made for it leave the old place
    run_installer(0 output "/VST2DIR=${new_folder}")
    set(created.VST2 [[C:\New VST2]])
    expect_installed("third installation, another folder" "${clean}" "${all_formats}" "${new_folder}")

    if(CLAP_BINARY)
        # An installer made without the CLAP, over one with it: it has no CLAP to offer, and the
        # CLAP installed before goes with the folder made for it, as any format left out does.
        set(without_clap_dir "${WORK_DIR}/without-clap")
        set(without_clap "${without_clap_dir}/${PRODUCT}-${VERSION}-win64-setup.exe")
        file(REMOVE_RECURSE "${without_clap_dir}")
        execute_process(COMMAND "${CMAKE_COMMAND}" "-DMAKENSIS=${MAKENSIS}" "-DSCRIPT=${SCRIPT}"
                "-DFILE_LIST=${without_clap_dir}/PalveroFiles.nsh" "-DVST2_BINARY=${VST2_BINARY}"
                "-DVST3_BINARY=${VST3_BINARY}" "-DAAX_BINARY=${AAX_BINARY}" "-DOUTPUT=${without_clap}"
                -P "${MAKE_INSTALLER}"
            RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
        if(NOT result EQUAL 0)
            fail("MakeInstaller.cmake without the CLAP: exit ${result}\n${output}")
        else()
            set(with_clap "${INSTALLER}")
            set(INSTALLER "${without_clap}")
            set(reason "/COMPONENTS= names 'CLAP', which is not a format: VST3, VST2 or AAX.")
            run_installer(2 output "/COMPONENTS=VST3,CLAP")
            string(FIND "${output}" "${reason}" at)
            if(at EQUAL -1)
                fail("the installer without the CLAP, /COMPONENTS=VST3,CLAP: standard error does not say '${reason}':\n${output}")
            endif()
            expect_installed("the installer without the CLAP refusing it" "${clean}" "${all_formats}" "${new_folder}")

            run_installer(0 output)
            set(created.CLAP "")
            expect_installed("the installer without the CLAP" "${clean}" "VST3;VST2;AAX" "${new_folder}")
            set(INSTALLER "${with_clap}")
        endif()

        # the CLAP back beside the VST3, into the folder made for it again
        first_missing_folder(created.CLAP "${folder.CLAP}")
        run_installer(0 output "/COMPONENTS=VST3,clap")
        set(created.VST2 "")
        set(created.AAX "")
        expect_installed("the CLAP back with the VST3" "${clean}" "VST3;CLAP" "${new_folder}")
    endif()

    # VST3 alone: the VST 2, AAX and CLAP plug-ins go, with the folders made for them
    run_installer(0 output "/COMPONENTS=VST3")
    set(created.VST2 "")
    set(created.AAX "")
    set(created.CLAP "")
    expect_installed("fourth installation, VST3 alone" "${clean}" "VST3" "${new_folder}")

    uninstall()
    expect_uninstalled("reinstall" "${clean}")

elseif(CASE STREQUAL "refuse")
    set(file_in_the_way [[C:\Plug-in File]])
    reset_prefix("${file_in_the_way}")
    unix_path(file_unix "${file_in_the_way}")
    file(WRITE "${file_unix}" "not a folder")
    file(SHA256 "${file_unix}" file_hash)

    # name, arguments ("|" between them), what standard error must say
    set(cases
        [[a file in place of the folder|/VST2DIR=C:\Plug-in File|"C:\Plug-in File" is a file or lies in one]]
        [[a folder inside a file|/VST2DIR=C:\Plug-in File\VST2|"C:\Plug-in File\VST2" is a file or lies in one]]
        [[a file in place of the folder, NSIS /D=|/D=C:\Plug-in|File|"C:\Plug-in File" is a file or lies in one]]
        [[a folder on a read-only file system|/VST2DIR=Z:\proc\Palvero VST2|"Z:\proc\Palvero VST2" cannot be created]]
        [[a drive that does not exist|/VST2DIR=Q:\VST2|"Q:\VST2" cannot be created]]
        [[an existing read-only folder|/VST2DIR=Z:\proc|"Z:\proc" cannot be written]]
        [[a relative path|/VST2DIR=VstPlugins|"VstPlugins" is not a full path]]
        [[no folder|/VST2DIR=|VST 2 plug-in folder is not given]]
        [[a format that does not exist|/COMPONENTS=VST3,AU|/COMPONENTS= names 'AU', which is not a format]]
        [[no format|/COMPONENTS=|/COMPONENTS= names no format]])
    snapshot(before)
    foreach(row IN LISTS cases)
        string(REGEX MATCH "^([^|]*)\\|(.*)\\|([^|]*)$" matched "${row}")
        set(name "${CMAKE_MATCH_1}")
        string(REPLACE "|" ";" arguments "${CMAKE_MATCH_2}")
        set(reason "${CMAKE_MATCH_3}")
        get_property(earlier_failures GLOBAL PROPERTY test_failures)
        run_installer(2 output ${arguments})
        string(FIND "${output}" "${reason}" at)
        if(at EQUAL -1)
            fail("${name}: standard error does not say '${reason}':\n${output}")
        endif()
        expect_uninstalled("${name}" "${before}")
        # whatever a failed case installed must not count against the next ones
        get_property(failures GLOBAL PROPERTY test_failures)
        if(NOT failures STREQUAL earlier_failures)
            reset_prefix()
        endif()
    endforeach()
    unix_path(proc_folder [[Z:\proc\Palvero VST2]])
    if(EXISTS "${proc_folder}")
        fail("${proc_folder} exists")
    endif()
    file(SHA256 "${file_unix}" hash_after)
    if(NOT hash_after STREQUAL file_hash)
        fail("${file_in_the_way} was changed")
    endif()
    file(REMOVE "${file_unix}")

    # the AAX and CLAP folders are checked before anything is written, as the VST 2 one is:
    # format, the file in the way, what standard error must say
    set(cases [[AAX|C:\Program Files\Common Files\Avid|AAX plug-in folder "C:\Program Files\Common Files\Avid\Audio\Plug-Ins" is a file or lies in one]])
    if(CLAP_BINARY)
        list(APPEND cases [[CLAP|C:\Program Files\Common Files\CLAP|CLAP plug-in folder "C:\Program Files\Common Files\CLAP" is a file or lies in one]])
    endif()
    foreach(row IN LISTS cases)
        string(REGEX MATCH "^([^|]*)\\|([^|]*)\\|([^|]*)$" matched "${row}")
        set(format "${CMAKE_MATCH_1}")
        unix_path(in_the_way "${CMAKE_MATCH_2}")
        set(reason "${CMAKE_MATCH_3}")
        file(WRITE "${in_the_way}" "not a folder")
        snapshot(before)
        run_installer(2 output)
        string(FIND "${output}" "${reason}" at)
        if(at EQUAL -1)
            fail("a file in place of the ${format} folder: standard error does not say '${reason}':\n${output}")
        endif()
        expect_uninstalled("a file in place of the ${format} folder" "${before}")
        file(REMOVE "${in_the_way}")
    endforeach()

else()
    message(FATAL_ERROR "unknown CASE ${CASE}")
endif()

finish()
