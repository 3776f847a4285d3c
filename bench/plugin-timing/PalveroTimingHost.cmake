# palvero_add_timing_host(<target>): the timing host (bench/plugin-timing/PluginTimingHost.cpp), a
# block host of our own that times the VST 2 and VST3 binaries; built natively beside the Linux
# benchmarks and cross-built for Windows (windows/CMakeLists.txt), where bench/compare-windows.sh
# runs it under Wine. VST 2 through the tests' own view of the interface, VST3 through the
# framework's hosting (palvero_test_hosting).
include("${CMAKE_CURRENT_LIST_DIR}/../../cmake/PalveroWarnings.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/../../cmake/PalveroTestHosting.cmake")
get_filename_component(PALVERO_TIMING_HOST_ROOT "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)

function(palvero_add_timing_host target)
    juce_add_console_app(${target} PRODUCT_NAME "${target}")
    target_sources(${target} PRIVATE
        "${PALVERO_TIMING_HOST_ROOT}/bench/plugin-timing/PluginTimingHost.cpp"
        "${PALVERO_TIMING_HOST_ROOT}/tests/hosts/vst2-host/Vst2Module.cpp"
        "${PALVERO_TIMING_HOST_ROOT}/tests/processor/oracle/TestProgramme.cpp")
    target_include_directories(${target} PRIVATE "${PALVERO_TIMING_HOST_ROOT}")
    target_compile_options(${target} PRIVATE ${PALVERO_WARNING_FLAGS})
    palvero_link_test_hosting(${target})
endfunction()
