# palvero_clap_host: our own CLAP host (tests/hosts/clap-host), written on CLAP's C headers from
# the clap-juce-extensions folder the build is given (PALVERO_CLAP_JUCE_EXTENSIONS_DIR), with none
# of the framework: the CLAP tests and the block-splitting benchmark drive the built Palvero.clap
# through it. Included by both; the library is made once.
include_guard(GLOBAL)
include("${CMAKE_CURRENT_LIST_DIR}/../../../cmake/PalveroWarnings.cmake")
find_package(Threads REQUIRED)
find_package(X11 REQUIRED)

get_filename_component(palvero_clap_host_root "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)

add_library(palvero_clap_host STATIC
    "${CMAKE_CURRENT_LIST_DIR}/ClapMainThread.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/ClapModule.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/ClapHost.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/ClapInstance.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/ClapPanelWindow.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/FloatWav.cpp")
target_include_directories(palvero_clap_host PUBLIC "${palvero_clap_host_root}")
# CLAP's headers are the format's, not ours: included as system headers, like the framework's.
target_include_directories(palvero_clap_host SYSTEM PUBLIC "${PALVERO_CLAP_JUCE_EXTENSIONS_DIR}/clap-libs/clap/include")
target_compile_features(palvero_clap_host PUBLIC cxx_std_17)
target_compile_options(palvero_clap_host PRIVATE ${PALVERO_WARNING_FLAGS})
target_link_libraries(palvero_clap_host PUBLIC Threads::Threads X11::X11 ${CMAKE_DL_LIBS})
