# Which plug-in formats this configuration builds, and the pieces each format needs beyond
# juce_add_plugin's own settings. Included from the root build description, which holds the
# product identity (PALVERO_* variables) that everything here reads.
#
#   Linux                       VST3, VST (2), LV2, Standalone
#   Windows with MSVC/clang-cl  VST3, VST, Standalone, and AAX with JUCE 8 (the cross build from
#                               Linux, windows/, leaves the Standalone out)
#   macOS with Apple clang      VST3, VST, Standalone, and AAX with JUCE 8

option(PALVERO_BUILD_VST2 "Build the VST 2 plug-in" ON)
option(PALVERO_BUILD_AAX "Build the AAX plug-in when the framework bundles the AAX SDK (JUCE 8) and the compiler can build it" ON)

set(PALVERO_FORMATS VST3)

# The framework's version, read from its core module: a few build steps differ between JUCE 7 and 8.
get_target_property(palvero_juce_module_path juce::juce_core INTERFACE_JUCE_MODULE_PATH)
file(STRINGS "${palvero_juce_module_path}/juce_core/juce_core.h" palvero_juce_version_line REGEX "^ *version: *[0-9]")
string(REGEX MATCH "[0-9]+\\.[0-9]+\\.[0-9]+" PALVERO_JUCE_VERSION "${palvero_juce_version_line}")
string(REGEX MATCH "^[0-9]+" palvero_juce_major_version "${PALVERO_JUCE_VERSION}")
# Cached, so that the build description around this one (windows/) sees it too.
set(PALVERO_JUCE_MAJOR_VERSION "${palvero_juce_major_version}" CACHE INTERNAL "The framework's major version")
message(STATUS "Palvero: JUCE ${PALVERO_JUCE_VERSION} from ${palvero_juce_module_path}")

option(PALVERO_BUILD_STANDALONE "Build the standalone app" ON)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    list(APPEND PALVERO_FORMATS LV2)
endif()
if(PALVERO_BUILD_STANDALONE)
    list(APPEND PALVERO_FORMATS Standalone)
endif()

# Options of juce_add_plugin that only some framework versions know.
set(PALVERO_EXTRA_PLUGIN_OPTIONS "")
if(CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_NAME STREQUAL "Windows" AND PALVERO_JUCE_MAJOR_VERSION VERSION_GREATER_EQUAL 8)
    # JUCE 8 writes the VST3's moduleinfo.json by running a Windows helper after linking, which a
    # cross build cannot run; hosts read the bundle without it, as they did before JUCE 7.0.6.
    list(APPEND PALVERO_EXTRA_PLUGIN_OPTIONS VST3_AUTO_MANIFEST FALSE)
endif()

# --- VST 2 -------------------------------------------------------------------------------------
# The interface description is our own (cmake/vst2-interface): the framework's VST client and host
# include it as pluginterfaces/vst2.x/aeffect(x).h.
if(PALVERO_BUILD_VST2)
    juce_set_vst2_sdk_path("${CMAKE_CURRENT_LIST_DIR}/vst2-interface")
    list(APPEND PALVERO_FORMATS VST)
endif()

# --- AAX ---------------------------------------------------------------------------------------
# JUCE 8 bundles the AAX SDK inside juce_audio_plugin_client; the SDK builds with MSVC/clang-cl on
# Windows and Apple clang on macOS only. Debian's JUCE 7 and MinGW never get here.
if(PALVERO_BUILD_AAX AND (CMAKE_SYSTEM_NAME STREQUAL "Windows" OR CMAKE_SYSTEM_NAME STREQUAL "Darwin"))
    set(PALVERO_AAX_SDK_PATH "${palvero_juce_module_path}/juce_audio_plugin_client/AAX/SDK"
        CACHE PATH "AAX SDK to build the AAX plug-in with (default: the one bundled with JUCE 8)")

    if(MSVC OR CMAKE_CXX_COMPILER_ID STREQUAL "AppleClang")
        set(palvero_aax_compiler_ok TRUE)
    else()
        set(palvero_aax_compiler_ok FALSE)
    endif()

    if(palvero_aax_compiler_ok AND EXISTS "${PALVERO_AAX_SDK_PATH}/Interfaces/AAX.h")
        juce_set_aax_sdk_path("${PALVERO_AAX_SDK_PATH}")
        list(APPEND PALVERO_FORMATS AAX)
    else()
        message(STATUS "Palvero: AAX not built (needs JUCE 8's bundled AAX SDK or PALVERO_AAX_SDK_PATH, "
                       "and MSVC/clang-cl or Apple clang; compiler here: ${CMAKE_CXX_COMPILER_ID})")
    endif()
endif()

message(STATUS "Palvero: plug-in formats ${PALVERO_FORMATS}")

# The Windows binaries carry a version resource and manifest of their own (Palvero.rc.in).
if(WIN32)
    enable_language(RC)
endif()

include("${CMAKE_CURRENT_LIST_DIR}/PalveroWarnings.cmake")

# Called after juce_add_plugin: what the format targets need on top of the framework's own steps.
function(palvero_configure_format_targets shared_code_target)
    # The VST 2 module is named after the product alone (Palvero.dll, Palvero.so), without the
    # "lib" prefix MinGW and Linux give modules by default.
    if(TARGET ${shared_code_target}_VST)
        set_target_properties(${shared_code_target}_VST PROPERTIES PREFIX "")
    endif()

    # Windows: one version resource and application manifest, shared by every plug-in binary.
    # JUCE 7 gives plug-in DLLs no resource of its own, so ours is added to each. JUCE 8 adds its
    # own version resource to every plug-in target; there it takes ours in place of its own
    # (JUCE_USER_DEFINED_RC_FILE), so each binary still carries exactly one.
    if(WIN32)
        set(PALVERO_FILE_VERSION_COMMAS "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
        set(PALVERO_MANIFEST_FILE "${PROJECT_SOURCE_DIR}/Palvero.manifest")
        set(rc_file "${CMAKE_BINARY_DIR}/Palvero.rc")
        configure_file("${PROJECT_SOURCE_DIR}/Palvero.rc.in" "${rc_file}" @ONLY)

        if(PALVERO_JUCE_MAJOR_VERSION VERSION_GREATER_EQUAL 8)
            target_compile_definitions(${shared_code_target} PRIVATE JUCE_USER_DEFINED_RC_FILE="${rc_file}")
        endif()

        foreach(kind IN ITEMS VST VST3 AAX)
            if(TARGET ${shared_code_target}_${kind})
                if(PALVERO_JUCE_MAJOR_VERSION VERSION_LESS 8)
                    target_sources(${shared_code_target}_${kind} PRIVATE "${rc_file}")
                    set_property(SOURCE "${rc_file}" APPEND PROPERTY OBJECT_DEPENDS "${PALVERO_MANIFEST_FILE}")
                endif()

                if(MSVC)
                    # The linker would otherwise embed a second manifest of its own.
                    target_link_options(${shared_code_target}_${kind} PRIVATE /MANIFEST:NO)
                endif()
            endif()
        endforeach()
    endif()

    # AAX: the module's own name is "Palvero.aaxdll" while its file in the bundle is
    # Palvero.aaxplugin/Contents/x64/Palvero.aaxplugin. The linker names a DLL's export table after
    # the file it writes, so the module is linked under its own name and then copied into the
    # bundle under the file name the bundle layout asks for.
    if(TARGET ${shared_code_target}_AAX AND WIN32)
        get_target_property(aax_bundle_binary_dir ${shared_code_target}_AAX LIBRARY_OUTPUT_DIRECTORY)
        set(aax_bundle_binary "${aax_bundle_binary_dir}/$<TARGET_FILE_PREFIX:${shared_code_target}_AAX>$<TARGET_FILE_BASE_NAME:${shared_code_target}_AAX>.aaxplugin")
        set_target_properties(${shared_code_target}_AAX PROPERTIES
            SUFFIX .aaxdll
            LIBRARY_OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}/aax-module"
            PALVERO_AAX_BUNDLE_BINARY "${aax_bundle_binary}")
        add_custom_command(TARGET ${shared_code_target}_AAX POST_BUILD
            COMMAND "${CMAKE_COMMAND}" -E make_directory "${aax_bundle_binary_dir}"
            COMMAND "${CMAKE_COMMAND}" -E copy "$<TARGET_FILE:${shared_code_target}_AAX>" "${aax_bundle_binary}"
            VERBATIM)
    endif()

    # LV2: the framework writes every effect as a plain lv2:Plugin; hosts sort Palvero among the
    # compressors only when the class says so.
    if(TARGET ${shared_code_target}_LV2)
        # The entry points hosts look up are ours (formats/Lv2EntryPoints.cpp says why); the
        # framework's two are renamed for them to call. Bound within the library (-Bsymbolic), so
        # each installed copy calls its own even where a host loads copies into one namespace.
        # The client's processor factory is renamed too, so that each instance can be paired with
        # its processor (formats/Lv2ParameterAnnouncer.h).
        set(palvero_lv2_sources
            "${PROJECT_SOURCE_DIR}/formats/Lv2EntryPoints.cpp"
            "${PROJECT_SOURCE_DIR}/formats/Lv2ParameterAnnouncer.cpp"
            "${PROJECT_SOURCE_DIR}/formats/Lv2AnnouncerTable.cpp")
        target_sources(${shared_code_target}_LV2 PRIVATE ${palvero_lv2_sources})
        set_source_files_properties(${palvero_lv2_sources} PROPERTIES COMPILE_OPTIONS "${PALVERO_WARNING_FLAGS}")
        set_source_files_properties("${palvero_juce_module_path}/juce_audio_plugin_client/juce_audio_plugin_client_LV2.cpp"
            PROPERTIES COMPILE_DEFINITIONS
                "lv2_descriptor=palvero_framework_lv2_descriptor;lv2ui_descriptor=palvero_framework_lv2ui_descriptor;createPluginFilter=palvero_lv2_create_processor")
        target_link_options(${shared_code_target}_LV2 PRIVATE "LINKER:-Bsymbolic")
        target_link_libraries(${shared_code_target}_LV2 PRIVATE ${CMAKE_DL_LIBS})

        add_custom_command(TARGET ${shared_code_target}_LV2 POST_BUILD
            COMMAND "${CMAKE_COMMAND}" "-DLV2_BUNDLE_DIR=$<TARGET_FILE_DIR:${shared_code_target}_LV2>"
                -DLV2_CLASS=lv2:CompressorPlugin
                -P "${PROJECT_SOURCE_DIR}/cmake/PalveroLv2Class.cmake"
            VERBATIM)
    endif()
endfunction()
