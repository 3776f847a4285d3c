# Included from windows/CMakeLists.txt. The panels of both plug-ins in a host's window at the
# scales Windows hosts set, the same test as
# on Linux (tests/hosts/HostedPanelScaleTest.cpp) with the screen read through GDI.
juce_add_console_app(palvero_host_scale_tests PRODUCT_NAME palvero_host_scale_tests)
target_sources(palvero_host_scale_tests PRIVATE
    ../tests/common/TestMain.cpp
    ../tests/common/HostMessageThread.cpp
    ../tests/hosts/BuiltPluginLoader.cpp
    ../tests/common/ScreenCaptureWin32.cpp
    ../tests/common/WindowsHostWindow.cpp
    ../tests/hosts/HostedPanelScaleTest.cpp)
palvero_link_test_hosting(palvero_host_scale_tests)
target_link_libraries(palvero_host_scale_tests PRIVATE gtest)
target_include_directories(palvero_host_scale_tests PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/..")
target_compile_options(palvero_host_scale_tests PRIVATE ${PALVERO_WARNING_FLAGS})
target_compile_definitions(palvero_host_scale_tests PRIVATE
    PALVERO_VST3_BUNDLE="$<TARGET_FILE:Palvero_VST3>"
    PALVERO_VST2_BINARY="$<TARGET_FILE:Palvero_VST>"
    PALVERO_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}/.."
    PALVERO_SCREEN_CAPTURES="${CMAKE_BINARY_DIR}/screen-captures")
add_dependencies(palvero_host_scale_tests Palvero_VST Palvero_VST3)

# The panels in a host's window at the scales Windows hosts set
# (tests/hosts/HostedPanelScaleTest.cpp), each run on a virtual display of its own, large enough
# for the panel at 200 %: the VST3 at the host's content scale (100, 150, 200 % and back); the
# VST 2, which takes the DPI of the window it is put in, with the prefix's display set to 150 % and
# 200 % for the run (WithDisplayDpi.cmake).
find_program(PALVERO_XVFB_RUN xvfb-run)
find_program(PALVERO_WINESERVER NAMES wineserver wineserver-stable PATHS /usr/lib/wine)
if(NOT (PALVERO_XVFB_RUN AND PALVERO_WINESERVER))
    message(WARNING "No xvfb-run or wineserver: the panel scale tests under Wine are left out")
else()
    set(on_own_display "${PALVERO_XVFB_RUN}" -a -s "-screen 0 1920x1200x24")
    set_property(TARGET palvero_host_scale_tests PROPERTY CROSSCOMPILING_EMULATOR ${on_own_display} ${wine_runner})

    add_test(NAME Wine.HostedPanelScale.VST3 COMMAND palvero_host_scale_tests --gtest_filter=*/HostedPanelScale.*/VST3)
    set_tests_properties(Wine.HostedPanelScale.VST3 PROPERTIES
        ENVIRONMENT "${wine_environment}"
        RESOURCE_LOCK "wine_prefix;own_virtual_display"
        TIMEOUT 300)

    foreach(percent_and_dpi IN ITEMS 150/144 200/192)
        string(REPLACE "/" ";" percent_and_dpi "${percent_and_dpi}")
        list(GET percent_and_dpi 0 percent)
        list(GET percent_and_dpi 1 dpi)
        add_test(NAME "Wine.HostedPanelWindowDpi.VST.${percent}Percent"
            COMMAND "${CMAKE_COMMAND}" -DDPI=${dpi} -DWINE=wine "-DWINESERVER=${PALVERO_WINESERVER}"
                -P "${CMAKE_CURRENT_SOURCE_DIR}/WithDisplayDpi.cmake"
                ${on_own_display} ${wine_runner}
                "$<TARGET_FILE:palvero_host_scale_tests>" --gtest_filter=*/HostedPanelWindowDpi.*/VST)
        set_tests_properties("Wine.HostedPanelWindowDpi.VST.${percent}Percent" PROPERTIES
            ENVIRONMENT "${wine_environment};PALVERO_DISPLAY_DPI=${dpi}"
            RESOURCE_LOCK "wine_prefix;own_virtual_display"
            TIMEOUT 300)
    endforeach()
endif()
