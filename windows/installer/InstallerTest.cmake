# Tests of the Windows installer (<product>-<version>-win64-setup.exe). Everything but CASE=version
# runs it under Wine, silently, in the prefix named by WINEPREFIX (a prefix of its own: CASE=prefix
# makes it afresh), and compares the prefix's C: drive and the uninstall registry key with what
# should be there.
#
#   cmake -DCASE=<case> -DINSTALLER=<setup.exe> [more -D...] -P InstallerTest.cmake
#
# CASE:
#   prefix    a fresh Wine prefix for the other cases
#   version   the installer's own version information, 64-bit image and administrator manifest
#   install   install into a chosen VST 2 folder: every file where it belongs and identical to the
#             built one, nothing else added, the uninstall key; both installed plug-ins load in the
#             host check; the registered quiet uninstall leaves C: and the registry as they were
#   folders   how the VST 2 folder is chosen (default, /VST2DIR= quoted or not, /D=, /VST2DIR= over
#             /D=, the host-wide folder in HKLM\Software\VST) and a folder shared with other
#             plug-ins, which stays with them after uninstalling
#   reinstall over an installed version: the same folder by default, a stale file in the VST3 bundle
#             gone, and moving to another VST 2 folder takes the plug-in out of the old one
#   refuse    VST 2 folders that cannot take the plug-in (a file, in a file, read-only, on no
#             drive, relative, empty): exit code 2, the reason on standard error, nothing installed
#
# Other arguments: WINE (the Wine command; "|" between its words), WINESERVER, HOST_CHECK
# (palvero_host_check.exe), VST2_BINARY, VST3_BINARY (the built plug-ins), LICENSE, PRODUCT,
# COMPANY, VERSION, WEBSITE, COPYRIGHT, OBJDUMP, WINDRES, WORK_DIR (scratch folder).

cmake_minimum_required(VERSION 3.22)

if(NOT CASE)
    message(FATAL_ERROR "CASE not given")
endif()
if(NOT EXISTS "${INSTALLER}")
    message(FATAL_ERROR "No installer at '${INSTALLER}': build the target palvero_installer")
endif()

set(wine_timeout 180)
set(prefix "$ENV{WINEPREFIX}")
set(drive_c "${prefix}/drive_c")
string(REPLACE "|" ";" wine "${WINE}")

set_property(GLOBAL PROPERTY test_failures "")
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
function(run_wine result_var output_var)
    execute_process(COMMAND ${wine} ${ARGN}
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output TIMEOUT ${wine_timeout})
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
    string(FIND "${CMAKE_MATCH_1}" "${PRODUCT} ${VERSION}" at)
    if(at EQUAL -1)
        fail("version information: FileDescription '${CMAKE_MATCH_1}' does not name ${PRODUCT} ${VERSION}")
    endif()
    # The manifest is kept as plain text in the resources.
    file(STRINGS "${INSTALLER}" levels REGEX "requestedExecutionLevel")
    if(NOT levels MATCHES "requestedExecutionLevel level=\"requireAdministrator\"")
        fail("manifest: does not ask for administrator rights: ${levels}")
    endif()
    finish()
    return()
endif()

# --- paths ------------------------------------------------------------------------------------------
set(program_files [[C:\Program Files]])
set(vst3_folder [[C:\Program Files\Common Files\VST3]])
set(program_folder "${program_files}\\${COMPANY}\\${PRODUCT}")
set(uninstaller_name "Uninstall ${PRODUCT}.exe")
set(default_vst2_folder [[C:\Program Files\Steinberg\VstPlugins]])
set(uninstall_key "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\${PRODUCT}")
get_filename_component(vst2_name "${VST2_BINARY}" NAME)
get_filename_component(bundle "${VST3_BINARY}" DIRECTORY)
get_filename_component(bundle "${bundle}/../.." ABSOLUTE)
get_filename_component(bundle_name "${bundle}" NAME)
file(RELATIVE_PATH vst3_in_bundle "${bundle}" "${VST3_BINARY}")
string(REPLACE "/" "\\" vst3_in_bundle "${vst3_in_bundle}")
set(installed_bundle "${vst3_folder}\\${bundle_name}")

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
# Sets key_found and key.<value name> for each value of the uninstall key.
macro(read_uninstall_key)
    run_wine(reg_result reg_output reg query "${uninstall_key}")
    set(key_found FALSE)
    if(reg_result EQUAL 0)
        set(key_found TRUE)
    endif()
    string(REGEX MATCHALL "[^\n]+" reg_lines "${reg_output}")
    foreach(reg_line IN LISTS reg_lines)
        if(reg_line MATCHES "^    ([^ ]+)    (REG_[A-Z_]+)    (.*)$")
            set("key.${CMAKE_MATCH_1}" "${CMAKE_MATCH_3}")
        endif()
    endforeach()
endmacro()

# The prefix without anything of ours: no uninstall key, no host-wide VST 2 folder setting, none
# of the folders the cases install into (an earlier run that failed half-way may have left them).
function(reset_prefix)
    run_wine(result output reg delete "${uninstall_key}" /f)
    run_wine(result output reg delete [[HKLM\Software\VST]] /f)
    foreach(folder IN LISTS ARGN ITEMS "${vst3_folder}" "${program_files}\\${COMPANY}" [[C:\Program Files\Steinberg]])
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

# After installing with the VST 2 folder <vst2_folder>: C: has gained exactly the installed files
# and the folders made for them (<*_created>: the first missing folder of each destination, ""
# when it existed), each file is the built one, and the uninstall key says what it should.
function(expect_installed what before vst2_folder vst2_created vst3_created program_created)
    snapshot(after)
    file(GLOB_RECURSE bundle_files RELATIVE "${bundle}" "${bundle}/*")
    file(GLOB_RECURSE bundle_entries LIST_DIRECTORIES true RELATIVE "${bundle}" "${bundle}/*")

    created_chain(expected "${vst3_created}" "${vst3_folder}")
    drive_c_entry(bundle_entry "${installed_bundle}")
    list(APPEND expected "${bundle_entry}")
    foreach(entry IN LISTS bundle_entries)
        list(APPEND expected "${bundle_entry}/${entry}")
    endforeach()
    created_chain(chain "${vst2_created}" "${vst2_folder}")
    drive_c_entry(vst2_entry "${vst2_folder}\\${vst2_name}")
    list(APPEND expected ${chain} "${vst2_entry}")
    created_chain(chain "${program_created}" "${program_folder}")
    drive_c_entry(license_entry "${program_folder}\\LICENSE.txt")
    drive_c_entry(uninstaller_entry "${program_folder}\\${uninstaller_name}")
    list(APPEND expected ${chain} "${license_entry}" "${uninstaller_entry}")
    expect_new_entries("${what}, installed" "${before}" "${after}" "${expected}")

    set(installed_bytes 0)
    foreach(entry IN LISTS bundle_files)
        string(REPLACE "/" "\\" windows_entry "${entry}")
        expect_same_file("${installed_bundle}\\${windows_entry}" "${bundle}/${entry}")
        file(SIZE "${bundle}/${entry}" size)
        math(EXPR installed_bytes "${installed_bytes} + ${size}")
    endforeach()
    expect_same_file("${vst2_folder}\\${vst2_name}" "${VST2_BINARY}")
    expect_same_file("${program_folder}\\LICENSE.txt" "${LICENSE}")
    file(SIZE "${VST2_BINARY}" size)
    math(EXPR installed_bytes "${installed_bytes} + ${size}")
    file(SIZE "${LICENSE}" size)
    math(EXPR installed_bytes "${installed_bytes} + ${size}")
    unix_path(uninstaller "${program_folder}\\${uninstaller_name}")
    if(EXISTS "${uninstaller}")
        file(SIZE "${uninstaller}" size)
        math(EXPR installed_bytes "${installed_bytes} + ${size}")
    endif()
    math(EXPR installed_kib "(${installed_bytes} + 1023) / 1024")

    read_uninstall_key()
    if(NOT key_found)
        fail("${what}: no key ${uninstall_key}")
        return()
    endif()
    set(uninstaller_path "${program_folder}\\${uninstaller_name}")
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
            "Vst2Folder|${vst2_folder}")
        string(FIND "${row}" "|" bar)
        string(SUBSTRING "${row}" 0 ${bar} name)
        math(EXPR bar "${bar} + 1")
        string(SUBSTRING "${row}" ${bar} -1 value)
        if(NOT DEFINED "key.${name}")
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

# Installs with <arguments> ("|" between them), expects everything in <vst2_folder>, uninstalls.
function(install_and_uninstall what arguments vst2_folder)
    string(REPLACE "|" ";" arguments "${arguments}")
    snapshot(before)
    first_missing_folder(vst2_created "${vst2_folder}")
    first_missing_folder(vst3_created "${vst3_folder}")
    first_missing_folder(program_created "${program_folder}")
    run_installer(0 output ${arguments})
    expect_installed("${what}" "${before}" "${vst2_folder}" "${vst2_created}" "${vst3_created}" "${program_created}")
    uninstall()
    expect_uninstalled("${what}" "${before}")
endfunction()

# --- cases -------------------------------------------------------------------------------------------
if(CASE STREQUAL "install")
    set(vst2_folder [[C:\Audio Plug-ins\VST2 (x64)]])
    reset_prefix([[C:\Audio Plug-ins]])
    snapshot(before)
    first_missing_folder(vst3_created "${vst3_folder}")
    first_missing_folder(program_created "${program_folder}")
    run_installer(0 output "/VST2DIR=${vst2_folder}")
    expect_installed("install" "${before}" "${vst2_folder}" [[C:\Audio Plug-ins]] "${vst3_created}" "${program_created}")

    foreach(format IN ITEMS VST VST3)
        if(format STREQUAL "VST")
            set(plugin "${vst2_folder}\\${vst2_name}")
        else()
            set(plugin "${installed_bundle}\\${vst3_in_bundle}")
        endif()
        file(REMOVE_RECURSE "${WORK_DIR}/host-check-${format}")
        run_wine(result output "${HOST_CHECK}" check "${plugin}" "${WORK_DIR}/host-check-${format}")
        if(NOT result EQUAL 0)
            fail("host check on the installed ${plugin}: exit ${result}\n${output}")
        endif()
    endforeach()

    uninstall()
    expect_uninstalled("install" "${before}")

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
            install_and_uninstall("${name}" "${arguments}" "${folder}")
            run_wine(result output reg add [[HKLM\Software\VST]] /v VSTPluginsPath /t REG_SZ /d [[C:\Host VST2]] /f /reg:64)
        else()
            install_and_uninstall("${name}" "${arguments}" "${folder}")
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
    first_missing_folder(vst3_created "${vst3_folder}")
    first_missing_folder(program_created "${program_folder}")

    run_installer(0 output "/VST2DIR=${old_folder}")
    expect_installed("first installation" "${clean}" "${old_folder}" "${old_folder}" "${vst3_created}" "${program_created}")

    # again without options: the same folder, and the bundle as built, without the stale file
    unix_path(stale "${installed_bundle}\\Contents\\stale.txt")
    file(WRITE "${stale}" "left by an earlier version")
    run_installer(0 output)
    expect_installed("second installation, no options" "${clean}" "${old_folder}" "${old_folder}" "${vst3_created}" "${program_created}")

    # into another folder: the plug-in and the folder made for it leave the old place
    run_installer(0 output "/VST2DIR=${new_folder}")
    expect_installed("third installation, another folder" "${clean}" "${new_folder}" [[C:\New VST2]] "${vst3_created}" "${program_created}")
    read_uninstall_key()
    foreach(row IN ITEMS "CreatedVst2Folders|C:\\New VST2" "CreatedVst3Folders|${vst3_created}" "CreatedProgramFolders|${program_created}")
        string(REGEX MATCH "^([^|]*)\\|(.*)$" matched "${row}")
        if(NOT "${key.${CMAKE_MATCH_1}}" STREQUAL "${CMAKE_MATCH_2}")
            fail("third installation: ${CMAKE_MATCH_1} is '${key.${CMAKE_MATCH_1}}', expected '${CMAKE_MATCH_2}'")
        endif()
    endforeach()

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
        [[no folder|/VST2DIR=|VST 2 plug-in folder is not given]])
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

else()
    message(FATAL_ERROR "unknown CASE ${CASE}")
endif()

finish()
