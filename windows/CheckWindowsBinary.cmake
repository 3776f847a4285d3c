# Reads back what a built Windows plug-in binary declares and checks it:
#   - a 64-bit PE image exporting the plug-in format's entry point;
#   - no import of a ported library's DLL (zlib1, lib*): everything but Windows itself and the
#     Visual C++ runtime is linked in (CheckWindowsImports.cmake checks each imported function);
#   - the version resource: fixed file version 1.0.1.0, fixed product version 0.0.0.0, file OS
#     and file type 0, one string block "040904E4" with the six values, translation 0x0409/1252;
#   - the application manifest: as invoker, no UI access, common controls 6.0.0.0.
#
#   cmake -DBINARY=<dll> -DENTRY_POINT=<exported name> -DOBJDUMP=<x86_64-w64-mingw32-objdump>
#         -DWINDRES=<x86_64-w64-mingw32-windres> -P CheckWindowsBinary.cmake

foreach(argument IN ITEMS BINARY ENTRY_POINT OBJDUMP WINDRES)
    if(NOT ${argument})
        message(FATAL_ERROR "${argument} not given")
    endif()
endforeach()

if(NOT EXISTS "${BINARY}")
    message(FATAL_ERROR "${BINARY} does not exist")
endif()

set(failures "")

function(expect_match text pattern what)
    if(NOT text MATCHES "${pattern}")
        set(failures "${failures}\n  ${what}" PARENT_SCOPE)
    endif()
endfunction()

# --- PE headers: format, exports, imports -------------------------------------------------------
execute_process(COMMAND "${OBJDUMP}" -p "${BINARY}" OUTPUT_VARIABLE headers RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} -p failed on ${BINARY}")
endif()

expect_match("${headers}" "file format pei-x86-64" "not a 64-bit Windows image")
expect_match("${headers}" "Characteristics [^\n]*\n(\t[^\n]+\n)*\tDLL\n" "not a DLL")

string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table\n(\t\\[ *[0-9]+\\] [^\n]+\n)+" export_table "${headers}")
expect_match("${export_table}" "\\] ${ENTRY_POINT}\n" "${ENTRY_POINT} is not exported")

string(REGEX MATCHALL "DLL Name: [^\n]+" import_lines "${headers}")
set(imports "")
foreach(line IN LISTS import_lines)
    string(REPLACE "DLL Name: " "" dll "${line}")
    list(APPEND imports "${dll}")
    string(TOLOWER "${dll}" dll_lower)

    # Windows' own DLLs never start with "lib"; MinGW's runtime and ported libraries do.
    if(dll_lower MATCHES "^lib" OR dll_lower MATCHES "^(zlib1|mingw)")
        set(failures "${failures}\n  imports ${dll}: not linked statically")
    endif()
endforeach()

if(NOT imports)
    set(failures "${failures}\n  no import table found")
endif()

# --- version resource and manifest as resource-compiler source -----------------------------------
execute_process(COMMAND "${WINDRES}" -i "${BINARY}" -J coff -O rc OUTPUT_VARIABLE resources RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${WINDRES} could not read the resources of ${BINARY}")
endif()

string(REGEX MATCHALL "BLOCK \"[0-9A-Fa-f]+\"" string_blocks "${resources}")
if(NOT string_blocks STREQUAL "BLOCK \"040904E4\"")
    set(failures "${failures}\n  string blocks are '${string_blocks}', expected exactly BLOCK \"040904E4\"")
endif()

expect_match("${resources}" "\n *VALUE \"CompanyName\", \"KORVEN-SONA\"\n" "CompanyName is not KORVEN-SONA")
expect_match("${resources}" "\n *VALUE \"LegalCopyright\", \"[^\"\n]*KORVEN-SONA[^\"\n]*\"\n" "LegalCopyright does not name KORVEN-SONA")
expect_match("${resources}" "\n *VALUE \"FileDescription\", \"Palvero\"\n" "FileDescription is not Palvero")
expect_match("${resources}" "\n *VALUE \"FileVersion\", \"1\\.0\\.1\"\n" "FileVersion is not 1.0.1")
expect_match("${resources}" "\n *VALUE \"ProductName\", \"Palvero\"\n" "ProductName is not Palvero")
expect_match("${resources}" "\n *VALUE \"ProductVersion\", \"1\\.0\\.1\"\n" "ProductVersion is not 1.0.1")
expect_match("${resources}" "\n *VALUE \"Translation\", 0x409, 1252\n" "translation is not 0x0409 / 0x04E4")

string(REGEX MATCHALL "\n *VALUE \"[A-Za-z]+\"," value_names "${resources}")
list(LENGTH value_names value_count)
if(NOT value_count EQUAL 7)
    set(failures "${failures}\n  ${value_count} VALUE entries, expected the six strings and the translation")
endif()

# A DLL's manifest is resource 2 of type 24 (RT_MANIFEST).
string(REGEX MATCH "\n2 24 [^\n]*\nBEGIN\n.*\nEND" manifest "${resources}")
expect_match("${manifest}" "requestedExecutionLevel level=\"\"asInvoker\"\" uiAccess=\"\"false\"\"" "manifest: not as invoker without UI access")
expect_match("${manifest}" "name=\"\"Microsoft\\.Windows\\.Common-Controls\"\" version=\"\"6\\.0\\.0\\.0\"\"" "manifest: no dependency on common controls 6.0.0.0")

# --- the fixed part of the version resource, read as binary --------------------------------------
# The resource-compiler text leaves out zero fields, so the fixed file info is read from the
# compiled resources: thirteen little-endian DWORDs starting with the signature 0xFEEF04BD.
string(RANDOM LENGTH 8 suffix)
set(res_file "${CMAKE_CURRENT_BINARY_DIR}/check-windows-binary-${suffix}.res")
execute_process(COMMAND "${WINDRES}" -i "${BINARY}" -J coff -O res -o "${res_file}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${WINDRES} could not extract the resources of ${BINARY}")
endif()
file(READ "${res_file}" res_hex HEX)
file(REMOVE "${res_file}")

function(dword_at hex index out)
    math(EXPR offset "${index} * 8")
    string(SUBSTRING "${hex}" ${offset} 8 le)
    string(SUBSTRING "${le}" 6 2 b3)
    string(SUBSTRING "${le}" 4 2 b2)
    string(SUBSTRING "${le}" 2 2 b1)
    string(SUBSTRING "${le}" 0 2 b0)
    set(${out} "0x${b3}${b2}${b1}${b0}" PARENT_SCOPE)
endfunction()

string(FIND "${res_hex}" "bd04effe" signature_at)
math(EXPR odd "${signature_at} % 2")
if(signature_at EQUAL -1 OR odd)
    set(failures "${failures}\n  no fixed version information found")
else()
    string(SUBSTRING "${res_hex}" ${signature_at} 104 fixed_info)
    set(expected_fields
        2 "file version (high)" 0x00010000
        3 "file version (low)" 0x00010000
        4 "product version (high)" 0x00000000
        5 "product version (low)" 0x00000000
        8 "file OS" 0x00000000
        9 "file type" 0x00000000)

    while(expected_fields)
        list(POP_FRONT expected_fields index name expected)
        dword_at("${fixed_info}" ${index} actual)
        message(STATUS "${name}: ${actual}")
        if(NOT actual STREQUAL expected)
            set(failures "${failures}\n  fixed ${name} is ${actual}, expected ${expected}")
        endif()
    endwhile()
endif()

message(STATUS "${BINARY}")
message(STATUS "imports: ${imports}")

if(failures)
    message(FATAL_ERROR "${BINARY}:${failures}")
endif()

message(STATUS "exports ${ENTRY_POINT}; version resource, manifest and imported DLLs as expected")
