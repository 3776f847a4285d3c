# Install rules in the layout Linux distributions and hosts use, for one user
# (cmake --install build --prefix ~/.local) or for a package (--prefix /usr), and the Debian
# package made from them by CPack (cpack --config build/CPackConfig.cmake, or the `package` target).
#
#   lib/vst3/Palvero.vst3   lib/lv2/Palvero.lv2   lib/vst/Palvero.so   lib/clap/Palvero.clap
#   bin/palvero (the standalone app)   bin/palvero-render
#   share/applications/palvero.desktop   share/icons/hicolor/scalable/apps/palvero.svg
#   share/man/man1/palvero.1.gz   share/man/man1/palvero-render.1.gz
#   share/doc/palvero/{README.md,copyright,changelog.gz}
#
# Hosts look for plug-ins in lib/vst3, lib/lv2, lib/vst and lib/clap under /usr, /usr/local and
# ~/.local (or ~/.vst3, ~/.lv2, ~/.vst, ~/.clap): never the multiarch folder, so these are
# literal paths.
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
    return()
endif()

set(palvero_linux_resources "${PROJECT_SOURCE_DIR}/resources/linux")
set(palvero_artefacts "${CMAKE_BINARY_DIR}/Palvero_artefacts/$<CONFIG>")

# Plug-in code is read, not run: the shared objects inside the bundles are installed without
# the execute bits.
set(palvero_library_permissions OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

if(TARGET Palvero_VST3)
    install(DIRECTORY "${palvero_artefacts}/VST3/Palvero.vst3" DESTINATION lib/vst3
        FILE_PERMISSIONS ${palvero_library_permissions})
endif()

if(TARGET Palvero_LV2)
    install(DIRECTORY "${palvero_artefacts}/LV2/Palvero.lv2" DESTINATION lib/lv2
        FILE_PERMISSIONS ${palvero_library_permissions})
endif()

if(TARGET Palvero_VST)
    install(FILES "$<TARGET_FILE:Palvero_VST>" DESTINATION lib/vst PERMISSIONS ${palvero_library_permissions})
endif()

if(TARGET Palvero_CLAP)
    install(FILES "$<TARGET_FILE:Palvero_CLAP>" DESTINATION lib/clap PERMISSIONS ${palvero_library_permissions})
endif()

if(TARGET Palvero_Standalone)
    install(PROGRAMS "$<TARGET_FILE:Palvero_Standalone>" DESTINATION bin RENAME palvero)
    install(FILES "${palvero_linux_resources}/palvero.desktop" DESTINATION share/applications)
    install(FILES "${palvero_linux_resources}/palvero.svg" DESTINATION share/icons/hicolor/scalable/apps)
endif()

if(TARGET palvero-render)
    install(TARGETS palvero-render RUNTIME DESTINATION bin)
endif()

# Manual pages and the changelog go compressed, as distributions keep them.
find_program(PALVERO_GZIP gzip)
set(palvero_compressed "${CMAKE_BINARY_DIR}/install-data")
set(palvero_compressed_files)
foreach(source IN ITEMS palvero.1 palvero-render.1 changelog)
    set(compressed "${palvero_compressed}/${source}.gz")
    add_custom_command(OUTPUT "${compressed}"
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${palvero_compressed}"
        COMMAND "${PALVERO_GZIP}" -9 -n -c "${palvero_linux_resources}/${source}" > "${compressed}"
        DEPENDS "${palvero_linux_resources}/${source}"
        VERBATIM)
    list(APPEND palvero_compressed_files "${compressed}")
endforeach()
add_custom_target(palvero_install_data ALL DEPENDS ${palvero_compressed_files})

if(TARGET Palvero_Standalone)
    install(FILES "${palvero_compressed}/palvero.1.gz" DESTINATION share/man/man1)
endif()
if(TARGET palvero-render)
    install(FILES "${palvero_compressed}/palvero-render.1.gz" DESTINATION share/man/man1)
endif()

install(FILES "${PROJECT_SOURCE_DIR}/README.md" "${palvero_linux_resources}/copyright" "${palvero_compressed}/changelog.gz"
    DESTINATION share/doc/palvero)

# --- Debian package --------------------------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME palvero)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "${PALVERO_COMPANY_NAME}")
set(CPACK_PACKAGE_CONTACT "${PALVERO_COMPANY_NAME} <support@${PALVERO_COMPANY_DOMAIN}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "stereo glue compressor plug-in for the mix bus")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://${PALVERO_COMPANY_DOMAIN}/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
if(TARGET Palvero_CLAP)
    set(palvero_packaged_formats "CLAP, VST3, LV2 and VST 2")
else()
    set(palvero_packaged_formats "VST3, LV2 and VST 2")
endif()
# The description's extended part (the synopsis is the summary above).
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Palvero makes a mix sit together: every sample frame is trimmed and driven,
split at 90 Hz into a low band and the mid and side of the rest, and the three
bands go through high-ratio, wide-knee compressors whose release follows how
dense the low end has been, before they are summed back with output gain.
.
This package holds the ${palvero_packaged_formats} plug-ins
for hosts such as Ardour, Bitwig Studio, Carla, REAPER or Qtractor, the
standalone application (palvero), which plays through JACK or ALSA, and a
command-line tool that runs audio files through the compressor
(palvero-render).")
# The standalone app loads the JACK library at run time, when it is there, so the dependencies
# found from the binaries leave JACK out and the package installs and runs on a machine without
# it (the app then offers ALSA alone). A JACK server is what JACK users run it with: suggested, not
# recommended, since most machines play through ALSA (or PipeWire's ALSA plug-in) and would
# otherwise get a JACK server installed with the package.
if(TARGET Palvero_Standalone)
    set(CPACK_DEBIAN_PACKAGE_SUGGESTS "jackd2 | pipewire-jack")
endif()
# CPack strips only what install(TARGETS) installs; the plug-in modules and the standalone app
# come from the framework's artefact folders, so the package strips every ELF file it holds.
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/PalveroStripPackage.cmake")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_SET_DESTDIR OFF)
include(CPack)
