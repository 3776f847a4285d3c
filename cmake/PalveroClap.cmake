# The CLAP plug-in, through the clap-juce-extensions wrapper (MIT; CLAP 1.2.7 and clap-helpers in
# its clap-libs/). The wrapper is not in Debian and the build never downloads: it is taken from the
# folder PALVERO_CLAP_JUCE_EXTENSIONS_DIR names (the README says which commit to clone), and without
# one the CLAP is left out and everything else builds as before.
#
# Included from the root build description after juce_add_plugin, with the plug-in's shared-code
# target.
set(PALVERO_CLAP_JUCE_EXTENSIONS_DIR "$ENV{PALVERO_CLAP_JUCE_EXTENSIONS_DIR}" CACHE PATH
    "clap-juce-extensions checkout (with its clap-libs submodules) to build the CLAP plug-in with; empty: no CLAP")

if(NOT PALVERO_CLAP_JUCE_EXTENSIONS_DIR)
    message(STATUS "Palvero: CLAP skipped (set PALVERO_CLAP_JUCE_EXTENSIONS_DIR to a clap-juce-extensions checkout to build it)")
    return()
endif()
if(NOT EXISTS "${PALVERO_CLAP_JUCE_EXTENSIONS_DIR}/cmake/ClapTargetHelpers.cmake"
   OR NOT EXISTS "${PALVERO_CLAP_JUCE_EXTENSIONS_DIR}/clap-libs/clap/include/clap/clap.h")
    message(FATAL_ERROR "PALVERO_CLAP_JUCE_EXTENSIONS_DIR (${PALVERO_CLAP_JUCE_EXTENSIONS_DIR}) is not a clap-juce-extensions "
                        "checkout with its submodules (git clone --recurse-submodules)")
endif()

add_subdirectory("${PALVERO_CLAP_JUCE_EXTENSIONS_DIR}" "${CMAKE_BINARY_DIR}/clap-juce-extensions" EXCLUDE_FROM_ALL)

# The processor reads every parameter afresh at each frame, so automation is sample-accurate as long
# as each event reaches it before its own frame: the wrapper splits a block at every parameter event
# (a resolution of one frame) and applies the event at the start of the piece it begins.
clap_juce_extensions_plugin(TARGET Palvero
    CLAP_ID "${PALVERO_BUNDLE_ID}"
    CLAP_FEATURES audio-effect compressor stereo
    CLAP_MANUAL_URL "https://${PALVERO_COMPANY_DOMAIN}/"
    CLAP_SUPPORT_URL "https://${PALVERO_COMPANY_DOMAIN}/"
    CLAP_PROCESS_EVENTS_RESOLUTION_SAMPLES 1
    CLAP_ALWAYS_SPLIT_BLOCK 0)

# Windows: the same version resource and manifest as every other plug-in binary (the framework
# adds neither to a target it did not make).
if(WIN32)
    target_sources(Palvero_CLAP PRIVATE "${CMAKE_BINARY_DIR}/Palvero.rc")
    set_property(SOURCE "${CMAKE_BINARY_DIR}/Palvero.rc" APPEND PROPERTY OBJECT_DEPENDS "${PROJECT_SOURCE_DIR}/Palvero.manifest")
    if(MSVC)
        target_link_options(Palvero_CLAP PRIVATE /MANIFEST:NO)
    endif()
endif()

# Building every format builds the CLAP too (the framework's Palvero_All knows only its own).
add_dependencies(Palvero_All Palvero_CLAP)

set(PALVERO_CLAP_ARTEFACT "$<TARGET_PROPERTY:Palvero_CLAP,JUCE_PLUGIN_ARTEFACT_FILE>")
message(STATUS "Palvero: CLAP from ${PALVERO_CLAP_JUCE_EXTENSIONS_DIR}")
