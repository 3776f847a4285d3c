# How the test programs are declared.
#
# palvero_add_test(<name>
#     SOURCES <file>...            the program's own sources (tests/common/TestMain.cpp is added)
#     [LIBRARIES <library>...]     linked PRIVATE, as well as GoogleTest
#     [DEFINITIONS <name=value>...]
#     [DEPENDS <target>...]        built first: the binaries the program runs or loads
#     [HOSTING]                    a host of the built plug-ins: the framework with plug-in hosting
#                                  (palvero_test_hosting) and none of the plug-in's code
#     [OWN_MAIN]                   GoogleTest's own main instead of tests/common/TestMain.cpp, for
#                                  programs that share nothing with the framework
#     [NO_DISCOVERY]               the program's tests are added by name with add_test
#     [DISCOVERY_TIMEOUT <s>]      how long listing the program's tests may take (default 60 s)
#     [LAUNCHER <command>...]      runs the program, and its listing of tests, through command (a
#                                  virtual display of its own, say)
#     [PROPERTIES <name> <value>...])  set on every test found in the program
#
# Our own sources are held to PALVERO_WARNING_FLAGS and may include headers from the repository
# root ("tests/...", "processor/..."). Every program but an OWN_MAIN one can make its input with
# tests/common/TestSignals.h (palvero_test_signals).
#
# palvero_plugin_artefact(<variable> <format>): the path of the built Palvero plug-in of <format>
# (VST, VST3, LV2), as a generator expression for test commands and definitions.
include_guard(GLOBAL)
include(GoogleTest)
include("${CMAKE_CURRENT_LIST_DIR}/PalveroWarnings.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/PalveroTestHosting.cmake")
get_filename_component(PALVERO_TESTING_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

function(palvero_add_test name)
    cmake_parse_arguments(PARSE_ARGV 1 arg
        "HOSTING;OWN_MAIN;NO_DISCOVERY"
        "DISCOVERY_TIMEOUT"
        "SOURCES;LIBRARIES;DEFINITIONS;DEPENDS;PROPERTIES;LAUNCHER")

    if(arg_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "palvero_add_test(${name}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
    endif()

    if(arg_HOSTING)
        juce_add_console_app(${name} PRODUCT_NAME "${name}")
        palvero_link_test_hosting(${name})
    else()
        add_executable(${name})
    endif()

    if(arg_OWN_MAIN)
        target_link_libraries(${name} PRIVATE GTest::gtest_main)
    else()
        if(NOT TARGET palvero_test_signals)
            add_library(palvero_test_signals STATIC "${PALVERO_TESTING_ROOT}/tests/common/TestSignals.cpp")
            target_include_directories(palvero_test_signals PUBLIC "${PALVERO_TESTING_ROOT}")
            target_compile_options(palvero_test_signals PRIVATE ${PALVERO_WARNING_FLAGS})
        endif()

        target_sources(${name} PRIVATE "${PALVERO_TESTING_ROOT}/tests/common/TestMain.cpp")
        target_link_libraries(${name} PRIVATE GTest::gtest palvero_test_signals)
    endif()

    target_sources(${name} PRIVATE ${arg_SOURCES})
    target_include_directories(${name} PRIVATE "${PALVERO_TESTING_ROOT}")
    target_compile_options(${name} PRIVATE ${PALVERO_WARNING_FLAGS})
    if(arg_DEFINITIONS)
        target_compile_definitions(${name} PRIVATE ${arg_DEFINITIONS})
    endif()

    if(arg_LIBRARIES)
        target_link_libraries(${name} PRIVATE ${arg_LIBRARIES})
    endif()

    if(arg_DEPENDS)
        add_dependencies(${name} ${arg_DEPENDS})
    endif()

    # GoogleTest's discovery runs the program through its emulator, and so do the tests it adds.
    if(arg_LAUNCHER)
        set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR ${arg_LAUNCHER})
    endif()

    if(NOT arg_NO_DISCOVERY)
        if(NOT arg_DISCOVERY_TIMEOUT)
            set(arg_DISCOVERY_TIMEOUT 60)
        endif()

        if(arg_PROPERTIES)
            gtest_discover_tests(${name} DISCOVERY_TIMEOUT ${arg_DISCOVERY_TIMEOUT} PROPERTIES ${arg_PROPERTIES})
        else()
            gtest_discover_tests(${name} DISCOVERY_TIMEOUT ${arg_DISCOVERY_TIMEOUT})
        endif()
    endif()
endfunction()

function(palvero_plugin_artefact variable format)
    set(${variable} "$<GENEX_EVAL:$<TARGET_PROPERTY:Palvero_${format},JUCE_PLUGIN_ARTEFACT_FILE>>" PARENT_SCOPE)
endfunction()
