# PALVERO_WARNING_FLAGS: the warnings our own sources are held to, as errors. JUCE's module sources
# and headers are built without warnings (cmake/PalveroFrameworkWarnings.cmake).
#
# GCC and Clang: -Wall -Wextra. JUCE 8's recommended set also brings -Wfloat-equal to every source
# of the plug-in target; our floating-point comparisons are exact on purpose (a knob value or a
# sample rate unchanged since the last frame, two kernels bit-identical to each other), so that
# one warning stays off.
# MSVC and clang-cl (MSVC is set for both): their own level 4 warnings, as errors.
if(MSVC)
    set(PALVERO_WARNING_FLAGS /W4 /WX)
else()
    set(PALVERO_WARNING_FLAGS -Wall -Wextra -Werror -Wno-float-equal)
endif()
