# palvero_link_test_hosting(<target>): links <target> to palvero_test_hosting, which the first call
# makes.
#
# palvero_test_hosting: the framework modules with plug-in hosting switched on (VST3 always, VST 2
# when the VST 2 interface is set up, LV2 on Linux), compiled once for every test program that
# loads the built plug-ins the way a host does, with the scan those programs find Palvero by
# (tests/hosts/BuiltPluginScan.cpp). They link none of the plug-in's code: the plug-in's own copy of
# the framework is built without hosting, and a host and its plug-in must not share one.
#
# The modules are linked PRIVATE so that their sources compile into this library alone; their
# include folders and definitions are handed on to the programs that link it, so the programs'
# own sources see the framework exactly as the library was compiled.
include_guard(GLOBAL)
include("${CMAKE_CURRENT_LIST_DIR}/PalveroWarnings.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/PalveroFrameworkWarnings.cmake")
get_filename_component(PALVERO_TEST_HOSTING_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

function(palvero_link_test_hosting consumer)
    if(NOT TARGET palvero_test_hosting)
        palvero_add_test_hosting(palvero_test_hosting)
    endif()

    target_link_libraries(${consumer} PRIVATE palvero_test_hosting)
endfunction()

function(palvero_add_test_hosting target)
    add_library(${target} STATIC "${PALVERO_TEST_HOSTING_ROOT}/tests/hosts/BuiltPluginScan.cpp")
    target_include_directories(${target} PRIVATE "${PALVERO_TEST_HOSTING_ROOT}")
    # Our own source keeps our warnings; the framework's compile without
    # (cmake/PalveroFrameworkWarnings.cmake).
    set_source_files_properties("${PALVERO_TEST_HOSTING_ROOT}/tests/hosts/BuiltPluginScan.cpp"
        PROPERTIES COMPILE_OPTIONS "${PALVERO_WARNING_FLAGS}")

    # What juce_add_console_app gives a program, so the modules compile as they would inside one.
    target_compile_definitions(${target} PRIVATE
        JUCE_STANDALONE_APPLICATION=1
        $<$<PLATFORM_ID:Windows>:_CONSOLE=1>
        JUCE_PLUGINHOST_VST3=1
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        $<$<VERSION_LESS:${PALVERO_JUCE_MAJOR_VERSION},8>:JUCE_DISPLAY_SPLASH_SCREEN=0>)

    # The VST 2 host reads the same interface description as the plug-in (juce_vst2_sdk).
    if(TARGET juce_vst2_sdk)
        target_compile_definitions(${target} PRIVATE JUCE_PLUGINHOST_VST=1)
        target_link_libraries(${target} PRIVATE juce_vst2_sdk)
    endif()

    # LV2 on Linux, searching only the folders the test hosts name (tests/hosts/Lv2SearchPath.h): the
    # programs' calls into lilv's option setter reach the wrapper first.
    if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
        target_compile_definitions(${target} PRIVATE JUCE_PLUGINHOST_LV2=1)
        target_sources(${target} PRIVATE "${PALVERO_TEST_HOSTING_ROOT}/tests/hosts/Lv2SearchPath.cpp")
        set_source_files_properties("${PALVERO_TEST_HOSTING_ROOT}/tests/hosts/Lv2SearchPath.cpp"
            PROPERTIES COMPILE_OPTIONS "${PALVERO_WARNING_FLAGS}")
        target_link_options(${target} INTERFACE "LINKER:--wrap=lilv_world_set_option")
    endif()

    target_link_libraries(${target}
        PRIVATE
            juce::juce_audio_processors
        PUBLIC
            juce::juce_recommended_config_flags)

    # Debian's framework decodes images with the system's libpng and libjpeg; juce_add_* targets get
    # them by themselves, a plain library has to ask.
    if(TARGET juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
        target_link_libraries(${target} PRIVATE juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
    endif()

    target_compile_definitions(${target} INTERFACE $<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>)
    target_include_directories(${target} INTERFACE $<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>)
    palvero_framework_headers_as_system(${target} PUBLIC)
endfunction()
