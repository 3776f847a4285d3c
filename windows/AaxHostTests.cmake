# Included from windows/CMakeLists.txt. An AAX host of our own (tests/hosts/aax-host): a Windows
# test program that plays the host's side of the AAX interfaces against the built Palvero.aaxplugin
# under Wine, written from the SDK's interface headers only (the SDK JUCE 8 bundles, included from
# the framework's checkout). It checks the module's exports, the description the plug-in gives in
# ACFRegisterPlugin, its update query, its parameters, the audio of its algorithm at three sample
# rates in mono and stereo against the Linux plug-in's, its saved state, the host's bypass and
# where the host's automation lands; and
# the plug-in's GUI opened and closed in a window of the host's through the AAX GUI interfaces.
set(aax_host_sources "${CMAKE_CURRENT_SOURCE_DIR}/../tests/hosts/aax-host")
set(aax_render_folder "${CMAKE_BINARY_DIR}/host-check/aax-render")
set(linux_render_folder "${CMAKE_BINARY_DIR}/host-check/linux-render")

add_executable(palvero_aax_host_tests
    ${aax_host_sources}/AaxInterfaceIds.cpp
    ${aax_host_sources}/AaxModule.cpp
    ${aax_host_sources}/AaxEffectInstance.cpp
    ${aax_host_sources}/AaxPluginUnderTest.cpp
    ${aax_host_sources}/AlgorithmContext.cpp
    ${aax_host_sources}/HostAutomationDelegate.cpp
    ${aax_host_sources}/HostComponentFactory.cpp
    ${aax_host_sources}/HostController.cpp
    ${aax_host_sources}/HostString.cpp
    ${aax_host_sources}/HostTraceLog.cpp
    ${aax_host_sources}/RecordingCollection.cpp
    ${aax_host_sources}/RecordingComponentDescriptor.cpp
    ${aax_host_sources}/RecordingEffectDescriptor.cpp
    ${aax_host_sources}/RecordingPropertyMap.cpp
    ${aax_host_sources}/WinInetRequestCounter.cpp
    ${aax_host_sources}/AaxHostEnvironment.cpp
    ${aax_host_sources}/AaxExportsTest.cpp
    ${aax_host_sources}/AaxDescriptionTest.cpp
    ${aax_host_sources}/AaxUpdateQueryTest.cpp
    ${aax_host_sources}/AaxParametersTest.cpp
    ${aax_host_sources}/AaxRenderTest.cpp
    ${aax_host_sources}/AaxStateTest.cpp
    ${aax_host_sources}/AaxBypassTest.cpp
    ${aax_host_sources}/AaxAutomationTest.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/../tests/hosts/automation/AutomationMeasurement.cpp
    ${aax_host_sources}/AaxEffectGui.cpp
    ${aax_host_sources}/HostViewContainer.cpp
    ${aax_host_sources}/AaxEditorTest.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/../tests/common/ScreenCaptureWin32.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/../tests/hosts/ProcessThreads.cpp)
# The SDK's headers as system headers: our warning level is for our code.
target_include_directories(palvero_aax_host_tests SYSTEM PRIVATE
    "${PALVERO_AAX_SDK_PATH}/Interfaces"
    "${PALVERO_AAX_SDK_PATH}/Interfaces/ACF")
target_include_directories(palvero_aax_host_tests PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/..")
target_link_libraries(palvero_aax_host_tests PRIVATE gtest_main)
# The framework for the GUI test's look at the screen alone (tests/hosts/PanelOnScreen.h: the panel's
# art read from its PNG and compared with the screen): the host's side of AAX uses none of it.
palvero_link_test_hosting(palvero_aax_host_tests)
target_compile_options(palvero_aax_host_tests PRIVATE ${PALVERO_WARNING_FLAGS})
target_compile_definitions(palvero_aax_host_tests PRIVATE
    NOMINMAX
    PALVERO_AAX_BUNDLE_BINARY="$<TARGET_GENEX_EVAL:Palvero_AAX,$<TARGET_PROPERTY:Palvero_AAX,PALVERO_AAX_BUNDLE_BINARY>>"
    PALVERO_AAX_RENDER_FOLDER="${aax_render_folder}"
    PALVERO_EXPECTED_UPDATE_QUERIES=$<BOOL:${PALVERO_UPDATE_CHECK}>
    PALVERO_EXPECTED_UPDATE_SERVER="${PALVERO_UPDATE_URL}"
    PALVERO_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}/.."
    PALVERO_SCREEN_CAPTURES="${CMAKE_BINARY_DIR}/screen-captures")
add_dependencies(palvero_aax_host_tests Palvero_AAX)
set_property(TARGET palvero_aax_host_tests PROPERTY CROSSCOMPILING_EMULATOR "${wine_runner}")

# One CTest test per behaviour, each a filter of the program's GoogleTest tests; a filter that
# matches no test fails rather than passing empty.
function(palvero_add_aax_host_test name gtest_filter)
    add_test(NAME "Wine.AaxHost.${name}" COMMAND palvero_aax_host_tests "--gtest_filter=${gtest_filter}")
    set_tests_properties("Wine.AaxHost.${name}" PROPERTIES
        ENVIRONMENT "${wine_environment}"
        RESOURCE_LOCK wine_prefix
        FAIL_REGULAR_EXPRESSION "Running 0 tests"
        TIMEOUT 300
        ${ARGN})
endfunction()

palvero_add_aax_host_test(Exports "AaxExports.*")
palvero_add_aax_host_test(Description "AaxDescription.*")
palvero_add_aax_host_test(UpdateQuery "AaxUpdateQuery.*")
palvero_add_aax_host_test(Instances "Tracks/AaxParameters.*:Pairs/AaxUndeclaredStems.*:AaxInstanceLifetime.*")
palvero_add_aax_host_test(State "AaxState.*")
palvero_add_aax_host_test(Bypass "Tracks/AaxBypass.*")
# Where a value the host's automation plays back between render calls lands in the next call.
palvero_add_aax_host_test(Automation "BetweenRenderCalls/AaxAutomation.*")

# The audio, case by case: the AAX host renders, the Linux host check renders the same case from
# the Linux VST3, and the Linux host check compares the two.
foreach(rate IN ITEMS 44100 48000 96000)
    foreach(channels IN ITEMS 1 2)
        if(channels EQUAL 1)
            set(layout Mono)
        else()
            set(layout Stereo)
        endif()
        set(render_case "${rate}Hz.${layout}")
        set(render_file "${rate}-${channels}.f32")

        palvero_add_aax_host_test("Render.${render_case}" "Cases/AaxRender.*/${rate}Hz_${layout}"
            FIXTURES_SETUP "aax_render_${rate}_${channels}")

        if(PALVERO_LINUX_HOST_CHECK)
            add_test(NAME "Linux.HostCheck.Render.${render_case}"
                COMMAND "${PALVERO_LINUX_HOST_CHECK}" render "${PALVERO_LINUX_VST3}" ${rate} ${channels} "${linux_render_folder}/${render_file}")
            set_tests_properties("Linux.HostCheck.Render.${render_case}" PROPERTIES
                FIXTURES_SETUP "linux_render_${rate}_${channels}")

            add_test(NAME "Wine.AaxHost.SameOutputAsLinux.${render_case}"
                COMMAND "${PALVERO_LINUX_HOST_CHECK}" compare
                    "${aax_render_folder}/${render_file}" "${linux_render_folder}/${render_file}" ${largest_allowed_difference})
            set_tests_properties("Wine.AaxHost.SameOutputAsLinux.${render_case}" PROPERTIES
                FIXTURES_REQUIRED "aax_render_${rate}_${channels};linux_render_${rate}_${channels}")
        endif()
    endforeach()
endforeach()

# The plug-in's GUI through the AAX path (tests/hosts/aax-host/AaxEditorTest.cpp), opened and closed 20
# times in a host window on a virtual display of its own, with Wine's Direct3D off as for the panel
# tests (see windows/PanelTests.cmake: with it on, the framework's vertical-blank thread never ends
# under Wine 8 and the first close hangs).
find_program(PALVERO_XVFB_RUN xvfb-run)
if(NOT PALVERO_XVFB_RUN)
    message(WARNING "No xvfb-run: the AAX GUI test under Wine is left out")
else()
    add_test(NAME Wine.AaxHost.Editor
        COMMAND "${PALVERO_XVFB_RUN}" -a -s "-screen 0 1920x1200x24" ${wine_runner}
            "$<TARGET_FILE:palvero_aax_host_tests>" "--gtest_filter=AaxEditor.*")
    set_tests_properties(Wine.AaxHost.Editor PROPERTIES
        ENVIRONMENT "${wine_environment};WINE_D3D_CONFIG=renderer=gdi"
        RESOURCE_LOCK "wine_prefix;own_virtual_display"
        FAIL_REGULAR_EXPRESSION "Running 0 tests"
        TIMEOUT 300)
endif()
