# Checks that every function a built Windows binary imports exists on real Windows, not only under
# Wine: Wine's DLLs export functions real Windows lacks (kernel32's __chkstk, OpenProcessToken),
# and a DLL linked against one of those loads under Wine and fails to load on Windows. The
# reference is mingw-w64's import libraries, which are made from Windows' own export lists: each
# imported function must be in the import library of the DLL it is imported from.
#
# One DLL has no mingw-w64 import library: msvcp140.dll, the C++ runtime, from which the binaries
# may import only the exception_ptr functions libc++ is built on (msvcp140 exports them for the
# Microsoft C++ library's std::exception_ptr).
#
#   cmake -DBINARY=<dll> -DOBJDUMP=<x86_64-w64-mingw32-objdump> -DNM=<llvm-nm>
#         -DIMPORT_LIBRARIES=<mingw-w64's lib folder> -P CheckWindowsImports.cmake

foreach(argument IN ITEMS BINARY OBJDUMP NM IMPORT_LIBRARIES)
    if(NOT ${argument})
        message(FATAL_ERROR "${argument} not given")
    endif()
endforeach()

execute_process(COMMAND "${OBJDUMP}" -p "${BINARY}" OUTPUT_VARIABLE headers RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} -p failed on ${BINARY}")
endif()

# mingw-w64 names some import libraries differently from the DLL.
set(import_library_vcruntime140.dll libvcruntime140_app.a)
set(allowed_without_import_library_msvcp140.dll "^\\?__ExceptionPtr[A-Za-z]+@@")

# The import table: "DLL Name: X", a header line, then one line per function, up to a blank line.
string(REGEX MATCHALL "\tDLL Name: [^\n]+\n\tvma:[^\n]*\n(\t[0-9a-f]+\t +[0-9]+ +[^\n]+\n)*" dll_blocks "${headers}")
if(NOT dll_blocks)
    message(FATAL_ERROR "${BINARY}: no import table found")
endif()

set(failures "")
set(function_count 0)
set(summary "")
foreach(block IN LISTS dll_blocks)
    string(REGEX MATCH "DLL Name: ([^\n]+)" _ "${block}")
    string(TOLOWER "${CMAKE_MATCH_1}" dll)
    string(REGEX MATCHALL "\n\t[0-9a-f]+\t +[0-9]+ +[^\n]+" lines "${block}")
    set(functions "")
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "^\n\t[0-9a-f]+\t +[0-9]+ +" "" function "${line}")
        list(APPEND functions "${function}")
    endforeach()
    list(LENGTH functions count)
    math(EXPR function_count "${function_count} + ${count}")
    string(APPEND summary "\n  ${dll}: ${count}")

    if(DEFINED import_library_${dll})
        set(library "${IMPORT_LIBRARIES}/${import_library_${dll}}")
    else()
        string(REGEX REPLACE "\\.dll$" "" base "${dll}")
        set(library "${IMPORT_LIBRARIES}/lib${base}.a")
    endif()

    if(EXISTS "${library}")
        execute_process(COMMAND "${NM}" "${library}" OUTPUT_VARIABLE symbols ERROR_QUIET)
        string(REGEX MATCHALL "__imp_[^\n ]+" exported "${symbols}")
        list(TRANSFORM exported REPLACE "^__imp_" "")
        foreach(function IN LISTS functions)
            list(FIND exported "${function}" found)
            if(found EQUAL -1)
                string(APPEND failures "\n  ${dll}!${function}: not exported by Windows' ${dll} (not in ${library})")
            endif()
        endforeach()
    elseif(DEFINED allowed_without_import_library_${dll})
        foreach(function IN LISTS functions)
            if(NOT function MATCHES "${allowed_without_import_library_${dll}}")
                string(APPEND failures "\n  ${dll}!${function}: only ${allowed_without_import_library_${dll}} may come from ${dll}")
            endif()
        endforeach()
    else()
        string(APPEND failures "\n  ${dll}: no import library of Windows' exports to check its ${count} functions against")
    endif()
endforeach()

message(STATUS "${BINARY}: ${function_count} imported functions${summary}")
if(failures)
    message(FATAL_ERROR "${BINARY}: imports that real Windows may not have:${failures}")
endif()
message(STATUS "every import is in Windows' export lists")
