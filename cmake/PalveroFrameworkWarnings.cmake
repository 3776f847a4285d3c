# The framework's warnings are the framework's to fix, not ours. Left on, a clean build prints
# dozens of them (juce_ListenerList.h's dangling-pointer warning, once for every module that
# instantiates it), and a new warning from our own code scrolls by unseen among them. So:
#
# - every framework source file compiles with warnings off (-w, or /w for MSVC and clang-cl), in
#   every target of the build that compiles it: the plug-in's shared code, the format wrappers, the
#   tests' hosting library, whatever framework version the build uses;
# - palvero_framework_headers_as_system(<target> <scope>) makes the framework's module folder a
#   system include folder for <target> (and, with INTERFACE or PUBLIC, for what links it), so a
#   warning that arises inside a framework header one of our sources includes is not shown either.
#
# Our own sources, and our own headers, keep PALVERO_WARNING_FLAGS (cmake/PalveroWarnings.cmake),
# warnings as errors.
include_guard(GLOBAL)

function(palvero_framework_headers_as_system target scope)
    get_target_property(module_folder juce::juce_core INTERFACE_JUCE_MODULE_PATH)
    target_include_directories(${target} SYSTEM ${scope} "${module_folder}")
endfunction()

# Source file properties belong to the directory whose targets use the file, and the framework's
# sources reach targets in several directories (the root, tests/, windows/ in the cross-build), so
# the property is set in every directory of the build once all of them have been read.
function(_palvero_quiet_framework_sources)
    get_target_property(module_folder juce::juce_core INTERFACE_JUCE_MODULE_PATH)
    file(GLOB_RECURSE framework_sources LIST_DIRECTORIES FALSE
        "${module_folder}/*.c" "${module_folder}/*.cpp" "${module_folder}/*.cc" "${module_folder}/*.cxx"
        "${module_folder}/*.m" "${module_folder}/*.mm")

    set(directories "${CMAKE_SOURCE_DIR}")
    set(unvisited "${CMAKE_SOURCE_DIR}")
    while(unvisited)
        list(POP_FRONT unvisited directory)
        get_property(subdirectories DIRECTORY "${directory}" PROPERTY SUBDIRECTORIES)
        list(APPEND directories ${subdirectories})
        list(APPEND unvisited ${subdirectories})
    endwhile()

    if(MSVC)
        set(no_warnings /w)
    else()
        set(no_warnings -w)
    endif()

    set_property(SOURCE ${framework_sources} DIRECTORY ${directories} APPEND PROPERTY COMPILE_OPTIONS ${no_warnings})
endfunction()

# At the end of the top-level directory, whichever build description that is (the root one, or
# windows/ for the cross-build, which adds targets of its own after including the root).
cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL _palvero_quiet_framework_sources)
