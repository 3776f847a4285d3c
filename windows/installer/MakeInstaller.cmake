# Builds the Windows installer: lists the files of the built VST3 bundle as NSIS commands that
# install and remove exactly them (FILE_LIST, included by the installer script), then runs makensis
# on the installer script configured from Palvero.nsi.in. Called by the palvero_installer target:
#
#   cmake -DMAKENSIS=<makensis> -DSCRIPT=<configured .nsi> -DFILE_LIST=<.nsh to write>
#         -DVST2_BINARY=<Palvero.dll> -DVST3_BINARY=<DLL inside the .vst3 bundle>
#         -DOUTPUT=<installer the script writes> -P MakeInstaller.cmake

foreach(argument IN ITEMS MAKENSIS SCRIPT FILE_LIST VST2_BINARY VST3_BINARY OUTPUT)
    if(NOT ${argument})
        message(FATAL_ERROR "${argument} not given")
    endif()
endforeach()

# The bundle is three levels above its DLL: <name>.vst3/Contents/x86_64-win/<name>.vst3
get_filename_component(bundle "${VST3_BINARY}" DIRECTORY)
get_filename_component(bundle "${bundle}/../.." ABSOLUTE)
if(NOT bundle MATCHES "\\.vst3$" OR NOT IS_DIRECTORY "${bundle}")
    message(FATAL_ERROR "${VST3_BINARY} is not inside a .vst3 bundle folder")
endif()
if(NOT EXISTS "${VST2_BINARY}")
    message(FATAL_ERROR "${VST2_BINARY} does not exist")
endif()

# NSIS expands $ in every string; the paths here are taken literally.
function(nsis_literal output text)
    string(REPLACE "$" "$$" text "${text}")
    set(${output} "${text}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE bundle_entries LIST_DIRECTORIES true RELATIVE "${bundle}" "${bundle}/*")
list(SORT bundle_entries)
set(install_commands "")
set(remove_files "")
set(bundle_folders "")
set(file_count 0)
foreach(entry IN LISTS bundle_entries)
    string(REPLACE "/" "\\" windows_entry "${entry}")
    nsis_literal(windows_entry "${windows_entry}")
    if(IS_DIRECTORY "${bundle}/${entry}")
        list(APPEND bundle_folders "${windows_entry}")
    else()
        get_filename_component(folder "${entry}" DIRECTORY)
        string(REPLACE "/" "\\" folder "${folder}")
        if(folder)
            nsis_literal(folder "\\${folder}")
        endif()
        nsis_literal(source "${bundle}/${entry}")
        string(APPEND install_commands
            "    SetOutPath \"\${DESTINATION}${folder}\"\n"
            "    File \"${source}\"\n")
        string(APPEND remove_files "    Delete \"\${DESTINATION}\\${windows_entry}\"\n")
        math(EXPR file_count "${file_count} + 1")
    endif()
endforeach()
if(file_count EQUAL 0)
    message(FATAL_ERROR "${bundle} holds no files")
endif()

# Folders deepest first, then the bundle folder itself; RMDir leaves any that are not empty.
list(REVERSE bundle_folders)
set(remove_folders "")
foreach(folder IN LISTS bundle_folders)
    string(APPEND remove_folders "    RMDir \"\${DESTINATION}\\${folder}\"\n")
endforeach()
string(APPEND remove_folders "    RMDir \"\${DESTINATION}\"\n")

get_filename_component(vst2_name "${VST2_BINARY}" NAME)
get_filename_component(bundle_name "${bundle}" NAME)
nsis_literal(vst2_source "${VST2_BINARY}")
file(WRITE "${FILE_LIST}.new"
    "; Written by MakeInstaller.cmake from ${bundle}\n"
    "!define PALVERO_VST2_SOURCE \"${vst2_source}\"\n"
    "!define PALVERO_VST2_FILE_NAME \"${vst2_name}\"\n"
    "!define PALVERO_VST3_BUNDLE_NAME \"${bundle_name}\"\n"
    "\n"
    "!macro PALVERO_INSTALL_VST3_BUNDLE DESTINATION\n"
    "${install_commands}"
    "!macroend\n"
    "\n"
    "!macro PALVERO_REMOVE_VST3_BUNDLE DESTINATION\n"
    "${remove_files}"
    "${remove_folders}"
    "!macroend\n")
file(RENAME "${FILE_LIST}.new" "${FILE_LIST}")

# No installer from an earlier run may pass for this one.
file(REMOVE "${OUTPUT}")
execute_process(COMMAND "${MAKENSIS}" -V2 -WX -NOCD "${SCRIPT}" RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT EXISTS "${OUTPUT}")
    file(REMOVE "${OUTPUT}")
    message(FATAL_ERROR "makensis failed on ${SCRIPT} (exit ${result})")
endif()
file(SIZE "${OUTPUT}" size)
message(STATUS "${OUTPUT}: ${size} bytes; VST3 bundle of ${file_count} file(s), VST 2 ${vst2_name}")
