# Run by CPack before it builds the package (CPACK_PRE_BUILD_SCRIPTS): strips the symbol tables
# from every ELF file in the staged tree, as distributions ship binaries.
find_program(PALVERO_STRIP strip REQUIRED)
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")

foreach(file IN LISTS staged)
    file(READ "${file}" magic LIMIT 4 HEX)
    if(magic STREQUAL "7f454c46")
        execute_process(COMMAND "${PALVERO_STRIP}" --strip-unneeded --remove-section=.comment --remove-section=.note "${file}"
                        RESULT_VARIABLE result)
        if(NOT result EQUAL 0)
            message(FATAL_ERROR "could not strip ${file}")
        endif()
    endif()
endforeach()
