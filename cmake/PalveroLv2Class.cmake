# Post-build step of the LV2 target: adds the plug-in class (LV2_CLASS, e.g. lv2:CompressorPlugin)
# to the plug-in's type in the bundle's manifest.ttl and dsp.ttl, which the framework writes with
# the bare lv2:Plugin type. Fails when neither form is found, so a changed writer is noticed.
#   cmake -DLV2_BUNDLE_DIR=<dir>.lv2 -DLV2_CLASS=lv2:CompressorPlugin -P PalveroLv2Class.cmake

foreach(name IN ITEMS manifest.ttl dsp.ttl)
    set(ttl "${LV2_BUNDLE_DIR}/${name}")

    if(NOT EXISTS "${ttl}")
        message(FATAL_ERROR "LV2 bundle file missing: ${ttl}")
    endif()

    file(READ "${ttl}" text)

    if(text MATCHES "a lv2:Plugin, ${LV2_CLASS} ;")
        continue()
    endif()

    string(FIND "${text}" "\ta lv2:Plugin ;" at)

    if(at EQUAL -1)
        message(FATAL_ERROR "${ttl}: no plain 'a lv2:Plugin ;' type to extend with ${LV2_CLASS}")
    endif()

    string(REPLACE "\ta lv2:Plugin ;" "\ta lv2:Plugin, ${LV2_CLASS} ;" text "${text}")
    file(WRITE "${ttl}" "${text}")
endforeach()
