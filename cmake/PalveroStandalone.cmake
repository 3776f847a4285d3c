# The Linux standalone app on JACK as well as ALSA. Included from the root build description after
# juce_add_plugin, in the directory whose targets compile the framework's modules.
#
# The framework's JACK support is switched on in its audio-devices module alone: JUCE_JACK is read
# by no other module, and set on that one source file it leaves the compile command of every other
# framework file of the shared code as it was, so the compiler cache still serves them and each
# build folder compiles one framework file anew for it (a definition for the whole target would
# change them all, in every build folder and variant). The framework loads libjack at run time
# (dlopen) and needs only its header to build: the app links no JACK library and runs where none
# is installed, offering ALSA alone there.
#
# The app itself is ours (formats/StandaloneApp.h): the framework's window and settings, starting on
# a running JACK server when the user has chosen no device.
if(NOT TARGET Palvero_Standalone OR NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
    return()
endif()

find_path(PALVERO_JACK_INCLUDE_DIR jack/jack.h)
if(NOT PALVERO_JACK_INCLUDE_DIR)
    message(FATAL_ERROR "Palvero: the standalone app's JACK support needs the JACK headers: install "
                        "libjack-jackd2-dev (scripts/install-deps.sh --build), or configure with "
                        "-DPALVERO_BUILD_STANDALONE=OFF to build the plug-ins alone")
endif()

get_target_property(palvero_standalone_module_path juce::juce_core INTERFACE_JUCE_MODULE_PATH)
set(palvero_audio_devices_source "${palvero_standalone_module_path}/juce_audio_devices/juce_audio_devices.cpp")
set_property(SOURCE "${palvero_audio_devices_source}" APPEND PROPERTY COMPILE_DEFINITIONS JUCE_JACK=1)
# Named only when it is not one the compiler searches anyway: -I/usr/include would put the C
# headers ahead of the C++ library's own wrappers around them.
if(NOT PALVERO_JACK_INCLUDE_DIR IN_LIST CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES)
    set_property(SOURCE "${palvero_audio_devices_source}" APPEND PROPERTY INCLUDE_DIRECTORIES "${PALVERO_JACK_INCLUDE_DIR}")
endif()

set(palvero_standalone_sources
    "${PROJECT_SOURCE_DIR}/formats/StandaloneApp.cpp"
    "${PROJECT_SOURCE_DIR}/formats/QuitOnSignal.cpp")
target_sources(Palvero_Standalone PRIVATE ${palvero_standalone_sources})
set_source_files_properties(${palvero_standalone_sources} PROPERTIES COMPILE_OPTIONS "${PALVERO_WARNING_FLAGS}")
target_compile_definitions(Palvero_Standalone PRIVATE JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1)
palvero_framework_headers_as_system(Palvero_Standalone PRIVATE)
