# palvero_add_host_check(<target>): the host check program (tests/hosts/PluginHostCheck.cpp), a
# small console host built on the framework's own plug-in hosting: VST3 always, VST 2 when the
# VST 2 interface is set up, LV2 on Linux. It takes the framework from palvero_test_hosting
# (cmake/PalveroTestHosting.cmake) and links none of the plug-in's code. Built natively for the
# Linux tests and cross-built for the Windows tests under Wine.
include("${CMAKE_CURRENT_LIST_DIR}/PalveroWarnings.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/PalveroTestHosting.cmake")
get_filename_component(PALVERO_HOST_CHECK_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

function(palvero_add_host_check target)
    juce_add_console_app(${target} PRODUCT_NAME "${target}")
    target_sources(${target} PRIVATE "${PALVERO_HOST_CHECK_ROOT}/tests/hosts/PluginHostCheck.cpp")
    target_compile_options(${target} PRIVATE ${PALVERO_WARNING_FLAGS})
    palvero_link_test_hosting(${target})
endfunction()
