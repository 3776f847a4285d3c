# The Windows installer and its tests, included from windows/CMakeLists.txt.

# Authenticode signing, off unless a certificate is named (windows/Signing.cmake).
include("${CMAKE_CURRENT_LIST_DIR}/../Signing.cmake")

# The plug-ins the installer packs: the signed copies when the release is signed; the AAX bundle
# as built, or for a release the one PACE's wraptool wrapped and signed from it (same layout).
set(PALVERO_RELEASE_AAX_BUNDLE "" CACHE PATH
    "Palvero.aaxplugin bundle wrapped and signed by PACE's wraptool, for the installer to pack instead of the one built here")
if(PALVERO_RELEASE_AAX_BUNDLE)
    set(installer_aax_binary "${PALVERO_RELEASE_AAX_BUNDLE}/Contents/x64/Palvero.aaxplugin")
    if(NOT EXISTS "${installer_aax_binary}")
        message(FATAL_ERROR "PALVERO_RELEASE_AAX_BUNDLE: no ${installer_aax_binary}")
    endif()
else()
    get_target_property(installer_aax_binary Palvero_AAX PALVERO_AAX_BUNDLE_BINARY)
endif()
if(palvero_signing)
    set(installer_vst2_binary "${palvero_signed_vst2}")
    set(installer_vst3_binary "${palvero_signed_vst3}")
    set(installer_clap_binary "${palvero_signed_clap}")
    set(installer_plugin_dependencies "${palvero_signed_stamp}")
else()
    set(installer_vst2_binary "$<TARGET_FILE:Palvero_VST>")
    set(installer_vst3_binary "$<TARGET_FILE:Palvero_VST3>")
    set(installer_clap_binary "")
    if(TARGET Palvero_CLAP)
        set(installer_clap_binary "$<TARGET_FILE:Palvero_CLAP>")
    endif()
    set(installer_plugin_dependencies "")
endif()
# The CLAP is a component only when the build has it; without it the installer is the three
# formats alone.
set(installer_clap_target "")
set(built_clap "")
if(TARGET Palvero_CLAP)
    set(installer_clap_target Palvero_CLAP)
    set(built_clap "$<TARGET_FILE:Palvero_CLAP>")
endif()

# The Windows installer (windows/installer/): <product>-<version>-win64-setup.exe, made with NSIS's
# makensis from Palvero.nsi.in. It puts the VST3 bundle into the common VST3 folder, the AAX bundle
# into the common AAX folder, the CLAP (when built) into the common CLAP folder and the VST 2 DLL
# into a folder of the user's choice, each format a component the user can leave out, and
# registers an uninstaller; see the script's header for its
# command line. Name, company, web site, copyright and version are the plug-in target's (the main
# project's PROJECT_VERSION), so the installer says what the binaries say.
find_program(PALVERO_MAKENSIS makensis)
if(NOT PALVERO_MAKENSIS)
    message(WARNING "No makensis (Debian package nsis): no palvero_installer target, no installer tests")
else()
    foreach(property IN ITEMS PRODUCT_NAME COMPANY_NAME COMPANY_WEBSITE COMPANY_COPYRIGHT VERSION)
        get_target_property(installer_${property} Palvero JUCE_${property})
    endforeach()
    # NSIS strings expand $; these are meant literally.
    foreach(name_and_property IN ITEMS PRODUCT/PRODUCT_NAME COMPANY/COMPANY_NAME WEBSITE/COMPANY_WEBSITE
                                       COPYRIGHT/COMPANY_COPYRIGHT VERSION/VERSION)
        string(REPLACE "/" ";" name_and_property "${name_and_property}")
        list(GET name_and_property 0 name)
        list(GET name_and_property 1 property)
        string(REPLACE "$" "$$" PALVERO_INSTALLER_${name} "${installer_${property}}")
    endforeach()
    # Windows' version resource takes four numbers: 1.0.1 is 1.0.1.0.
    string(REGEX MATCHALL "[0-9]+" version_numbers "${installer_VERSION}")
    list(LENGTH version_numbers version_length)
    while(version_length LESS 4)
        list(APPEND version_numbers 0)
        list(LENGTH version_numbers version_length)
    endwhile()
    list(SUBLIST version_numbers 0 4 version_numbers)
    list(JOIN version_numbers "." PALVERO_INSTALLER_VERSION_QUAD)

    set(PALVERO_INSTALLER_LICENSE "${CMAKE_CURRENT_SOURCE_DIR}/../LICENSE")
    get_filename_component(PALVERO_INSTALLER_LICENSE "${PALVERO_INSTALLER_LICENSE}" ABSOLUTE)
    set(PALVERO_INSTALLER_FILE_LIST "${CMAKE_BINARY_DIR}/installer/PalveroFiles.nsh")
    set(PALVERO_INSTALLER_OUTPUT "${CMAKE_BINARY_DIR}/${installer_PRODUCT_NAME}-${installer_VERSION}-win64-setup.exe")
    configure_file(installer/Palvero.nsi.in "${CMAKE_BINARY_DIR}/installer/Palvero.nsi" @ONLY)
    set(installer_make_arguments
        "-DMAKENSIS=${PALVERO_MAKENSIS}"
        "-DSCRIPT=${CMAKE_BINARY_DIR}/installer/Palvero.nsi")
    set(installer_sign_arguments "")
    if(palvero_signing)
        string(REPLACE ";" "|" installer_sign_command "${palvero_sign_command}")
        set(installer_sign_arguments "-DSIGN_COMMAND=${installer_sign_command}")
    endif()

    add_custom_command(OUTPUT "${PALVERO_INSTALLER_OUTPUT}"
        COMMAND "${CMAKE_COMMAND}" ${installer_make_arguments}
            "-DFILE_LIST=${PALVERO_INSTALLER_FILE_LIST}"
            "-DVST2_BINARY=${installer_vst2_binary}"
            "-DVST3_BINARY=${installer_vst3_binary}"
            "-DAAX_BINARY=${installer_aax_binary}"
            "-DCLAP_BINARY=${installer_clap_binary}"
            "-DOUTPUT=${PALVERO_INSTALLER_OUTPUT}"
            ${installer_sign_arguments}
            -P "${CMAKE_CURRENT_SOURCE_DIR}/installer/MakeInstaller.cmake"
        DEPENDS Palvero_VST Palvero_VST3 Palvero_AAX ${installer_clap_target} ${installer_plugin_dependencies}
            "${CMAKE_BINARY_DIR}/installer/Palvero.nsi"
            "${PALVERO_INSTALLER_LICENSE}"
            "${CMAKE_CURRENT_SOURCE_DIR}/installer/MakeInstaller.cmake"
        COMMENT "Making the Windows installer with makensis"
        VERBATIM)
    add_custom_target(palvero_installer DEPENDS "${PALVERO_INSTALLER_OUTPUT}")
endif()

# The installer's tests (windows/installer/InstallerTest.cmake): its version information; signing
# with a throw-away certificate; then under Wine in a prefix of their own, made afresh by
# Wine.Installer.Prefix, so that what they find installed is the installer's doing: install every
# format, load the installed VST3, VST 2 and CLAP plug-ins, uninstall; each format left out; how
# the VST 2 folder is chosen; installing over an installed version (and, in a build with the CLAP,
# an installer without it over one with it); what it must refuse; the signed installer.
if(PALVERO_MAKENSIS)
    find_program(PALVERO_WINESERVER NAMES wineserver wineserver-stable PATHS /usr/lib/wine)
    find_program(PALVERO_OPENSSL openssl)
    string(REPLACE ";" "|" installer_wine_runner "${wine_runner}")
    set(installer_clap_loader "")
    set(installer_clap_id "")
    if(TARGET palvero_clap_loader)
        set(installer_clap_loader "$<TARGET_FILE:palvero_clap_loader>")
        # the ID the CLAP declares is the product's bundle ID
        get_target_property(installer_clap_id Palvero JUCE_BUNDLE_ID)
    endif()
    set(installer_test_arguments
        "-DINSTALLER=${PALVERO_INSTALLER_OUTPUT}"
        "-DWINE=${installer_wine_runner}"
        "-DWINESERVER=${PALVERO_WINESERVER}"
        "-DHOST_CHECK=$<TARGET_FILE:palvero_host_check>"
        "-DVST2_BINARY=${installer_vst2_binary}"
        "-DVST3_BINARY=${installer_vst3_binary}"
        "-DAAX_BINARY=${installer_aax_binary}"
        "-DCLAP_BINARY=${installer_clap_binary}"
        "-DBUILT_VST2=$<TARGET_FILE:Palvero_VST>"
        "-DBUILT_VST3=$<TARGET_FILE:Palvero_VST3>"
        "-DBUILT_CLAP=${built_clap}"
        "-DCLAP_LOADER=${installer_clap_loader}"
        "-DCLAP_ID=${installer_clap_id}"
        "-DBUILD_SIGNED=${palvero_signing}"
        "-DLICENSE=${PALVERO_INSTALLER_LICENSE}"
        "-DPRODUCT=${installer_PRODUCT_NAME}"
        "-DCOMPANY=${installer_COMPANY_NAME}"
        "-DVERSION=${installer_VERSION}"
        "-DWEBSITE=${installer_COMPANY_WEBSITE}"
        "-DCOPYRIGHT=${installer_COMPANY_COPYRIGHT}"
        "-DOBJDUMP=${PALVERO_PE_OBJDUMP}"
        "-DWINDRES=${PALVERO_PE_WINDRES}"
        "-DWORK_DIR=${CMAKE_BINARY_DIR}/installer-test"
        ${installer_make_arguments}
        "-DMAKE_INSTALLER=${CMAKE_CURRENT_SOURCE_DIR}/installer/MakeInstaller.cmake"
        "-DSIGN_FILE=${CMAKE_CURRENT_SOURCE_DIR}/SignFile.cmake"
        "-DOSSLSIGNCODE=${PALVERO_OSSLSIGNCODE}"
        "-DOPENSSL=${PALVERO_OPENSSL}")
    set(installer_test_script "${CMAKE_CURRENT_SOURCE_DIR}/installer/InstallerTest.cmake")

    add_test(NAME Installer.VersionInfo
        COMMAND "${CMAKE_COMMAND}" ${installer_test_arguments} -DCASE=version -P "${installer_test_script}")

    # Signing with a certificate made at test time; Wine.Installer.Signed installs what it made.
    set(installer_signing_tests FALSE)
    if(NOT PALVERO_OSSLSIGNCODE OR NOT PALVERO_OPENSSL)
        message(WARNING "No osslsigncode or openssl: the signing tests are left out")
    else()
        set(installer_signing_tests TRUE)
        add_test(NAME Installer.Signing
            COMMAND "${CMAKE_COMMAND}" ${installer_test_arguments} -DCASE=sign -P "${installer_test_script}")
        set_tests_properties(Installer.Signing PROPERTIES
            FIXTURES_SETUP installer_signed
            TIMEOUT 300)
    endif()

    if(NOT PALVERO_WINESERVER)
        message(WARNING "No wineserver: the installer's tests under Wine are left out")
    else()
        set(installer_wine_environment
            "WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix-installer"
            "WINEDEBUG=-all"
            "WINEDLLOVERRIDES=mscoree,mshtml=")

        add_test(NAME Wine.Installer.Prefix
            COMMAND "${CMAKE_COMMAND}" ${installer_test_arguments} -DCASE=prefix -P "${installer_test_script}")
        set_tests_properties(Wine.Installer.Prefix PROPERTIES
            ENVIRONMENT "${installer_wine_environment}"
            FIXTURES_SETUP installer_wine_prefix
            RESOURCE_LOCK wine_prefix
            TIMEOUT 300)

        set(installer_wine_cases
            "InstallLoadUninstall|install|600"
            "Components|components|600"
            "Vst2Folder|folders|900"
            "Reinstall|reinstall|600"
            "Refuses|refuse|600")
        if(installer_signing_tests)
            list(APPEND installer_wine_cases "Signed|signed|600")
        endif()
        foreach(test_case IN LISTS installer_wine_cases)
            string(REPLACE "|" ";" test_case "${test_case}")
            list(GET test_case 0 test_name)
            list(GET test_case 1 case_name)
            list(GET test_case 2 test_timeout)
            set(fixtures installer_wine_prefix)
            if(case_name STREQUAL "signed")
                list(APPEND fixtures installer_signed)
            endif()
            add_test(NAME "Wine.Installer.${test_name}"
                COMMAND "${CMAKE_COMMAND}" ${installer_test_arguments} "-DCASE=${case_name}" -P "${installer_test_script}")
            set_tests_properties("Wine.Installer.${test_name}" PROPERTIES
                ENVIRONMENT "${installer_wine_environment}"
                FIXTURES_REQUIRED "${fixtures}"
                RESOURCE_LOCK wine_prefix
                TIMEOUT ${test_timeout})
        endforeach()
    endif()
endif()
