# Builds the Windows installer: lists the files of the built VST3 and AAX bundles as NSIS commands
# that install and remove exactly them (FILE_LIST, included by the installer script), then runs
# makensis on the installer script configured from Palvero.nsi.in. Called by the palvero_installer
# target, and by the installer tests for installers of their own (signed, without the CLAP):
#
#   cmake -DMAKENSIS=<makensis> -DSCRIPT=<configured .nsi> -DFILE_LIST=<.nsh to write>
#         -DVST2_BINARY=<Palvero.dll> -DVST3_BINARY=<DLL inside the .vst3 bundle>
#         -DAAX_BINARY=<DLL inside the .aaxplugin bundle> [-DCLAP_BINARY=<Palvero.clap>]
#         -DOUTPUT=<installer to write>
#         [-DSIGN_COMMAND=<command that signs the file given after it, "|" between words>]
#         -P MakeInstaller.cmake
#
# Without CLAP_BINARY (or with it empty) the installer has no CLAP component.
#
# With SIGN_COMMAND (windows/Signing.cmake's), makensis runs it on the uninstaller before packing
# it (!uninstfinalize) and on the finished installer (!finalize), the file's path appended.

foreach(argument IN ITEMS MAKENSIS SCRIPT FILE_LIST VST2_BINARY VST3_BINARY AAX_BINARY OUTPUT)
    if(NOT ${argument})
        message(FATAL_ERROR "${argument} not given")
    endif()
endforeach()
foreach(binary IN ITEMS "${VST2_BINARY}" "${CLAP_BINARY}")
    if(binary AND NOT EXISTS "${binary}")
        message(FATAL_ERROR "${binary} does not exist")
    endif()
endforeach()

# NSIS expands $ in every string; the paths here are taken literally.
function(nsis_literal output text)
    string(REPLACE "$" "$$" text "${text}")
    set(${output} "${text}" PARENT_SCOPE)
endfunction()

# Appends to <text_var> the defines and macros for the bundle around <binary>, three levels above
# it (<name>.<suffix>/Contents/<architecture>/<binary>): PALVERO_<FORMAT>_BUNDLE_NAME and the
# macros PALVERO_INSTALL_<FORMAT>_BUNDLE and PALVERO_REMOVE_<FORMAT>_BUNDLE, which take the
# installed bundle's folder.
function(append_bundle_macros text_var format binary suffix)
    get_filename_component(bundle "${binary}" DIRECTORY)
    get_filename_component(bundle "${bundle}/../.." ABSOLUTE)
    if(NOT bundle MATCHES "\\.${suffix}$" OR NOT IS_DIRECTORY "${bundle}")
        message(FATAL_ERROR "${binary} is not inside a .${suffix} bundle folder")
    endif()

    file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE "${bundle}" "${bundle}/*")
    list(SORT entries)
    set(install_commands "")
    set(remove_files "")
    set(folders "")
    set(file_count 0)
    foreach(entry IN LISTS entries)
        string(REPLACE "/" "\\" windows_entry "${entry}")
        nsis_literal(windows_entry "${windows_entry}")
        if(IS_DIRECTORY "${bundle}/${entry}")
            list(APPEND folders "${windows_entry}")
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
    list(REVERSE folders)
    set(remove_folders "")
    foreach(folder IN LISTS folders)
        string(APPEND remove_folders "    RMDir \"\${DESTINATION}\\${folder}\"\n")
    endforeach()
    string(APPEND remove_folders "    RMDir \"\${DESTINATION}\"\n")

    get_filename_component(bundle_name "${bundle}" NAME)
    nsis_literal(bundle_name "${bundle_name}")
    set(text "${${text_var}}")
    string(APPEND text
        "\n"
        "; ${bundle}: ${file_count} file(s)\n"
        "!define PALVERO_${format}_BUNDLE_NAME \"${bundle_name}\"\n"
        "!macro PALVERO_INSTALL_${format}_BUNDLE DESTINATION\n"
        "${install_commands}"
        "!macroend\n"
        "!macro PALVERO_REMOVE_${format}_BUNDLE DESTINATION\n"
        "${remove_files}"
        "${remove_folders}"
        "!macroend\n")
    set(${text_var} "${text}" PARENT_SCOPE)
    set(${format}_file_count ${file_count} PARENT_SCOPE)
endfunction()

get_filename_component(vst2_name "${VST2_BINARY}" NAME)
nsis_literal(vst2_source "${VST2_BINARY}")
nsis_literal(output_literal "${OUTPUT}")
string(CONCAT file_list
    "; Written by MakeInstaller.cmake\n"
    "!define PALVERO_OUTPUT \"${output_literal}\"\n"
    "!define PALVERO_VST2_SOURCE \"${vst2_source}\"\n"
    "!define PALVERO_VST2_FILE_NAME \"${vst2_name}\"\n")
append_bundle_macros(file_list VST3 "${VST3_BINARY}" vst3)
append_bundle_macros(file_list AAX "${AAX_BINARY}" aaxplugin)
set(clap_summary "no CLAP")
if(CLAP_BINARY)
    get_filename_component(clap_name "${CLAP_BINARY}" NAME)
    nsis_literal(clap_source "${CLAP_BINARY}")
    nsis_literal(clap_name_literal "${clap_name}")
    string(APPEND file_list
        "\n"
        "!define PALVERO_CLAP_SOURCE \"${clap_source}\"\n"
        "!define PALVERO_CLAP_FILE_NAME \"${clap_name_literal}\"\n")
    set(clap_summary "CLAP ${clap_name}")
endif()

# makensis hands the command to the shell with %1 replaced by the file's path; every word is
# quoted for the shell, so none may hold what the shell or NSIS would read inside the quotes.
if(SIGN_COMMAND)
    string(REPLACE "|" ";" sign_words "${SIGN_COMMAND}")
    set(shell_command "")
    foreach(word IN LISTS sign_words ITEMS "%1")
        if(word MATCHES "[\"'`$\\\\]")
            message(FATAL_ERROR "The signing command's word '${word}' holds a quote, $, ` or \\")
        endif()
        string(APPEND shell_command " \"${word}\"")
    endforeach()
    string(STRIP "${shell_command}" shell_command)
    string(APPEND file_list "\n!define PALVERO_SIGN_COMMAND '${shell_command}'\n")
endif()

file(WRITE "${FILE_LIST}.new" "${file_list}")
file(RENAME "${FILE_LIST}.new" "${FILE_LIST}")

# No installer from an earlier run may pass for this one.
file(REMOVE "${OUTPUT}")
execute_process(COMMAND "${MAKENSIS}" -V2 -WX -NOCD "-DPALVERO_FILE_LIST=${FILE_LIST}" "${SCRIPT}"
    RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT EXISTS "${OUTPUT}")
    file(REMOVE "${OUTPUT}")
    message(FATAL_ERROR "makensis failed on ${SCRIPT} (exit ${result})")
endif()
file(SIZE "${OUTPUT}" size)
set(signed "unsigned")
if(SIGN_COMMAND)
    set(signed "signed")
endif()
message(STATUS "${OUTPUT}: ${size} bytes, ${signed}; VST3 bundle of ${VST3_file_count} file(s), "
    "AAX bundle of ${AAX_file_count} file(s), VST 2 ${vst2_name}, ${clap_summary}")
