# Included from windows/CMakeLists.txt. The panels of both plug-ins in a host's window, the screen
# read through GDI: at the scales Windows hosts set, the same test as on Linux
# (tests/hosts/HostedPanelScaleTest.cpp); what they repaint (tests/hosts/HostedPanelRepaintTest.cpp);
# opened and closed again and again (tests/hosts/HostedPanelOpenCloseTest.cpp).
juce_add_console_app(palvero_host_scale_tests PRODUCT_NAME palvero_host_scale_tests)
target_sources(palvero_host_scale_tests PRIVATE
    ../tests/common/TestMain.cpp
    ../tests/common/HostMessageThread.cpp
    ../tests/hosts/BuiltPluginLoader.cpp
    ../tests/common/ScreenCaptureWin32.cpp
    ../tests/common/WindowsHostWindow.cpp
    ../tests/hosts/HostedPanelScaleTest.cpp
    ../tests/hosts/HostedPanelRepaintTest.cpp
    ../tests/hosts/HostedPanelOpenCloseTest.cpp
    ../tests/hosts/ProcessThreads.cpp)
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

# The panels in a host's window, each run on a virtual display of its own, large enough for the
# panel at 200 %: at the scales Windows hosts set (tests/hosts/HostedPanelScaleTest.cpp), the VST3
# at the host's content scale (100, 150, 200 % and back) and the VST 2, which takes the DPI of the
# window it is put in, with the prefix's display set to 150 % and 200 % for the run
# (WithDisplayDpi.cmake); what the VST3 panel repaints (HostedPanelRepaintTest.cpp); both opened and
# closed 20 times (HostedPanelOpenCloseTest.cpp).
find_program(PALVERO_XVFB_RUN xvfb-run)
find_program(PALVERO_WINESERVER NAMES wineserver wineserver-stable PATHS /usr/lib/wine)
if(NOT (PALVERO_XVFB_RUN AND PALVERO_WINESERVER))
    message(WARNING "No xvfb-run or wineserver: the panel tests under Wine are left out")
else()
    set(on_own_display "${PALVERO_XVFB_RUN}" -a -s "-screen 0 1920x1200x24")
    set_property(TARGET palvero_host_scale_tests PROPERTY CROSSCOMPILING_EMULATOR ${on_own_display} ${wine_runner})

    # Wine's Direct3D is off for these runs: WINE_D3D_CONFIG, which Wine reads for this process
    # alone, leaves it no Direct3D 11 adapter. With one, the framework (JUCE 8.0.12) gives each
    # monitor with a window on it a thread that waits for the display's vertical blank
    # (IDXGIOutput::WaitForVBlank) and checks whether to stop only after a wait that succeeded.
    # Wine 8's WaitForVBlank always fails (E_NOTIMPL): the thread turns over every millisecond
    # while a window is open, and when the last window on that monitor closes the framework waits
    # for the thread for ever, so the first panel closed hangs the host, whichever renderer it
    # draws with. On Windows the wait returns at every refresh. Without an adapter there is no such
    # thread, and neither the framework's Direct2D renderer nor its Direct2D images can be made:
    # what runs is the software renderer the editor picks, drawing through GDI as on Windows. The
    # vertical-blank thread and Direct2D images are left to real Windows.
    set(panel_environment ${wine_environment} "WINE_D3D_CONFIG=renderer=gdi")

    add_test(NAME Wine.HostedPanelScale.VST3 COMMAND palvero_host_scale_tests --gtest_filter=*/HostedPanelScale.*/VST3)
    set_tests_properties(Wine.HostedPanelScale.VST3 PROPERTIES
        ENVIRONMENT "${panel_environment}"
        RESOURCE_LOCK "wine_prefix;own_virtual_display"
        TIMEOUT 300)

    # At 100 % and at a content scale of 200 %.
    add_test(NAME Wine.HostedPanelRepaint.VST3 COMMAND palvero_host_scale_tests --gtest_filter=VST3/HostedPanelRepaint.*)
    set_tests_properties(Wine.HostedPanelRepaint.VST3 PROPERTIES
        ENVIRONMENT "${panel_environment}"
        RESOURCE_LOCK "wine_prefix;own_virtual_display"
        TIMEOUT 300)

    # VST3 and VST 2, 20 times each.
    add_test(NAME Wine.HostedPanelOpenClose COMMAND palvero_host_scale_tests --gtest_filter=*/HostedPanelOpenClose.*)
    set_tests_properties(Wine.HostedPanelOpenClose PROPERTIES
        ENVIRONMENT "${panel_environment}"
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
            ENVIRONMENT "${panel_environment};PALVERO_DISPLAY_DPI=${dpi}"
            RESOURCE_LOCK "wine_prefix;own_virtual_display"
            TIMEOUT 300)
    endforeach()
endif()
