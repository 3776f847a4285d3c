# palvero_add_host_check(<target>): the host check program (tests/PluginHostCheck.cpp), a small
# console host built on the framework's own plug-in hosting: VST3 always, VST 2 when the VST 2
# interface is set up, LV2 on Linux. It compiles its own copy of the framework modules with hosting
# switched on and links none of the plug-in's code. Built natively for the Linux tests and
# cross-built for the Windows tests under Wine.
include("${CMAKE_CURRENT_LIST_DIR}/PalveroWarnings.cmake")
get_filename_component(PALVERO_HOST_CHECK_SOURCE "${CMAKE_CURRENT_LIST_DIR}/../tests/PluginHostCheck.cpp" ABSOLUTE)

function(palvero_add_host_check target)
    juce_add_console_app(${target} PRODUCT_NAME "${target}")


    target_sources(${target} PRIVATE "${PALVERO_HOST_CHECK_SOURCE}")
    set_source_files_properties("${PALVERO_HOST_CHECK_SOURCE}" PROPERTIES COMPILE_OPTIONS "${PALVERO_WARNING_FLAGS}")

    target_compile_definitions(${target} PRIVATE
        JUCE_PLUGINHOST_VST3=1
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        JUCE_DISPLAY_SPLASH_SCREEN=0)

    # The VST 2 host reads the same interface description as the plug-in (juce_vst2_sdk).
    if(TARGET juce_vst2_sdk)
        target_compile_definitions(${target} PRIVATE JUCE_PLUGINHOST_VST=1)
        target_link_libraries(${target} PRIVATE juce_vst2_sdk)
    endif()

    if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
        target_compile_definitions(${target} PRIVATE JUCE_PLUGINHOST_LV2=1)
    endif()

    target_link_libraries(${target} PRIVATE
        juce::juce_audio_processors
        juce::juce_recommended_config_flags)
endfunction()
